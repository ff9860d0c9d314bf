/*
 * Routes MIDI, OSC and gamepad traffic between devices or sockets and the host object through
 * fixed lists of numbered connections. Outgoing messages come with a bit set in which bit i picks
 * connection i; incoming ones are matched against the lists and handed to the host with the bits
 * of those that fit. Start() turns enabled OSC and bridge descriptions into sockets, shared where
 * ports or targets coincide, and Stop() drops them again. Descriptions hold plain pointers to
 * these sockets, so the two must change together. Update() has to be called repeatedly, as it
 * reconnects the TCP clients.
 */
#include "ZBConnections.h"

#include "ZBBridge.h"
#include "ZBConnectionsAppHost.h"
#include "ZBConnectionsHost.h"
#include "ZBConnectionsLog.h"
#include "v/v_Config.h"
#include "v/v_File.h"
#include "v/v_GamePad.h"
#include "v/v_Log.h"
#include "v/v_MIDI.h"
#include "v/v_MIDIMessage.h"
#include "v/v_Notification.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Socket.h"
#include "v/v_Text.h"
#include "v/v_ZeroConf.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <algorithm>
#include <exception>
#include <sstream>

namespace {

using PropertyFile = Poco::Util::PropertyFileConfiguration;

constexpr const char* kUDPServiceType = "_osc._udp.";
constexpr const char* kTCPServiceType = "_osc._tcp.";
constexpr const char* kDiscarded = "DISCARDED";
constexpr const char* kDiscardPrefix = "WARNING    | Discarding malformed message: ";
// The address mode of every socket: IPv6 that also serves IPv4 peers.
constexpr int kDualStack = 1;

// 0 counts as a port, since binding to it yields an ephemeral one; -1, the value for no port, is
// refused.
bool IsPort(int32_t port) {
    return port >= 0 && port <= 65535;
}

// "connection" + index + suffix.
std::string Key(size_t index, const char* suffix) {
    // Index 3 with ".portIn" gives "connection3.portIn"; the index is 0-based.
    return "connection" + std::to_string(index) + suffix;
}

Poco::AutoPtr<PropertyFile> ReadProperties(const std::string& text) {
    // The new object starts with a reference count of one, which the AutoPtr takes over without
    // adding another.
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    std::istringstream in(text);
    file->load(in);
    return file;
}

std::string WriteProperties(const PropertyFile& file) {
    std::ostringstream out;
    file.save(out);
    return out.str();
}

// Resizes a list to its fixed length with fresh descriptions.
template <class List>
List Fitted(const List& list, size_t count) {
    // Fitted to 10, a list of 3 keeps its entries and gains 7 default ones, while a list of 12
    // loses its last two.
    List copy(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), count)));
    copy.resize(count);
    return copy;
}

// Reads a configuration value as bool, false when absent or not convertible.
bool ReadFlag(v::Config* config, const std::string& key) {
    if (config == nullptr)
        return false;
    try {
        return config->GetBool(key, false);
    } catch (const Poco::Exception&) {
        return false;
    }
}

// "(N) name": the endpoint text of a gamepad slot.
std::string GamePadEndpoint(int slot, const std::string& name) {
    // Slot 0 with the name "Pad" gives "ENDPOINT((1) Pad) "; the trailing space lets the next
    // field follow directly.
    return "ENDPOINT((" + std::to_string(slot + 1) + ") " + name + ") ";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction

ZBConnections& ZBConnections::Instance() {
    // Built by the first call, which therefore also reads the configuration and registers with the
    // devices. C++ guarantees that two threads calling at once still get a single, finished
    // instance.
    static ZBConnections instance(std::make_unique<ZBConnectionsAppHost>());
    return instance;
}

// Attaches to the MIDI and gamepad devices, sets default lists, loads the saved ones over them and
// then listens for configuration changes. No socket is opened here; that is left to Start().
ZBConnections::ZBConnections(std::unique_ptr<ZBConnectionsHost> host)
    : mHost(std::move(host)), mPacket(kPacketSize), mLogger(v::GetLogger("zb.Connections")) {
    // Counting from now makes the first reconnect round wait a full interval.
    mLastTCPRetry = mHost->GetMonotonicMicros();

    v::Config* config = mHost->GetConfig();
    mNoteOffVelocity = ReadFlag(config, "midi.note.off.velocity");
    mLogConnections = ReadFlag(config, "log.message.connections");

    mMIDI = mHost->GetMIDI(true);
    if (mMIDI != nullptr) {
        // Inputs that exist already go through the same handler as those added later, so both
        // kinds end up with OnMIDIEndpointMessage() attached.
        for (v::MIDIEndpoint* endpoint : mMIDI->GetInputs())
            OnMIDIEndpointAdded(mMIDI, endpoint);
        mMIDI->mEndpointAdded.AddHandler(
            v::EventHandler<ZBConnections, v::MIDIEndpoint*>(this, &ZBConnections::OnMIDIEndpointAdded));
    }

    mChanged.SetQueue(mHost->GetEventQueue());

    mGamePads = mHost->GetGamePads(true);
    if (mGamePads != nullptr) {
        // Each slot gets its adapter whether or not a pad is plugged in. The position in the array
        // is the slot number, which FindAdapter() uses to turn an event's sender back into a slot.
        for (int slot = 0; slot < static_cast<int>(kGamePadCount); ++slot) {
            auto adapter = std::make_unique<v::GamePadEventAdapter>(slot, *mGamePads);
            adapter->ConnectedEvent.AddHandler(
                v::EventHandler<ZBConnections, v::VoidEventArg>(this, &ZBConnections::OnGamePadConnected));
            adapter->DisconnectedEvent.AddHandler(
                v::EventHandler<ZBConnections, v::VoidEventArg>(this, &ZBConnections::OnGamePadDisconnected));
            adapter->InputEvent.AddHandler(
                v::EventHandler<ZBConnections, v::GamePadInput::Type>(this, &ZBConnections::OnGamePadInput));
            mGamePadAdapters[static_cast<size_t>(slot)] = std::move(adapter);
        }
    }

    // These defaults must be in place before Load(), which replaces only those lists whose files
    // can be read and parsed. A list without a usable file therefore keeps its full length with
    // the first entry enabled.
    mOSCConnections.resize(kOSCCount);
    mOSCConnections[0].mEnabled = true;
    mMIDIConnections.resize(kMIDICount);
    mMIDIConnections[0].mEnabled = true;
    mBridgeConnections.resize(kBridgeCount);
    mBridgeConnections[0].mEnabled = true;
    for (size_t i = 0; i < kGamePadCount; ++i)
        mGamePadConnections.emplace_back(static_cast<int32_t>(i));

    Load();

    mNotificationQueue = mHost->GetNotificationQueue();
    if (mNotificationQueue != nullptr) {
        mNotificationQueue->AddHandler(v::NotificationHandler<ZBConnections, v::ConfigNotification>(
            this, &ZBConnections::OnConfigNotification));
    }
}

ZBConnections::~ZBConnections() {
    // The stored pointer is used only if the host still returns the same queue. If the host has
    // since dropped or replaced it, the pointer is not followed.
    if (mNotificationQueue != nullptr && mHost->GetNotificationQueue() == mNotificationQueue) {
        mNotificationQueue->RemoveHandler(v::NotificationHandler<ZBConnections, v::ConfigNotification>(
            this, &ZBConnections::OnConfigNotification));
    }
    Stop();
    {
        // Connect attempts run methods of this object on other threads, so its members must
        // outlive them. The wait ends when each counted attempt has reported back.
        std::unique_lock<std::mutex> lock(mConnectLock);
        mConnectDone.wait(lock, [this] { return mPendingConnects == 0; });
    }
    // No attempt is counted any more, so the list need not keep their sockets alive.
    mRetiredClients.clear();
    if (mMIDI != nullptr) {
        mMIDI->mEndpointAdded.RemoveHandler(
            v::EventHandler<ZBConnections, v::MIDIEndpoint*>(this, &ZBConnections::OnMIDIEndpointAdded));
        // Undoes what OnMIDIEndpointAdded() registered, so an endpoint that outlives this object
        // does not call into it. The handler for added endpoints goes first, or a new input could
        // still be registered meanwhile.
        for (v::MIDIEndpoint* endpoint : mMIDI->GetInputs()) {
            endpoint->mMessageReceived.RemoveHandler(
                v::EventHandler<ZBConnections, Poco::SharedPtr<v::MIDIMessage>>(
                    this, &ZBConnections::OnMIDIEndpointMessage));
        }
    }
    // The adapters were built on mGamePads and carry handlers pointing at this object, so they go
    // before the remaining members are destroyed.
    for (auto& adapter : mGamePadAdapters)
        adapter.reset();
}

v::GamePadEventAdapter* ZBConnections::GetGamePadAdapter(int slot) const {
    // The result is also null for a valid slot when the host offers no gamepads, because the array
    // is then never filled.
    if (slot < 0 || slot >= static_cast<int>(kGamePadCount))
        return nullptr;
    return mGamePadAdapters[static_cast<size_t>(slot)].get();
}

ZBConnectionsLog* ZBConnections::GetLog() const {
    return mHost->GetLog();
}

// ---------------------------------------------------------------------------------------------------------
// Assignment

void ZBConnections::AssignMIDIConnections(const MIDIList& connections) {
    mMIDIConnections = Fitted(connections, kMIDICount);
}

void ZBConnections::AssignOSCConnections(const OSCList& connections) {
    // The given list may carry socket pointers of its own, hence the clearing. New entries have no
    // socket until the next start, so a change made while running needs Restart() to take effect.
    mOSCConnections = Fitted(connections, kOSCCount);
    for (ZBOSCConnectionDescription& description : mOSCConnections)
        description.ClearRuntime();
}

void ZBConnections::AssignBridgeConnections(const BridgeList& connections) {
    mBridgeConnections = Fitted(connections, kBridgeCount);
    for (ZBBridgeConnectionDescription& description : mBridgeConnections)
        description.ClearRuntime();
}

void ZBConnections::AssignGamePadConnections(const GamePadList& connections) {
    mGamePadConnections = Fitted(connections, kGamePadCount);
}

int ZBConnections::GetBridgeHostCount() const {
    // Hosts beginning with '<' are left out because they name no particular bridge.
    // ReceiveBridgeMIDI() relies on this count: with at most one named bridge it does not compare
    // sender addresses.
    int count = 0;
    for (const ZBBridgeConnectionDescription& bridge : mBridgeConnections) {
        if (bridge.mEnabled && !bridge.mHost.empty() && bridge.mHost[0] != '<')
            ++count;
    }
    return count;
}

void ZBConnections::AddAdvertiser(const std::string& type, int32_t port, const std::string& name) {
    // Two connections listening on the same port with the same type and name share one
    // advertisement. The entry is only recorded here; Start() starts the whole list and Stop()
    // empties it.
    for (const auto& advertiser : mAdvertisers) {
        if (advertiser->GetType() == type && advertiser->GetPort() == port && advertiser->GetName() == name)
            return;
    }
    mAdvertisers.push_back(std::make_unique<v::ZeroConfAdvertiser>(type, port, name, std::string(),
                                                                   std::map<std::string, std::string>()));
}

// ---------------------------------------------------------------------------------------------------------
// Connection files

void ZBConnections::Load() {
    const std::string folder = mHost->GetConfPath();
    // Without a folder the lists stay as they are. The files below are loaded independently, so
    // one that fails does not keep the others from loading.
    if (folder.empty())
        return;
    LoadOSCConnections(v::JoinPath(folder, kOSCFileName));
    LoadMIDIConnections(v::JoinPath(folder, kMIDIFileName));
    LoadBridgeConnections(v::JoinPath(folder, kBridgeFileName));
    LoadGamePadConnections(v::JoinPath(folder, kGamePadFileName));
}

void ZBConnections::Save() {
    const std::string folder = mHost->GetConfPath();
    if (folder.empty())
        return;
    SaveOSCConnections(v::JoinPath(folder, kOSCFileName));
    SaveMIDIConnections(v::JoinPath(folder, kMIDIFileName));
    SaveBridgeConnections(v::JoinPath(folder, kBridgeFileName));
    SaveGamePadConnections(v::JoinPath(folder, kGamePadFileName));
}

namespace {

// The text of a connection file, or an exception when it is missing, unreadable or too large.
std::string ReadConnectionFile(const std::string& path) {
    Poco::File file(path);
    // Poco's getSize() throws for a missing file, so that case ends here as well. The size is
    // tested before reading, which keeps an oversized file out of memory; exactly kMaxFileSize
    // still passes.
    if (file.getSize() > ZBConnections::kMaxFileSize)
        throw Poco::DataFormatException("Connection file too large", path);
    return v::ReadFileText(path);
}

// Runs one file's loader, dropping every failure: the list then stays as it was.
template <class F>
void Quietly(F&& load) {
    // This works because each parser fills a local list and moves it into the member only after
    // the last value was read. An exception halfway thus leaves the member untouched.
    try {
        load();
    } catch (const std::exception&) {
    }
}

} // namespace

void ZBConnections::LoadOSCConnections(const std::string& path) {
    Quietly([&] { ParseOSCConnections(ReadConnectionFile(path)); });
}

void ZBConnections::LoadMIDIConnections(const std::string& path) {
    Quietly([&] { ParseMIDIConnections(ReadConnectionFile(path)); });
}

void ZBConnections::LoadBridgeConnections(const std::string& path) {
    Quietly([&] { ParseBridgeConnections(ReadConnectionFile(path)); });
}

void ZBConnections::LoadGamePadConnections(const std::string& path) {
    Quietly([&] { ParseGamePadConnections(ReadConnectionFile(path)); });
}

void ZBConnections::ParseOSCConnections(const std::string& text) {
    const Poco::AutoPtr<PropertyFile> file = ReadProperties(text);
    // A missing key takes its default, but a value that is present and cannot be converted to a
    // boolean or integer makes Poco throw, which rejects the whole text and not just the one
    // entry.
    OSCList list(kOSCCount);
    for (size_t i = 0; i < kOSCCount; ++i) {
        ZBOSCConnectionDescription& d = list[i];
        d.mEnabled = file->getBool(Key(i, ".enabled"), false);
        d.mType = ZBOSCConnectionType::FromString(file->getString(Key(i, ".type"), "UDP"));
        d.mHost = file->getString(Key(i, ".host"), "");
        // -1 stands for no port. The range is not tested here but in StartOSCConnection(), so an
        // out-of-range number survives loading and saving unchanged.
        d.mPortIn = file->getInt(Key(i, ".portIn"), -1);
        d.mPortOut = file->getInt(Key(i, ".portOut"), -1);
        d.mFraming = ZBOSCFraming::FromString(file->getString(Key(i, ".framing"), "DEFAULT"));
        d.mZeroConfPreset =
            ZBZeroConfPreset::FromString(file->getString(Key(i, ".zeroconf.preset"), "DEFAULT"));
        d.mZeroConfCustom = file->getString(Key(i, ".zeroconf.custom"), "");
    }
    mOSCConnections = std::move(list);
    for (ZBOSCConnectionDescription& description : mOSCConnections)
        description.ClearRuntime();
}

void ZBConnections::ParseMIDIConnections(const std::string& text) {
    const Poco::AutoPtr<PropertyFile> file = ReadProperties(text);
    MIDIList list(kMIDICount);
    for (size_t i = 0; i < kMIDICount; ++i) {
        list[i].mEnabled = file->getBool(Key(i, ".enabled"), false);
        list[i].mSendInterface = file->getString(Key(i, ".sendInterface"), "");
        list[i].mReceiveInterface = file->getString(Key(i, ".receiveInterface"), "");
    }
    mMIDIConnections = std::move(list);
}

void ZBConnections::ParseBridgeConnections(const std::string& text) {
    const Poco::AutoPtr<PropertyFile> file = ReadProperties(text);
    BridgeList list(kBridgeCount);
    for (size_t i = 0; i < kBridgeCount; ++i) {
        list[i].mEnabled = file->getBool(Key(i, ".enabled"), false);
        list[i].mHost = file->getString(Key(i, ".host"), "");
    }
    mBridgeConnections = std::move(list);
    for (ZBBridgeConnectionDescription& description : mBridgeConnections)
        description.ClearRuntime();
}

void ZBConnections::ParseGamePadConnections(const std::string& text) {
    const Poco::AutoPtr<PropertyFile> file = ReadProperties(text);
    GamePadList list(kGamePadCount);
    for (size_t i = 0; i < kGamePadCount; ++i) {
        // Unlike in the other lists, an entry missing from the file is enabled and gets the slot
        // with its own index: entry 2 defaults to the text "3", which becomes slot 2.
        list[i].mEnabled = file->getBool(Key(i, ".enabled"), true);
        // The slot is stored 1-based; anything but 1..4 means no slot.
        const std::string slot = file->getString(Key(i, ".slot"), std::to_string(i + 1));
        int number = 0;
        // tryParse() reports failure instead of throwing, so a bad slot affects this entry alone
        // and the rest of the file still loads.
        if (Poco::NumberParser::tryParse(slot, number, ',') && number >= 1 && number <= 4)
            list[i].mSlot = number - 1;
        else
            list[i].mSlot.reset();
    }
    mGamePadConnections = std::move(list);
}

std::string ZBConnections::FormatOSCConnections() const {
    // The keys and texts must stay in step with ParseOSCConnections(), which reads them back. The
    // socket and destination are running state and are not written.
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mOSCConnections.size(); ++i) {
        const ZBOSCConnectionDescription& d = mOSCConnections[i];
        file->setBool(Key(i, ".enabled"), d.mEnabled);
        file->setString(Key(i, ".type"), ZBOSCConnectionType::ToString(d.mType));
        file->setString(Key(i, ".host"), d.mHost);
        file->setInt(Key(i, ".portIn"), d.mPortIn);
        file->setInt(Key(i, ".portOut"), d.mPortOut);
        file->setString(Key(i, ".framing"), ZBOSCFraming::ToString(d.mFraming));
        file->setString(Key(i, ".zeroconf.preset"), ZBZeroConfPreset::ToString(d.mZeroConfPreset));
        file->setString(Key(i, ".zeroconf.custom"), d.mZeroConfCustom);
    }
    return WriteProperties(*file);
}

std::string ZBConnections::FormatMIDIConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mMIDIConnections.size(); ++i) {
        file->setBool(Key(i, ".enabled"), mMIDIConnections[i].mEnabled);
        file->setString(Key(i, ".sendInterface"), mMIDIConnections[i].mSendInterface);
        file->setString(Key(i, ".receiveInterface"), mMIDIConnections[i].mReceiveInterface);
    }
    return WriteProperties(*file);
}

std::string ZBConnections::FormatBridgeConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mBridgeConnections.size(); ++i) {
        file->setBool(Key(i, ".enabled"), mBridgeConnections[i].mEnabled);
        file->setString(Key(i, ".host"), mBridgeConnections[i].mHost);
    }
    return WriteProperties(*file);
}

std::string ZBConnections::FormatGamePadConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mGamePadConnections.size(); ++i) {
        const ZBGamePadConnectionDescription& d = mGamePadConnections[i];
        file->setBool(Key(i, ".enabled"), d.mEnabled);
        // Adding 1 in 64 bits keeps even the largest int32_t slot from overflowing.
        file->setString(Key(i, ".slot"), d.mSlot.has_value() ? std::to_string(int64_t{*d.mSlot} + 1) : "");
    }
    return WriteProperties(*file);
}

void ZBConnections::SaveFile(const std::string& path, const std::string& text) {
    // Written next to the target and renamed over it, so an interrupted save never leaves a
    // half-written file behind.
    const std::string temporary = path + ".tmp";
    try {
        v::WriteFile(text, temporary);
        Poco::File(temporary).renameTo(path);
    } catch (const std::exception&) {
        // Writing or renaming failed, so the target was not replaced and only the temporary file
        // is left to clear up. The removal can throw too and needs its own try; no failure reaches
        // the caller.
        try {
            Poco::File file(temporary);
            if (file.exists())
                file.remove();
        } catch (const std::exception&) {
        }
    }
}

void ZBConnections::SaveOSCConnections(const std::string& path) {
    SaveFile(path, FormatOSCConnections());
}

void ZBConnections::SaveMIDIConnections(const std::string& path) {
    SaveFile(path, FormatMIDIConnections());
}

void ZBConnections::SaveBridgeConnections(const std::string& path) {
    SaveFile(path, FormatBridgeConnections());
}

void ZBConnections::SaveGamePadConnections(const std::string& path) {
    SaveFile(path, FormatGamePadConnections());
}

// ---------------------------------------------------------------------------------------------------------
// Runtime

void ZBConnections::Start() {
    // The exchange tests and sets the flag in one step, so of two simultaneous calls just one goes
    // on, and a call while running does nothing.
    if (mStarted.exchange(1) != 0)
        return;
    poco_information(mLogger, "Start...");
    ReleaseRetiredClients();

    for (size_t i = 0; i < mOSCConnections.size(); ++i) {
        ZBOSCConnectionDescription& description = mOSCConnections[i];
        if (description.mEnabled)
            StartOSCConnection(description, i);
    }
    // StartOSCConnection() fills this list, so the advertisers can be started only after the loop
    // above has handled every connection.
    for (const auto& advertiser : mAdvertisers)
        advertiser->Start();

    for (ZBBridgeConnectionDescription& bridge : mBridgeConnections) {
        if (bridge.mEnabled && !bridge.mHost.empty())
            StartBridge(bridge);
    }
    poco_information(mLogger, "Start... DONE!");
}

v::OSCUDPSocket& ZBConnections::GetUDPSocket(int32_t key, int port) {
    // The key is the configured port, not the one bound: -1 is the shared ephemeral socket, 0 a
    // separate one that is ephemeral too. Two connections listening on 9000 get the same socket,
    // so the port is not bound twice, and OnReceiveOSC() later matches both.
    auto it = mUDPSockets.find(key);
    if (it != mUDPSockets.end())
        return *it->second;
    auto socket = std::make_unique<v::OSCUDPSocket>(static_cast<Poco::UInt16>(port), kDualStack);
    socket->mMessage.SetQueue(mHost->GetEventQueue());
    socket->mMessage.AddHandler(v::EventHandler<ZBConnections, Poco::SharedPtr<v::OSCReceivedMessage>>(
        this, &ZBConnections::OnReceiveOSC));
    // Taken before the move empties the unique_ptr. The socket itself does not move, so references
    // and pointers to it hold until Stop() clears the map.
    v::OSCUDPSocket& result = *socket;
    mUDPSockets.emplace(key, std::move(socket));
    poco_debug_f1(mLogger, "Adding UDP Socket listening on '%?d'", key);
    return result;
}

void ZBConnections::StartOSCConnection(ZBOSCConnectionDescription& description, size_t index) {
    // Ports outside 0..65535 other than -1 (none) are taken as none.
    const auto checkPort = [&](int32_t port) {
        if (port != -1 && !IsPort(port)) {
            poco_warning_f2(mLogger, "Ignoring invalid port '%?d' of OSC connection %?d", port, index + 1);
            return -1;
        }
        return port;
    };
    const int32_t portIn = checkPort(description.mPortIn);
    const int32_t portOut = checkPort(description.mPortOut);
    v::EventQueue* queue = mHost->GetEventQueue();

    switch (description.mType) {
    case ZBOSCConnectionType::UDP: {
        // A connection without a local port sends from an ephemeral one, shared by every such
        // connection.
        v::OSCUDPSocket& socket = GetUDPSocket(portIn, portIn < 0 ? 0 : portIn);
        // Set even when no destination follows, because the socket can still receive for this
        // connection.
        description.mSocket = &socket;
        if (!description.mHost.empty() && portOut >= 0) {
            // Building the address resolves the host name, which can take time and throws when the
            // name is unknown. The failure is only logged, so the remaining connections still
            // start.
            try {
                description.mDestination =
                    Poco::Net::SocketAddress(description.mHost, static_cast<Poco::UInt16>(portOut));
            } catch (const Poco::Exception& e) {
                poco_error_f2(mLogger, "Error creating destination socket address for '%s': %s",
                              description.mHost, e.displayText());
            }
        }
        break;
    }
    case ZBOSCConnectionType::TCP_CLIENT: {
        if (portOut < 0 || description.mHost.empty())
            break;
        // Connections with the same host and port share one client socket, whose framing comes
        // from the connection that created it. The host goes into the key as written, without
        // being resolved.
        const TCPClientKey key(description.mHost, portOut);
        auto it = mTCPClientSockets.find(key);
        if (it != mTCPClientSockets.end()) {
            description.mSocket = it->second.get();
            break;
        }
        // Shared ownership, unlike the other socket kinds, because a connect attempt on another
        // thread holds a reference of its own and may outlast the map entry that Stop() removes.
        auto socket = std::make_shared<v::OSCTCPClientSocket>(kDualStack, description.mFraming);
        socket->mConnected.SetQueue(queue);
        socket->mDisconnected.SetQueue(queue);
        socket->mMessage.SetQueue(queue);
        socket->mConnected.AddHandler(
            v::EventHandler<ZBConnections, v::VoidEventArg>(this, &ZBConnections::OnTCPClientConnect));
        socket->mDisconnected.AddHandler(
            v::EventHandler<ZBConnections, v::VoidEventArg>(this, &ZBConnections::OnTCPClientDisconnect));
        socket->mMessage.AddHandler(v::EventHandler<ZBConnections, Poco::SharedPtr<v::OSCReceivedMessage>>(
            this, &ZBConnections::OnReceiveOSC));
        // The description and the map know the socket, and its queues and handlers are in place,
        // before Connect() is called, so events raised during the attempt find everything set up.
        description.mSocket = socket.get();
        mTCPClientSockets.emplace(key, socket);
        // The first attempt blocks for at most the socket's connect time-out.
        socket->Connect(description.mHost, static_cast<Poco::UInt16>(portOut));
        poco_debug_f2(mLogger, "Adding TCP Socket connecting to '%s:%?d'", description.mHost, portOut);
        break;
    }
    case ZBOSCConnectionType::TCP_SERVER: {
        // Without a port there is nothing to listen on. mSocket stays null, and the loops that
        // send and receive pass this connection over.
        if (portIn < 0)
            break;
        // A further server connection on the same port joins the existing socket, whose framing
        // was set by the first one.
        auto it = mTCPServerSockets.find(portIn);
        if (it != mTCPServerSockets.end()) {
            description.mSocket = it->second.get();
            break;
        }
        auto socket = std::make_unique<v::OSCTCPServerSocket>(static_cast<Poco::UInt16>(portIn), kDualStack,
                                                              description.mFraming);
        socket->mClientConnected.SetQueue(queue);
        socket->mDisconnected.SetQueue(queue);
        socket->mMessage.SetQueue(queue);
        socket->mClientConnected.AddHandler(v::EventHandler<ZBConnections, Poco::Net::SocketAddress>(
            this, &ZBConnections::OnTCPServerConnect));
        socket->mDisconnected.AddHandler(
            v::EventHandler<ZBConnections, v::VoidEventArg>(this, &ZBConnections::OnTCPServerDisconnect));
        socket->mMessage.AddHandler(v::EventHandler<ZBConnections, Poco::SharedPtr<v::OSCReceivedMessage>>(
            this, &ZBConnections::OnReceiveOSC));
        description.mSocket = socket.get();
        mTCPServerSockets.emplace(portIn, std::move(socket));
        poco_debug_f1(mLogger, "Adding TCP Socket listening on '%?d'", portIn);
        break;
    }
    }

    // Listening connections are advertised (a port of 0 is an ephemeral one and is not).
    if (description.mZeroConfPreset != ZBZeroConfPreset::DISABLED && portIn > 0 &&
        description.mType != ZBOSCConnectionType::TCP_CLIENT) {
        const std::string type =
            description.mType == ZBOSCConnectionType::TCP_SERVER ? kTCPServiceType : kUDPServiceType;
        std::string name;
        switch (description.mZeroConfPreset) {
        case ZBZeroConfPreset::CUSTOM:
            name = description.mZeroConfCustom;
            break;
        case ZBZeroConfPreset::LOGIC_PAD:
            name = Poco::format("%s [iPad] (Sondrell)", mHost->GetComputerName());
            break;
        case ZBZeroConfPreset::LOGIC_TOUCH:
            name = Poco::format("%s [iPhone] (Sondrell)", mHost->GetComputerName());
            break;
        default:
            break;
        }
        AddAdvertiser(type, portIn, name);
    }
}

void ZBConnections::StartBridge(ZBBridgeConnectionDescription& bridge) {
    const int localPort = mHost->GetBridgeLocalPort();
    const int remotePort = mHost->GetBridgeRemotePort();
    // The configured value is the key even when it is out of range, in which case an ephemeral
    // port is bound. An OSC connection with the same local port shares this socket, so
    // OnReceiveOSC() has to look at both lists.
    v::OSCUDPSocket& socket = GetUDPSocket(localPort, IsPort(localPort) ? localPort : 0);
    bridge.mSocket = &socket;
    try {
        if (!IsPort(remotePort))
            throw Poco::InvalidArgumentException("Invalid port", std::to_string(remotePort));
        bridge.mDestination = Poco::Net::SocketAddress(bridge.mHost, static_cast<Poco::UInt16>(remotePort));
    } catch (const Poco::Exception& e) {
        poco_error_f2(mLogger, "Error creating destination socket address for '%s': %s", bridge.mHost,
                      e.displayText());
    }
    // mPacket is one buffer reused for greetings, farewells and MIDI, so its content must be sent
    // before the next write. The greeting goes to the address supplied by the host object, not to
    // bridge.mHost.
    ZBBridge::WriteGreeting(mPacket);
    socket.SendTo(mHost->GetBridgeGreetingHost(), static_cast<Poco::UInt16>(remotePort), mPacket);
}

void ZBConnections::Stop() {
    if (mStarted.load() == 0)
        return;
    poco_information(mLogger, "Stop...");
    mStarted.exchange(0);

    mAdvertisers.clear();
    // The pointers are cleared before the sockets behind them are destroyed further down; one left
    // behind would dangle and be used by the next SendOSC().
    for (ZBOSCConnectionDescription& description : mOSCConnections)
        description.mSocket = nullptr;
    for (ZBBridgeConnectionDescription& bridge : mBridgeConnections) {
        // The farewell needs the open socket and the destination set at start, so it has to go out
        // before mUDPSockets is cleared.
        if (bridge.mEnabled && !bridge.mHost.empty() && bridge.mSocket != nullptr) {
            if (auto* socket = dynamic_cast<v::OSCUDPSocket*>(bridge.mSocket)) {
                ZBBridge::WriteFarewell(mPacket);
                socket->Send(bridge.mDestination, mPacket);
            }
        }
        bridge.mSocket = nullptr;
    }

    mTCPServerSockets.clear();
    for (auto& entry : mTCPClientSockets) {
        // A socket that a connect attempt still uses lives on, deaf, until the attempt is over.
        if (entry.second.use_count() > 1) {
            // An attempt that ends later would otherwise raise events at this object after the
            // stop. Sockets with a count of 1 belong to the map alone and are destroyed by the
            // clear() below.
            entry.second->mConnected.RemoveAllHandlers();
            entry.second->mDisconnected.RemoveAllHandlers();
            entry.second->mMessage.RemoveAllHandlers();
            // As this list lets go only at a count of 1, the socket is normally destroyed in
            // ReleaseRetiredClients() and not on the thread of the attempt.
            mRetiredClients.push_back(entry.second);
        }
    }
    mTCPClientSockets.clear();
    mUDPSockets.clear();
    poco_information(mLogger, "Stop... DONE!");
}

void ZBConnections::Restart() {
    // Start() does nothing while running, so changed lists take effect only after a Stop(). On a
    // stopped object this is a plain start.
    Stop();
    Start();
}

void ZBConnections::ReleaseRetiredClients() {
    // A count of 1 means that just this list still owns the socket. No new reference can appear,
    // because attempts take theirs from mTCPClientSockets and not from here.
    mRetiredClients.erase(std::remove_if(mRetiredClients.begin(), mRetiredClients.end(),
                                         [](const auto& socket) { return socket.use_count() == 1; }),
                          mRetiredClients.end());
}

void ZBConnections::Update() {
    const Poco::Timestamp::TimeDiff now = mHost->GetMonotonicMicros();
    if (now - mLastTCPRetry < kTCPRetryMicros)
        return;
    // Stored before the work is done, so the next interval counts from the beginning of this
    // round. Calls that come earlier return above without touching a socket.
    mLastTCPRetry = now;
    ReleaseRetiredClients();
    for (const ZBOSCConnectionDescription& description : mOSCConnections) {
        // A TCP client has no socket while the set is stopped, when it is disabled, or when its
        // host or outgoing port is missing.
        if (description.mType != ZBOSCConnectionType::TCP_CLIENT || description.mSocket == nullptr)
            continue;
        auto* socket = dynamic_cast<v::OSCTCPClientSocket*>(description.mSocket);
        if (socket == nullptr || socket->GetClient().IsConnected())
            continue;
        poco_debug_f2(mLogger, "Trying to connect TCP Socket to '%s:%?d'", description.mHost,
                      description.mPortOut);
        // Unlike the first attempt in StartOSCConnection(), a retry runs on another thread, so a
        // host that does not answer does not hold up the caller.
        StartConnectTask(description);
    }
}

void ZBConnections::StartConnectTask(const ZBOSCConnectionDescription& description) {
    ConnectRequest request{description, nullptr};
    // The plain pointer in the description does not keep the socket alive. The owning reference is
    // therefore looked up in the map and travels with the request until the attempt is over.
    for (const auto& entry : mTCPClientSockets) {
        if (entry.second.get() == description.mSocket)
            request.socket = entry.second;
    }
    if (!request.socket)
        return;
    // Created at the first retry and reused afterwards. Poco's ActiveMethod runs each call on a
    // thread of the default pool, and the call throws when no thread is free.
    if (!mConnectTask)
        mConnectTask = std::make_unique<Poco::ActiveMethod<void, ConnectRequest, ZBConnections>>(
            this, &ZBConnections::RunConnectTask);
    {
        std::lock_guard<std::mutex> lock(mConnectLock);
        // Counted before the launch, because a quick attempt could otherwise lower the count
        // before it was raised.
        ++mPendingConnects;
    }
    try {
        (*mConnectTask)(request);
    } catch (const Poco::Exception& e) {
        // RunConnectTask() will not run for this request, so the count is taken back here;
        // otherwise the destructor would wait forever. A later Update() round tries again.
        poco_warning_f1(mLogger, "Cannot start a TCP connect attempt: %s", e.displayText());
        std::lock_guard<std::mutex> lock(mConnectLock);
        --mPendingConnects;
        mConnectDone.notify_all();
    }
}

void ZBConnections::RunConnectTask(const ConnectRequest& request) {
    // A failed attempt leaves the socket unconnected for the next Update() round. Catching the
    // exception here also makes sure that the count below is lowered.
    try {
        ConnectTCPSocket(request.description);
    } catch (const std::exception&) {
    }
    // Notifying while the lock is held means that the waiting destructor cannot go on before
    // notify_all() has returned.
    std::lock_guard<std::mutex> lock(mConnectLock);
    --mPendingConnects;
    mConnectDone.notify_all();
}

void ZBConnections::ConnectTCPSocket(const ZBOSCConnectionDescription& description) {
    auto* socket = dynamic_cast<v::OSCTCPClientSocket*>(description.mSocket);
    // The port is tested because the cast below keeps only 16 bits: 70000 would quietly become
    // 4464.
    if (socket == nullptr || !IsPort(description.mPortOut))
        return;
    socket->Connect(description.mHost, static_cast<Poco::UInt16>(description.mPortOut));
}

int ZBConnections::GetPendingConnects() const {
    // Connect attempts change the count on other threads, hence the lock.
    std::lock_guard<std::mutex> lock(mConnectLock);
    return mPendingConnects;
}

// This handler and the three after it only write a debug line. Update() and SendOSC() ask the
// socket itself whether it is connected, so no state has to be kept here.
bool ZBConnections::OnTCPClientConnect(void*, v::VoidEventArg&) {
    poco_debug(mLogger, "OnTCPClientConnect");
    return false;
}

bool ZBConnections::OnTCPClientDisconnect(void*, v::VoidEventArg&) {
    poco_debug(mLogger, "OnTCPClientDisconnect");
    return false;
}

bool ZBConnections::OnTCPServerConnect(void*, Poco::Net::SocketAddress&) {
    poco_debug(mLogger, "OnTCPServerConnect");
    return false;
}

bool ZBConnections::OnTCPServerDisconnect(void*, v::VoidEventArg&) {
    poco_debug(mLogger, "OnTCPServerDisconnect");
    return false;
}

void ZBConnections::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    const std::string& key = notification->GetKey();
    // These are the two values the constructor cached, which spares the receive paths a
    // configuration lookup per message. The new value is read from the configuration, not from the
    // notification.
    if (key == "midi.note.off.velocity")
        mNoteOffVelocity = ReadFlag(mHost->GetConfig(), key);
    else if (key == "log.message.connections")
        mLogConnections = ReadFlag(mHost->GetConfig(), key);
}

// ---------------------------------------------------------------------------------------------------------
// Sending

std::string ZBConnections::CheckMIDIMessage(const v::MIDIMessage& message) {
    // As unsigned numbers, negative values become huge (-1 turns into 4294967295), so the upper
    // limits below reject them as well.
    const auto kind = static_cast<uint32_t>(message.mType);
    const auto channel = static_cast<uint32_t>(message.mChannel);
    const auto data1 = static_cast<uint32_t>(message.mData1);
    const auto data2 = static_cast<uint32_t>(message.mData2);
    if (kind == 0)
        return "Invalid MIDI message";
    // System exclusive data includes its framing bytes, so the shortest accepted text is the two
    // bytes F0 F7. The type returns from here, and its channel and data values are not examined.
    if (kind == 0xF0) {
        const std::string& bytes = message.mSysex;
        // Plain char may be signed, in which case the byte 0xF0 would read as -16 and not equal
        // 0xF0 without the casts.
        if (bytes.size() < 2 || static_cast<unsigned char>(bytes.front()) != 0xF0 ||
            static_cast<unsigned char>(bytes.back()) != 0xF7)
            return "Invalid MIDI system exclusive data";
        return std::string();
    }
    // Channels are 0-based, so 15 is the sixteenth and last.
    if (channel > 15)
        return "Invalid MIDI channel value";
    switch (kind) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
        if (data1 > 127 || data2 > 127)
            return "Invalid MIDI data value";
        break;
    case 0xC0:
    case 0xD0:
    case 0xF3:
        // These types carry a single data byte, so data2 is not looked at.
        if (data1 > 127)
            return "Invalid MIDI data value";
        break;
    case 0xE0:
        // Pitch bend keeps both 7-bit halves in data1 as one 14-bit number, whose largest value is
        // 127 * 128 + 127 = 16383.
        if (data1 > 16383)
            return "Invalid MIDI data value";
        break;
    default:
        break;
    }
    return std::string();
}

void ZBConnections::SendMIDI(const v::MIDIMessage& message, const ZBConnectionBits<10>& connections) {
    if (!connections.Any())
        return;
    v::MIDI* midi = mHost->GetMIDI(true);
    if (midi == nullptr)
        return;
    ZBConnectionsLog* log = GetLog();
    // Checked once, ahead of the loop: a malformed message goes to no connection, and the log
    // receives both the reason and the message itself.
    const std::string reason = CheckMIDIMessage(message);
    if (!reason.empty()) {
        if (log != nullptr) {
            log->AddMIDILine(kDiscardPrefix + reason, Poco::Timestamp());
            log->LogMIDIMessage(kDiscarded, message, false);
        }
        return;
    }
    const size_t count = std::min(mMIDIConnections.size(), kMIDICount);
    for (size_t i = 0; i < count; ++i) {
        const ZBMIDIConnectionDescription& connection = mMIDIConnections[i];
        if (!connection.mEnabled || !connections.Get(i) || connection.mSendInterface.empty())
            continue;
        // A local output with this name takes precedence; the name is tried as a bridge interface
        // only when there is none.
        if (v::MIDIEndpoint* output = midi->FindOutput(connection.mSendInterface)) {
            midi->Send(output, message);
            if (log != nullptr)
                log->LogMIDIMessage(connection.mSendInterface, message, false);
            continue;
        }
        const int bridge = ZBBridge::FindInterface(connection.mSendInterface);
        // A negative result means the name belongs to no bridge. The upper limit matters too,
        // because SendThroughBridge() uses the index unchecked.
        if (bridge < 0 || static_cast<size_t>(bridge) >= mBridgeConnections.size())
            continue;
        const ZBBridgeConnectionDescription& description = mBridgeConnections[static_cast<size_t>(bridge)];
        // The socket exists only while the set is started, so bridged MIDI is dropped when
        // stopped, whereas the local outputs above do not depend on Start().
        if (!description.mEnabled || description.mHost.empty() || description.mSocket == nullptr)
            continue;
        SendThroughBridge(message, bridge);
        if (log != nullptr)
            log->LogMIDIMessage(connection.mSendInterface, message, false);
    }
}

void ZBConnections::SendMIDIMessages(const std::vector<v::MIDIMessage>& messages,
                                     const ZBConnectionBits<10>& connections) {
    // Each message is checked on its own, so a malformed one does not hold back those after it.
    for (const v::MIDIMessage& message : messages)
        SendMIDI(message, connections);
}

void ZBConnections::SendThroughBridge(const v::MIDIMessage& message, int bridge) {
    const ZBBridgeConnectionDescription& description = mBridgeConnections[static_cast<size_t>(bridge)];
    auto* socket = dynamic_cast<v::OSCUDPSocket*>(description.mSocket);
    if (socket == nullptr)
        return;
    ZBBridge::WriteMIDI(mPacket, message);
    socket->Send(description.mDestination, mPacket);
}

void ZBConnections::SendOSC(const v::OSCOutboundPacket& packet, const ZBConnectionBits<10>& connections) {
    if (!connections.Any())
        return;
    ZBConnectionsLog* log = GetLog();
    // A log that cannot show the packet must not keep it from the other connections.
    const auto logPacket = [log, &packet](const Poco::Net::SocketAddress& address) {
        if (log == nullptr)
            return;
        try {
            log->LogOSCPacket(address, packet, false);
        } catch (const std::exception&) {
        }
    };
    const size_t count = std::min(mOSCConnections.size(), kOSCCount);
    for (size_t i = 0; i < count; ++i) {
        const ZBOSCConnectionDescription& connection = mOSCConnections[i];
        // A null socket means the connection is not running, for instance after Stop() or when the
        // list was replaced since the last start.
        if (!connection.mEnabled || !connections.Get(i) || connection.mSocket == nullptr)
            continue;
        switch (connection.mType) {
        case ZBOSCConnectionType::UDP:
            if (auto* socket = dynamic_cast<v::OSCUDPSocket*>(connection.mSocket)) {
                // Connections sharing one UDP socket still send separately, each to its own
                // destination.
                socket->Send(connection.mDestination, packet);
                logPacket(connection.mDestination);
            }
            break;
        case ZBOSCConnectionType::TCP_CLIENT:
            if (auto* socket = dynamic_cast<v::OSCTCPClientSocket*>(connection.mSocket)) {
                // While the client is disconnected the packet is skipped for this connection and
                // not kept for later; Update() takes care of reconnecting.
                if (socket->GetClient().IsConnected()) {
                    socket->Send(packet);
                    logPacket(socket->GetClient().GetPeerAddress());
                }
            }
            break;
        case ZBOSCConnectionType::TCP_SERVER:
            if (auto* socket = dynamic_cast<v::OSCTCPServerSocket*>(connection.mSocket)) {
                if (socket->GetServer().HasClient()) {
                    socket->Send(packet);
                    logPacket(socket->GetServer().GetClientAddress());
                }
            }
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Receiving

bool ZBConnections::OnReceiveOSC(void* sender, Poco::SharedPtr<v::OSCReceivedMessage>& message) {
    if (message.isNull())
        return false;
    // The cast is unchecked, so the event must be raised with the OSCSocket as sender. The pointer
    // is only compared, here and in ReceiveBridgeMIDI(), and not followed.
    auto* socket = static_cast<v::OSCSocket*>(sender);
    ZBConnectionsLog* log = GetLog();
    // Logged before any matching, so messages that no connection takes show up too.
    if (log != nullptr)
        log->LogOSCMessage(*message, true);

    ZBConnectionBits<10> bits;
    const size_t count = std::min(mOSCConnections.size(), kOSCCount);
    // If connections 0 and 3 listen on the same port, they share the socket and both bits are set;
    // the host then gets the message once, with both bits.
    for (size_t i = 0; i < count; ++i) {
        if (mOSCConnections[i].mEnabled && mOSCConnections[i].mSocket == socket)
            bits.Set(i, true);
    }
    if (bits.Any()) {
        if (log != nullptr && mLogConnections)
            log->AddOSCLine(FormatConnectionLine(bits), message->GetTime());
        mHost->ReceiveOSC(message, bits);
    }

    // Tested whether or not an OSC connection matched, because a bridge can share its socket with
    // one. Such a message reaches the host as OSC and may also arrive as MIDI.
    if (ZBBridge::IsMIDIMessage(message->GetMessage()))
        ReceiveBridgeMIDI(socket, *message);
    return false;
}

void ZBConnections::ReceiveBridgeMIDI(v::OSCSocket* socket, const v::OSCReceivedMessage& message) {
    const int hosts = GetBridgeHostCount();
    // Both addresses are put through ToIPv6Address() before they are compared, so an IPv4
    // destination can equal a sender seen by a dual-stack socket.
    const Poco::Net::IPAddress sender = v::ToIPv6Address(message.GetSender().host());
    for (size_t k = 0; k < mBridgeConnections.size() && k < kBridgeCount; ++k) {
        const ZBBridgeConnectionDescription& bridge = mBridgeConnections[k];
        if (!bridge.mEnabled || bridge.mSocket == nullptr || bridge.mSocket != socket)
            continue;
        // One of three conditions is enough: the entry stands for any bridge, there is at most one
        // named bridge to tell apart, or the sender is this bridge's destination. With an entry
        // for any bridge beside a single named one, the same message is delivered for both.
        const bool matches = (!bridge.mHost.empty() && bridge.mHost[0] == '<') || hosts <= 1 ||
                             v::ToIPv6Address(bridge.mDestination.host()) == sender;
        if (!matches)
            continue;
        // Read anew for each bridge, since the result is moved away below and OnReceiveMIDI() may
        // change the message it gets.
        v::MIDIMessage midi = ZBBridge::ReadMIDI(message.GetMessage());
        if (midi.GetType() == 0)
            continue;
        OnReceiveMIDI(ZBBridge::GetInterfaceName(static_cast<int>(k)),
                      Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(std::move(midi))));
    }
}

void ZBConnections::OnReceiveMIDI(const std::string& endpoint, Poco::SharedPtr<v::MIDIMessage> message) {
    // Local inputs and bridges both arrive here and differ only in the endpoint name, which for a
    // bridge is its interface name.
    if (message.isNull())
        return;
    // With the option off, a note-off velocity of 64 becomes 0. The change is made in the shared
    // message before logging and matching, so the log, the host and other holders of the pointer
    // see the same value.
    if (!mNoteOffVelocity && message->mType == v::MIDIMessage::NOTE_OFF)
        message->mData2 = 0;
    ZBConnectionsLog* log = GetLog();
    if (log != nullptr)
        log->LogMIDIMessage(endpoint, *message, true);

    ZBConnectionBits<10> bits;
    const size_t count = std::min(mMIDIConnections.size(), kMIDICount);
    for (size_t i = 0; i < count; ++i) {
        const ZBMIDIConnectionDescription& connection = mMIDIConnections[i];
        // An empty receive interface names no endpoint, not even one without a name.
        if (connection.mEnabled && !connection.mReceiveInterface.empty() &&
            connection.mReceiveInterface == endpoint)
            bits.Set(i, true);
    }
    // A message that no connection wants has been logged by now but goes no further.
    if (!bits.Any())
        return;
    if (log != nullptr && mLogConnections)
        log->AddMIDILine(FormatConnectionLine(bits), message->GetTime());
    mHost->ReceiveMIDI(message, bits);
}

bool ZBConnections::OnMIDIEndpointAdded(void*, v::MIDIEndpoint*& endpoint) {
    // Outputs are ignored. The destructor walks the same inputs to take the handler off again, so
    // the two must agree on which endpoints are registered.
    if (endpoint == nullptr || !endpoint->IsInput())
        return false;
    endpoint->mMessageReceived.AddHandler(v::EventHandler<ZBConnections, Poco::SharedPtr<v::MIDIMessage>>(
        this, &ZBConnections::OnMIDIEndpointMessage));
    return false;
}

bool ZBConnections::OnMIDIEndpointMessage(void* sender, Poco::SharedPtr<v::MIDIMessage>& message) {
    if (sender == nullptr)
        return false;
    // The sender must be the endpoint that raised the event, as the cast is unchecked; its name is
    // what the receive interfaces are compared with.
    OnReceiveMIDI(static_cast<v::MIDIEndpoint*>(sender)->GetName(), message);
    return false;
}

int ZBConnections::FindAdapter(const void* sender) const {
    // Compares addresses only and skips empty places, since a null sender would otherwise match a
    // slot without an adapter.
    for (size_t slot = 0; slot < kGamePadCount; ++slot) {
        if (mGamePadAdapters[slot] != nullptr && mGamePadAdapters[slot].get() == sender)
            return static_cast<int>(slot);
    }
    return -1;
}

bool ZBConnections::OnGamePadConnected(void* sender, v::VoidEventArg&) {
    const int slot = FindAdapter(static_cast<v::GamePadEventAdapter*>(sender));
    ZBConnectionsLog* log = GetLog();
    if (slot >= 0 && log != nullptr) {
        const v::GamePadEventAdapter& adapter = *mGamePadAdapters[static_cast<size_t>(slot)];
        std::string line = "CONNECT    | " + GamePadEndpoint(slot, adapter.GetName());
        if (!adapter.IsGamePad())
            line += " WARNING(No controller mapping found for GUID '" + adapter.GetGUID() + "')";
        log->LogGamePadLine(line);
    }
    // Stands outside the test above, so listeners learn of the change even when there is no log.
    mChanged.Notify(this);
    return false;
}

bool ZBConnections::OnGamePadDisconnected(void* sender, v::VoidEventArg&) {
    const int slot = FindAdapter(static_cast<v::GamePadEventAdapter*>(sender));
    ZBConnectionsLog* log = GetLog();
    if (slot >= 0 && log != nullptr) {
        const v::GamePadEventAdapter& adapter = *mGamePadAdapters[static_cast<size_t>(slot)];
        log->LogGamePadLine("DISCONNECT | " + GamePadEndpoint(slot, adapter.GetName()));
    }
    mChanged.Notify(this);
    return false;
}

bool ZBConnections::OnGamePadInput(void* sender, v::GamePadInput::Type& input) {
    const int slot = FindAdapter(static_cast<v::GamePadEventAdapter*>(sender));
    if (slot < 0 || mGamePads == nullptr)
        return false;
    const v::GamePadEventAdapter& adapter = *mGamePadAdapters[static_cast<size_t>(slot)];
    const v::GamePadState* state = mGamePads->GetState(slot);
    // The adapter and the pad's current state must both report a connection, so input that is
    // handled after the pad has gone is dropped.
    if (!adapter.IsConnected() || state == nullptr || !state->IsConnected())
        return false;
    const float value = adapter.GetValue(input);
    ZBConnectionsLog* log = GetLog();
    if (log != nullptr) {
        log->LogGamePadLine("INPUT      | " + GamePadEndpoint(slot, adapter.GetName()) + "TYPE(" +
                            v::GamePadInput::ToString(input) + ") VALUE(" +
                            Poco::NumberFormatter::format(value) + ")");
    }
    ZBConnectionBits<4> bits;
    const size_t count = std::min(mGamePadConnections.size(), kGamePadCount);
    // Several connections may name the same slot: if 0 and 2 both have slot 1, input from slot 1
    // sets bits 0 and 2. A connection without a slot receives nothing.
    for (size_t j = 0; j < count; ++j) {
        const ZBGamePadConnectionDescription& connection = mGamePadConnections[j];
        if (connection.mEnabled && connection.mSlot.has_value() && *connection.mSlot == slot)
            bits.Set(j, true);
    }
    if (!bits.Any())
        return false;
    if (log != nullptr && mLogConnections)
        log->AddGamePadLine(FormatConnectionLine(bits), Poco::Timestamp());
    // The slot is passed on 0-based, while the log line above shows it 1-based.
    mHost->ReceiveGamePad(slot, input, value, bits);
    return false;
}
