// The connection set's sockets, run inside a private network namespace: the set binds wildcard
// addresses on fixed ports (the bridge's 12101 and 12102 among them) and broadcasts its bridge
// greeting, which must not reach any real network. A default route over the loopback interface
// lets the broadcast come back to the test's bridge peer; without name servers, names that are
// not in the hosts file fail at once.

#include "connections/ZBConnections.h"

#include "connections/ZBBridge.h"
#include "connections/ZBConnections_testutil.h"
#include "v/v_net/v_TestNetwork.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "v_net/v_Socket.h"
#include "v_settings/v_Log.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>
#include <Poco/Net/NetException.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using vtest::FlushFor;
using vtest::FlushUntil;
using zbtest::HeldLookups;
using zbtest::Routed;

// The filter has two positive patterns because parameterised tests carry their instantiation name
// in front, as in Framings/ConnectionsNetworkFraming, which ConnectionsNetwork* does not match.
// The tests without IPv6 are taken out after the minus sign. The name of this launching test
// matches neither pattern, so the inner run does not start it again.
TEST(ConnectionsInPrivateNetwork, Run) {
    VTEST_RUN_IN_PRIVATE_NETWORK(
        "ConnectionsNetwork*:*/ConnectionsNetworkFraming.*-ConnectionsNetworkWithoutIPv6.*",
        "ip route add default dev lo\nmount --bind /dev/null /etc/resolv.conf");
}

// Keeps the texts of the records of one logger.
// On a host without IPv6 every OSC socket falls back to IPv4; that is said once.
TEST(ConnectionsWithoutIPv6, Run) {
    // This needs a namespace of its own, since the setting turns IPv6 off for everything in it,
    // while other tests here send from and to ::1.
    VTEST_RUN_IN_PRIVATE_NETWORK("ConnectionsNetworkWithoutIPv6.*",
                                 "sysctl -q -w net.ipv6.conf.all.disable_ipv6=1");
}

// Poco calls log on the thread that writes the record, and the set does work on pool and socket
// threads, so the stored texts are guarded by a mutex. Poco channels are reference counted; the
// fixture and the logger share this one.
class CapturingChannel : public Poco::Channel {
public:
    void log(const Poco::Message& message) override {
        std::lock_guard<std::mutex> guard(mLock);
        mTexts.push_back(message.getText());
    }
    // Compares whole texts, so it suits fixed records such as "Start...". Records that end in a
    // system error text need CountPrefix, Has or Find.
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> guard(mLock);
        return static_cast<int>(std::count(mTexts.begin(), mTexts.end(), text));
    }
    int CountPrefix(const std::string& prefix) const {
        std::lock_guard<std::mutex> guard(mLock);
        return static_cast<int>(std::count_if(mTexts.begin(), mTexts.end(), [&](const std::string& text) {
            // With a start position of 0, rfind can match at the beginning and nowhere else, which
            // makes this a starts-with test that does not scan the rest of the text.
            return text.rfind(prefix, 0) == 0;
        }));
    }
    bool Has(const std::string& prefix) const {
        std::lock_guard<std::mutex> guard(mLock);
        return std::any_of(mTexts.begin(), mTexts.end(),
                           [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    }
    // The first text that begins with the prefix; empty when there is none.
    std::string Find(const std::string& prefix) const {
        std::lock_guard<std::mutex> guard(mLock);
        for (const std::string& text : mTexts) {
            if (text.rfind(prefix, 0) == 0)
                return text;
        }
        return std::string();
    }

private:
    // Mutable so that the const queries can lock it.
    mutable std::mutex mLock;
    std::vector<std::string> mTexts;
};

// The address and arguments of one OSC packet as text: "/midi m:0064 3c90" style is too loose, so
// the raw argument bytes are given in hex.
std::string Describe(const char* data, size_t size) {
    // The oscpack constructors and argument accessors throw when the size or contents do not form
    // a packet. Turning that into the word "malformed" lets a bad datagram show up in a comparison
    // instead of ending the event dispatch with an exception.
    try {
        osc::ReceivedPacket packet(data, static_cast<osc::osc_bundle_element_size_t>(size));
        // The contents of a bundle are not listed, so a test that expects a plain message fails
        // with the word "bundle" in its output.
        if (packet.IsBundle())
            return "bundle";
        osc::ReceivedMessage message(packet);
        std::string text = message.AddressPattern();
        // Each argument adds a space, its type tag, a colon and its value. Only strings and MIDI
        // words have their value written; an integer 1, for example, would appear as " i:".
        for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it) {
            text += " ";
            text += it->TypeTag();
            text += ":";
            if (it->IsString()) {
                text += it->AsString();
            } else if (it->IsMidiMessage()) {
                // The bytes are printed from the most significant down. The word 0x00643C90 gives
                // "00 64 3C 90": the status byte 90 is the lowest, then the note 3C, then the
                // velocity 64. Unsigned arithmetic keeps the shifts free of sign extension.
                const auto word = static_cast<uint32_t>(it->AsMidiMessage());
                // Four two-digit bytes, three spaces and the terminating zero take 12 characters.
                char hex[16];
                std::snprintf(hex, sizeof(hex), "%02X %02X %02X %02X", (word >> 24) & 0xFF,
                              (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
                text += hex;
            }
        }
        return text;
    } catch (const osc::Exception&) {
        return "malformed";
    }
}

// A datagram peer that records what arrives, as text.
class Peer {
public:
    // The handler is reached through the given queue, so On runs when the test flushes that queue.
    // This is why the recorded vectors are used without a lock, and why a test has to flush before
    // it looks at them. Port 0 in the address lets the system choose a free port.
    Peer(const Poco::Net::SocketAddress& address, v::EventQueue& queue) : mSocket(address, nullptr) {
        mSocket.mPacket.SetQueue(&queue);
        mSocket.mPacket.AddHandler(
            v::EventHandler<Peer, Poco::SharedPtr<v::UDPReceivedPacket>>(this, &Peer::On));
    }
    bool On(void*, Poco::SharedPtr<v::UDPReceivedPacket>& packet) {
        received.push_back(Describe(packet->GetBytes(), packet->GetSize()));
        senders.push_back(packet->GetSender());
        return false;
    }
    void Send(const Poco::Net::SocketAddress& to, const v::OSCOutboundPacket& packet) {
        mSocket.Send(to, packet.GetData(), packet.GetSize());
    }
    // Empties received but leaves senders as it is. After a Take the two vectors no longer share
    // indices: senders[0] still belongs to the first packet that ever arrived at this peer.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(received);
        return taken;
    }
    v::UDPSocket& Socket() { return mSocket; }

    std::vector<std::string> received;
    std::vector<Poco::Net::SocketAddress> senders;

private:
    // Declared last and therefore destroyed first, so the socket whose packets fill the vectors
    // above is gone before the vectors are.
    v::UDPSocket mSocket;
};

// Records the OSC messages an OSC socket raises.
class MessageRecorder {
public:
    // Does not choose a queue. The tests call SetQueue on the socket's mMessage before attaching,
    // so that On runs during their flushes.
    void Attach(v::OSCSocket& socket) {
        socket.mMessage.AddHandler(v::EventHandler<MessageRecorder, Poco::SharedPtr<v::OSCReceivedMessage>>(
            this, &MessageRecorder::On));
    }
    bool On(void*, Poco::SharedPtr<v::OSCReceivedMessage>& message) {
        received.push_back(Describe(message->GetBytes(), message->GetSize()));
        return false;
    }
    std::vector<std::string> received;
};

void Write(v::OSCOutboundPacket& packet, const char* address) {
    // The stream operators append to the packet, and the tests reuse one packet, so the previous
    // message must be cleared first. The two functions below do the same.
    packet.Clear();
    packet << osc::BeginMessage(address) << osc::EndMessage;
}

// The word holds the MIDI bytes with the status lowest: 0x007F3C90 is a note-on (90) for note 3C
// with velocity 7F.
void WriteMIDIWord(v::OSCOutboundPacket& packet, const char* address, uint32_t word) {
    packet.Clear();
    packet << osc::BeginMessage(address) << osc::MidiMessage(word) << osc::EndMessage;
}

void WriteText(v::OSCOutboundPacket& packet, const char* address, const char* text) {
    packet.Clear();
    packet << osc::BeginMessage(address) << text << osc::EndMessage;
}

class ConnectionsNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before anything that opens a socket. Outside the private network the test is
        // skipped here, which derived fixtures can see through IsSkipped.
        VTEST_REQUIRE_PRIVATE_NETWORK();
        mState.folder = mFolder.Path();
        mChannel = new CapturingChannel;
        Poco::Logger& logger = v::GetLogger("zb.Connections");
        // Loggers are shared by the whole process, so the channel and level found here are kept
        // and put back in TearDown; otherwise later tests would log into this test's channel.
        mOldChannel = logger.getChannel();
        mOldLevel = logger.getLevel();
        logger.setChannel(mChannel);
        // Some records the tests wait for, such as the one for a failed TCP connect, are written
        // at debug level and would be filtered out by a higher threshold.
        logger.setLevel(Poco::Message::PRIO_DEBUG);
    }
    void TearDown() override {
        // The order matters. The set goes first because it works with the MIDI object that
        // mState.midi points to. The events it left in the queue are dispatched next, and only
        // then is the MIDI object destroyed. The logger is restored last, so records written while
        // the set shuts down still reach the capturing channel.
        mSet.reset();
        mState.events.Dispatch();
        mMIDI.reset();
        // The MIDI parameters are reached through a static call and outlive the fixture, so they
        // are emptied to keep one test from influencing the next.
        v::MIDI::GetParameters().clear();
        Poco::Logger& logger = v::GetLogger("zb.Connections");
        logger.setChannel(mOldChannel);
        logger.setLevel(mOldLevel);
    }

    ZBConnections& Make() {
        // A second call in one test builds the new set first and then destroys the old one, so
        // references to the earlier set, its connections or its sockets are invalid afterwards.
        // Since the ports are fixed, the new set may be started only after this call has returned.
        mSet = std::make_unique<ZBConnections>(std::make_unique<zbtest::TestHost>(mState));
        return *mSet;
    }

    // The set with these OSC connections (the rest disabled) and no bridge.
    ZBConnections& MakeWith(const ZBConnections::OSCList& osc) {
        ZBConnections& set = Make();
        ZBConnections::OSCList list = osc;
        // Ten entries match the ten bits of ZBConnectionBits<10> and the ten digits of the routed
        // bit strings. The added entries are default descriptions.
        list.resize(10);
        set.AssignOSCConnections(list);
        set.AssignBridgeConnections(ZBConnections::BridgeList(5));
        return set;
    }

    static ZBOSCConnectionDescription UDP(int32_t portIn, const std::string& host = "", int32_t portOut = -1,
                                          ZBZeroConfPreset::Type preset = ZBZeroConfPreset::DISABLED) {
        ZBOSCConnectionDescription d;
        d.enabled = true;
        d.portIn = portIn;
        d.host = host;
        d.portOut = portOut;
        d.zeroConfPreset = preset;
        return d;
    }
    // The framing is an int and is cast below because the parameterised tests hand over the int
    // from GetParam.
    static ZBOSCConnectionDescription TCP(ZBOSCConnectionType::Type type, int32_t portIn,
                                          const std::string& host, int32_t portOut,
                                          int framing = ZBOSCFraming::OSC_1_1) {
        ZBOSCConnectionDescription d = UDP(portIn, host, portOut);
        d.type = type;
        d.framing = static_cast<ZBOSCFraming::Type>(framing);
        return d;
    }

    // Runs the queued events on the test's thread while it waits for the condition. Several
    // callers put set.Update() into the condition, because the result of a lookup takes effect
    // only in an Update; such a condition has side effects on purpose. A time-out is returned as a
    // failed assertion that names what was awaited.
    template <class F>
    ::testing::AssertionResult Until(F condition, const std::string& what = "the condition") {
        return FlushUntil(mState.events, condition, what);
    }
    // Restarts the set with its lookups held until the count of calls, stops it, lets them end and
    // runs the Update after.
    void StopWhileLookingUp(ZBConnections& set, HeldLookups& held, size_t calls) {
        // The lookups must be held before the restart, or the new lookup could end before Stop is
        // reached. The count is the total since the HeldLookups object was made: a test whose
        // first Start already looked the name up once passes 2.
        held.Hold();
        set.Restart();
        // Makes sure that the lookup has really begun on its thread, so Stop meets a running
        // lookup and not one that is still waiting for its turn.
        ASSERT_TRUE(held.WaitForCalls(calls));
        set.Stop();
        held.Release();
        ASSERT_TRUE(Until([&] { return set.GetPendingLookups() == 0; }));
        // This is the Update that would apply the finished lookup if the set still took its
        // result; the callers then check that nothing changed.
        set.Update();
    }

    // Closes the receiving socket of the first connection under its thread: the set says once which
    // connections it served (the first and the third, which share it); they no longer listen, the
    // second still does, and a restart opens them again.
    void ExpectStopReported(ZBConnections& set, Poco::Net::Socket& socket, const std::string& prefix,
                            const std::string& rest) {
        // The callers arrange three connections so that the first and third share the socket
        // closed here and the second has another port. The expectations below depend on that
        // layout.
        ASSERT_TRUE(vtest::CloseUnderThread(socket));
        ASSERT_TRUE(Until([&] { return mChannel->Has(prefix); }));
        EXPECT_EQ(mChannel->CountPrefix(prefix), 1);
        // The system's error text stands between the prefix, which ends with an opening
        // parenthesis, and the rest, which begins with the closing one. Checking the two parts
        // separately keeps the test independent of that wording.
        EXPECT_NE(mChannel->Find(prefix).find(rest), std::string::npos) << mChannel->Find(prefix);
        EXPECT_FALSE(set.IsListening(0));
        EXPECT_TRUE(set.IsListening(1));
        EXPECT_FALSE(set.IsListening(2));

        // Restart is called without a Stop before it; the set is still started although one of its
        // sockets has died.
        set.Restart();
        EXPECT_TRUE(set.IsListening(0));
        EXPECT_TRUE(set.IsListening(2));
    }
    // Flushes a while so that anything still under way arrives; used before expecting nothing.
    void Settle() { FlushFor(mState.events, std::chrono::milliseconds(200)); }

    zbtest::TempFolder mFolder;
    zbtest::HostState mState;
    // Kept here because mState.midi is a plain pointer to it. It stays null in tests that do not
    // call StartMIDI.
    std::unique_ptr<v::PdrMIDI> mMIDI;
    std::unique_ptr<ZBConnections> mSet;
    Poco::AutoPtr<CapturingChannel> mChannel;
    Poco::Channel::Ptr mOldChannel;
    int mOldLevel = 0;
    // One outgoing packet with a 1024-byte buffer, filled anew for each message.
    v::OSCOutboundPacket mPacket{1024};
};

// ---------------------------------------------------------------------------------------------------------
// Start and Stop

TEST_F(ConnectionsNetwork, StartOpensOneSocketPerPortOrPeerAndAdvertisesListeningConnections) {
    using T = ZBOSCConnectionType;
    using P = ZBZeroConfPreset;
    // The checks below go by index. Entries 0, 1 and 9 share port 9000; 2 and 3 have no local port
    // and share one sending socket. Entry 4 is a client without a host and 5 a server without a
    // port, so neither gets a socket. Entry 6 is a working server, 7 has a custom advertised name,
    // and 8 is a client whose target port has no listener.
    ZBConnections::OSCList osc = {
        UDP(9000, "127.0.0.1", 9100, P::DEFAULT),
        UDP(9000, "", -1, P::DEFAULT),
        UDP(-1, "", -1, P::DEFAULT),
        UDP(-1),
        TCP(T::TCP_CLIENT, -1, "", 9200),
        TCP(T::TCP_SERVER, -1, "", -1),
        TCP(T::TCP_SERVER, 9300, "", -1),
        UDP(9001, "", -1, P::CUSTOM),
        TCP(T::TCP_CLIENT, 9002, "127.0.0.1", 9999),
        UDP(9000, "", -1, P::LOGIC_PAD),
    };
    osc[6].zeroConfPreset = P::DEFAULT;
    osc[7].zeroConfCustom = "Mine";
    osc[8].zeroConfPreset = P::DEFAULT;
    ZBConnections& set = MakeWith(osc);

    set.Start();
    // A second Start on a started set does nothing, which the single "Start..." record shows.
    set.Start();
    EXPECT_EQ(mChannel->Count("Start..."), 1);
    EXPECT_TRUE(set.IsStarted());
    const ZBConnections::OSCList& live = set.GetOSCConnections();
    EXPECT_NE(live[0].socket, nullptr);
    EXPECT_EQ(live[0].socket, live[1].socket);
    EXPECT_EQ(live[0].socket, live[9].socket);
    EXPECT_NE(live[2].socket, nullptr);
    EXPECT_EQ(live[2].socket, live[3].socket);
    EXPECT_NE(live[2].socket, live[0].socket);
    EXPECT_EQ(live[4].socket, nullptr);
    EXPECT_EQ(live[5].socket, nullptr);
    EXPECT_NE(dynamic_cast<v::OSCTCPServerSocket*>(live[6].socket), nullptr);
    EXPECT_NE(dynamic_cast<v::OSCTCPClientSocket*>(live[8].socket), nullptr);
    EXPECT_EQ(live[0].destination.toString(), "127.0.0.1:9100");
    EXPECT_EQ(live[1].destination.toString(), "0.0.0.0:0");
    EXPECT_TRUE(mChannel->Has("Adding UDP Socket listening on '9000'"));
    EXPECT_TRUE(mChannel->Has("Adding TCP Socket connecting to '127.0.0.1:9999'"));
    EXPECT_TRUE(mChannel->Has("Adding TCP Socket listening on '9300'"));

    std::vector<std::string> ads;
    for (const auto& advertiser : set.GetAdvertisers())
        ads.push_back(advertiser->GetType() + " " + std::to_string(advertiser->GetPort()) + " " +
                      advertiser->GetName());
    // These come from entries 0, 6, 7 and 9, in that order. Entry 1 repeats the port and preset of
    // entry 0 and adds no second advertisement, entry 2 has a preset but no port, and entry 8 is a
    // client, which listens on nothing. The default preset leaves the name empty.
    EXPECT_EQ(ads, (std::vector<std::string>{"_osc._udp. 9000 ", "_osc._tcp. 9300 ", "_osc._udp. 9001 Mine",
                                             "_osc._udp. 9000 testbox [iPad] (Sondrell)"}));

    // The failed first connect only leaves a debug record.
    EXPECT_TRUE(Until([&] { return mChannel->Count("OnTCPClientDisconnect") == 1; }));

    // Disabling the server and restarting closes its port and withdraws its advertisement.
    osc[6].enabled = false;
    // Changing the local list has no effect on the set until it is assigned, and the sockets
    // follow only with the restart.
    set.AssignOSCConnections(osc);
    set.Restart();
    EXPECT_EQ(set.GetOSCConnections()[6].socket, nullptr);
    EXPECT_EQ(set.GetAdvertisers().size(), 3u);
    v::TCPClientSocket probe(0, nullptr);
    // Connecting to the port from outside shows that the listener is really closed, beyond the
    // null pointer in the description.
    probe.Connect(Poco::Net::SocketAddress("127.0.0.1", 9300));
    EXPECT_FALSE(probe.IsConnected());

    set.Stop();
    set.Stop();
    EXPECT_EQ(mChannel->Count("Stop..."), 2); // one for the restart, one for the stop
    EXPECT_FALSE(set.IsStarted());
    EXPECT_TRUE(set.GetAdvertisers().empty());
    for (const ZBOSCConnectionDescription& d : set.GetOSCConnections())
        EXPECT_EQ(d.socket, nullptr);
}

TEST_F(ConnectionsNetwork, BadHostsAndPortsAreLoggedAndTheConnectionStillReceives) {
    // Replaces the name lookup by one that fails at once, so the test does not depend on the
    // resolver of the machine it runs on.
    mState.lookUp = [](const std::string& host) -> std::vector<Poco::Net::IPAddress> {
        throw Poco::Net::HostNotFoundException(host);
    };
    ZBConnections::OSCList osc = {UDP(9000, "no.such.host.invalid", 9100), UDP(70000, "127.0.0.1", 100000),
                                  TCP(ZBOSCConnectionType::TCP_SERVER, -7, "", -1)};
    ZBConnections& set = MakeWith(osc);
    set.Start();
    // The name's lookup ends on the pool, and the Update after says it failed.
    ASSERT_TRUE(Until([&] {
        // The lookup ends on another thread, but its failure is logged and stored in hostError by
        // an Update, so the condition has to call it on every turn.
        set.Update();
        return mChannel->Has("Error creating destination socket address for 'no.such.host.invalid'");
    }));
    EXPECT_EQ(set.GetOSCConnections()[0].hostError, "Host not found: no.such.host.invalid");
    // A port out of range is not a host error: the log reports it, and hostError stays empty
    // because the host itself is a valid numeric address.
    EXPECT_TRUE(set.GetOSCConnections()[1].hostError.empty());
    // Log texts count connections from 1, so index 1 is "OSC connection 2". Both of its ports lie
    // above 65535, and each gets its own record.
    EXPECT_TRUE(mChannel->Has("Ignoring invalid port '70000' of OSC connection 2"));
    EXPECT_TRUE(mChannel->Has("Ignoring invalid port '100000' of OSC connection 2"));
    EXPECT_TRUE(mChannel->Has("Ignoring invalid port '-7' of OSC connection 3"));
    const ZBConnections::OSCList& live = set.GetOSCConnections();
    ASSERT_NE(live[0].socket, nullptr);
    EXPECT_EQ(live[0].destination.toString(), "0.0.0.0:0");
    // An out-of-range local port is no port: the connection sends from an ephemeral one.
    ASSERT_NE(live[1].socket, nullptr);
    EXPECT_EQ(live[1].destination.toString(), "0.0.0.0:0");
    EXPECT_EQ(live[2].socket, nullptr);

    Peer peer(Poco::Net::SocketAddress("127.0.0.1", 0), mState.events);
    Write(mPacket, "/still");
    peer.Send(Poco::Net::SocketAddress("127.0.0.1", 9000), mPacket);
    ASSERT_TRUE(Until([&] { return !mState.routed.empty(); }));
    // A routed entry holds the kind of source, the message and one digit per connection, the first
    // connection leftmost. "1000000000" means that only connection 1 received it.
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"osc", "/still", "1000000000"}}));
}

TEST_F(ConnectionsNetwork, ReceivePortsThatCannotBeBoundAreLoggedAndNotListening) {
    using T = ZBOSCConnectionType;
    // These two sockets occupy the ports before the set starts, so its own binds fail with
    // "Address already in use".
    v::UDPSocket takenUDP(9000, 1, nullptr);
    v::TCPServerSocket takenTCP(9300, 1, nullptr);
    ASSERT_TRUE(takenUDP.IsOpen());
    ASSERT_TRUE(takenTCP.IsOpen());
    ZBConnections& set = MakeWith({UDP(9000), UDP(9000), TCP(T::TCP_SERVER, 9300, "", -1), UDP(9001)});
    // Before Start nothing listens, not even on the port that is free.
    EXPECT_FALSE(set.IsListening(3));
    set.Start();
    // Connections 1 and 2 share one socket, so the failed bind is reported once for the port and
    // not once for each connection.
    EXPECT_EQ(mChannel->CountPrefix("Cannot receive on UDP port 9000: "), 1);
    EXPECT_EQ(mChannel->CountPrefix("Cannot receive on TCP port 9300: "), 1);
    EXPECT_TRUE(mChannel->Has("Cannot receive on UDP port 9000: Net Exception: Address already in use"));
    EXPECT_EQ(mChannel->CountPrefix("Cannot receive on"), 2);
    EXPECT_FALSE(set.IsListening(0));
    EXPECT_FALSE(set.IsListening(1));
    EXPECT_FALSE(set.IsListening(2));
    EXPECT_TRUE(set.IsListening(3));
    EXPECT_FALSE(set.IsListening(4)); // disabled
    // An index beyond the list is answered with false.
    EXPECT_FALSE(set.IsListening(99));
    // An occupied port must not be taken for a missing IPv6 stack, which would lead to the
    // fallback to IPv4 and its record.
    EXPECT_EQ(mChannel->CountPrefix("IPv6 is not available"), 0);
}

// ---------------------------------------------------------------------------------------------------------
// OSC in and out

TEST_F(ConnectionsNetwork, OSCOverUDPArrivesOnEveryConnectionOfItsSocket) {
    ZBConnections::OSCList osc = {UDP(9000), UDP(9000), UDP(9001), UDP(9000)};
    osc[3].enabled = false;
    // The log is opened and its connection lines are switched on before the set is made; the check
    // after MakeWith confirms that the set has picked the setting up.
    mState.logOpen = true;
    mState.config.SetBool("log.message.connections", true);
    ZBConnections& set = MakeWith(osc);
    EXPECT_TRUE(set.GetLogConnections());
    set.Start();

    Peer peer(Poco::Net::SocketAddress("127.0.0.1", 0), mState.events);
    Write(mPacket, "/a");
    peer.Send(Poco::Net::SocketAddress("127.0.0.1", 9000), mPacket);
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 1; }));
    // Connections 1 and 2 both receive the one datagram, in a single routed entry with two bits
    // set. Connection 4 names the same port but is disabled, so its bit stays 0.
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"osc", "/a", "1100000000"}}));
    EXPECT_EQ(mState.log.Take(),
              (std::vector<std::string>{"osc RECEIVE /a", "osc|          \xE2\x86\x92 | CONNECTIONS(1 2)"}));

    // A bundle arrives as its messages; IPv6 peers reach the dual-stack socket too.
    mPacket.Clear();
    mPacket << osc::BeginBundleImmediate << osc::BeginMessage("/b1") << osc::EndMessage
            << osc::BeginMessage("/b2") << osc::EndMessage << osc::EndBundle;
    v::UDPSocket peer6(Poco::Net::SocketAddress("::1", 0), nullptr);
    // Port 9001 belongs to connection 3 alone, hence "0010000000" for both messages of the bundle.
    peer6.Send(Poco::Net::SocketAddress("::1", 9001), mPacket.GetData(), mPacket.GetSize());
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 2; }));
    EXPECT_EQ(mState.TakeRouted(),
              (std::vector<Routed>{{"osc", "/b1", "0010000000"}, {"osc", "/b2", "0010000000"}}));
}

// The parameter is the OSC framing. The same exchange has to work with each framing listed at the
// instantiation below.
class ConnectionsNetworkFraming : public ConnectionsNetwork, public ::testing::WithParamInterface<int> {};

TEST_P(ConnectionsNetworkFraming, TCPServerConnectionsReceiveAndSendInTheirFraming) {
    const int framing = GetParam();
    using T = ZBOSCConnectionType;
    // The second connection names the same port but keeps the default framing. It shares the
    // socket made for the first, so the framing of the first one applies to both; with OSC_1_0 as
    // the parameter the two settings differ, and both connections still receive.
    ZBConnections& set =
        MakeWith({TCP(T::TCP_SERVER, 9300, "", -1, framing), TCP(T::TCP_SERVER, 9300, "", -1)});
    set.Start();
    EXPECT_EQ(set.GetOSCConnections()[0].socket, set.GetOSCConnections()[1].socket);

    // Nothing goes out before a client is there.
    Write(mPacket, "/early");
    // The client connects only later. Since it must receive exactly "/back" at the end, this also
    // shows that the early packet is dropped and not kept for the first client.
    set.SendOSC(mPacket, ZBConnectionBits<10>::All());

    v::OSCTCPClientSocket client(0, framing, nullptr);
    client.mMessage.SetQueue(&mState.events);
    MessageRecorder atClient;
    atClient.Attach(client);
    client.Connect(Poco::Net::SocketAddress("127.0.0.1", 9300));
    ASSERT_TRUE(client.GetClient().IsConnected());
    auto* server = dynamic_cast<v::OSCTCPServerSocket*>(set.GetOSCConnections()[0].socket);
    // Connect can return on the client's side before the server has accepted the connection, so
    // the test waits until the server knows its client before it exchanges anything.
    ASSERT_TRUE(Until([&] { return server->GetServer().HasClient(); }));

    Write(mPacket, "/t");
    client.Send(mPacket);
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 1; }));
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"osc", "/t", "1100000000"}}));

    mState.logOpen = true;
    Write(mPacket, "/back");
    // The first character stands for connection 1 and missing characters count as 0, so "01"
    // selects connection 2 alone. One selected connection gives one packet at the client and one
    // log line.
    set.SendOSC(mPacket, ZBConnectionBits<10>::FromString("01"));
    ASSERT_TRUE(Until([&] { return atClient.received.size() == 1; }));
    EXPECT_EQ(atClient.received, (std::vector<std::string>{"/back"}));
    ASSERT_EQ(mState.log.lines.size(), 1u);
    EXPECT_NE(mState.log.lines[0].find("127.0.0.1"), std::string::npos) << mState.log.lines[0];
}

TEST_P(ConnectionsNetworkFraming, TCPClientConnectionsConnectAtStartAndExchangeInTheirFraming) {
    const int framing = GetParam();
    // The peer has to listen before the set starts, because the first connect is made by Start and
    // the next one comes only with a retry round.
    v::OSCTCPServerSocket peer(Poco::Net::SocketAddress("127.0.0.1", 9400), framing, nullptr);
    peer.mMessage.SetQueue(&mState.events);
    MessageRecorder atPeer;
    atPeer.Attach(peer);
    using T = ZBOSCConnectionType;
    ZBConnections& set = MakeWith({TCP(T::TCP_CLIENT, -1, "127.0.0.1", 9400, framing),
                                   TCP(T::TCP_CLIENT, -1, "127.0.0.1", 9400, framing)});
    set.Start();
    // Two clients with the same target share one socket, so there is one connect record and one
    // incoming message with two bits set.
    EXPECT_EQ(set.GetOSCConnections()[0].socket, set.GetOSCConnections()[1].socket);
    ASSERT_TRUE(Until([&] { return peer.GetServer().HasClient(); }));
    EXPECT_TRUE(Until([&] { return mChannel->Count("OnTCPClientConnect") == 1; }));

    Write(mPacket, "/in");
    peer.Send(mPacket);
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 1; }));
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"osc", "/in", "1100000000"}}));

    // Each selected connection sends once, even through a shared socket.
    Write(mPacket, "/out");
    set.SendOSC(mPacket, ZBConnectionBits<10>::FromString("11"));
    ASSERT_TRUE(Until([&] { return atPeer.received.size() == 2; }));
    EXPECT_EQ(atPeer.received, (std::vector<std::string>{"/out", "/out"}));
}

// The name given here becomes the prefix of the test names, which the filter of the launching test
// at the top has to match.
INSTANTIATE_TEST_SUITE_P(Framings, ConnectionsNetworkFraming,
                         ::testing::Values(ZBOSCFraming::OSC_1_0, ZBOSCFraming::OSC_1_1,
                                           ZBOSCFraming::OSC_BRIDGE));

TEST_F(ConnectionsNetwork, OSCOutGoesToEveryEnabledConnectionWhoseBitIsSet) {
    Peer a(Poco::Net::SocketAddress("127.0.0.1", 9500), mState.events);
    Peer b(Poco::Net::SocketAddress("127.0.0.1", 9501), mState.events);
    // Connections 1, 3 and 4 all send to peer a, but connection 3 is disabled. With all four bits
    // set, peer a gets two packets and peer b one.
    ZBConnections::OSCList osc = {UDP(-1, "127.0.0.1", 9500), UDP(-1, "127.0.0.1", 9501),
                                  UDP(-1, "127.0.0.1", 9500), UDP(-1, "127.0.0.1", 9500)};
    osc[2].enabled = false;
    ZBConnections& set = MakeWith(osc);

    // Stopped: no sockets, nothing goes out.
    Write(mPacket, "/x");
    set.SendOSC(mPacket, ZBConnectionBits<10>::All());
    set.Start();
    set.SendOSC(mPacket, ZBConnectionBits<10>::None());
    set.SendOSC(mPacket, ZBConnectionBits<10>::FromString("1111"));
    ASSERT_TRUE(Until([&] { return a.received.size() == 2 && b.received.size() == 1; }));
    // Reaching the expected count does not rule out a surplus packet, for instance from the sends
    // before Start or with no bit set, so the test waits a little longer before comparing.
    Settle();
    EXPECT_EQ(a.Take(), (std::vector<std::string>{"/x", "/x"}));
    EXPECT_EQ(b.Take(), (std::vector<std::string>{"/x"}));
    // Sent from the connections' one send-only socket.
    EXPECT_EQ(a.senders[0].port(), a.senders[1].port());

    // A log that fails on a packet does not keep it from the other connections.
    mState.logOpen = true;
    Write(mPacket, "/fail");
    // The packet has to reach both peers although the log ends up with no line for it.
    EXPECT_NO_THROW(set.SendOSC(mPacket, ZBConnectionBits<10>::FromString("11")));
    ASSERT_TRUE(Until([&] { return a.received.size() == 1 && b.received.size() == 1; }));
    EXPECT_TRUE(mState.log.lines.empty());
}

// ---------------------------------------------------------------------------------------------------------
// Bridge

class ConnectionsNetworkBridge : public ConnectionsNetwork {
protected:
    void SetUp() override {
        ConnectionsNetwork::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the fixture
        // would go on and bind the bridge port in the real network.
        if (IsSkipped())
            return;
        // Bound to the wildcard address because Linux does not deliver broadcasts to a socket
        // bound to a single host address. Port 12101 is where the set sends its bridge messages;
        // the set itself receives on 12102.
        mBridge = std::make_unique<Peer>(Poco::Net::SocketAddress("0.0.0.0", 12101), mState.events);
        ASSERT_TRUE(mBridge->Socket().IsOpen());
    }
    void TearDown() override {
        // The base class destroys the set and dispatches the queue while the peer still exists, so
        // packets already queued for the peer find their handler alive.
        ConnectionsNetwork::TearDown();
        mBridge.reset();
    }

    ZBConnections& MakeBridges(const ZBConnections::BridgeList& bridges, const ZBConnections::MIDIList& midi,
                               const ZBConnections::OSCList& osc = {}) {
        ZBConnections& set = MakeWith(osc);
        ZBConnections::BridgeList list = bridges;
        // The set has five bridges and ten MIDI connections; shorter lists are filled up with
        // default entries.
        list.resize(5);
        set.AssignBridgeConnections(list);
        ZBConnections::MIDIList midiList = midi;
        midiList.resize(10);
        set.AssignMIDIConnections(midiList);
        return set;
    }

    void StartMIDI() {
        v::PdrMIDI::Options options;
        // Loopback devices and a loopback virtual library take the place of the system's MIDI, so
        // no hardware or driver is needed. Without a thread of its own, the object works through
        // the test's event queue.
        options.devices = std::make_unique<v::LoopbackMIDIDevices>();
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        options.queue = &mState.events;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        mMIDI = std::make_unique<v::PdrMIDI>(std::move(options));
        // The tests call StartMIDI before they make the set. The fixture keeps ownership, and the
        // state gets a plain pointer.
        mState.midi = mMIDI.get();
    }

    // Sends a packet to the set's bridge socket from a local address.
    void SendFrom(const std::string& host, const v::OSCOutboundPacket& packet) {
        v::UDPSocket sender(Poco::Net::SocketAddress(host, 0), nullptr);
        sender.Send(Poco::Net::SocketAddress("127.0.0.1", 12102), packet.GetData(), packet.GetSize());
    }

    std::unique_ptr<Peer> mBridge;
};

TEST_F(ConnectionsNetworkBridge, StartGreetsStopSaysFarewellAndMIDIGoesOutAsBridgeMessages) {
    StartMIDI();
    // Bridges 1 and 2 have hosts, bridge 3 has none and bridge 4 is disabled. The three MIDI
    // outputs name bridges 1, 3 and 4, so only the first of them leads anywhere.
    ZBConnections& set =
        MakeBridges({{true, "127.0.0.1"}, {true, "127.0.0.2"}, {true, ""}, {false, "127.0.0.3"}},
                    {{true, "<Bridge 1>", ""}, {true, "<Bridge 3>", ""}, {true, "<Bridge 4>", ""}});
    set.Start();
    const ZBConnections::BridgeList& bridges = set.GetBridgeConnections();
    ASSERT_NE(bridges[0].socket, nullptr);
    EXPECT_EQ(bridges[0].socket, bridges[1].socket);
    EXPECT_EQ(bridges[2].socket, nullptr);
    EXPECT_EQ(bridges[3].socket, nullptr);
    EXPECT_EQ(bridges[1].destination.toString(), "127.0.0.2:12101");
    // One broadcast greeting per bridge with a host.
    ASSERT_TRUE(Until([&] { return mBridge->received.size() == 2; }));
    Settle();
    EXPECT_EQ(mBridge->Take(), (std::vector<std::string>{"/ping", "/ping"}));
    EXPECT_EQ(mBridge->senders[0].port(), 12102);

    mState.logOpen = true;
    // Short messages travel as one word with the status in the lowest byte, so the text reads
    // backwards: note 60 with velocity 100 becomes 64 3C 90. The bend value 8192 is 64 * 128 + 0,
    // giving the data bytes 00 and 40, and channel index 2 makes the status E2. A system exclusive
    // message has no fixed length and goes out as hex text.
    const struct {
        v::MIDIMessage message;
        const char* sent;
    } cases[] = {
        {v::MIDIMessage(0, 0x90, 60, 100), "/midi m:00 64 3C 90"},
        {v::MIDIMessage(2, 0xE0, 8192, 0), "/midi m:00 40 00 E2"},
        {v::MIDIMessage(0, 0xC0, 5, 0), "/midi m:00 00 05 C0"},
        {v::MIDIMessage(0, 0xF8, 0, 0), "/midi m:00 00 00 F8"},
        {v::MIDIMessage::FromHexString("F0 43 10 F7"), "/sysex s:F04310F7"},
    };
    for (const auto& c : cases) {
        // Bridge 3 has no host and bridge 4 is disabled: only bridge 1 sends.
        set.SendMIDI(c.message, ZBConnectionBits<10>::FromString("111"));
        ASSERT_TRUE(Until([&] { return mBridge->received.size() == 1; })) << c.sent;
        EXPECT_EQ(mBridge->Take(), (std::vector<std::string>{c.sent}));
    }
    // One log line per message: the two selected connections that cannot send leave no line.
    EXPECT_EQ(mState.log.Take().size(), std::size(cases));

    set.Stop();
    ASSERT_TRUE(Until([&] { return mBridge->received.size() == 2; }));
    // Each bridge with a host says its own farewell, as it did with the greeting, although both
    // use one socket.
    EXPECT_EQ(mBridge->Take(), (std::vector<std::string>{"/pong", "/pong"}));
    // Stopped: a bridge has no socket and sends nothing.
    set.SendMIDI(v::MIDIMessage(0, 0x90, 60, 100), ZBConnectionBits<10>::All());
    Settle();
    EXPECT_TRUE(mBridge->received.empty());
}

TEST_F(ConnectionsNetworkBridge, IncomingBridgeMIDIIsAttributedBySenderWhenSeveralBridgesHaveHosts) {
    ZBConnections& set =
        MakeBridges({{true, "127.0.0.1"}, {true, "127.0.0.2"}},
                    {{true, "", "<Bridge 1>"}, {true, "", "<Bridge 2>"}, {true, "", "<Bridge 1>"}});
    set.Start();
    // The flag word decides whether value or text is sent; the other one is ignored. An empty
    // routed list means that the message must be dropped. The dropped cases cover an unknown
    // sender, a hex text with an odd number of digits, a status byte of 10, which is below 80, an
    // empty text and an address that is not a bridge message.
    const struct {
        const char* from;
        const char* address;
        bool word;
        uint32_t value;
        const char* text;
        std::vector<Routed> routed;
    } cases[] = {
        {"127.0.0.1", "/midi", true, 0x007F3C90, nullptr, {{"midi", "903C7F", "1010000000"}}},
        {"127.0.0.2", "/midi", true, 0x007F3C90, nullptr, {{"midi", "903C7F", "0100000000"}}},
        {"127.0.0.3", "/midi", true, 0x007F3C90, nullptr, {}},
        {"127.0.0.2", "/sysex", false, 0, "f0 7e 7f 06 01 f7", {{"midi", "F07E7F0601F7", "0100000000"}}},
        // The argument is read by its tag, whatever the address says.
        {"127.0.0.2", "/midi", false, 0, "B0 07 64", {{"midi", "B00764", "0100000000"}}},
        {"127.0.0.2", "/sysex", true, 0x0000F8, nullptr, {{"midi", "F8", "0100000000"}}},
        {"127.0.0.1", "/sysex", false, 0, "F0 7E 7", {}},
        {"127.0.0.1", "/midi", true, 0x00003C10, nullptr, {}},
        {"127.0.0.1", "/midi", false, 0, "", {}},
        {"127.0.0.1", "/other", true, 0x007F3C90, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.address);
        if (c.word)
            WriteMIDIWord(mPacket, c.address, c.value);
        else
            WriteText(mPacket, c.address, c.text);
        SendFrom(c.from, mPacket);
        // An expected message can be waited for, but its absence cannot, so the cases that expect
        // nothing flush for a fixed time instead.
        if (!c.routed.empty())
            ASSERT_TRUE(Until([&] { return !mState.routed.empty(); }));
        else
            Settle();
        EXPECT_EQ(mState.TakeRouted(), c.routed);
    }

    // Two arguments are not a bridge message.
    mPacket.Clear();
    mPacket << osc::BeginMessage("/midi") << osc::MidiMessage(0x007F3C90) << 1 << osc::EndMessage;
    SendFrom("127.0.0.1", mPacket);
    Settle();
    EXPECT_TRUE(mState.TakeRouted().empty());
}

TEST_F(ConnectionsNetworkBridge, ANamedHostTakesMIDIOnlyFromItsOwnAddressAWildcardFromAnyone) {
    // One named bridge alone: a stranger's MIDI is dropped, counted and logged once per sender.
    {
        ZBConnections& set = MakeBridges({{true, "127.0.0.1"}}, {{true, "", "<Bridge 1>"}});
        // Counts the bridges that name a host. In the second half the two wildcard bridges do not
        // add to it, and the count is again 1.
        EXPECT_EQ(set.GetBridgeHostCount(), 1);
        set.Start();
        WriteMIDIWord(mPacket, "/midi", 0x00643C90);
        SendFrom("127.0.0.9", mPacket);
        SendFrom("127.0.0.9", mPacket);
        WriteText(mPacket, "/sysex", "F0 7E 7F 06 01 F7");
        SendFrom("127.0.0.8", mPacket);
        ASSERT_TRUE(Until([&] { return set.GetDroppedBridgeMessages() == 3; }));
        EXPECT_TRUE(mState.TakeRouted().empty());
        // The receiving socket is dual-stack, so an IPv4 sender appears as an IPv4-mapped IPv6
        // address, with ::ffff: in front.
        EXPECT_EQ(mChannel->Count("Dropping bridge MIDI from '::ffff:127.0.0.9': no bridge names that host"),
                  1);
        EXPECT_EQ(mChannel->Count("Dropping bridge MIDI from '::ffff:127.0.0.8': no bridge names that host"),
                  1);
        WriteMIDIWord(mPacket, "/midi", 0x00643C90);
        SendFrom("127.0.0.1", mPacket);
        ASSERT_TRUE(Until([&] { return mState.routed.size() == 1; }));
        EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"midi", "903C64", "1000000000"}}));
        EXPECT_EQ(set.GetDroppedBridgeMessages(), 3u);
    }

    // Replaces the set of the block above, whose reference has already gone out of scope. The new
    // set counts its dropped messages from zero, as the last check relies on.
    ZBConnections& set =
        MakeBridges({{true, "127.0.0.1"}, {true, "<any>"}, {true, "<Bridge>"}},
                    {{true, "", "<Bridge 1>"}, {true, "", "<Bridge 2>"}, {true, "", "<Bridge 3>"}});
    EXPECT_EQ(set.GetBridgeHostCount(), 1);
    set.Start();
    EXPECT_EQ(mChannel->Count("Bridge 2 (host '<any>') accepts MIDI from any sender"), 1);
    EXPECT_EQ(mChannel->Count("Bridge 3 (host '<Bridge>') accepts MIDI from any sender"), 1);
    // The word is a note-off (80) for note 3C with velocity 40. It is routed as 803C00, with the
    // velocity set to zero.
    WriteMIDIWord(mPacket, "/midi", 0x00403C80);
    SendFrom("127.0.0.9", mPacket);
    // Each matching bridge delivers its own copy (note-off velocity zeroed on each).
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 2; }));
    Settle();
    EXPECT_EQ(mState.TakeRouted(),
              (std::vector<Routed>{{"midi", "803C00", "0100000000"}, {"midi", "803C00", "0010000000"}}));
    SendFrom("127.0.0.1", mPacket);
    // The named host matches bridge 1 by its address and bridges 2 and 3 as wildcards, so one
    // datagram yields three deliveries.
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 3; }));
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"midi", "803C00", "1000000000"},
                                                        {"midi", "803C00", "0100000000"},
                                                        {"midi", "803C00", "0010000000"}}));
    EXPECT_EQ(set.GetDroppedBridgeMessages(), 0u);
}

TEST_F(ConnectionsNetworkBridge, AnOSCConnectionOnTheBridgePortSharesTheSocket) {
    ZBConnections& set = MakeBridges({{true, "127.0.0.1"}}, {{true, "", "<Bridge 1>"}}, {UDP(12102)});
    set.Start();
    EXPECT_EQ(set.GetOSCConnections()[0].socket, set.GetBridgeConnections()[0].socket);
    WriteMIDIWord(mPacket, "/midi", 0x00643C90);
    SendFrom("127.0.0.1", mPacket);
    ASSERT_TRUE(Until([&] { return mState.routed.size() == 2; }));
    // One datagram is routed twice: first as a plain OSC message for the OSC connection, then as
    // MIDI for the bridge.
    EXPECT_EQ(mState.TakeRouted(),
              (std::vector<Routed>{{"osc", "/midi", "1000000000"}, {"midi", "903C64", "1000000000"}}));

    // Without the OSC connection the bridge socket's other messages are logged, not routed.
    set.AssignOSCConnections(ZBConnections::OSCList(10));
    set.Restart();
    mState.logOpen = true;
    Write(mPacket, "/plain");
    SendFrom("127.0.0.1", mPacket);
    ASSERT_TRUE(Until([&] { return !mState.log.lines.empty(); }));
    Settle();
    EXPECT_EQ(mState.log.Take(), (std::vector<std::string>{"osc RECEIVE /plain"}));
    EXPECT_TRUE(mState.TakeRouted().empty());
}

TEST_F(ConnectionsNetworkBridge, ABridgeHostNameIsLookedUpOnThePoolAndTheBridgeStartsWhenItIsKnown) {
    StartMIDI();
    HeldLookups held;
    mState.lookUp = [&](const std::string& host) { return held.LookUp(host); };
    ZBConnections& set = MakeBridges({{true, "bridge.test"}}, {{true, "<Bridge 1>", ""}});
    // A reference into the set's list, so the checks below see the state as it changes. The same
    // is done with the named connection in the UDP test.
    const ZBBridgeConnectionDescription& bridge = set.GetBridgeConnections()[0];

    // Start returns while the lookup is held on another thread; until it ends the bridge is not
    // started.
    set.Start();
    ASSERT_TRUE(held.WaitForCalls(1));
    EXPECT_NE(held.Threads()[0], std::this_thread::get_id());
    EXPECT_EQ(set.GetPendingLookups(), 1);
    // An Update before the lookup has ended must neither wait for it nor start the bridge.
    set.Update();
    EXPECT_EQ(bridge.socket, nullptr);
    Settle();
    EXPECT_TRUE(mBridge->received.empty());

    held.Release();
    ASSERT_TRUE(Until([&] {
        set.Update();
        return bridge.socket != nullptr;
    }));
    EXPECT_EQ(bridge.destination.toString(), "127.0.0.1:12101");
    // The addresses from which the bridge accepts MIDI are kept in IPv6 form, because the
    // dual-stack socket reports IPv4 senders that way.
    EXPECT_EQ(bridge.senders,
              (std::vector<Poco::Net::IPAddress>{v::ToIPv6Address(Poco::Net::IPAddress("127.0.0.1"))}));
    ASSERT_TRUE(Until([&] { return mBridge->received.size() == 1; }));
    EXPECT_EQ(mBridge->Take(), std::vector<std::string>{"/ping"});
    set.SendMIDI(v::MIDIMessage(0, 0x90, 60, 100), ZBConnectionBits<10>::FromString("1"));
    ASSERT_TRUE(Until([&] { return mBridge->received.size() == 1; }));
    EXPECT_EQ(mBridge->Take(), std::vector<std::string>{"/midi m:00 64 3C 90"});

    // A lookup that ends after its start was stopped starts nothing.
    StopWhileLookingUp(set, held, 2);
    EXPECT_EQ(bridge.socket, nullptr);
    Settle();
    // The farewell comes from the restart, which first stops the running bridge. No greeting
    // follows it, since the bridge never started again.
    EXPECT_EQ(mBridge->Take(), std::vector<std::string>{"/pong"});
}

// The indices the set's host-lookup event carried.
struct LookedUp {
    bool On(void*, size_t& index) {
        indices.push_back(index);
        return false;
    }
    std::vector<size_t> indices;
};

TEST_F(ConnectionsNetwork, AUDPHostNameIsLookedUpOnThePoolAndTheConnectionSendsOnceItIsKnown) {
    HeldLookups held;
    mState.lookUp = [&](const std::string& host) { return held.LookUp(host); };
    Peer peer(Poco::Net::SocketAddress("127.0.0.1", 9400), mState.events);
    ZBConnections& set = MakeWith({UDP(-1, "peer.test", 9400), UDP(-1, "127.0.0.1", 9401)});
    LookedUp lookedUp;
    // The set outlives the local recorder, as it is destroyed in TearDown, so the handler is
    // removed again at the end of the test.
    set.mHostLookedUp.AddHandler(v::EventHandler<LookedUp, size_t>(&lookedUp, &LookedUp::On));
    const ZBOSCConnectionDescription& named = set.GetOSCConnections()[0];

    // Start returns while the lookup is held on another thread; a numeric host needs none.
    set.Start();
    ASSERT_TRUE(held.WaitForCalls(1));
    EXPECT_NE(held.Threads()[0], std::this_thread::get_id());
    EXPECT_EQ(set.GetPendingLookups(), 1);
    EXPECT_EQ(set.GetOSCConnections()[1].destination.toString(), "127.0.0.1:9401");
    set.Update();
    EXPECT_EQ(named.destination.toString(), "0.0.0.0:0");
    EXPECT_TRUE(named.hostError.empty());

    held.Release();
    ASSERT_TRUE(Until([&] {
        set.Update();
        return named.destination.port() != 0;
    }));
    EXPECT_EQ(named.destination.toString(), "127.0.0.1:9400");
    EXPECT_TRUE(named.hostError.empty());
    ASSERT_TRUE(Until([&] { return !lookedUp.indices.empty(); }));
    // Only the named connection, index 0, raises the event; the numeric host of connection 2 was
    // resolved inside Start.
    EXPECT_EQ(lookedUp.indices, std::vector<size_t>{0});
    Write(mPacket, "/known");
    set.SendOSC(mPacket, ZBConnectionBits<10>::FromString("1"));
    ASSERT_TRUE(Until([&] { return !peer.received.empty(); }));
    EXPECT_EQ(peer.Take(), std::vector<std::string>{"/known"});

    // A lookup that ends after its start was stopped sets nothing.
    StopWhileLookingUp(set, held, 2);
    Settle();
    // The restart cleared the address known from the first lookup, and the late result did not
    // bring it back. No second event was raised either.
    EXPECT_EQ(named.destination.toString(), "0.0.0.0:0");
    EXPECT_EQ(lookedUp.indices.size(), 1u);
    set.mHostLookedUp.RemoveHandler(v::EventHandler<LookedUp, size_t>(&lookedUp, &LookedUp::On));
}

// ---------------------------------------------------------------------------------------------------------
// Receive sockets that stop

TEST_F(ConnectionsNetwork, AReceiveSocketThatStopsIsReportedWithItsConnectionsAndNoLongerListens) {
    // Connections 1 and 3 share port 9710 and connection 2 has 9711, the layout that
    // ExpectStopReported relies on.
    ZBConnections& set = MakeWith({UDP(9710), UDP(9711), UDP(9710)});
    set.Start();
    ASSERT_TRUE(set.IsListening(0));
    auto* udp = dynamic_cast<v::OSCUDPSocket*>(set.GetOSCConnections()[0].socket);
    ASSERT_NE(udp, nullptr);
    ExpectStopReported(
        set, *udp->GetSocket().GetSocket(), "UDP port 9710 stopped receiving (",
        "); OSC connections (1 3) and bridges () receive nothing until the connections restart");
}

TEST_F(ConnectionsNetwork, AServerWhoseAcceptLoopStopsIsReportedWithItsConnectionsAndNoLongerListens) {
    using T = ZBOSCConnectionType;
    // The same layout with a UDP connection in the middle: it must go on listening when the TCP
    // server stops.
    ZBConnections& set =
        MakeWith({TCP(T::TCP_SERVER, 9720, "", -1), UDP(9721), TCP(T::TCP_SERVER, 9720, "", -1)});
    set.Start();
    ASSERT_TRUE(set.IsListening(0));
    auto* server = dynamic_cast<v::OSCTCPServerSocket*>(set.GetOSCConnections()[0].socket);
    ASSERT_NE(server, nullptr);
    ExpectStopReported(set, *server->GetServer().GetSocket(), "TCP server port 9720 stopped accepting (",
                       "); OSC connections (1 3) take no client until the connections restart");
}

// ---------------------------------------------------------------------------------------------------------
// TCP retries

TEST_F(ConnectionsNetwork, AConnectWhoseLookupOutlastsTheRetryPeriodStaysTheOnlyAttemptOnItsSocket) {
    using T = ZBOSCConnectionType;
    HeldLookups held;
    mState.lookUp = [&](const std::string& host) { return held.LookUp(host); };
    auto peer = std::make_unique<v::OSCTCPServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 0),
                                                        ZBOSCFraming::OSC_1_1, nullptr);
    // The peer was bound to port 0, so the port the system chose has to be read back for the
    // client.
    const int port = peer->GetServer().GetAddress().port();
    ZBConnections& set = MakeWith({TCP(T::TCP_CLIENT, -1, "held.test", port)});
    set.Start();
    ASSERT_TRUE(held.WaitForCalls(1));

    // Two retry periods pass while the lookup is held: no second attempt on the socket.
    for (int turn = 0; turn < 2; ++turn) {
        // The set reads its time from mState.now, in microseconds. Moving it forward makes a retry
        // due at once, without any real waiting.
        mState.now += ZBConnections::kTCPRetryMicros;
        set.Update();
    }
    EXPECT_EQ(set.GetPendingConnects(), 1);
    held.Release();
    ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0 && peer->GetServer().HasClient(); }));
    // Still one lookup after the release: the rounds that came due in the meantime were not queued
    // up for later.
    EXPECT_EQ(held.Calls(), 1u);
    auto* client = dynamic_cast<v::OSCTCPClientSocket*>(set.GetOSCConnections()[0].socket);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->GetClient().IsConnected());

    // Once the attempt is over, a socket that is not connected is tried again.
    peer.reset();
    ASSERT_TRUE(Until([&] { return !client->GetClient().IsConnected(); }));
    mState.now += ZBConnections::kTCPRetryMicros;
    set.Update();
    ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0; }));
    // The second attempt looks the name up again instead of reusing the old address. It cannot
    // connect, as the peer is gone, but the count shows that it was made.
    EXPECT_EQ(held.Calls(), 2u);
}

TEST_F(ConnectionsNetwork, TCPClientsConnectOnThePoolSoStartAndRestartNeverWaitForAPeer) {
    // Inside the namespace these addresses go out over the loopback device and are never answered:
    // each connect runs until its time-out.
    using T = ZBOSCConnectionType;
    ZBConnections::OSCList list;
    for (int i = 0; i < 9; ++i)
        list.push_back(TCP(T::TCP_CLIENT, -1, "10.77.0." + std::to_string(i + 1), 9700));
    // The only connection that can receive is the tenth, which gives the bits "0000000001" below.
    list.push_back(UDP(9701));
    ZBConnections& set = MakeWith(list);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "Start" : "Restart");
        if (round == 0)
            set.Start();
        else
            set.Restart();
        // Start has returned while the attempts still run; meanwhile input is handled.
        EXPECT_GT(set.GetPendingConnects(), 0);
        v::UDPSocket peer(Poco::Net::SocketAddress("127.0.0.1", 0), nullptr);
        Write(mPacket, "/during");
        peer.Send(Poco::Net::SocketAddress("127.0.0.1", 9701), mPacket.GetData(), mPacket.GetSize());
        ASSERT_TRUE(Until([&] { return mState.routed.size() == 1; }));
        EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"osc", "/during", "0000000001"}}));
        // All nine attempts of a round must have ended before the next begins. The disconnect
        // records then come to 9 after the start and 18 after the restart.
        ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0; }));
        EXPECT_TRUE(Until([&] { return mChannel->Count("OnTCPClientDisconnect") == 9 * (round + 1); }));
    }
}

// An idle program sleeps until the set's update has work: never for a set of UDP connections,
// until the next retry round while a TCP client exists, at once when that time has come.
TEST_F(ConnectionsNetwork, TheSetTellsWhenItsUpdateHasWorkAgain) {
    using T = ZBOSCConnectionType;
    constexpr double kRetryMillis = ZBConnections::kTCPRetryMicros / 1000.0;
    ZBConnections& udp = MakeWith({UDP(-1, "127.0.0.1", 9601)});
    udp.Start();
    // With no retry to come there is no time at which Update is needed, which infinity expresses.
    EXPECT_EQ(udp.GetMillisUntilUpdate(), std::numeric_limits<double>::infinity());
    udp.Stop();

    ZBConnections& set = MakeWith({TCP(T::TCP_CLIENT, -1, "127.0.0.1", 9600)});
    set.Start();
    ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0; }));
    // Exact comparison of doubles works here because the test's clock stands still between its own
    // steps.
    EXPECT_EQ(set.GetMillisUntilUpdate(), kRetryMillis);
    // This leaves 2000 microseconds, that is 2.0 milliseconds. The next step goes 3000
    // microseconds past the due time, where the result stays at 0 and does not become negative.
    mState.now += ZBConnections::kTCPRetryMicros - 2000;
    EXPECT_EQ(set.GetMillisUntilUpdate(), 2.0);
    mState.now += 5000;
    EXPECT_EQ(set.GetMillisUntilUpdate(), 0.0);
    // The round runs and the next one is a full interval away.
    set.Update();
    ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0; }));
    // The interval runs from the moment of the Update and not from the time the round was due;
    // otherwise the 3 milliseconds of delay would be missing here.
    EXPECT_EQ(set.GetMillisUntilUpdate(), kRetryMillis);
    set.Stop();
}

TEST_F(ConnectionsNetwork, UnconnectedTCPClientsAreRetriedEveryNineSecondsOnThePool) {
    using T = ZBOSCConnectionType;
    const std::string trying = "Trying to connect TCP Socket to '127.0.0.1:9600'";
    ZBConnections& set =
        MakeWith({TCP(T::TCP_CLIENT, -1, "127.0.0.1", 9600), TCP(T::TCP_CLIENT, -1, "", 9600)});
    set.Start();
    // This failure is from the attempt Start makes. That attempt does not write the "Trying to
    // connect" record, which is why the count is still 0 below.
    ASSERT_TRUE(Until([&] { return mChannel->Count("OnTCPClientDisconnect") == 1; }));
    EXPECT_EQ(set.GetOSCConnections()[1].socket, nullptr);
    auto* client = dynamic_cast<v::OSCTCPClientSocket*>(set.GetOSCConnections()[0].socket);
    ASSERT_NE(client, nullptr);

    // Within nine seconds of construction nothing is tried; then one attempt, which fails.
    mState.now += ZBConnections::kTCPRetryMicros - 1;
    set.Update();
    EXPECT_EQ(mChannel->Count(trying), 0);
    mState.now += 1;
    set.Update();
    EXPECT_EQ(mChannel->Count(trying), 1);
    ASSERT_TRUE(Until(
        [&] { return set.GetPendingConnects() == 0 && mChannel->Count("OnTCPClientDisconnect") == 2; }));
    EXPECT_FALSE(client->GetClient().IsConnected());

    // With a server there, the next round connects.
    auto peer = std::make_unique<v::OSCTCPServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 9600),
                                                        ZBOSCFraming::OSC_1_1, nullptr);
    // Two half periods show that an Update that comes too early does not restart the waiting time.
    mState.now += ZBConnections::kTCPRetryMicros / 2;
    set.Update();
    EXPECT_EQ(mChannel->Count(trying), 1);
    mState.now += ZBConnections::kTCPRetryMicros / 2;
    set.Update();
    EXPECT_EQ(mChannel->Count(trying), 2);
    ASSERT_TRUE(Until([&] { return peer->GetServer().HasClient() && set.GetPendingConnects() == 0; }));
    EXPECT_TRUE(client->GetClient().IsConnected());

    // A connected client is not tried again.
    mState.now += ZBConnections::kTCPRetryMicros;
    set.Update();
    EXPECT_EQ(mChannel->Count(trying), 2);

    // Stopping while an attempt may still run: the attempt keeps its socket until it ends.
    // Start's own attempt runs on the pool; the retry round starts only once it has ended.
    set.Stop();
    // The server goes away while the set is stopped, so the attempt made by the following Start
    // fails and leaves a client that the next round will try again.
    peer.reset();
    set.Start();
    ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0; }));
    mState.now += ZBConnections::kTCPRetryMicros;
    set.Update();
    set.Stop();
    ASSERT_TRUE(Until([&] { return set.GetPendingConnects() == 0; }));
    // Three retry records in all: the failed round, the one that connected and the one overtaken
    // by Stop. The attempts made by the two Start calls are not among them.
    EXPECT_EQ(mChannel->Count(trying), 3);
}

// ---------------------------------------------------------------------------------------------------------
// Without IPv6

class ConnectionsNetworkWithoutIPv6 : public ConnectionsNetwork {};

TEST_F(ConnectionsNetworkWithoutIPv6, SocketsFallBackToIPv4AndSaySoOnce) {
    // Checked first, because without this refusal the set could still open IPv6 sockets and the
    // fallback would not be tested.
    ASSERT_TRUE(vtest::RefuseIPv6Sockets());
    using T = ZBOSCConnectionType;
    ZBConnections& set = MakeWith(
        {UDP(9000), UDP(9001), TCP(T::TCP_SERVER, 9300, "", -1), TCP(T::TCP_CLIENT, -1, "127.0.0.1", 9300)});
    set.Start();
    // Four connections open sockets here, two for UDP, a TCP server and a TCP client, and the
    // reason is still logged once.
    EXPECT_EQ(mChannel->CountPrefix("IPv6 is not available ("), 1);
    EXPECT_EQ(mChannel->CountPrefix("Cannot receive on"), 0);
    EXPECT_TRUE(set.IsListening(0));
    EXPECT_TRUE(set.IsListening(1));
    EXPECT_TRUE(set.IsListening(2));

    Peer peer(Poco::Net::SocketAddress("127.0.0.1", 0), mState.events);
    Write(mPacket, "/alive");
    peer.Send(Poco::Net::SocketAddress("127.0.0.1", 9001), mPacket);
    ASSERT_TRUE(Until([&] { return !mState.routed.empty(); }));
    EXPECT_EQ(mState.TakeRouted(), (std::vector<Routed>{{"osc", "/alive", "0100000000"}}));

    set.Restart();
    // The restart opens the sockets anew and falls back again, but the record is not repeated.
    EXPECT_EQ(mChannel->CountPrefix("IPv6 is not available ("), 1);
}

} // namespace
