// Colour text parse and format, beside a floor: the C library reading the same
// eight hexadecimal digits with std::strtoul and writing them with snprintf.
#include <v_base/v_Color.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Times reading and writing colour text against the C library doing comparable hexadecimal work.
// The parse pair runs over this one list, which mixes texts with and without '#', lengths of two
// to eight digits and one text that is not hexadecimal. The format pair writes one fixed colour.
const char* const kTexts[] = {"#FF000080", "ff8000", "0A1B2C3D", "80", "#8040", "GG0000"};

void BM_ColorFromHexString(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kTexts) {
            benchmark::DoNotOptimize(v::ColorRGBA::FromHexString(text));
        }
    }
    // Six texts are parsed per iteration, so the rate is per text.
    state.SetItemsProcessed(state.iterations() * std::size(kTexts));
}
BENCHMARK(BM_ColorFromHexString);

void BM_FloorStrtoul(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kTexts) {
            // strtoul stops at '#', so it is stepped over; "GG0000" then converts nothing and
            // gives 0 with end equal to p.
            const char* p = text[0] == '#' ? text + 1 : text;
            char* end = nullptr;
            benchmark::DoNotOptimize(std::strtoul(p, &end, 16));
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kTexts));
}
BENCHMARK(BM_FloorStrtoul);

void BM_ColorToHexString(benchmark::State& state) {
    const v::ColorRGBA colour(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v::ColorRGBA::ToHexString(colour));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ColorToHexString);

void BM_FloorSnprintf(benchmark::State& state) {
    // The eight digits of the colour above: 0.25 * 255 = 63.75, rounded to 64, is 0x40.
    const unsigned value = 0x4080BFFFu;
    for (auto _ : state) {
        // Eight digits and the terminating null.
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%08X", value);
        benchmark::DoNotOptimize(std::string(buffer, 8));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorSnprintf);

} // namespace
