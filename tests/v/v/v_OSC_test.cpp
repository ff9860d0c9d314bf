/*
 * Checks how OSC packets are framed in a byte stream and how single messages are built and parsed.
 * Frame encodes a packet, Stream pushes bytes through a receive buffer of fixed capacity into the
 * decoder, and RecordingSink keeps the packets and error texts that come out. The framing cases
 * cut or damage the stream in chosen places and compare the sink with what went in. The last cases
 * leave framing aside and work on message contents and packet capacity.
 */
#include "v/v_OSC.h"

#include <gtest/gtest.h>

#include <Poco/FIFOBuffer.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Taking ints lets bytes above 0x7F be written as plain literals, which a list of signed chars
// would reject as narrowing.
Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// "/a" with no arguments: the smallest message with a type-tag string.
const Bytes kMessageA = B({0x2F, 0x61, 0, 0, 0x2C, 0, 0, 0});

struct RecordingSink : v::OSCPacketSink {
    std::vector<Bytes> packets;
    std::vector<std::string> errors;
    void OnPacket(const char* data, std::size_t size) override { packets.emplace_back(data, size); }
    void OnPacketError(const std::string& text) override { errors.push_back(text); }
};

// A stream as the receive thread sees it: bytes are appended to the receive buffer in reads of the
// given sizes, and the decoder runs after every read that added bytes.
struct Stream {
    explicit Stream(int framing, std::size_t capacity = 65536) : buffer(capacity), decoder(framing) {}

    // A chunk of 0 offers all remaining bytes as one read. Either way a read is cut to the free
    // space of the buffer, so a long input may take several rounds.
    void Feed(const Bytes& bytes, std::size_t chunk = 0) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::size_t n = chunk == 0 ? bytes.size() - pos : std::min(chunk, bytes.size() - pos);
            n = std::min(n, buffer.available());
            // A decoder that left a full buffer untouched would make n zero and the loop endless.
            // The assertion returns from Feed alone, so the calling test goes on to its own
            // checks.
            ASSERT_GT(n, 0u) << "receive buffer full";
            buffer.write(bytes.data() + pos, n);
            pos += n;
            decoder.Decode(buffer, sink);
        }
    }

    Poco::FIFOBuffer buffer;
    v::OSCStreamDecoder decoder;
    RecordingSink sink;
};

Bytes Frame(int framing, const Bytes& packet) {
    std::vector<char> out;
    v::EncodeOSCFrame(framing, packet.data(), packet.size(), out);
    return Bytes(out.begin(), out.end());
}

// ---------------------------------------------------------------------------------------------
// SLIP

TEST(OSCStreamDecoderSLIP, DeliversOnePacketOnlyOnceTheClosingEndArrives) {
    // The stream has 1 + 8 + 1 = 10 bytes and the split runs from 1 to 9, so the closing END is in
    // the second part each time.
    const Bytes stream = B({0xC0}) + kMessageA + B({0xC0});
    for (std::size_t split = 1; split < stream.size(); ++split) {
        Stream s(v::OSCFraming::OSC_1_1);
        s.Feed(stream.substr(0, split));
        EXPECT_TRUE(s.sink.packets.empty()) << "split " << split;
        s.Feed(stream.substr(split));
        ASSERT_EQ(s.sink.packets.size(), 1u) << "split " << split;
        EXPECT_EQ(s.sink.packets[0], kMessageA);
        EXPECT_EQ(s.buffer.used(), 0u);
    }
}

TEST(OSCStreamDecoderSLIP, SkipsEmptyPacketsAndDecodesEscapes) {
    Stream s(v::OSCFraming::OSC_1_1);
    // END END (empty), then a packet with escaped END and ESC and a stray escape before 'x'.
    s.Feed(B({0xC0, 0xC0, 0x01, 0xDB, 0xDC, 0x02, 0xDB, 0xDD, 0xDB, 'x', 0xC0, 0xC0}));
    ASSERT_EQ(s.sink.packets.size(), 1u);
    // 0xDB 0xDC becomes 0xC0 and 0xDB 0xDD becomes 0xDB, while the 0xDB before 'x' is kept as it
    // stands.
    EXPECT_EQ(s.sink.packets[0], B({0x01, 0xC0, 0x02, 0xDB, 'x'}));
    EXPECT_TRUE(s.sink.errors.empty());
}

TEST(OSCStreamDecoderSLIP, EscapeAsLastByteWaitsForTheNextRead) {
    Stream s(v::OSCFraming::OSC_1_1);
    // What 0xDB means depends on the byte after it, so the decoder has to hold it over until the
    // next read.
    s.Feed(B({0xC0, 0x01, 0xDB}));
    EXPECT_TRUE(s.sink.packets.empty());
    s.Feed(B({0xDC, 0xC0}));
    ASSERT_EQ(s.sink.packets.size(), 1u);
    EXPECT_EQ(s.sink.packets[0], B({0x01, 0xC0}));
}

TEST(OSCStreamDecoderSLIP, PacketThatFillsTheBufferIsDroppedUpToTheNextEnd) {
    Stream s(v::OSCFraming::OSC_1_1, 64);
    s.Feed(B({0xC0}));
    // With 64 bytes and no END the packet can no longer be completed. Waiting would leave no room
    // for another read, so the content is dropped and reported once.
    s.Feed(Bytes(64, 'a'));
    ASSERT_EQ(s.sink.errors.size(), 1u);
    EXPECT_EQ(s.buffer.used(), 0u);
    // The rest of the oversized packet is dropped, the next one is delivered.
    s.Feed(Bytes(20, 'b') + B({0xC0}) + Frame(v::OSCFraming::OSC_1_1, kMessageA));
    ASSERT_EQ(s.sink.packets.size(), 1u);
    EXPECT_EQ(s.sink.packets[0], kMessageA);
    EXPECT_EQ(s.sink.errors.size(), 1u);
}

TEST(OSCEncode, SLIPEscapesEndAndEscBetweenTwoEnds) {
    // The four bytes grow to eight: one END on each side and one extra byte for each of the two
    // escapes.
    EXPECT_EQ(Frame(v::OSCFraming::OSC_1_1, B({0x01, 0xC0, 0xDB, 0x02})),
              B({0xC0, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0}));
    // Any framing other than 0 and 2 is SLIP.
    EXPECT_EQ(Frame(7, B({0x01})), B({0xC0, 0x01, 0xC0}));
}

TEST(OSCEncode, LengthPrefixesAndEmptyPackets) {
    // The prefix counts the packet without itself. The 8 is written high byte first in one framing
    // and low byte first in the other.
    EXPECT_EQ(Frame(v::OSCFraming::OSC_1_0, kMessageA), B({0, 0, 0, 8}) + kMessageA);
    EXPECT_EQ(Frame(v::OSCFraming::OSC_BRIDGE, kMessageA), B({8, 0, 0, 0}) + kMessageA);
    for (int framing : {0, 1, 2}) {
        // An empty packet encodes to nothing at all; a bare zero prefix would be rejected by the
        // decoder as a bad length.
        EXPECT_EQ(Frame(framing, Bytes()), Bytes()) << framing;
    }
}

// ---------------------------------------------------------------------------------------------
// Length prefixes

class OSCStreamDecoderLength : public ::testing::TestWithParam<int> {};

TEST_P(OSCStreamDecoderLength, DeliversSplitAndCoalescedFrames) {
    const int framing = GetParam();
    const Bytes second = B({0x2F, 0x62, 0, 0, 0x2C, 0x69, 0, 0, 0, 0, 0, 42});
    const Bytes stream = Frame(framing, kMessageA) + Frame(framing, second);
    // The frames take 12 and 16 bytes. Reads of 1 and 3 cut the four-byte prefix itself, while 100
    // delivers both frames at once.
    for (std::size_t chunk : {1, 3, 5, 8, 100}) {
        Stream s(framing);
        s.Feed(stream, chunk);
        ASSERT_EQ(s.sink.packets.size(), 2u) << "chunk " << chunk;
        EXPECT_EQ(s.sink.packets[0], kMessageA);
        EXPECT_EQ(s.sink.packets[1], second);
        EXPECT_EQ(s.buffer.used(), 0u);
    }
}

TEST_P(OSCStreamDecoderLength, IncompleteFrameWaitsWithoutRemovingBytes) {
    Stream s(GetParam());
    const Bytes frame = Frame(GetParam(), kMessageA);
    s.Feed(frame.substr(0, 7));
    EXPECT_TRUE(s.sink.packets.empty());
    // These are the 4 prefix bytes and 3 of the 8 packet bytes. The prefix stays in the buffer
    // because the next call reads the length again.
    EXPECT_EQ(s.buffer.used(), 7u);
    s.Feed(frame.substr(7));
    EXPECT_EQ(s.sink.packets.size(), 1u);
}

TEST_P(OSCStreamDecoderLength, ZeroAndNegativeLengthsDropEverythingBuffered) {
    for (const Bytes& prefix : {B({0, 0, 0, 0}), B({0x80, 0, 0, 0x08}), B({0x08, 0, 0, 0x80})}) {
        Stream s(GetParam());
        // Only the prefix whose top bit lands on the sign of this framing is negative; the other
        // reads as a huge positive length, which is rejected too.
        s.Feed(prefix + kMessageA);
        // After a bad length the start of the next frame is unknown, so the valid message behind
        // the prefix is lost too.
        EXPECT_TRUE(s.sink.packets.empty());
        EXPECT_EQ(s.sink.errors.size(), 1u);
    }
}

TEST_P(OSCStreamDecoderLength, OversizedFrameIsSkippedAndTheStreamResynchronises) {
    const int framing = GetParam();
    Stream s(framing, 256);
    const Bytes big(1000, 'z');
    // The big frame takes 1004 bytes, almost four times the buffer. Skipping must carry on over
    // many reads and stop exactly at its end, or the message behind it would be lost.
    s.Feed(Frame(framing, big) + Frame(framing, kMessageA), 50);
    ASSERT_EQ(s.sink.errors.size(), 1u);
    ASSERT_EQ(s.sink.packets.size(), 1u);
    EXPECT_EQ(s.sink.packets[0], kMessageA);
}

INSTANTIATE_TEST_SUITE_P(Framings, OSCStreamDecoderLength,
                         ::testing::Values(int(v::OSCFraming::OSC_1_0), int(v::OSCFraming::OSC_BRIDGE)));

// Every framing carries random packets (with many END and ESC bytes) through random read sizes.
TEST(OSCStreamRoundTrip, RandomPacketsInRandomReads) {
    // The fixed seed makes a failing sequence repeatable.
    std::mt19937 rng(1234);
    for (int framing : {0, 1, 2}) {
        std::vector<Bytes> packets;
        Bytes stream;
        for (int i = 0; i < 200; ++i) {
            Bytes p(4 * (1 + rng() % 64), '\0');
            for (char& c : p) {
                const int r = rng() % 4;
                // About a quarter of the bytes are END and another quarter ESC, so escapes often
                // fall on the edge of a read.
                c = static_cast<char>(r == 0 ? 0xC0 : r == 1 ? 0xDB : rng() % 256);
            }
            packets.push_back(p);
            stream += Frame(framing, p);
        }
        Stream s(framing);
        std::size_t pos = 0;
        while (pos < stream.size()) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 700, stream.size() - pos);
            s.Feed(stream.substr(pos, n));
            pos += n;
        }
        EXPECT_EQ(s.sink.packets, packets) << "framing " << framing;
        EXPECT_TRUE(s.sink.errors.empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Received messages and outgoing packets

TEST(OSCReceivedMessage, ParsesAddressAndArguments) {
    v::OSCOutboundPacket packet(256);
    packet << osc::BeginMessage("/fader/1") << 0.5f << osc::int32(7) << "text" << true << osc::EndMessage;
    const Poco::Net::SocketAddress sender("127.0.0.1", 9000);
    v::OSCReceivedMessage message(packet.GetData(), packet.GetSize(), sender);
    EXPECT_EQ(message.GetSize(), packet.GetSize());
    EXPECT_NE(message.GetBytes(), packet.GetData()); // a copy
    EXPECT_EQ(message.GetSender(), sender);
    const osc::ReceivedMessage& m = message.GetMessage();
    EXPECT_STREQ(m.AddressPattern(), "/fader/1");
    // The bool is carried by the tag 'T' alone and takes no argument bytes.
    EXPECT_STREQ(m.TypeTags(), "fisT");
    auto arg = m.ArgumentsBegin();
    EXPECT_FLOAT_EQ((arg++)->AsFloat(), 0.5f);
    EXPECT_EQ((arg++)->AsInt32(), 7);
    EXPECT_STREQ((arg++)->AsString(), "text");
    EXPECT_TRUE((arg++)->AsBool());
    EXPECT_EQ(arg, m.ArgumentsEnd());
}

TEST(OSCReceivedMessage, MalformedBytesThrowTheLibrarysException) {
    struct Case {
        Bytes bytes;
        const char* text; // nullptr: any text
    };
    // In the last two cases the blob claims more than the message holds: 0x7FFFFFF0 bytes with
    // none left, and 5 bytes with 4 left.
    const Case cases[] = {
        {Bytes(), "zero length elements not permitted"},
        {B({0x2F, 0x61, 0, 0, 0x2C, 0}), "element size must be multiple of four"},
        {B({0x2F, 0x61, 0x62, 0x63}), nullptr},                        // unterminated address
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x69, 0, 0}), nullptr},            // missing int argument
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x7A, 0, 0}), "unknown type tag"}, // 'z'
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x62, 0, 0, 0x7F, 0xFF, 0xFF, 0xF0}), "arguments exceed message size"},
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x62, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4}), "arguments exceed message size"},
    };
    for (const Case& c : cases) {
        try {
            v::OSCReceivedMessage message(c.bytes.data(), c.bytes.size(), Poco::Net::SocketAddress());
            ADD_FAILURE() << "accepted " << c.bytes.size() << " bytes";
        } catch (const osc::Exception& e) {
            if (c.text) {
                EXPECT_STREQ(e.what(), c.text);
            }
        }
    }
}

TEST(OSCOutboundPacket, WritingPastTheCapacityThrows) {
    v::OSCOutboundPacket packet(16);
    // The address has 20 characters and takes 24 bytes once terminated and padded, more than the
    // capacity of 16.
    EXPECT_THROW(packet << osc::BeginMessage("/a/very/long/address") << osc::EndMessage,
                 osc::OutOfBufferMemoryException);
    packet.Clear();
    packet << osc::BeginMessage("/a") << osc::EndMessage;
    // "/a" and the empty tag string "," are each padded to 4 bytes. That the write succeeds shows
    // that Clear makes the packet usable again after the exception.
    EXPECT_EQ(packet.GetSize(), 8u);
}

} // namespace
