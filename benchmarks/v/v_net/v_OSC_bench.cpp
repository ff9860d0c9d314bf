// OSC parsing and stream framing throughput, each beside a floor: a plain copy of the same bytes.

#include "v_net/v_OSC.h"

#include <benchmark/benchmark.h>

#include <Poco/FIFOBuffer.h>

#include <cstring>
#include <vector>

namespace {

// Measures OSC parsing, stream decoding and stream encoding beside plain copies of the same bytes.
// One small message feeds all the benchmarks: the message pair uses it directly, the encoder
// frames it repeatedly, and the decoder and its floor read a prebuilt stream of framed copies.
// Inputs are built before each timed loop, so their cost stays out of the figures. The
// buffer-based loops rely on each pass emptying the FIFO, because the next pass writes the whole
// stream again.
std::vector<char> TypicalMessage() {
    v::OSCOutboundPacket packet(256);
    packet << osc::BeginMessage("/page1/fader3") << 0.75f << osc::int32(42) << "label" << osc::EndMessage;
    return std::vector<char>(packet.GetData(), packet.GetData() + packet.GetSize());
}

// A stream of framed copies of the message, as large as fits in one receive buffer.
std::vector<char> Stream(int framing) {
    const std::vector<char> message = TypicalMessage();
    std::vector<char> stream;
    std::vector<char> frame;
    v::EncodeOSCFrame(framing, message.data(), message.size(), frame);
    // Only whole frames are added, so the stream fits the receive buffer and ends on a frame
    // boundary. With 44-byte frames and room for 100 bytes, two would go in, 88 bytes, and a third
    // would not.
    while (stream.size() + frame.size() <= v::kTCPReceiveBufferSize) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// Counts packets over all iterations of a run. Errors are ignored, so a stream that fails to
// decode shows up only as a lower packet rate.
struct CountingSink : v::OSCPacketSink {
    std::size_t packets = 0;
    void OnPacket(const char*, std::size_t) override { ++packets; }
    void OnPacketError(const std::string&) override {}
    void OnStreamBroken(const std::string&) override {}
};

// Floor of the parse: copying the message's bytes.
void BM_CopyMessage(benchmark::State& state) {
    const std::vector<char> message = TypicalMessage();
    std::vector<char> copy(message.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), message.data(), message.size());
        // Makes the copy count as observed; otherwise the compiler could drop the memcpy from the
        // loop.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_CopyMessage);

// Copy, size test and parse of one message, as each received message is made.
void BM_ParseMessage(benchmark::State& state) {
    const std::vector<char> message = TypicalMessage();
    // Built once outside the loop, so that parsing the address text is not timed.
    const Poco::Net::SocketAddress sender("127.0.0.1", 9000);
    for (auto _ : state) {
        v::OSCReceivedMessage parsed(message.data(), message.size(), sender);
        benchmark::DoNotOptimize(parsed.GetMessage().ArgumentCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_ParseMessage);

// Floor of the stream decoders: appending a receive buffer's worth of bytes and taking them out.
void BM_CopyStream(benchmark::State& state) {
    // The choice of framing matters here only through the stream's length, since the floor never
    // looks at the bytes.
    const std::vector<char> stream = Stream(v::OSCFraming::OSC_1_0);
    Poco::FIFOBuffer buffer(v::kTCPReceiveBufferSize);
    std::vector<char> out(stream.size());
    for (auto _ : state) {
        buffer.write(stream.data(), stream.size());
        // Takes out as many bytes as were written, leaving the buffer empty for the next write.
        buffer.read(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_CopyStream);

void BM_DecodeStream(benchmark::State& state) {
    const int framing = static_cast<int>(state.range(0));
    const std::vector<char> stream = Stream(framing);
    Poco::FIFOBuffer buffer(v::kTCPReceiveBufferSize);
    // Buffer, decoder and sink live across iterations, as on a long-lived connection, so their
    // construction is not timed.
    v::OSCStreamDecoder decoder(framing);
    CountingSink sink;
    for (auto _ : state) {
        buffer.write(stream.data(), stream.size());
        decoder.Decode(buffer, sink);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.counters["packets"] =
        benchmark::Counter(static_cast<double>(sink.packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeStream)
    ->Arg(v::OSCFraming::OSC_1_0)
    ->Arg(v::OSCFraming::OSC_1_1)
    ->Arg(v::OSCFraming::OSC_BRIDGE);

void BM_EncodeStream(benchmark::State& state) {
    const int framing = static_cast<int>(state.range(0));
    const std::vector<char> message = TypicalMessage();
    // Allows 8 bytes beyond each message. The typical message has 40 bytes (16 of address, 8 of
    // type tags, 16 of arguments), so each one is budgeted at 48.
    const std::size_t count = v::kTCPReceiveBufferSize / (message.size() + 8);
    std::vector<char> out;
    out.reserve(v::kTCPReceiveBufferSize * 2);
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later passes reuse the storage.
        out.clear();
        for (std::size_t i = 0; i < count; ++i) {
            v::EncodeOSCFrame(framing, message.data(), message.size(), out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts message bytes without the framing, whereas the decoder's rate counts framed bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count * message.size()));
}
BENCHMARK(BM_EncodeStream)
    ->Arg(v::OSCFraming::OSC_1_0)
    ->Arg(v::OSCFraming::OSC_1_1)
    ->Arg(v::OSCFraming::OSC_BRIDGE);

} // namespace
