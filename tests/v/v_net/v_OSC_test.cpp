/*
 * Checks OSC framing, parsing and transport from the bytes upward. The decoder tests push bytes
 * through a Stream, which appends them to a FIFO buffer, runs the decoder and collects the results
 * in a RecordingSink; Frame supplies the encoded input. Later tests parse single messages, then
 * send real traffic between UDP and TCP sockets on the loopback address. In those, events are put
 * on an EventQueue that the test thread flushes while it waits, so queues and recorders have to be
 * attached before the traffic that they observe. Tests parameterised by an int run the same body
 * for several framings.
 */
#include "v_net/v_OSC.h"

#include "v/v_net/v_TestNetwork.h"

#include <gtest/gtest.h>

#include <Poco/FIFOBuffer.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Takes ints because a braced list of chars would reject values such as 0xC0 as narrowing where
// char is signed. The result is a std::string used as a byte array, so zero bytes count towards
// its size and take part in comparisons.
Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// "/a" with no arguments: the smallest message with a type-tag string.
const Bytes kMessageA = B({0x2F, 0x61, 0, 0, 0x2C, 0, 0, 0});

// Packets are copied by pointer and size, not as C strings, because OSC data is padded with zero
// bytes. The three lists stay apart so that a test can tell a packet that was dropped from a
// stream that was given up.
struct RecordingSink : v::OSCPacketSink {
    std::vector<Bytes> packets;
    std::vector<std::string> errors;
    std::vector<std::string> broken;
    void OnPacket(const char* data, std::size_t size) override { packets.emplace_back(data, size); }
    void OnPacketError(const std::string& text) override { errors.push_back(text); }
    void OnStreamBroken(const std::string& text) override { broken.push_back(text); }
};

// A stream as the receive thread sees it: bytes are appended to the receive buffer in reads of the
// given sizes, and the decoder runs after every read that added bytes.
struct Stream {
    explicit Stream(int framing, std::size_t capacity = 65536) : buffer(capacity), decoder(framing) {}

    // A chunk of 0 offers all bytes in one read; otherwise a read adds at most chunk bytes, so 28
    // bytes with chunk 5 make five reads of 5 and one of 3. Empty input never runs the decoder.
    // The assertion leaves only this function, so the calling test carries on after a failure
    // here.
    void Feed(const Bytes& bytes, std::size_t chunk = 0) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::size_t n = chunk == 0 ? bytes.size() - pos : std::min(chunk, bytes.size() - pos);
            // The FIFO stores no more than its free space, so the read is cut to that size first;
            // otherwise pos would move past bytes that were never stored.
            n = std::min(n, buffer.available());
            // With a full buffer that the decoder doesn't empty, n would be 0, pos would stand
            // still and the loop would never end.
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

// The length comes from the packet's size, so zero bytes inside it are framed too. An empty packet
// gives an empty result for all three framings.
Bytes Frame(int framing, const Bytes& packet) {
    std::vector<char> out;
    v::EncodeOSCFrame(framing, packet.data(), packet.size(), out);
    return Bytes(out.begin(), out.end());
}

// ---------------------------------------------------------------------------------------------
// SLIP

TEST(OSCStreamDecoderSLIP, DeliversOnePacketOnlyOnceTheClosingEndArrives) {
    const Bytes stream = B({0xC0}) + kMessageA + B({0xC0});
    // The stream has 10 bytes, so the split runs from 1, where only the opening END has arrived,
    // to 9, where just the closing END is outstanding. Even at 9 nothing may be delivered, since
    // the packet's end isn't known yet.
    for (std::size_t split = 1; split < stream.size(); ++split) {
        Stream s(v::OSCFraming::OSC_1_1);
        s.Feed(stream.substr(0, split));
        EXPECT_TRUE(s.sink.packets.empty()) << "split " << split;
        s.Feed(stream.substr(split));
        ASSERT_EQ(s.sink.packets.size(), 1u) << "split " << split;
        EXPECT_EQ(s.sink.packets[0], kMessageA);
        // Both END bytes must be consumed as well; a closing END left behind would take up room in
        // the buffer.
        EXPECT_EQ(s.buffer.used(), 0u);
    }
}

TEST(OSCStreamDecoderSLIP, SkipsEmptyPacketsAndDecodesEscapes) {
    Stream s(v::OSCFraming::OSC_1_1);
    // END END (empty), then a packet with escaped END and ESC and a stray escape before 'x'.
    s.Feed(B({0xC0, 0xC0, 0x01, 0xDB, 0xDC, 0x02, 0xDB, 0xDD, 0xDB, 'x', 0xC0, 0xC0}));
    ASSERT_EQ(s.sink.packets.size(), 1u);
    // Traced through the input: DB DC becomes C0, DB DD becomes DB, and the DB before 'x' vanishes
    // while 'x' itself is kept. The surplus ENDs on either side add no packets and no errors.
    EXPECT_EQ(s.sink.packets[0], B({0x01, 0xC0, 0x02, 0xDB, 'x'}));
    EXPECT_TRUE(s.sink.errors.empty());
}

TEST(OSCStreamDecoderSLIP, EscapeAsLastByteWaitsForTheNextRead) {
    Stream s(v::OSCFraming::OSC_1_1);
    // The read stops between ESC and the byte that gives it its meaning. Treating this ESC as a
    // stray one would lose the escaped END that the next read completes with 0xDC.
    s.Feed(B({0xC0, 0x01, 0xDB}));
    EXPECT_TRUE(s.sink.packets.empty());
    s.Feed(B({0xDC, 0xC0}));
    ASSERT_EQ(s.sink.packets.size(), 1u);
    EXPECT_EQ(s.sink.packets[0], B({0x01, 0xC0}));
}

TEST(OSCStreamDecoderSLIP, PacketThatFillsTheBufferIsDroppedUpToTheNextEnd) {
    Stream s(v::OSCFraming::OSC_1_1, 64);
    s.Feed(B({0xC0}));
    // 64 bytes without an END fill the buffer of 64. Waiting longer can't help, because there
    // would be no room for the closing END, so the decoder has to report an error and empty the
    // buffer.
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
    // C0 turns into DB DC and DB into DB DD, so four packet bytes become six, and the two ENDs
    // make eight.
    EXPECT_EQ(Frame(v::OSCFraming::OSC_1_1, B({0x01, 0xC0, 0xDB, 0x02})),
              B({0xC0, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0x02, 0xC0}));
    // Any framing other than 0 and 2 is SLIP.
    EXPECT_EQ(Frame(7, B({0x01})), B({0xC0, 0x01, 0xC0}));
}

TEST(OSCEncode, LengthPrefixesAndEmptyPackets) {
    // The prefix counts the packet alone, without its own four bytes: 8 for this message. OSC_1_0
    // writes it with the high byte first, OSC_BRIDGE with the low byte first.
    EXPECT_EQ(Frame(v::OSCFraming::OSC_1_0, kMessageA), B({0, 0, 0, 8}) + kMessageA);
    EXPECT_EQ(Frame(v::OSCFraming::OSC_BRIDGE, kMessageA), B({8, 0, 0, 0}) + kMessageA);
    // An empty packet yields no bytes at all, neither a zero prefix nor a pair of ENDs. This
    // matters on the length framings, where the decoder answers a zero length by dropping what is
    // buffered.
    for (int framing : {0, 1, 2}) {
        EXPECT_EQ(Frame(framing, Bytes()), Bytes()) << framing;
    }
}

// ---------------------------------------------------------------------------------------------
// Length prefixes

class OSCStreamDecoderLength : public ::testing::TestWithParam<int> {};

TEST_P(OSCStreamDecoderLength, DeliversSplitAndCoalescedFrames) {
    const int framing = GetParam();
    // The address "/b", the type tag for one int and the value 42, 12 bytes in all. With the first
    // message the stream is (4 + 8) + (4 + 12) = 28 bytes.
    const Bytes second = B({0x2F, 0x62, 0, 0, 0x2C, 0x69, 0, 0, 0, 0, 0, 42});
    const Bytes stream = Frame(framing, kMessageA) + Frame(framing, second);
    // Reads of 1 and 3 bytes cut the first prefix itself, 5 and 8 end inside the first packet, and
    // 100 brings both frames at once, so a single decoder run has to deliver two packets.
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
    // Seven bytes are the whole prefix and three of the eight packet bytes. The prefix must stay
    // in the buffer too, because the decoder works out the frame again from its start when more
    // bytes arrive.
    s.Feed(frame.substr(0, 7));
    EXPECT_TRUE(s.sink.packets.empty());
    EXPECT_EQ(s.buffer.used(), 7u);
    s.Feed(frame.substr(7));
    EXPECT_EQ(s.sink.packets.size(), 1u);
}

TEST_P(OSCStreamDecoderLength, ZeroAndNegativeLengthsDropEverythingBuffered) {
    for (const Bytes& prefix : {B({0, 0, 0, 0}), B({0x80, 0, 0, 0x08}), B({0x08, 0, 0, 0x80})}) {
        Stream s(GetParam());
        // Only the prefix whose top bit lands on the sign of this framing is negative; the other
        // reads as a huge positive length, which breaks the stream.
        s.Feed(prefix + kMessageA);
        EXPECT_TRUE(s.sink.packets.empty());
        // The sum covers both kinds of report, since the two byte orders read the same prefix
        // differently: 80 00 00 08 is negative with the high byte first, but 134217856 with the
        // low byte first. Exactly one report is due either way.
        EXPECT_EQ(s.sink.errors.size() + s.sink.broken.size(), 1u);
        // The valid message behind the prefix goes as well: once a length makes no sense, nothing
        // tells where the next frame starts.
        EXPECT_EQ(s.buffer.used(), 0u);
    }
}

TEST_P(OSCStreamDecoderLength, OversizedFrameBreaksTheStream) {
    const int framing = GetParam();
    // The largest frame the buffer can hold is delivered; one byte more breaks the stream at once,
    // dropping what is buffered, instead of skipping its bytes while staying connected.
    Stream fits(framing, 256 + 4);
    // The prefix shares the buffer with its packet, so 256 packet bytes need all 260 bytes of
    // capacity.
    fits.Feed(Frame(framing, Bytes(256, 'a')));
    EXPECT_EQ(fits.sink.packets.size(), 1u);
    EXPECT_TRUE(fits.sink.broken.empty());

    Stream s(framing, 256);
    const Bytes big(1000, 'z');
    const Bytes head = Frame(framing, big);
    // Only the prefix and 46 of the 1000 packet bytes are sent. The prefix alone shows that 1004
    // bytes can't fit into 256, so the decoder must not wait until the buffer is full.
    s.Feed(Bytes(head.begin(), head.begin() + 50));
    ASSERT_EQ(s.sink.broken.size(), 1u);
    EXPECT_TRUE(s.sink.errors.empty());
    EXPECT_TRUE(s.sink.packets.empty());
    EXPECT_EQ(s.buffer.used(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Framings, OSCStreamDecoderLength,
                         ::testing::Values(int(v::OSCFraming::OSC_1_0), int(v::OSCFraming::OSC_BRIDGE)));

// Every framing carries random packets (with many END and ESC bytes) through random read sizes.
TEST(OSCStreamRoundTrip, RandomPacketsInRandomReads) {
    // The fixed seed makes each run use the same packets and read sizes, so a failure can be
    // repeated.
    std::mt19937 rng(1234);
    for (int framing : {0, 1, 2}) {
        std::vector<Bytes> packets;
        Bytes stream;
        for (int i = 0; i < 200; ++i) {
            // Sizes are multiples of four from 4 to 256 bytes, and never 0, because an empty
            // packet has no frame and the lists compared at the end would differ.
            Bytes p(4 * (1 + rng() % 64), '\0');
            for (char& c : p) {
                const int r = rng() % 4;
                // About a quarter of the bytes are END and another quarter ESC, far more than
                // uniform random data would hold, so escapes often sit next to each other or on a
                // read boundary.
                c = static_cast<char>(r == 0 ? 0xC0 : r == 1 ? 0xDB : rng() % 256);
            }
            packets.push_back(p);
            stream += Frame(framing, p);
        }
        Stream s(framing);
        std::size_t pos = 0;
        while (pos < stream.size()) {
            // Reads of 1 to 700 bytes may end inside a prefix or an escape, or carry several
            // frames together.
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
    // The library leaves out the comma that starts the tag string. The bool is held by its tag 'T'
    // alone and has no argument bytes, yet the iterator below still stops at it as a fourth
    // argument.
    EXPECT_STREQ(m.TypeTags(), "fisT");
    auto arg = m.ArgumentsBegin();
    EXPECT_FLOAT_EQ((arg++)->AsFloat(), 0.5f);
    EXPECT_EQ((arg++)->AsInt32(), 7);
    EXPECT_STREQ((arg++)->AsString(), "text");
    EXPECT_TRUE((arg++)->AsBool());
    EXPECT_EQ(arg, m.ArgumentsEnd());
}

// Parsing takes place in the constructor, so a malformed packet never becomes a message object.
TEST(OSCReceivedMessage, MalformedBytesThrowTheLibrarysException) {
    struct Case {
        Bytes bytes;
        const char* text; // nullptr: any text
    };
    // The blob cases test the arithmetic on lengths. A blob of 5 bytes is padded to 8, but only 4
    // follow, so it must be refused although the packet's own size is a multiple of four. A
    // claimed length of 0x7FFFFFF0 must be refused without overflowing when it is rounded up or
    // added to a position.
    const Case cases[] = {
        {Bytes(), "zero length elements not permitted"},
        {B({0x2F, 0x61, 0, 0, 0x2C, 0}), "element size must be multiple of four"},
        {B({0x2F, 0x61, 0x62, 0x63}), nullptr},                        // unterminated address
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x69, 0, 0}), nullptr},            // missing int argument
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x7A, 0, 0}), "unknown type tag"}, // 'z'
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x62, 0, 0, 0x7F, 0xFF, 0xFF, 0xF0}), "arguments exceed message size"},
        {B({0x2F, 0x61, 0, 0, 0x2C, 0x62, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4}), "arguments exceed message size"},
        // The library reads strings by their 4-byte groups: this address runs to offset 44.
        {Bytes("/St9type_info\x9f\x9f\x9f\x9f@\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb\xbb", 32) +
             B({0,   0,   0, 0x18, '/', 'b', 'l', 'o', 'b',  0,    0,    0,
                ',', 'b', 0, 0,    0,   0,   0,   5,   0xC0, 0xFF, 0xFF, 0xFF}),
         "arguments exceed message size"},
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
    // The address has 20 characters and takes 24 bytes with its terminator and padding, more than
    // the capacity of 16.
    EXPECT_THROW(packet << osc::BeginMessage("/a/very/long/address") << osc::EndMessage,
                 osc::OutOfBufferMemoryException);
    // The exception leaves a message half written, so the packet has to be cleared before it can
    // be used again. The next message takes 4 bytes for "/a" and 4 for the empty tag string.
    packet.Clear();
    packet << osc::BeginMessage("/a") << osc::EndMessage;
    EXPECT_EQ(packet.GetSize(), 8u);
}

// ---------------------------------------------------------------------------------------------
// Sockets

using MessagePtr = Poco::SharedPtr<v::OSCReceivedMessage>;
using vtest::FlushUntil;
using vtest::Recorder;

using vtest::kLoopbackAnyPort;

std::vector<std::string> Addresses(const Recorder<MessagePtr>& recorder) {
    std::vector<std::string> out;
    for (const MessagePtr& m : recorder.Items()) {
        out.push_back(m->GetMessage().AddressPattern());
    }
    return out;
}

// Returns a copy, because the packet that owns the bytes ends with this function.
Bytes Message(const char* address) {
    v::OSCOutboundPacket packet(128);
    packet << osc::BeginMessage(address) << osc::EndMessage;
    return Bytes(packet.GetData(), packet.GetSize());
}

// A bundle of a message and a nested bundle of two messages, with a time tag far in the future.
void WriteNestedBundle(v::OSCOutboundPacket& packet, const char* a, const char* b, const char* c) {
    packet << osc::BeginBundle(0xFFFFFFFF00000000ULL) << osc::BeginMessage(a) << osc::EndMessage
           << osc::BeginBundle(0xFFFFFFFF00000000ULL) << osc::BeginMessage(b) << osc::EndMessage
           << osc::BeginMessage(c) << osc::EndMessage << osc::EndBundle << osc::EndBundle;
}

TEST(OSCUDPSocket, TakesBundlesApartAndDropsMalformedDatagrams) {
    v::EventQueue queue;
    v::OSCUDPSocket receiver(kLoopbackAnyPort, nullptr);
    v::OSCUDPSocket sender(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(receiver.GetSocket().IsOpen());
    // The queue is set before anything is sent, so that messages wait there for the flushes of
    // this thread.
    receiver.mMessage.SetQueue(&queue);
    Recorder<MessagePtr> messages;
    messages.Attach(receiver.mMessage);
    const Poco::Net::SocketAddress to = receiver.GetSocket().GetAddress();

    v::OSCOutboundPacket packet(512);
    packet << osc::BeginMessage("/one") << osc::int32(1) << osc::EndMessage;
    sender.Send(to, packet);
    packet.Clear();
    WriteNestedBundle(packet, "/two", "/three", "/four");
    sender.Send(to, packet);
    // Not a multiple of four: dropped.
    sender.GetSocket().Send(to, "/abcde", 6);
    // A bundle whose second element is malformed: the first message stays raised.
    const Bytes six = Message("/six");
    // The explicit length of 8 keeps the zero byte that ends "#bundle"; then come an 8-byte time
    // tag and the elements, each behind a 4-byte size with the high byte first. "/six" takes 12
    // bytes, which fits the last size byte. The second element has a valid size of 4, but its
    // address has no terminator.
    const Bytes badBundle = Bytes("#bundle\0", 8) + Bytes(8, '\0') + B({0, 0, 0, int(six.size())}) + six +
                            B({0, 0, 0, 4}) + B({'/', 'x', 'y', 'z'});
    sender.GetSocket().Send(to, badBundle.data(), badBundle.size());
    packet.Clear();
    packet << osc::BeginMessage("/five") << osc::EndMessage;
    sender.SendTo("127.0.0.1", to.port(), packet);

    // "/five" is sent last, so its arrival shows that the receiver survived both malformed
    // datagrams. Waiting for at least six lets an unexpected seventh message fail the comparison
    // below instead of the wait.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return messages.Count() >= 6; }, "six messages"))
        << "last saw " << messages.Count();
    EXPECT_EQ(Addresses(messages),
              (std::vector<std::string>{"/one", "/two", "/three", "/four", "/six", "/five"}));
    for (const MessagePtr& m : messages.Items()) {
        EXPECT_EQ(m->GetSender(), sender.GetSocket().GetAddress());
    }
    for (void* s : messages.Senders()) {
        // The event names the OSC socket as its sender, not the inner UDP socket that received the
        // bytes.
        EXPECT_EQ(s, &receiver);
    }
}

// The OSC sockets raise their own events, and their inner sockets their stopped events, on the queue
// they are made with, at its flush; made with none, at once.
TEST(OSCSocket, EventsArriveAtTheFlushOfTheQueueTheSocketIsMadeWith) {
    constexpr int kFraming = int(v::OSCFraming::OSC_1_1);
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "made with a queue" : "made with none");
        // The queue and the recorders are declared ahead of the sockets and so are destroyed after
        // them; the sockets' events refer to both.
        v::EventQueue queue;
        v::EventQueue* given = queued ? &queue : nullptr;
        Recorder<MessagePtr> messages;
        Recorder<Poco::Net::SocketAddress> accepted;
        Recorder<v::VoidEventArg> connected;
        v::OSCUDPSocket receiver(kLoopbackAnyPort, given);
        v::OSCUDPSocket sender(kLoopbackAnyPort, nullptr);
        v::OSCTCPServerSocket server(kLoopbackAnyPort, kFraming, given);
        v::OSCTCPClientSocket client(0, kFraming, given);
        ASSERT_TRUE(receiver.GetSocket().IsOpen());
        ASSERT_TRUE(server.GetServer().IsOpen());
        EXPECT_EQ(receiver.GetSocket().mStopped.GetQueue(), given);
        EXPECT_EQ(server.GetServer().mStopped.GetQueue(), given);
        // Recorders are attached before any traffic, since without a queue an event is raised at
        // once and would find no listener.
        messages.Attach(receiver.mMessage);
        accepted.Attach(server.mClientConnected);
        connected.Attach(client.mConnected);

        v::OSCOutboundPacket packet(64);
        packet << osc::BeginMessage("/a") << osc::EndMessage;
        sender.Send(receiver.GetSocket().GetAddress(), packet);
        client.Connect(server.GetServer().GetAddress());
        // The three lambdas tell whether all three events are waiting, how many have been recorded
        // in total, and whether each has arrived exactly once. Before the flush the queued sockets
        // must show the first while the total is still zero.
        vtest::ExpectDeliveredAtTheFlushOrAtOnce(
            queued, queue,
            [&] {
                return receiver.mMessage.IsPending() && server.mClientConnected.IsPending() &&
                       client.mConnected.IsPending();
            },
            [&] { return messages.Count() + accepted.Count() + connected.Count(); },
            [&] { return messages.Count() == 1 && accepted.Count() == 1 && connected.Count() == 1; });
    }
}

// A message inside `levels` bundles, one inside the other.
Bytes NestedBundles(int levels, const Bytes& message) {
    // Wraps from the inside out: each level puts 20 bytes in front, namely the 8-byte name, the
    // 8-byte time tag and the size of what has been built so far. Zero levels return the message
    // unchanged.
    Bytes packet = message;
    for (int i = 0; i < levels; ++i) {
        const int n = static_cast<int>(packet.size());
        packet = Bytes("#bundle\0", 8) + Bytes(8, '\0') +
                 B({(n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255}) + packet;
    }
    return packet;
}

TEST(OSCSocket, BundlesNestedDeeperThan32AreDroppedWhole) {
    v::OSCUDPSocket socket(kLoopbackAnyPort, nullptr);
    // Without a queue the messages are raised inside DispatchPacket, so the count can be read as
    // soon as it returns.
    socket.mMessage.SetQueue(nullptr);
    Recorder<MessagePtr> messages;
    messages.Attach(socket.mMessage);
    const Bytes inner = Message("/deep");
    // 32 levels is the deepest nesting accepted and 33 the first refused.
    struct Case {
        int levels;
        bool delivered;
    } cases[] = {{1, true}, {32, true}, {33, false}, {200, false}};
    for (const auto& c : cases) {
        const std::size_t before = messages.Count();
        // Beside the deep one, a message in the outer bundle that comes first.
        const Bytes deep = NestedBundles(c.levels - 1, inner);
        const Bytes first = Message("/first");
        // The outer bundle written here is itself one level, which is why the deep element has one
        // level fewer. Two size bytes are enough: at 200 levels it holds 199 * 20 + 12 = 3992
        // bytes.
        const Bytes packet = Bytes("#bundle\0", 8) + Bytes(8, '\0') + B({0, 0, 0, int(first.size())}) +
                             first + B({0, 0, int(deep.size()) >> 8, int(deep.size()) & 255}) + deep;
        bool refused = false;
        try {
            socket.DispatchPacket(packet.data(), packet.size(), Poco::Net::SocketAddress(),
                                  Poco::Timestamp());
        } catch (const osc::MalformedBundleException& e) {
            refused = true;
            EXPECT_STREQ(e.what(), "bundles nested more than 32 levels deep");
        }
        EXPECT_EQ(refused, !c.delivered) << c.levels;
        // A refused packet must not raise "/first" either, although it precedes the deep element,
        // so the depth has to be checked before the first message is raised. A malformed element
        // is treated differently: there the messages before it stay raised.
        EXPECT_EQ(messages.Count() - before, c.delivered ? 2u : 0u) << c.levels;
    }
}

// Runs with all three framings, whereas the oversized-prefix tests leave out SLIP, which has no
// length prefix.
class OSCTCPSockets : public ::testing::TestWithParam<int> {};

// A length prefix the receive buffer can never hold ends the connection, on either side, instead
// of skipping up to 2 GiB of input while staying connected.
class OSCTCPOversizedPrefix : public ::testing::TestWithParam<int> {};

// Claims 1048576 bytes in the byte order of the framing, 00 10 00 00 or 00 00 10 00, and then
// sends just 8. The order matters: read the wrong way round, the length would be only 4096.
Bytes OversizedPrefix(int framing) {
    const int n = 1 << 20;
    const Bytes big = B({(n >> 24) & 255, (n >> 16) & 255, (n >> 8) & 255, n & 255});
    const Bytes little = B({n & 255, (n >> 8) & 255, (n >> 16) & 255, (n >> 24) & 255});
    return (framing == v::OSCFraming::OSC_1_0 ? big : little) + Message("/x");
}

TEST_P(OSCTCPOversizedPrefix, EndsTheServersConnection) {
    const int framing = GetParam();
    v::EventQueue queue;
    v::OSCTCPServerSocket server(kLoopbackAnyPort, framing, nullptr);
    ASSERT_TRUE(server.GetServer().IsOpen());
    server.mClientConnected.SetQueue(&queue);
    server.mDisconnected.SetQueue(&queue);
    Recorder<Poco::Net::SocketAddress> connected;
    connected.Attach(server.mClientConnected);
    Recorder<v::VoidEventArg> disconnected;
    disconnected.Attach(server.mDisconnected);
    // A plain TCP client adds no framing, so the test controls the exact bytes the server reads.
    v::TCPClientSocket peer(0, nullptr);
    peer.mDisconnected.SetQueue(&queue);
    peer.mData.SetQueue(&queue);
    Recorder<v::VoidEventArg> peerGone;
    peerGone.Attach(peer.mDisconnected);
    peer.Connect(server.GetServer().GetAddress());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return connected.Count() == 1; }, "the connection"))
        << "last saw " << connected.Count();

    const Bytes bytes = OversizedPrefix(framing);
    peer.Send(bytes.data(), bytes.size());
    // Both ends are awaited: the server has to report the loss itself, and the peer has to see
    // that its connection was really closed.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return disconnected.Count() == 1 && peerGone.Count() == 1; },
        "the disconnection at both ends"))
        << "disconnections " << disconnected.Count() << ", the peer's " << peerGone.Count();
    EXPECT_FALSE(server.GetServer().HasClient());

    // The server goes on listening: the peer connects again.
    peer.Connect(server.GetServer().GetAddress());
    EXPECT_TRUE(FlushUntil(
        queue, [&] { return connected.Count() == 2; }, "the second connection"))
        << "last saw " << connected.Count();
}

TEST_P(OSCTCPOversizedPrefix, EndsTheClientsConnection) {
    const int framing = GetParam();
    v::EventQueue queue;
    // The roles are swapped: a plain server sends the raw prefix, and the OSC client has to end
    // the connection.
    v::TCPServerSocket peer(kLoopbackAnyPort, nullptr);
    peer.mClientConnected.SetQueue(&queue);
    peer.mData.SetQueue(&queue);
    peer.mClientDisconnected.SetQueue(&queue);
    Recorder<Poco::Net::SocketAddress> accepted;
    accepted.Attach(peer.mClientConnected);
    v::OSCTCPClientSocket client(0, framing, nullptr);
    client.mDisconnected.SetQueue(&queue);
    client.mConnected.SetQueue(&queue);
    Recorder<v::VoidEventArg> disconnected;
    disconnected.Attach(client.mDisconnected);
    client.Connect(peer.GetAddress());
    // The connection must be accepted before the server side has a client to send to.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return accepted.Count() == 1; }, "the accepted connection"))
        << "last saw " << accepted.Count();

    const Bytes bytes = OversizedPrefix(framing);
    peer.Send(bytes.data(), bytes.size());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return disconnected.Count() == 1; }, "the disconnection"))
        << "last saw " << disconnected.Count();
    EXPECT_FALSE(client.GetClient().IsConnected());
}

INSTANTIATE_TEST_SUITE_P(LengthFramings, OSCTCPOversizedPrefix,
                         ::testing::Values(int(v::OSCFraming::OSC_1_0), int(v::OSCFraming::OSC_BRIDGE)));

TEST_P(OSCTCPSockets, ExchangeMessagesAndMirrorConnectionEvents) {
    const int framing = GetParam();
    v::EventQueue queue;
    v::OSCTCPServerSocket server(kLoopbackAnyPort, framing, nullptr);
    ASSERT_TRUE(server.GetServer().IsOpen());
    v::OSCTCPClientSocket client(0, framing, nullptr);
    // The events are grouped by argument type, because a braced list of pointers needs a single
    // type; that is why mClientConnected is set by itself.
    for (auto* e : {&server.mMessage, &client.mMessage}) {
        e->SetQueue(&queue);
    }
    server.mClientConnected.SetQueue(&queue);
    for (auto* e : {&server.mDisconnected, &client.mDisconnected, &client.mConnected}) {
        e->SetQueue(&queue);
    }
    Recorder<MessagePtr> atServer, atClient;
    atServer.Attach(server.mMessage);
    atClient.Attach(client.mMessage);
    Recorder<Poco::Net::SocketAddress> serverConnected;
    serverConnected.Attach(server.mClientConnected);
    Recorder<v::VoidEventArg> clientConnected, clientDisconnected, serverDisconnected;
    clientConnected.Attach(client.mConnected);
    clientDisconnected.Attach(client.mDisconnected);
    serverDisconnected.Attach(server.mDisconnected);

    client.Connect(server.GetServer().GetAddress());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return serverConnected.Count() == 1 && clientConnected.Count() == 1; },
        "the connection at both ends"))
        << "at the server " << serverConnected.Count() << ", at the client " << clientConnected.Count();

    // A message whose bytes need escaping in SLIP, and a nested bundle.
    v::OSCOutboundPacket packet(512);
    // Each of these bytes is an END or an ESC, so SLIP doubles all four on the wire, while the
    // length framings send them as they are.
    const char blob[] = {char(0xC0), char(0xDB), char(0xC0), char(0xDB)};
    packet << osc::BeginMessage("/blob") << osc::Blob(blob, 4) << osc::EndMessage;
    client.Send(packet);
    packet.Clear();
    WriteNestedBundle(packet, "/b1", "/b2", "/b3");
    client.Send(packet);
    // Coalesced frames in one write, a malformed packet among them.
    const Bytes coalesced = Frame(framing, Message("/c1")) + Frame(framing, B({'/', 'b', 'a', 'd', 0, 0})) +
                            Frame(framing, Message("/c2"));
    // Goes through the inner socket, because these bytes are framed already and client.Send would
    // frame them again.
    client.GetClient().Send(coalesced.data(), coalesced.size());
    // One frame in single-byte writes.
    const Bytes split = Frame(framing, Message("/split"));
    for (char c : split) {
        client.GetClient().Send(&c, 1);
    }

    // One blob message, three from the nested bundle, two of the three coalesced frames and the
    // split one make seven.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return atServer.Count() >= 7; }, "seven messages at the server"))
        << "last saw " << atServer.Count();
    EXPECT_EQ(Addresses(atServer),
              (std::vector<std::string>{"/blob", "/b1", "/b2", "/b3", "/c1", "/c2", "/split"}));
    // The argument points into the bytes of the message, which stays alive through the shared
    // pointer held by the recorder.
    const osc::ReceivedMessageArgument arg = *atServer.Items()[0]->GetMessage().ArgumentsBegin();
    const void* data = nullptr;
    osc::osc_bundle_element_size_t size = 0;
    arg.AsBlob(data, size);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(data, blob, 4), 0);
    EXPECT_EQ(atServer.Items()[0]->GetSender(), serverConnected.Items()[0]);
    EXPECT_EQ(atServer.Senders()[0], &server);

    packet.Clear();
    packet << osc::BeginMessage("/reply") << 1.5f << osc::EndMessage;
    server.Send(packet);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return atClient.Count() == 1; }, "the message at the client"))
        << "last saw " << atClient.Count();
    EXPECT_EQ(Addresses(atClient), std::vector<std::string>{"/reply"});
    EXPECT_EQ(atClient.Items()[0]->GetSender(), server.GetServer().GetAddress());

    client.Disconnect();
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return serverDisconnected.Count() == 1; }, "the server's disconnection"))
        << "last saw " << serverDisconnected.Count();
    // One event and no more, even though both the call to Disconnect and the closing of the socket
    // could give rise to one.
    EXPECT_EQ(clientDisconnected.Count(), 1u);
}

TEST_P(OSCTCPSockets, FramedWritesOnTheWireAndEmptyPacketsWriteNothing) {
    const int framing = GetParam();
    v::EventQueue queue;
    v::TCPServerSocket raw(kLoopbackAnyPort, nullptr);
    raw.mClientConnected.SetQueue(&queue);
    raw.mData.SetQueue(&queue);
    v::OSCTCPClientSocket client(0, framing, nullptr);
    client.Connect(raw.GetAddress());
    ASSERT_TRUE(client.GetClient().IsConnected());

    v::OSCOutboundPacket packet(64);
    // Sent first, so that any bytes written for it would stand ahead of the expected frame and
    // spoil the comparison.
    client.Send(packet); // empty
    packet << osc::BeginMessage("/a") << osc::EndMessage;
    client.Send(packet);
    const Bytes expected = Frame(framing, kMessageA);
    Bytes received;
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            // The lock covers reading and draining together. Bytes that the receive thread added
            // between the two steps would otherwise be drained without having been copied. As the
            // condition may run several times, the bytes are gathered in received.
            Poco::Mutex::ScopedLock lock(raw.GetReceiveBuffer().mutex());
            received.append(raw.GetReceiveBuffer().begin(), raw.GetReceiveBuffer().used());
            raw.GetReceiveBuffer().drain();
            return received.size() >= expected.size();
        },
        "the bytes at the raw socket"))
        << "last saw " << received.size();
    EXPECT_EQ(received, expected);
}

// A decoder that kept the old bytes would deliver "/first" after all: the opening END of the next
// SLIP frame would close it, and on a length framing the next four bytes would complete it.
TEST_P(OSCTCPSockets, APartialFrameLeftByOneConnectionNeverReachesTheNext) {
    const int framing = GetParam();
    v::EventQueue queue;
    v::OSCTCPServerSocket server(kLoopbackAnyPort, framing, nullptr);
    ASSERT_TRUE(server.GetServer().IsOpen());
    server.mMessage.SetQueue(&queue);
    server.mClientConnected.SetQueue(&queue);
    server.mDisconnected.SetQueue(&queue);
    Recorder<MessagePtr> messages;
    messages.Attach(server.mMessage);
    Recorder<Poco::Net::SocketAddress> connected;
    connected.Attach(server.mClientConnected);
    Recorder<v::VoidEventArg> disconnected;
    disconnected.Attach(server.mDisconnected);

    // A whole message without the end of its frame: SLIP's closing END is missing, and a length
    // frame claims four bytes more than come.
    const Bytes first = Message("/first");
    Bytes partial;
    if (framing == v::OSCFraming::OSC_1_1) {
        partial = Frame(framing, first);
        partial.pop_back();
    } else {
        // "/first" takes 12 bytes, so the prefix says 16 while only 12 follow.
        partial = Frame(framing, first + Bytes(4, '\0'));
        partial.resize(partial.size() - 4);
    }
    {
        // The inner block ends the first connection: the destructor of this client closes it once
        // the partial frame has been seen in the server's buffer.
        v::TCPClientSocket one(0, nullptr);
        one.Connect(server.GetServer().GetAddress());
        ASSERT_TRUE(FlushUntil(
            queue, [&] { return connected.Count() == 1; }, "the connection"))
            << "last saw " << connected.Count();
        one.Send(partial.data(), partial.size());
        // The partial frame is in the server's hands before the connection goes.
        ASSERT_TRUE(FlushUntil(
            queue,
            [&] {
                Poco::Mutex::ScopedLock lock(server.GetServer().GetReceiveBuffer().mutex());
                return server.GetServer().GetReceiveBuffer().used() > 0;
            },
            "bytes at the server"));
    }
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return disconnected.Count() == 1; }, "the disconnection"))
        << "last saw " << disconnected.Count();

    v::TCPClientSocket two(0, nullptr);
    two.Connect(server.GetServer().GetAddress());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return connected.Count() == 2; }, "the second connection"))
        << "last saw " << connected.Count();
    const Bytes second = Frame(framing, Message("/second")) + Frame(framing, Message("/third"));
    two.Send(second.data(), second.size());
    // Waits for at least two messages, so that a leaked "/first" shows up in the list compared
    // below.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return messages.Count() >= 2; }, "two messages"))
        << "last saw " << messages.Count();
    EXPECT_EQ(Addresses(messages), (std::vector<std::string>{"/second", "/third"}));
}

INSTANTIATE_TEST_SUITE_P(Framings, OSCTCPSockets,
                         ::testing::Values(int(v::OSCFraming::OSC_1_0), int(v::OSCFraming::OSC_1_1),
                                           int(v::OSCFraming::OSC_BRIDGE)));

} // namespace
