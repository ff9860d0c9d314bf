#pragma once

// The application's one set of connections to the outside world: 10 OSC connections (UDP, TCP
// client, TCP server, optionally advertised by zero-conf), 10 MIDI connections (an output and an
// input endpoint by name, or a bridge), 5 bridge connections (the companion bridge program over
// OSC/UDP) and 4 gamepad connections (one gamepad slot each). Message descriptions select
// connections by bits: bit i is the connection at index i of the matching list.
//
// The lists live between runs in four properties files of the configuration folder, read once at
// construction and written at exit. Start opens one socket per distinct local port or TCP peer,
// advertises listening connections and greets the bridges; Stop undoes all of it. Incoming OSC,
// MIDI and gamepad input is attributed to the connections it arrived on and handed to the router
// of the active document; outgoing MIDI messages and OSC packets go to every enabled connection
// whose bit is set.
//
// Everything runs on the main thread except the work that may wait for the network, which runs on
// threads of the default thread pool: the TCP connect task, which looks up and connects one TCP
// client socket (one attempt per socket at a time), and the lookup of the host names of the
// bridges and of the UDP OSC connections, whose results start the bridges and give the UDP
// connections their destinations in the next Update. Socket, MIDI and gamepad events reach the
// handlers through the host's event queue.

#include "connections/ZBBridgeConnectionDescription.h"
#include "connections/ZBGamePadConnectionDescription.h"
#include "connections/ZBMIDIConnectionDescription.h"
#include "connections/ZBOSCConnectionDescription.h"
#include "model/ZBConnectionBits.h"
#include "v_events/v_Event.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_net/v_OSC.h"

#include <Poco/ActiveMethod.h>
#include <Poco/Logger.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timestamp.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace v {
class ConfigNotification;
class GamePadEventAdapter;
class MIDI;
class MIDIEndpoint;
class MIDIMessage;
class ZeroConfAdvertiser;
} // namespace v

class ZBConnectionsHost;
class ZBConnectionsLog;

class ZBConnections {
public:
    static constexpr size_t kOSCCount = 10;
    static constexpr size_t kMIDICount = 10;
    static constexpr size_t kBridgeCount = 5;
    static constexpr size_t kGamePadCount = 4;
    /// Size of the set's own OSC packet.
    static constexpr size_t kPacketSize = 51200;
    /// Time between two rounds of TCP client connect attempts.
    static constexpr Poco::Timestamp::TimeDiff kTCPRetryMicros = 9000000;
    /// Largest connection file read; a larger one is left alone like an unreadable one.
    static constexpr size_t kMaxFileSize = 1024 * 1024;

    static constexpr const char* kOSCFileName = "default.osc.connections";
    static constexpr const char* kMIDIFileName = "default.midi.connections";
    static constexpr const char* kBridgeFileName = "default.bridge.connections";
    static constexpr const char* kGamePadFileName = "default.gamepad.connections";

    using OSCList = std::vector<ZBOSCConnectionDescription>;
    using MIDIList = std::vector<ZBMIDIConnectionDescription>;
    using BridgeList = std::vector<ZBBridgeConnectionDescription>;
    using GamePadList = std::vector<ZBGamePadConnectionDescription>;

    /// A set over the given host: subscribes to MIDI inputs and gamepad slots, sets the default
    /// lists and reads the connection files. The application makes its one set at start and hands
    /// it to what sends and receives through it.
    explicit ZBConnections(std::unique_ptr<ZBConnectionsHost> host);
    ~ZBConnections();

    ZBConnections(const ZBConnections&) = delete;
    ZBConnections& operator=(const ZBConnections&) = delete;

    const OSCList& GetOSCConnections() const { return mOSCConnections; }
    const MIDIList& GetMIDIConnections() const { return mMIDIConnections; }
    const BridgeList& GetBridgeConnections() const { return mBridgeConnections; }
    const GamePadList& GetGamePadConnections() const { return mGamePadConnections; }
    /// The adapter of a gamepad slot 0..3; null without a gamepad manager or for another slot.
    v::GamePadEventAdapter* GetGamePadAdapter(int slot) const;
    ZBConnectionsHost& GetHost() const { return *mHost; }

    /// Replace a list by a copy of the given one (the connections dialog's Apply). The OSC and
    /// bridge variants also forget the copies' sockets and destination addresses. Lists of the
    /// wrong length are cut or padded with fresh descriptions.
    void AssignMIDIConnections(const MIDIList& connections);
    void AssignOSCConnections(const OSCList& connections);
    void AssignBridgeConnections(const BridgeList& connections);
    void AssignGamePadConnections(const GamePadList& connections);

    /// The four connection files: read (the good connections of each file replace their
    /// entries) and written (each replaced whole, see v::ReplaceFile, unless it already holds
    /// exactly what would be written: see v::ReplaceFileIfChanged). A file that does not
    /// read whole is logged with its line and value and copied to "<name>.bak" before anything
    /// can replace it; when that copy fails the file is never written over. Failures are logged
    /// with their reason; the writes say whether every file was written.
    void Load();
    bool Save();
    void LoadOSCConnections(const std::string& path);
    void LoadMIDIConnections(const std::string& path);
    void LoadBridgeConnections(const std::string& path);
    void LoadGamePadConnections(const std::string& path);
    /// Suffix of the copy kept of a connection file that did not read.
    static constexpr const char* kBackupSuffix = ".bak";
    /// A value of a connection file that does not read: its key, its text as written, why, and
    /// the line (1-based) that gave it.
    struct FileProblem {
        std::string key;
        std::string value;
        std::string reason;
        int line = 0;
    };
    /// Build a list from the text of a file and replace the set's list with it. A connection
    /// whose values do not all read (a value of the wrong kind, a broken reference) keeps its
    /// previous settings and is returned as a problem; the good connections are taken.
    std::vector<FileProblem> ParseOSCConnections(const std::string& text);
    std::vector<FileProblem> ParseMIDIConnections(const std::string& text);
    std::vector<FileProblem> ParseBridgeConnections(const std::string& text);
    std::vector<FileProblem> ParseGamePadConnections(const std::string& text);
    bool SaveOSCConnections(const std::string& path);
    bool SaveMIDIConnections(const std::string& path);
    bool SaveBridgeConnections(const std::string& path);
    bool SaveGamePadConnections(const std::string& path);
    /// The text of each file as Save writes it.
    std::string FormatOSCConnections() const;
    std::string FormatMIDIConnections() const;
    std::string FormatBridgeConnections() const;
    std::string FormatGamePadConnections() const;

    /// Opens every enabled connection; nothing when started. Never waits for the network: a bridge
    /// whose host is a name starts, and a UDP connection whose host is a name sends, once its
    /// lookup has finished (see Update).
    void Start();
    /// Closes everything; nothing when stopped.
    void Stop();
    void Restart();
    /// Per frame: starts the bridges and sets the UDP destinations whose host lookup has finished;
    /// every 9 seconds, a connect attempt for each unconnected TCP client that has no attempt in
    /// flight.
    void Update();
    /// How long until Update has work, in milliseconds: none while a host lookup is under way (its
    /// result is taken by the next Update), the rest of the retry interval while a TCP client
    /// exists, infinity otherwise. An idle program sleeps that long.
    double GetMillisUntilUpdate() const;
    bool IsStarted() const { return mStarted.load() != 0; }
    /// Whether the OSC connection at the index (0..9) receives: started, with a local port whose
    /// socket could be bound (a UDP socket or a TCP server) and has not stopped on an error since.
    /// False for any other index.
    bool IsListening(size_t index) const;

    /// Bridges that are enabled and have a concrete host (not empty, not beginning with "<").
    int GetBridgeHostCount() const;
    /// Bridge MIDI messages that arrived on a bridge socket from a sender no bridge names, and were
    /// dropped. Each such sender is logged once (up to kMaxLoggedSenders of them).
    uint64_t GetDroppedBridgeMessages() const { return mDroppedBridgeMessages; }
    static constexpr size_t kMaxLoggedSenders = 256;
    /// Appends an advertiser of the service unless one with the same type, port and name exists;
    /// it is not started.
    void AddAdvertiser(const std::string& type, int32_t port, const std::string& name);
    const std::vector<std::unique_ptr<v::ZeroConfAdvertiser>>& GetAdvertisers() const { return mAdvertisers; }
    /// The TCP connect task's body: connects the TCP client socket the description names to its
    /// host and remote port; nothing without a socket.
    void ConnectTCPSocket(const ZBOSCConnectionDescription& description);
    /// Connect attempts started and not finished yet.
    int GetPendingConnects() const;
    /// Host lookups (bridges, UDP connections) started and not finished yet.
    int GetPendingLookups() const;

    /// Sends one MIDI message to the output endpoint or bridge of every enabled MIDI connection
    /// whose bit is set, once per connection. A malformed message is discarded (and logged).
    void SendMIDI(const v::MIDIMessage& message, const ZBConnectionBits<10>& connections);
    void SendMIDIMessages(const std::vector<v::MIDIMessage>& messages,
                          const ZBConnectionBits<10>& connections);
    /// Sends a finished packet over every enabled, open OSC connection whose bit is set.
    void SendOSC(const v::OSCOutboundPacket& packet, const ZBConnectionBits<10>& connections);

    /// Why a MIDI message may not be sent, or empty when it may.
    static std::string CheckMIDIMessage(const v::MIDIMessage& message);
    /// The numbers of the set connections, each but connection 1 preceded by a blank ("1 3",
    /// " 2 3").
    template <size_t N>
    static std::string FormatConnections(const ZBConnectionBits<N>& connections) {
        std::string text;
        for (size_t i = 0; i < N; ++i) {
            if (!connections.Get(i))
                continue;
            if (i > 0)
                text += ' ';
            text += std::to_string(i + 1);
        }
        return text;
    }
    /// "         → | CONNECTIONS(" + the connection text + ")".
    template <size_t N>
    static std::string FormatConnectionLine(const ZBConnectionBits<N>& connections) {
        return std::string(kConnectionLinePrefix) + FormatConnections(connections) + ")";
    }
    static constexpr const char* kConnectionLinePrefix = "         \xE2\x86\x92 | CONNECTIONS(";

    /// Handlers (main thread). All return false so later handlers still run.
    bool OnReceiveOSC(void* sender, Poco::SharedPtr<v::OSCReceivedMessage>& message);
    /// Input from an endpoint (or a bridge, by its interface name).
    void OnReceiveMIDI(const std::string& endpoint, Poco::SharedPtr<v::MIDIMessage> message);
    bool OnMIDIEndpointAdded(void* sender, v::MIDIEndpoint*& endpoint);
    bool OnMIDIEndpointMessage(void* sender, Poco::SharedPtr<v::MIDIMessage>& message);
    bool OnGamePadConnected(void* sender, v::VoidEventArg& arg);
    bool OnGamePadDisconnected(void* sender, v::VoidEventArg& arg);
    bool OnGamePadInput(void* sender, v::GamePadInput::Type& input);
    bool OnTCPClientConnect(void* sender, v::VoidEventArg& arg);
    bool OnTCPClientDisconnect(void* sender, v::VoidEventArg& arg);
    bool OnTCPServerConnect(void* sender, Poco::Net::SocketAddress& address);
    bool OnTCPServerDisconnect(void* sender, v::VoidEventArg& arg);
    /// A UDP socket's receive thread stopped: says which connections receive nothing more.
    bool OnUDPSocketStopped(void* sender, std::string& reason);
    /// A TCP server's accept loop stopped: says which connections take no client any more.
    bool OnTCPServerStopped(void* sender, std::string& reason);
    void OnConfigNotification(v::ConfigNotification* notification);

    bool GetNoteOffVelocity() const { return mNoteOffVelocity; }
    bool GetLogConnections() const { return mLogConnections; }

    /// Fired (through the host's event queue) when a gamepad is plugged into or removed from a slot.
    v::Event<v::VoidEventArg> mChanged;
    /// Fired (through the host's event queue) with the index of a UDP OSC connection whose host
    /// lookup has ended: its destination, or its host error, is set.
    v::Event<size_t> mHostLookedUp;
    /// Fired (through the host's event queue) with the index of each OSC connection whose socket
    /// stopped while the set ran: its socket error is set.
    v::Event<size_t> mSocketStopped;

private:
    struct ConnectRequest {
        ZBOSCConnectionDescription description;
        std::shared_ptr<v::OSCTCPClientSocket> socket;
    };
    using TCPClientKey = std::pair<std::string, int32_t>;
    /// The lookup of one host for the Start it belongs to (of a bridge or of a UDP OSC connection,
    /// by index), and its result.
    struct HostLookup {
        enum Kind { BRIDGE, OSC };
        Kind kind = BRIDGE;
        size_t index = 0;
        std::string host;
        uint64_t start = 0;
        std::vector<Poco::Net::IPAddress> addresses;
        std::string error;
    };

    void RunConnectTask(const ConnectRequest& request);
    bool IsConnecting(const v::OSCSocket* socket) const;
    void StartConnectTask(const ZBOSCConnectionDescription& description);
    /// Runs the lookup on the pool; its result is taken by the Update after it ends.
    void StartLookup(const HostLookup& lookup);
    void RunLookupTask(const HostLookup& lookup);
    void FinishLookups();
    void FinishBridge(ZBBridgeConnectionDescription& bridge, size_t index, const HostLookup& lookup);
    void FinishDestination(ZBOSCConnectionDescription& description, size_t index, const HostLookup& lookup);
    /// One pool task fewer; wakes the destructor.
    void EndTask(int& pending);
    bool SaveFile(const std::string& path, const std::string& text);
    void LoadFile(const std::string& path,
                  const std::function<std::vector<FileProblem>(const std::string&)>& parse);
    void KeepCopy(const std::string& path);
    void StartOSCConnection(ZBOSCConnectionDescription& description, size_t index);
    void StartBridge(ZBBridgeConnectionDescription& bridge, size_t index);
    v::OSCUDPSocket& GetUDPSocket(int32_t key, int port);
    /// Logs a receive port that could not be bound, and once per process that IPv6 is missing.
    void ReportSocketSetup(const char* kind, int port, const std::string& error, const std::string& fallback);
    void SendThroughBridge(const v::MIDIMessage& message, int bridge);
    void ReceiveBridgeMIDI(v::OSCSocket* socket, const v::OSCReceivedMessage& message);
    int FindAdapter(const void* sender) const;
    void ReleaseRetiredClients();
    ZBConnectionsLog* GetLog() const;

    std::unique_ptr<ZBConnectionsHost> mHost;
    std::unique_ptr<Poco::ActiveMethod<void, ConnectRequest, ZBConnections>> mConnectTask;
    std::unique_ptr<Poco::ActiveMethod<void, HostLookup, ZBConnections>> mLookupTask;
    OSCList mOSCConnections;
    MIDIList mMIDIConnections;
    BridgeList mBridgeConnections;
    GamePadList mGamePadConnections;
    std::array<std::unique_ptr<v::GamePadEventAdapter>, kGamePadCount> mGamePadAdapters;
    v::GamePads* mGamePads = nullptr;
    v::MIDI* mMIDI = nullptr;
    std::unordered_map<int32_t, std::unique_ptr<v::OSCTCPServerSocket>> mTCPServerSockets;
    std::map<TCPClientKey, std::shared_ptr<v::OSCTCPClientSocket>> mTCPClientSockets;
    /// Client sockets closed while a connect attempt still held them; freed once it is over.
    std::vector<std::shared_ptr<v::OSCTCPClientSocket>> mRetiredClients;
    std::unordered_map<int32_t, std::unique_ptr<v::OSCUDPSocket>> mUDPSockets;
    std::vector<std::unique_ptr<v::ZeroConfAdvertiser>> mAdvertisers;
    /// Connection files that did not read and could not be copied: Save leaves them alone.
    std::set<std::string> mKeptFiles;
    uint64_t mDroppedBridgeMessages = 0;
    std::set<std::string> mRefusedBridgeSenders;
    bool mNoteOffVelocity = false;
    bool mLogConnections = false;
    Poco::Timestamp::TimeDiff mLastTCPRetry = 0;
    std::atomic<int> mStarted{0};
    v::OSCOutboundPacket mPacket;
    /// Counts every Start, so that a lookup finishing after a Stop is dropped.
    uint64_t mStartCount = 0;
    /// Pool tasks in flight (connect attempts, lookups); the destructor waits for them. The lock
    /// also guards the sockets being connected and the finished lookups.
    mutable std::mutex mConnectLock;
    std::condition_variable mConnectDone;
    int mPendingConnects = 0;
    int mPendingLookups = 0;
    std::set<const v::OSCSocket*> mConnecting;
    std::vector<HostLookup> mFinishedLookups;
    std::atomic<bool> mLookupsFinished{false};
    Poco::Logger& mLogger;
    /// The subscriptions, ended before the rest goes (the destructor ends them in its order).
    v::Subscription mConfigSubscription;
    v::Subscription mEndpointAddedSubscription;
    std::unordered_map<const v::MIDIEndpoint*, v::Subscription> mEndpointSubscriptions;
    v::Subscriptions mGamePadSubscriptions;
    /// Each socket's handlers, by socket; Stop ends them all before the sockets go.
    std::unordered_map<const void*, v::Subscriptions> mSocketSubscriptions;
};
