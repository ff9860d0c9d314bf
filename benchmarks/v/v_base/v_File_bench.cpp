// Base64 and zlib helpers beside their floors on the same bytes: memcpy for Base64, zlib's own
// compress/uncompress for Deflate/Inflate.

#include "v_base/v_File.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Document-like bytes: repetitive XML with some noise, so that compression does real work.
std::string SampleBytes(size_t size) {
    // The fixed seed gives every benchmark the same bytes for the same size, so a helper and its
    // floor work on equal input.
    std::mt19937 rng(7);
    std::string bytes;
    bytes.reserve(size + 64);
    while (bytes.size() < size) {
        bytes += "<control type=\"FADER\"><name><![CDATA[fader";
        bytes += std::to_string(rng() % 1000);
        bytes += "]]></name><value>";
        // The remainder is taken before the division: 12345 becomes 12.345, which to_string writes
        // with six decimals as "12.345000".
        bytes += std::to_string(rng() % 100000 / 1000.0);
        bytes += "</value></control>\n";
    }
    // The last round can overshoot and is cut, perhaps in the middle of an element. The length is
    // then exactly the size asked for, which lets the benchmarks take range(0) as their byte
    // count.
    bytes.resize(size);
    return bytes;
}

constexpr int64_t kSize = 256 * 1024;

void BM_MemcpyFloor(benchmark::State& state) {
    const std::string bytes = SampleBytes(static_cast<size_t>(state.range(0)));
    // Allocated once before the loop, so that only the copy is timed.
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // With the pointer handed out above, this makes the compiler treat the copied bytes as
        // read; otherwise it could drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemcpyFloor)->Arg(kSize);

void BM_Base64Encode(benchmark::State& state) {
    const std::string bytes = SampleBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The result is made and dropped within each pass, so that cost counts here, while the
        // memcpy floor reuses its buffer.
        benchmark::DoNotOptimize(v::Base64Encode(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(kSize);

void BM_Base64Decode(benchmark::State& state) {
    const std::string text = v::Base64Encode(SampleBytes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v::Base64Decode(text));
    }
    // Counts the decoded bytes, not the longer Base64 text, so the rate compares directly with
    // encoding and memcpy.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Decode)->Arg(kSize);

void BM_ZlibCompressFloor(benchmark::State& state) {
    const std::string bytes = SampleBytes(static_cast<size_t>(state.range(0)));
    // compressBound is zlib's worst case for this input length, so the output always fits.
    std::string out(compressBound(static_cast<uLong>(bytes.size())), '\0');
    for (auto _ : state) {
        // compress2 takes the capacity in size and overwrites it with the compressed length. It is
        // set anew each pass, or the second pass would be offered only the length the first one
        // produced.
        uLongf size = static_cast<uLongf>(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZlibCompressFloor)->Arg(kSize);

void BM_Deflate(benchmark::State& state) {
    const std::string bytes = SampleBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v::Deflate(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Deflate)->Arg(kSize);

void BM_ZlibUncompressFloor(benchmark::State& state) {
    const std::string bytes = SampleBytes(static_cast<size_t>(state.range(0)));
    // uncompress reads the zlib format, so this floor relies on v::Deflate writing it. BM_Inflate
    // reads the same stream.
    const std::string stream = v::Deflate(bytes);
    std::string out(bytes.size(), '\0');
    for (auto _ : state) {
        // Capacity in, length out, as with compress2, hence the reset in each pass.
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size()));
        benchmark::DoNotOptimize(size);
    }
    // The rate is in uncompressed bytes, not in bytes of the shorter stream.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZlibUncompressFloor)->Arg(kSize);

void BM_Inflate(benchmark::State& state) {
    // Only the stream is passed on to Inflate; the floor above has a buffer already sized from the
    // known original length.
    const std::string stream = v::Deflate(SampleBytes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v::Inflate(stream));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Inflate)->Arg(kSize);

} // namespace
