/*
 * Checks the lines GUIOSCLogView writes for OSC packets and how SyntaxHighlightingOSCLog colours
 * them. Most tests build a packet with Write and pass it to the view directly, as received through
 * LogMessage or as sent through LogPacket, so no network takes part. The socket tests send real
 * datagrams, to the view's own socket or to one registered with it, and flush the event queue
 * until the line appears. The zero-conf test runs in a private network and follows the advertiser
 * through the opening and closing of the own socket. A view logs only while active, and activation
 * also writes the connect lines of its sockets.
 */
#include "v/v_gui/text/v_GUILogView_testutil.h"
#include "v/v_net/v_TestNetwork.h"

#include <v_gui/text/v_GUILogView.h>
#include <v_gui/text/v_GUIOSCLogView.h>
#include <v_gui/text/v_SyntaxHighlighters.h>
#include <v_net/v_OSC.h>
#include <v_zeroconf/v_ZeroConf.h>

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using v::GUIOSCLogView;
using Packet = v::OSCOutboundPacket;

// The peer of the packets passed in directly. It appears only as text in the lines; no test sends
// anything to it.
const Poco::Net::SocketAddress kPeer("192.168.1.20", 9000);

std::vector<std::string> Lines(const GUIOSCLogView& view) {
    return logtest::Lines(*view.GetLogView());
}

// One message: the address and what the writer adds after it.
void Write(Packet& packet, const char* address,
           const std::function<void(osc::OutboundPacketStream&)>& arguments) {
    // Clearing first lets one packet serve row after row. The callback runs between the begin and
    // the end of the message, so it must add arguments only and leave the message open.
    packet.Clear();
    packet.GetStream() << osc::BeginMessage(address);
    arguments(packet.GetStream());
    packet.GetStream() << osc::EndMessage;
}

// A UDP port that was free a moment ago, for the view's own socket.
int FreePort() {
    // Port 0 lets the system choose. The number is read while the probe is open, and the probe is
    // closed so that the view can bind the same port.
    Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = probe.address().port();
    probe.close();
    return port;
}

// The queue is declared before the view, which takes its address, and so it is destroyed after the
// view.
class OSCLogViewTest : public ::testing::Test {
protected:
    // The assertion ends only this helper and marks the test as failed; the caller goes on.
    void Activate(GUIOSCLogView& view) {
        view.SetActive(true);
        ASSERT_TRUE(view.IsActive());
    }
    // Logs the packet as received from kPeer through the owner's call.
    void Receive(GUIOSCLogView& view, const Packet& packet) {
        // The bytes that were written are parsed again as a received message, so a row covers both
        // the encoding and the text.
        const v::OSCReceivedMessage message(packet.GetData(), packet.GetSize(), kPeer);
        view.LogMessage(message, true);
    }

    v::EventQueue mQueue;
    v::RefPtr<GUIOSCLogView> mView{new GUIOSCLogView(false, &mQueue)};
    Packet mPacket{1024};
};

TEST_F(OSCLogViewTest, AnInactiveViewAddsNothing) {
    Write(mPacket, "/fader/1", [](auto& s) { s << 0.5f; });
    Receive(*mView, mPacket);
    mView->LogPacket(kPeer, mPacket, false);
    // An active view answers a packet of size zero with a warning line. The empty log below shows
    // that an inactive one does not even warn.
    mView->LogPacket(kPeer, nullptr, 0, false);
    EXPECT_TRUE(Lines(*mView).empty());
}

// Each row writes arguments of some types and gives the text expected after the address. A char
// prints as its signed number, so 'A' is 65. The MIDI and colour values print as hex from the
// highest byte down: 0x00903C7F gives 00 90 3C 7F. The float 1e6 takes an exponent while 100000
// and 0.000001 are written out. Array marks leave no trace; only the elements are shown.
TEST_F(OSCLogViewTest, ArgumentsAreWrittenWithTheirTypes) {
    // The rows that use this array capture it by reference. With length 0 the same array must
    // print as BLOB() with nothing inside.
    const unsigned char blob[] = {0x01, 0xAB};
    const struct {
        std::function<void(osc::OutboundPacketStream&)> arguments;
        std::string text;
    } cases[] = {
        {[](auto& s) { s << 0.5f; }, "FLOAT(0.5)"},
        {[](auto& s) { s << true << osc::OscNil << osc::Infinitum; }, "BOOL(TRUE) NIL INFINITUM"},
        {[](auto& s) { s << false << std::int32_t(-7); }, "BOOL(FALSE) INT32(-7)"},
        {[](auto& s) { s << std::int64_t(5000000000); }, "INT64(5000000000)"},
        {[](auto& s) { s << 'A' << char(-56); }, "CHAR(65) CHAR(-56)"},
        {[](auto& s) { s << osc::MidiMessage(0x00903C7F); }, "MIDI(00 90 3C 7F)"},
        {[](auto& s) { s << osc::RgbaColor(0xFF8000FF); }, "RGBA(FF8000FF)"},
        {[&](auto& s) { s << osc::Blob(blob, 2); }, "BLOB(01AB)"},
        {[&](auto& s) { s << osc::Blob(blob, 0); }, "BLOB()"},
        {[](auto& s) { s << 1e6f << 100000.0f << 0.000001f; }, "FLOAT(1e+6) FLOAT(100000) FLOAT(0.000001)"},
        {[](auto& s) { s << 0.25 << osc::TimeTag(42); }, "DOUBLE(0.25) TIMETAG(42)"},
        {[](auto& s) { s << "on" << osc::Symbol("sym"); }, "STRING(on) SYMBOL(sym)"},
        {[](auto& s) { s << osc::BeginArray << 1 << osc::EndArray; }, "INT32(1)"},
        {[](auto&) {}, ""},
    };
    // One view takes all rows and is compared once at the end, so the order and the number of
    // lines are checked as well.
    Activate(*mView);
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        Write(mPacket, "/fader/1", c.arguments);
        Receive(*mView, mPacket);
        // Without arguments the line ends at the address bracket, with no space after it.
        expected.push_back("RECEIVE    | ENDPOINT(192.168.1.20:9000) ADDRESS(/fader/1)" +
                           (c.text.empty() ? "" : " " + c.text));
    }
    EXPECT_EQ(Lines(*mView), expected);
}

// The same text is sent as a string, as part of the address and as a symbol, since all three come
// from the peer. A newline becomes a space and the other control bytes become U+FFFD, so each
// message stays on one line and brings no colour codes with it. The last row imitates a whole log
// line and must end up inside the brackets.
TEST_F(OSCLogViewTest, APeersTextCannotBreakRestyleOrForgeALine) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The second text is split into two literals because a hex escape takes in every hex digit
    // that follows: "\x1Bc0" would be read as one number.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"a\nb", "a b"},
        {"x\x1B"
         "c00000000\x1By",
         "x" + fffd + "c00000000" + fffd + "y"},
        {"p\x1Aq", "p" + fffd + "q"},
        {"bell\x07", "bell" + fffd},
        {"\nRECEIVE    | ENDPOINT(1.2.3.4:5)", " RECEIVE    | ENDPOINT(1.2.3.4:5)"},
    };
    Activate(*mView);
    for (const auto& c : cases) {
        v::RefPtr<GUIOSCLogView> view(new GUIOSCLogView(false, &mQueue));
        view->SetActive(true);
        // Passed as a C string, which the stream writes as a string argument; the Symbol wrapper
        // below gives the other type.
        Write(mPacket, "/t", [&](auto& s) { s << c.text.c_str(); });
        Receive(*view, mPacket);
        Write(mPacket, ("/s" + c.text).c_str(), [&](auto& s) { s << osc::Symbol(c.text.c_str()); });
        Receive(*view, mPacket);
        EXPECT_EQ(Lines(*view),
                  (std::vector<std::string>{"RECEIVE    | ENDPOINT(192.168.1.20:9000) ADDRESS(/t) STRING(" +
                                                c.shown + ")",
                                            "RECEIVE    | ENDPOINT(192.168.1.20:9000) ADDRESS(/s" + c.shown +
                                                ") SYMBOL(" + c.shown + ")"}))
            << c.text;
    }
}

// Both messages travel in one packet. The view unpacks the bundle and writes its messages in their
// order, each with the peer's address.
TEST_F(OSCLogViewTest, ASentBundleGivesOneLinePerMessage) {
    Activate(*mView);
    mPacket.Clear();
    mPacket.GetStream() << osc::BeginBundleImmediate << osc::BeginMessage("/a") << 1 << osc::EndMessage
                        << osc::BeginMessage("/b") << "x" << osc::EndMessage << osc::EndBundle;
    mView->LogPacket(kPeer, mPacket, false);
    EXPECT_EQ(Lines(*mView),
              (std::vector<std::string>{"SEND       | ENDPOINT(192.168.1.20:9000) ADDRESS(/a) INT32(1)",
                                        "SEND       | ENDPOINT(192.168.1.20:9000) ADDRESS(/b) STRING(x)"}));
}

// Every row logs the same four messages, two received and two sent. Here the line kinds also apply
// to messages passed in directly. The filter "/fader" lets "/fader/1" through, while "/fader/1/x"
// is longer than either address and matches nothing.
TEST_F(OSCLogViewTest, LineKindsAndTheAddressFilterChooseWhatIsLogged) {
    Packet fader(256);
    Packet knob(256);
    Write(fader, "/fader/1", [](auto& s) { s << 1; });
    Write(knob, "/knob/1", [](auto& s) { s << 2; });
    const std::string receivedFader = "RECEIVE    | ENDPOINT(192.168.1.20:9000) ADDRESS(/fader/1) INT32(1)";
    const std::string receivedKnob = "RECEIVE    | ENDPOINT(192.168.1.20:9000) ADDRESS(/knob/1) INT32(2)";
    const std::string sentFader = "SEND       | ENDPOINT(192.168.1.20:9000) ADDRESS(/fader/1) INT32(1)";
    const std::string sentKnob = "SEND       | ENDPOINT(192.168.1.20:9000) ADDRESS(/knob/1) INT32(2)";
    const struct {
        // The kind to switch off, or -1 to leave all of them on.
        int kindOff;
        std::string filter;
        std::vector<std::string> lines;
    } cases[] = {
        {-1, "", {receivedFader, receivedKnob, sentFader, sentKnob}},
        {GUIOSCLogView::SENT_LINES, "", {receivedFader, receivedKnob}},
        {GUIOSCLogView::RECEIVED_LINES, "", {sentFader, sentKnob}},
        {-1, "/fader", {receivedFader, sentFader}},
        {-1, "/fader/1/x", {}},
    };
    for (const auto& c : cases) {
        v::RefPtr<GUIOSCLogView> view(new GUIOSCLogView(false, &mQueue));
        view->SetActive(true);
        if (c.kindOff >= 0)
            view->SetLineKind(c.kindOff, false);
        view->SetAddressFilter(c.filter);
        Receive(*view, fader);
        Receive(*view, knob);
        view->LogPacket(kPeer, fader, false);
        view->LogPacket(kPeer, knob, false);
        EXPECT_EQ(Lines(*view), c.lines) << c.kindOff << " " << c.filter;
    }
}

// A bad packet must end in one warning line and no exception. Where the row gives only "WARNING
// | ", the wording after it is left open.
TEST_F(OSCLogViewTest, MalformedPacketsAddAWarningAndReturn) {
    // "/a" announcing an int32 that is not there.
    const char bytes[8] = {'/', 'a', 0, 0, ',', 'i', 0, 0};
    // A good message followed by a nested bundle with nothing in it. The line for /ok is written
    // before the warning, so what was read ahead of the fault stays in the log.
    Packet bundle(256);
    bundle.GetStream() << osc::BeginBundleImmediate << osc::BeginMessage("/ok") << osc::EndMessage
                       << osc::BeginBundleImmediate << osc::EndBundle << osc::EndBundle;
    // The sizes are chosen one by one: 0 is empty, 6 is no multiple of four, and 0x80000000 is one
    // above the largest signed 32-bit number. That last size must be refused before the data is
    // read, as the array has only 8 bytes. With 8 the frame is right but the announced integer is
    // absent.
    const struct {
        const char* data;
        std::size_t size;
        std::vector<std::string> lines;
    } cases[] = {
        {bytes, 0, {"WARNING    | zero length elements not permitted"}},
        {bytes, 6, {"WARNING    | element size must be multiple of four"}},
        {bytes, 0x80000000u, {"WARNING    | invalid packet size"}},
        {bytes, 8, {"WARNING    | "}},
        {bundle.GetData(),
         bundle.GetSize(),
         {"SEND       | ENDPOINT(192.168.1.20:9000) ADDRESS(/ok)", "WARNING    | "}},
    };
    for (const auto& c : cases) {
        v::RefPtr<GUIOSCLogView> view(new GUIOSCLogView(false, &mQueue));
        view->SetActive(true);
        EXPECT_NO_THROW(view->LogPacket(kPeer, c.data, c.size, false)) << c.size;
        const std::vector<std::string> lines = Lines(*view);
        // Fatal, because the loop below indexes both vectors by the same position.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.size;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]) << c.size;
    }
    // A null message reaches nothing.
    Activate(*mView);
    // Delivered the way a socket's event would be, but without a message or a sender.
    Poco::SharedPtr<v::OSCReceivedMessage> none;
    EXPECT_NO_THROW(mView->OnMessage(nullptr, none));
    EXPECT_TRUE(Lines(*mView).empty());
}

// The port is set first and the socket opens on activation. From then on each datagram must add
// exactly one line, and the tests wait for that line by count.
TEST_F(OSCLogViewTest, TheOwnSocketLogsRealDatagrams) {
    const int port = FreePort();
    v::RefPtr<GUIOSCLogView> view(new GUIOSCLogView(true, &mQueue));
    view->SetPort(port);
    EXPECT_EQ(view->GetSocket(), nullptr) << "no socket while inactive";
    view->SetActive(true);
    ASSERT_NE(view->GetSocket(), nullptr);
    ASSERT_TRUE(view->GetSocket()->GetSocket().IsOpen());
    // The own socket listens on the IPv6 wildcard address, and its lines name it that way.
    const std::string own = "[::]:" + std::to_string(port);
    EXPECT_EQ(Lines(*view), (std::vector<std::string>{"CONNECT    | ENDPOINT(" + own + ")"}));

    const struct {
        std::vector<std::string> arguments;
        std::string text;
    } cases[] = {
        {{"/fader/1", "f", "0.5"}, "ADDRESS(/fader/1) FLOAT(0.5)"},
        {{"/b", "TNI"}, "ADDRESS(/b) BOOL(TRUE) NIL INFINITUM"},
        {{"/h", "h", "5000000000"}, "ADDRESS(/h) INT64(5000000000)"},
        {{"/c", "c", "A"}, "ADDRESS(/c) CHAR(65)"},
        {{"/m", "m", "00903C7F"}, "ADDRESS(/m) MIDI(00 90 3C 7F)"},
        {{"/f", "fff", "1e6", "100000", "0.000001"}, "ADDRESS(/f) FLOAT(1e+6) FLOAT(100000) FLOAT(0.000001)"},
        {{"/s", "s", "a\nb"}, "ADDRESS(/s) STRING(a b)"},
    };
    // Starts at 1 for the connect line.
    std::size_t expected = 1;
    for (const auto& c : cases) {
        std::vector<std::string> command = {"oscsend", "127.0.0.1", std::to_string(port)};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const int status = vtest::RunProgram(command);
        // A negative status skips the whole test, the part after the loop included. Any other
        // status but 0 is a failure.
        if (status < 0)
            GTEST_SKIP() << "oscsend cannot run here";
        ASSERT_EQ(status, 0) << c.text;
        ++expected;
        // A datagram arrives some time after the sender has finished, so the queue is flushed
        // until the line is there.
        ASSERT_TRUE(vtest::FlushUntil(
            mQueue, [&] { return Lines(*view).size() >= expected; }, "the log's lines"))
            << c.text;
        const std::string line = Lines(*view).back();
        // The IPv4 sender arrives on the dual-stack socket as an IPv4-mapped address.
        const std::string head = "RECEIVE    | ENDPOINT(127.0.0.1:";
        const std::string tail = ") " + c.text;
        // At least one character must be left between head and tail. This also keeps the
        // subtraction for the sender's port below from wrapping around.
        ASSERT_GT(line.size(), head.size() + tail.size()) << line;
        EXPECT_EQ(line.substr(0, head.size()), head) << line;
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        // The port oscsend sent from is not known beforehand, so it is cut out of the line and
        // only checked to be digits.
        const std::string senderPort = line.substr(head.size(), line.size() - head.size() - tail.size());
        EXPECT_EQ(senderPort.find_first_not_of("0123456789"), std::string::npos) << line;
    }

    // RGBA and blobs, which oscsend cannot write, come from a socket of the test's own.
    Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress("127.0.0.1", 0));
    const unsigned char blob[] = {0x01, 0xAB};
    Write(mPacket, "/r",
          [&](auto& s) { s << osc::RgbaColor(0xFF8000FF) << osc::Blob(blob, 2) << osc::Blob(blob, 0); });
    // This sender's port can be asked for, so the line is compared whole.
    sender.sendTo(mPacket.GetData(), static_cast<int>(mPacket.GetSize()),
                  Poco::Net::SocketAddress("127.0.0.1", port));
    ++expected;
    ASSERT_TRUE(vtest::FlushUntil(
        mQueue, [&] { return Lines(*view).size() >= expected; }, "the log's lines"))
        << "last saw " << Lines(*view).size();
    EXPECT_EQ(Lines(*view).back(),
              "RECEIVE    | ENDPOINT(127.0.0.1:" + std::to_string(sender.address().port()) +
                  ") ADDRESS(/r) RGBA(FF8000FF) BLOB(01AB) BLOB()");

    // Port 0 while active: the own socket goes with its disconnect line and none opens.
    view->SetPort(0);
    EXPECT_EQ(view->GetSocket(), nullptr);
    EXPECT_EQ(Lines(*view).back(), "DISCONNECT | ENDPOINT(" + own + ")");
    EXPECT_EQ(Lines(*view).size(), expected + 1);
    view->SetActive(false);
    // The socket has already gone, so switching the view off adds no second disconnect line.
    EXPECT_EQ(Lines(*view).size(), expected + 1);
}

// The view follows a socket it does not own. The socket and the watcher are declared before the
// view and so outlive it, which is why the watcher needs no Stop here.
TEST_F(OSCLogViewTest, RegisteredSocketsAreFollowedWhileActive) {
    v::OSCUDPSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), nullptr);
    // Routes the socket's messages through the queue that FlushUntil works on.
    socket.mMessage.SetQueue(&mQueue);
    ASSERT_TRUE(socket.GetSocket().IsOpen());
    const std::string address = socket.GetSocket().GetAddress().toString();
    logtest::ActiveStates watcher;
    v::RefPtr<GUIOSCLogView> view(new GUIOSCLogView(false, &mQueue));
    watcher.Watch(view->ActiveChanged);

    view->AddSocket(&socket);
    EXPECT_TRUE(Lines(*view).empty()) << "an inactive view writes no connect line";
    Activate(*view);
    view->SetActive(true);
    // One handler, although the view was told twice to be active.
    EXPECT_EQ(socket.mMessage.CountHandlers(), 1u);
    Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress("127.0.0.1", 0));
    Write(mPacket, "/k", [](auto& s) { s << 3; });
    sender.sendTo(mPacket.GetData(), static_cast<int>(mPacket.GetSize()), socket.GetSocket().GetAddress());
    // Two lines: the connect line from the activation and the received message.
    ASSERT_TRUE(vtest::FlushUntil(
        mQueue, [&] { return Lines(*view).size() >= 2; }, "two lines in the log"))
        << "last saw " << Lines(*view).size();
    view->RemoveSocket(&socket);
    EXPECT_EQ(socket.mMessage.CountHandlers(), 0u);
    EXPECT_EQ(Lines(*view),
              (std::vector<std::string>{
                  "CONNECT    | ENDPOINT(" + address + ")",
                  "RECEIVE    | ENDPOINT(" + sender.address().toString() + ") ADDRESS(/k) INT32(3)",
                  "DISCONNECT | ENDPOINT(" + address + ")",
              }));
    // The test never switches the view off itself. The log has a single connect line, which places
    // the step to false and back to true at the removal of the only socket.
    EXPECT_EQ(watcher.states, (std::vector<bool>{true, false, true}));
}

// The advertisement runs in a private network whose /run is empty, so that no zero-conf daemon
// is reached: the advertiser exists and only logs.
TEST(OSCLogViewZeroConf, InAPrivateNetwork) {
    // Runs the tests that match the pattern after the two shell commands. Both are needed: the
    // variable could name a bus elsewhere, and the empty mount hides the usual bus socket under
    // /run.
    VTEST_RUN_IN_PRIVATE_NETWORK("OSCLogViewZeroConfInside.*",
                                 "unset DBUS_SYSTEM_BUS_ADDRESS\nmount -t tmpfs tmpfs /run");
}

TEST(OSCLogViewZeroConfInside, TheOwnSocketIsAdvertisedWhileItIsOpen) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    // Declared before the view, which uses it until it is destroyed.
    v::EventQueue queue;
    v::RefPtr<GUIOSCLogView> view(new GUIOSCLogView(true, &queue));
    const int port = FreePort();
    view->SetPort(port);
    view->SetZeroConf(true);
    EXPECT_EQ(view->GetAdvertiser(), nullptr) << "nothing is advertised while inactive";
    view->SetActive(true);
    ASSERT_NE(view->GetAdvertiser(), nullptr);
    EXPECT_EQ(view->GetAdvertiser()->GetType(), "_osc._udp.");
    EXPECT_EQ(view->GetAdvertiser()->GetPort(), port);
    EXPECT_EQ(view->GetAdvertiser()->GetName(), "");
    // Switched off while active: the socket opens again, without an advertisement.
    view->SetZeroConf(false);
    EXPECT_EQ(view->GetAdvertiser(), nullptr);
    ASSERT_NE(view->GetSocket(), nullptr);
    view->SetZeroConf(true);
    EXPECT_NE(view->GetAdvertiser(), nullptr);
    view->SetActive(false);
    EXPECT_EQ(view->GetAdvertiser(), nullptr);
    EXPECT_EQ(view->GetSocket(), nullptr);
    const std::string own = "[::]:" + std::to_string(port);
    const std::string connect = "CONNECT    | ENDPOINT(" + own + ")";
    const std::string disconnect = "DISCONNECT | ENDPOINT(" + own + ")";
    // Three pairs: the activation opens the socket, each change of the zero-conf setting closes
    // and reopens it, and the deactivation closes it for good.
    EXPECT_EQ(Lines(*view),
              (std::vector<std::string>{connect, disconnect, connect, disconnect, connect, disconnect}));
}

// "/FLOATS" stays plain because FLOAT is only a part of that word, while the FLOAT before the
// value is coloured. MARKER gets the same dim colour as the brackets.
TEST(OSCLogHighlighter, ColoursWordsAndDimsBrackets) {
    v::SyntaxHighlightingOSCLog highlighter;
    EXPECT_EQ(highlighter.GetName(), "OSC");
    std::string line = "RECEIVE    | ENDPOINT(1.2.3.4:5) ADDRESS(/FLOATS) FLOAT(0.5) MARKER";
    highlighter.Highlight(line);
    const std::string E = "\x1B";
    const std::string reset = E + "c" + E;
    const std::string open = E + "cFFFFFF88" + E + "(" + reset;
    const std::string close = E + "cFFFFFF88" + E + ")" + reset;
    EXPECT_EQ(line, E + "c78C76AFF" + E + "RECEIVE" + reset + "    | " + E + "c66D9EFFF" + E + "ENDPOINT" +
                        reset + open + "1.2.3.4:5" + close + " " + E + "c66D9EFFF" + E + "ADDRESS" + reset +
                        open + "/FLOATS" + close + " " + E + "cEE61C9FF" + E + "FLOAT" + reset + open +
                        "0.5" + close + " " + E + "cFFFFFF88" + E + "MARKER" + reset);
}

} // namespace
