// UTF-8 walking and line-end conversion beside floors on the same bytes: a plain byte loop that counts
// lead bytes (no validation) and memcpy.

#include "v_base/v_Text.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Mixed-script text: ASCII, Latin, euro signs and emoji, with CR LF line ends.
std::string SampleText(size_t size) {
    // 34 bytes but 27 code points: the two accented letters take two bytes each, the euro sign
    // three and the emoji four.
    const std::string line = "Fader \xC3\xA9t\xC3\xA9 \xE2\x82\xAC 12.50 \xF0\x9F\x8E\x9A level\r\n";
    std::string text;
    text.reserve(size + line.size());
    // Whole lines only, so no multi-byte sequence or CR LF pair is cut. The text can therefore
    // exceed the size asked for: 65536 bytes need 1928 lines, which make 65552.
    while (text.size() < size) {
        text += line;
    }
    return text;
}

constexpr int64_t kSize = 64 * 1024;

void BM_CountLeadBytesFloor(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t count = 0;
        for (unsigned char c : text) {
            // Continuation bytes have the form 10xxxxxx and give 0x80 under the mask. Of C3 A9 the
            // first gives 0xC0 and counts, the second gives 0x80 and does not.
            count += (c & 0xC0) != 0x80;
        }
        benchmark::DoNotOptimize(count);
    }
    // Uses the real length of the text, since whole lines make it longer than range(0).
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CountLeadBytesFloor)->Arg(kSize);

void BM_UTF8Length(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v::UTF8Length(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_UTF8Length)->Arg(kSize);

void BM_UTF8SubstringTail(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    // Ten code points before the end, so a walk from the front has to pass nearly the whole text:
    // 1928 lines of 27 give 52056, and the start is 52046. The length is taken outside the timed
    // loop.
    const int start = static_cast<int>(v::UTF8Length(text)) - 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v::UTF8Substring(text, start, 5));
    }
    // Credits the whole text, although just a few characters near its end are asked for.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_UTF8SubstringTail)->Arg(kSize);

void BM_MemcpyFloor(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    std::string copy(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        // Keeps the copy from being optimised away, as nothing else reads it.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MemcpyFloor)->Arg(kSize);

void BM_ReplaceInvalidUTF8(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The sample is valid UTF-8, so this times the case in which nothing has to be replaced.
        benchmark::DoNotOptimize(v::ReplaceInvalidUTF8(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReplaceInvalidUTF8)->Arg(kSize);

void BM_ConvertLineEndingsToLF(benchmark::State& state) {
    const std::string text = SampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Every line of the sample ends in CR LF, so there is a line end to convert every 34
        // bytes.
        benchmark::DoNotOptimize(v::ConvertLineEndingsToLF(text));
    }
    // Counts the input bytes, with the CRs included.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConvertLineEndingsToLF)->Arg(kSize);

} // namespace
