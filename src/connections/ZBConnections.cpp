/*
 * Runs the OSC, MIDI, bridge and gamepad connections: loads and saves their settings, opens the
 * sockets, sends outgoing messages and passes incoming ones to the host with a bit set of the
 * connections they belong to. Start opens the sockets, which connections with the same endpoint
 * share, and Stop closes them and clears the pointers held by the descriptions. Name lookups and
 * TCP connects run on pool threads; their counts, results and the set of running attempts are
 * guarded by mConnectLock. Update has to be called regularly, since it applies finished lookups
 * and retries TCP clients.
 */
#include "connections/ZBConnections.h"

#include "connections/ZBBridge.h"
#include "connections/ZBConnectionsHost.h"
#include "connections/ZBConnectionsLog.h"
#include "v_base/v_File.h"
#include "v_base/v_Text.h"
#include "v_gamepad/v_GamePad.h"
#include "v_midi/v_MIDI.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_net/v_Socket.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Net/NetException.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using PropertyFile = Poco::Util::PropertyFileConfiguration;

constexpr const char* kUDPServiceType = "_osc._udp.";
constexpr const char* kTCPServiceType = "_osc._tcp.";
constexpr const char* kDiscarded = "DISCARDED";
constexpr const char* kDiscardPrefix = "WARNING    | Discarding malformed message: ";
// The address mode of every socket: IPv6 that also serves IPv4 peers.
constexpr int kDualStack = 1;

// Port 0 counts as valid: a socket opened on it gets an ephemeral port. The setting -1, which
// stands for no port, does not.
bool IsPort(int32_t port) {
    return port >= 0 && port <= 65535;
}

// "connection" + index + suffix.
std::string Key(size_t index, const char* suffix) {
    // Key(0, ".host") gives "connection0.host". The index counts from 0 here, while log lines
    // number the connections from 1.
    return "connection" + std::to_string(index) + suffix;
}

Poco::AutoPtr<PropertyFile> ReadProperties(const std::string& text) {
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
    // Copies at most count entries and fills up with default ones. With a count of 5, a list of 7
    // loses its last two entries and a list of 3 gains two.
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
    // Slots count from 0 inside and from 1 for the user: slot 0 named "Pad" gives "ENDPOINT((1)
    // Pad) ". The trailing blank separates it from the text that OnGamePadInput appends.
    return "ENDPOINT((" + std::to_string(slot + 1) + ") " + name + ") ";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction

ZBConnections::ZBConnections(std::unique_ptr<ZBConnectionsHost> host)
    : mHost(std::move(host)), mPacket(kPacketSize), mLogger(v::GetLogger("zb.Connections")) {
    // The retry interval counts from construction. Start makes the first attempt of a TCP client
    // itself; Update repeats attempts at most once per interval.
    mLastTCPRetry = mHost->GetMonotonicMicros();

    v::Config* config = mHost->GetConfig();
    mNoteOffVelocity = ReadFlag(config, "midi.note.off.velocity");
    mLogConnections = ReadFlag(config, "log.message.connections");

    mMIDI = mHost->GetMIDI(true);
    if (mMIDI != nullptr) {
        // Inputs that are already present go through the same handler as later ones, so both are
        // subscribed alike. Without a MIDI manager, as when MIDI is disabled, no local input is
        // followed.
        for (v::MIDIEndpoint* endpoint : mMIDI->GetInputs())
            OnMIDIEndpointAdded(mMIDI, endpoint);
        mEndpointAddedSubscription = mMIDI->mEndpointAdded.Connect(this, &ZBConnections::OnMIDIEndpointAdded);
    }

    mChanged.SetQueue(mHost->GetEventQueue());
    mHostLookedUp.SetQueue(mHost->GetEventQueue());
    mSocketStopped.SetQueue(mHost->GetEventQueue());

    mGamePads = mHost->GetGamePads(true);
    if (mGamePads != nullptr) {
        for (int slot = 0; slot < static_cast<int>(kGamePadCount); ++slot) {
            // Each slot gets an adapter, whether or not a gamepad is connected, and the handlers
            // find the slot again from the adapter's address.
            auto adapter = std::make_unique<v::GamePadEventAdapter>(slot, *mGamePads);
            mGamePadSubscriptions +=
                adapter->ConnectedEvent.Connect(this, &ZBConnections::OnGamePadConnected);
            mGamePadSubscriptions +=
                adapter->DisconnectedEvent.Connect(this, &ZBConnections::OnGamePadDisconnected);
            mGamePadSubscriptions += adapter->InputEvent.Connect(this, &ZBConnections::OnGamePadInput);
            mGamePadAdapters[static_cast<size_t>(slot)] = std::move(adapter);
        }
    }

    // Defaults for a first run: the first connection of each of these three lists is enabled. They
    // must be in place before Load, because a missing or unreadable file leaves its list as it is.
    mOSCConnections.resize(kOSCCount);
    mOSCConnections[0].enabled = true;
    mMIDIConnections.resize(kMIDICount);
    mMIDIConnections[0].enabled = true;
    mBridgeConnections.resize(kBridgeCount);
    mBridgeConnections[0].enabled = true;
    for (size_t i = 0; i < kGamePadCount; ++i)
        mGamePadConnections.emplace_back(static_cast<int32_t>(i));

    Load();

    if (v::NotificationQueue* queue = mHost->GetNotificationQueue())
        mConfigSubscription = queue->Connect(this, &ZBConnections::OnConfigNotification);
}

ZBConnections::~ZBConnections() {
    // The order matters: first no more configuration changes may come in, then Stop closes the
    // sockets, and only when the pool tasks are over may the members they use go.
    mConfigSubscription.Disconnect();
    Stop();
    {
        std::unique_lock<std::mutex> lock(mConnectLock);
        // Lookup and connect tasks hold a plain pointer to this object and use its host, logger
        // and lock, so destruction blocks here until both counts are zero. A slow name lookup
        // delays the destructor by as long as it takes.
        mConnectDone.wait(lock, [this] { return mPendingConnects == 0 && mPendingLookups == 0; });
    }
    mRetiredClients.clear();
    mEndpointAddedSubscription.Disconnect();
    mEndpointSubscriptions.clear();
    mGamePadSubscriptions.Clear();
    // The adapters go after their subscriptions, which are connected to events inside them.
    for (auto& adapter : mGamePadAdapters)
        adapter.reset();
}

v::GamePadEventAdapter* ZBConnections::GetGamePadAdapter(int slot) const {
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
    mOSCConnections = Fitted(connections, kOSCCount);
    for (ZBOSCConnectionDescription& description : mOSCConnections)
        description.ClearRuntime();
}

void ZBConnections::AssignBridgeConnections(const BridgeList& connections) {
    // A copied entry may hold a socket pointer and sender addresses from an earlier start.
    // Clearing them keeps a stale pointer from being used and keeps FinishBridge, which appends to
    // senders, from adding to old addresses.
    mBridgeConnections = Fitted(connections, kBridgeCount);
    for (ZBBridgeConnectionDescription& description : mBridgeConnections)
        description.ClearRuntime();
}

void ZBConnections::AssignGamePadConnections(const GamePadList& connections) {
    mGamePadConnections = Fitted(connections, kGamePadCount);
}

int ZBConnections::GetBridgeHostCount() const {
    int count = 0;
    for (const ZBBridgeConnectionDescription& bridge : mBridgeConnections) {
        // A host beginning with "<" names no particular machine and is not counted. Three enabled
        // bridges with the hosts "studio", "<any>" and "" give a count of 1.
        if (bridge.enabled && !bridge.host.empty() && bridge.host[0] != '<')
            ++count;
    }
    return count;
}

void ZBConnections::AddAdvertiser(const std::string& type, int32_t port, const std::string& name) {
    // Type, port and name together identify an advertisement. Two UDP connections listening on
    // port 8000 with the same preset share a socket and would otherwise announce the same service
    // twice.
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
    if (folder.empty())
        return;
    LoadOSCConnections(v::JoinPath(folder, kOSCFileName));
    LoadMIDIConnections(v::JoinPath(folder, kMIDIFileName));
    LoadBridgeConnections(v::JoinPath(folder, kBridgeFileName));
    LoadGamePadConnections(v::JoinPath(folder, kGamePadFileName));
}

bool ZBConnections::Save() {
    const std::string folder = mHost->GetConfPath();
    if (folder.empty())
        return false;
    // Each file on its own: one that cannot be written keeps the others from nothing.
    bool ok = SaveOSCConnections(v::JoinPath(folder, kOSCFileName));
    // The save call has to stand left of &&: with ok first, the failure of an earlier file would
    // skip this one.
    ok = SaveMIDIConnections(v::JoinPath(folder, kMIDIFileName)) && ok;
    ok = SaveBridgeConnections(v::JoinPath(folder, kBridgeFileName)) && ok;
    ok = SaveGamePadConnections(v::JoinPath(folder, kGamePadFileName)) && ok;
    return ok;
}

namespace {

// The text of a connection file, or an exception when it is unreadable or too large.
std::string ReadConnectionFile(const std::string& path) {
    Poco::File file(path);
    // The size is checked before the content is read, so an oversized file costs no memory.
    // LoadFile treats the exception like an unreadable file: the list stays and the file is
    // copied.
    if (file.getSize() > ZBConnections::kMaxFileSize)
        throw Poco::DataFormatException("Connection file too large", path);
    return v::ReadFileText(path);
}

// Reads the keys of one connection, remembering the last key asked for so that a value that does
// not read can be named.
class EntryReader {
public:
    EntryReader(const PropertyFile& file, size_t index) : mFile(file), mIndex(index) {}

    bool Bool(const char* suffix, bool fallback) { return mFile.getBool(Ask(suffix), fallback); }
    int Int(const char* suffix, int fallback) { return mFile.getInt(Ask(suffix), fallback); }
    std::string Text(const char* suffix, const std::string& fallback) {
        return mFile.getString(Ask(suffix), fallback);
    }
    const std::string& GetKey() const { return mKey; }

private:
    const std::string& Ask(const char* suffix) {
        // The key is stored before the value is read, so it is right even when the getter throws.
        // It also names the value when the text reads but FromString then rejects it, since no
        // other key has been asked for in between.
        mKey = Key(mIndex, suffix);
        return mKey;
    }

    const PropertyFile& mFile;
    size_t mIndex;
    std::string mKey;
};

// Builds a list of `count` entries from the text. An entry with a value that does not read keeps
// the set's entry of that index; each such value is returned as a problem.
template <class List, class ReadEntry>
std::vector<ZBConnections::FileProblem> ReadList(const std::string& text, List& target, size_t count,
                                                 ReadEntry readEntry) {
    std::vector<ZBConnections::FileProblem> problems;
    // A text that does not load as properties throws here with target untouched. From here on the
    // entries are built in a separate list, so the old ones are still there to fall back on.
    const Poco::AutoPtr<PropertyFile> file = ReadProperties(text);
    List list(count);
    for (size_t i = 0; i < count; ++i) {
        EntryReader reader(*file, i);
        std::string reason;
        try {
            // Reading an entry ends at its first bad value, so an entry gives at most one problem.
            // The values read before it are replaced too: if "connection2.portOut" is "abc", the
            // enabled flag, type, host and portIn of that connection also come from the old entry.
            readEntry(reader, list[i]);
            continue;
        } catch (const Poco::Exception& e) {
            reason = e.displayText();
        } catch (const std::exception& e) {
            reason = e.what();
        }
        // With a default given, reading the raw text never throws.
        problems.push_back({reader.GetKey(), file->getRawString(reader.GetKey(), ""), reason, 0});
        // An index past the end of the old list has nothing to fall back on and keeps the values
        // read so far.
        if (i < target.size())
            list[i] = target[i];
    }
    // Where each bad key was last given (a key given twice keeps its last value).
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t end = line.find_first_of("=:");
        const std::string key = Poco::trim(line.substr(0, end));
        for (ZBConnections::FileProblem& problem : problems) {
            if (problem.key == key)
                problem.line = number;
        }
    }
    target = std::move(list);
    return problems;
}

} // namespace

void ZBConnections::LoadOSCConnections(const std::string& path) {
    LoadFile(path, [this](const std::string& text) { return ParseOSCConnections(text); });
}

void ZBConnections::LoadMIDIConnections(const std::string& path) {
    LoadFile(path, [this](const std::string& text) { return ParseMIDIConnections(text); });
}

void ZBConnections::LoadBridgeConnections(const std::string& path) {
    LoadFile(path, [this](const std::string& text) { return ParseBridgeConnections(text); });
}

void ZBConnections::LoadGamePadConnections(const std::string& path) {
    LoadFile(path, [this](const std::string& text) { return ParseGamePadConnections(text); });
}

void ZBConnections::LoadFile(const std::string& path,
                             const std::function<std::vector<FileProblem>(const std::string&)>& parse) {
    // Lifts an earlier refusal to overwrite this file; the failure paths below set it again where
    // needed.
    mKeptFiles.erase(path);
    try {
        // A missing file is no failure: the list keeps its values, and a later save may create the
        // file.
        if (!Poco::File(path).exists()) {
            poco_debug_f1(mLogger, "No connection file '%s'", path);
            return;
        }
    } catch (const Poco::Exception& e) {
        // The file cannot even be looked at: its list stays as it is, and it is not written over.
        poco_warning_f2(mLogger,
                        "Connection file '%s' cannot be looked at (%s); its connections keep their settings",
                        path, e.displayText());
        mKeptFiles.insert(path);
        return;
    }
    std::vector<FileProblem> problems;
    try {
        // Reading and parsing share one try, so a size, read or format failure ends the same way:
        // the list is unchanged, and the text is copied before a later save can replace it.
        problems = parse(ReadConnectionFile(path));
    } catch (const std::exception& e) {
        poco_warning_f(mLogger,
                       "Connection file '%s' cannot be read (%s); its connections keep their settings", path,
                       std::string(e.what()));
        KeepCopy(path);
        return;
    }
    if (problems.empty())
        return;
    for (const FileProblem& problem : problems) {
        poco_warning_f(mLogger,
                       "Connection file '%s' line %d: value '%s' of '%s' does not read (%s); that "
                       "connection keeps its settings",
                       path, problem.line, problem.value, problem.key, problem.reason);
    }
    // The good entries are in use by now, but the file still holds the bad values, and the next
    // save would write the fallback settings over them. The copy preserves what the user had
    // typed.
    KeepCopy(path);
}

void ZBConnections::KeepCopy(const std::string& path) {
    const std::string copy = path + kBackupSuffix;
    std::string reason;
    try {
        if (!Poco::File(path).isFile())
            throw Poco::FileException("not a regular file", path);
        // Written as exactly that file: a folder of that name is a failure, not a place to copy into.
        v::WriteFile(v::ReadFile(path), copy);
        poco_warning_f(mLogger, "Connection file '%s' is kept as '%s'", path, copy);
        return;
    } catch (const Poco::Exception& e) {
        reason = e.displayText();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // Without the copy the user's file is never written over.
    mKeptFiles.insert(path);
    poco_warning_f(mLogger, "Connection file '%s' cannot be copied to '%s' (%s); it will not be replaced",
                   path, copy, reason);
}

std::vector<ZBConnections::FileProblem> ZBConnections::ParseOSCConnections(const std::string& text) {
    auto problems =
        ReadList(text, mOSCConnections, kOSCCount, [](EntryReader& r, ZBOSCConnectionDescription& d) {
            d.enabled = r.Bool(".enabled", false);
            d.type = ZBOSCConnectionType::FromString(r.Text(".type", "UDP"));
            d.host = r.Text(".host", "");
            // An absent port reads as -1, which means none. The range is not checked here: 70000
            // is stored and written back as it is, and StartOSCConnection ignores it with a
            // warning.
            d.portIn = r.Int(".portIn", -1);
            d.portOut = r.Int(".portOut", -1);
            d.framing = ZBOSCFraming::FromString(r.Text(".framing", "DEFAULT"));
            d.zeroConfPreset = ZBZeroConfPreset::FromString(r.Text(".zeroconf.preset", "DEFAULT"));
            d.zeroConfCustom = r.Text(".zeroconf.custom", "");
        });
    for (ZBOSCConnectionDescription& description : mOSCConnections)
        description.ClearRuntime();
    return problems;
}

std::vector<ZBConnections::FileProblem> ZBConnections::ParseMIDIConnections(const std::string& text) {
    return ReadList(text, mMIDIConnections, kMIDICount, [](EntryReader& r, ZBMIDIConnectionDescription& d) {
        d.enabled = r.Bool(".enabled", false);
        d.sendInterface = r.Text(".sendInterface", "");
        d.receiveInterface = r.Text(".receiveInterface", "");
    });
}

std::vector<ZBConnections::FileProblem> ZBConnections::ParseBridgeConnections(const std::string& text) {
    auto problems = ReadList(text, mBridgeConnections, kBridgeCount,
                             [](EntryReader& r, ZBBridgeConnectionDescription& d) {
                                 d.enabled = r.Bool(".enabled", false);
                                 d.host = r.Text(".host", "");
                             });
    // Entries kept from the old list are copies that include the old socket pointer and sender
    // addresses, which must not survive into the next start.
    for (ZBBridgeConnectionDescription& description : mBridgeConnections)
        description.ClearRuntime();
    return problems;
}

std::vector<ZBConnections::FileProblem> ZBConnections::ParseGamePadConnections(const std::string& text) {
    size_t index = 0;
    return ReadList(text, mGamePadConnections, kGamePadCount,
                    [&index](EntryReader& r, ZBGamePadConnectionDescription& d) {
                        // The counter follows the index of ReadList, which is not handed to this
                        // function. It is raised before the first value that can fail, so a bad
                        // entry does not shift the default slots of those after it.
                        const size_t i = index++;
                        d.enabled = r.Bool(".enabled", true);
                        // The slot is stored 1-based; anything but 1..4 means no slot.
                        const std::string slot = r.Text(".slot", std::to_string(i + 1));
                        int number = 0;
                        // Text that is no number, such as the empty text FormatGamePadConnections
                        // writes for no slot, is no problem here and gives no slot. "3" is stored
                        // as slot 2, "0" and "5" as none; an absent key gives the slot of the
                        // entry's own index.
                        if (Poco::NumberParser::tryParse(slot, number, ',') && number >= 1 && number <= 4)
                            d.slot = number - 1;
                        else
                            d.slot.reset();
                    });
}

std::string ZBConnections::FormatOSCConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mOSCConnections.size(); ++i) {
        // Writes the settings and leaves out running fields such as socket and destination. The
        // suffixes have to match those in ParseOSCConnections, or a saved value would read back as
        // its default.
        const ZBOSCConnectionDescription& d = mOSCConnections[i];
        file->setBool(Key(i, ".enabled"), d.enabled);
        file->setString(Key(i, ".type"), ZBOSCConnectionType::ToString(d.type));
        file->setString(Key(i, ".host"), d.host);
        file->setInt(Key(i, ".portIn"), d.portIn);
        file->setInt(Key(i, ".portOut"), d.portOut);
        file->setString(Key(i, ".framing"), ZBOSCFraming::ToString(d.framing));
        file->setString(Key(i, ".zeroconf.preset"), ZBZeroConfPreset::ToString(d.zeroConfPreset));
        file->setString(Key(i, ".zeroconf.custom"), d.zeroConfCustom);
    }
    return WriteProperties(*file);
}

std::string ZBConnections::FormatMIDIConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mMIDIConnections.size(); ++i) {
        file->setBool(Key(i, ".enabled"), mMIDIConnections[i].enabled);
        file->setString(Key(i, ".sendInterface"), mMIDIConnections[i].sendInterface);
        file->setString(Key(i, ".receiveInterface"), mMIDIConnections[i].receiveInterface);
    }
    return WriteProperties(*file);
}

std::string ZBConnections::FormatBridgeConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mBridgeConnections.size(); ++i) {
        file->setBool(Key(i, ".enabled"), mBridgeConnections[i].enabled);
        file->setString(Key(i, ".host"), mBridgeConnections[i].host);
    }
    return WriteProperties(*file);
}

std::string ZBConnections::FormatGamePadConnections() const {
    Poco::AutoPtr<PropertyFile> file(new PropertyFile);
    for (size_t i = 0; i < mGamePadConnections.size(); ++i) {
        const ZBGamePadConnectionDescription& d = mGamePadConnections[i];
        file->setBool(Key(i, ".enabled"), d.enabled);
        // The reverse of the parser: slot 2 is written as "3", no slot as an empty text. The sum
        // is made in 64 bits, so even the largest slot value cannot overflow.
        file->setString(Key(i, ".slot"), d.slot.has_value() ? std::to_string(int64_t{*d.slot} + 1) : "");
    }
    return WriteProperties(*file);
}

bool ZBConnections::SaveFile(const std::string& path, const std::string& text) {
    // The path is in mKeptFiles when LoadFile could not look at the file or KeepCopy could not
    // copy it; replacing it now would lose the user's text. A later load that succeeds lifts the
    // refusal.
    if (mKeptFiles.count(path) != 0) {
        poco_warning_f1(mLogger, "Connection file '%s' is not replaced: it did not read and has no copy",
                        path);
        return false;
    }
    std::string reason;
    if (v::ReplaceFileIfChanged(path, text, reason))
        return true;
    poco_error_f2(mLogger, "Cannot write the connection file '%s': %s", path, reason);
    return false;
}

bool ZBConnections::SaveOSCConnections(const std::string& path) {
    return SaveFile(path, FormatOSCConnections());
}

bool ZBConnections::SaveMIDIConnections(const std::string& path) {
    return SaveFile(path, FormatMIDIConnections());
}

bool ZBConnections::SaveBridgeConnections(const std::string& path) {
    return SaveFile(path, FormatBridgeConnections());
}

bool ZBConnections::SaveGamePadConnections(const std::string& path) {
    return SaveFile(path, FormatGamePadConnections());
}

// ---------------------------------------------------------------------------------------------------------
// Runtime

void ZBConnections::Start() {
    // The exchange tests and sets the flag in one step, so a second Start does nothing until Stop
    // has cleared it.
    if (mStarted.exchange(1) != 0)
        return;
    // Numbers this start. Lookups carry the number, and FinishLookups drops a result whose number
    // is not the current one; otherwise a slow lookup from before a Restart could be applied to
    // the new run.
    ++mStartCount;
    poco_information(mLogger, "Start...");
    ReleaseRetiredClients();

    for (size_t i = 0; i < mOSCConnections.size(); ++i) {
        ZBOSCConnectionDescription& description = mOSCConnections[i];
        if (description.enabled)
            StartOSCConnection(description, i);
    }
    // Advertising waits until the loop above has opened the listening sockets and collected the
    // advertisers, so a service is announced after its socket was made.
    for (const auto& advertiser : mAdvertisers)
        advertiser->Start();

    for (size_t i = 0; i < mBridgeConnections.size(); ++i) {
        ZBBridgeConnectionDescription& bridge = mBridgeConnections[i];
        // Bridges come after the OSC connections and may share their sockets: if a connection
        // already uses the bridge's local port, GetUDPSocket returns that socket, and OnReceiveOSC
        // then serves both.
        if (bridge.enabled && !bridge.host.empty())
            StartBridge(bridge, i);
    }
    poco_information(mLogger, "Start... DONE!");
}

v::OSCUDPSocket& ZBConnections::GetUDPSocket(int32_t key, int port) {
    // The key is the port setting, while port is what the socket binds to. Keys -1 and 0 both bind
    // to an ephemeral port, yet they are separate sockets: IsListening counts connections on the
    // second as listening, but not those on the first.
    auto it = mUDPSockets.find(key);
    if (it != mUDPSockets.end())
        return *it->second;
    auto socket = std::make_unique<v::OSCUDPSocket>(static_cast<Poco::UInt16>(port), kDualStack,
                                                    mHost->GetEventQueue());
    mSocketSubscriptions[socket.get()] =
        v::Subscriptions(socket->mMessage.Connect(this, &ZBConnections::OnReceiveOSC),
                         socket->GetSocket().mStopped.Connect(this, &ZBConnections::OnUDPSocketStopped));
    // The reference is taken before the pointer is moved into the map. The object itself stays
    // where it is, so the reference remains good until Stop empties the map.
    v::OSCUDPSocket& result = *socket;
    ReportSocketSetup("UDP", port, socket->GetSocket().GetSetupError(),
                      socket->GetSocket().GetFallbackReason());
    mUDPSockets.emplace(key, std::move(socket));
    poco_debug_f1(mLogger, "Adding UDP Socket listening on '%?d'", key);
    return result;
}

void ZBConnections::ReportSocketSetup(const char* kind, int port, const std::string& error,
                                      const std::string& fallback) {
    // Said once per process: every socket after the first falls back for the same reason.
    static std::atomic<bool> fallbackReported{false};
    // The flag is atomic because ConnectTCPSocket reports from a pool thread. If three sockets
    // fall back, one logs the warning and the others find the flag set; setup errors below are
    // logged each time.
    if (!fallback.empty() && !fallbackReported.exchange(true)) {
        poco_warning_f1(mLogger, "IPv6 is not available (%s); OSC sockets use IPv4", fallback);
    }
    if (!error.empty()) {
        poco_error_f3(mLogger, "Cannot receive on %s port %?d: %s", std::string(kind), port, error);
    }
}

bool ZBConnections::IsListening(size_t index) const {
    if (!IsStarted() || index >= mOSCConnections.size())
        return false;
    v::OSCSocket* socket = mOSCConnections[index].socket;
    // A socket without a chosen local port may be receiving too, but its connections do not count
    // as listening, hence the check of portIn. A TCP client fails both casts and gives false.
    if (auto* udp = dynamic_cast<v::OSCUDPSocket*>(socket))
        return mOSCConnections[index].portIn >= 0 && udp->GetSocket().IsReceiving();
    if (auto* server = dynamic_cast<v::OSCTCPServerSocket*>(socket))
        return server->GetServer().IsAccepting();
    return false;
}

void ZBConnections::StartOSCConnection(ZBOSCConnectionDescription& description, size_t index) {
    // Ports outside 0..65535 other than -1 (none) are taken as none.
    const auto checkPort = [&](int32_t port) {
        // -1 passes silently because it is the setting for no port; 70000 is logged and becomes
        // -1. The description keeps the original number, which is why later code that reads
        // portOut checks it again.
        if (port != -1 && !IsPort(port)) {
            poco_warning_f2(mLogger, "Ignoring invalid port '%?d' of OSC connection %?d", port, index + 1);
            return -1;
        }
        return port;
    };
    const int32_t portIn = checkPort(description.portIn);
    const int32_t portOut = checkPort(description.portOut);
    v::EventQueue* queue = mHost->GetEventQueue();

    switch (description.type) {
    case ZBOSCConnectionType::UDP: {
        // A connection without a local port sends from an ephemeral one, shared by every such
        // connection.
        v::OSCUDPSocket& socket = GetUDPSocket(portIn, portIn < 0 ? 0 : portIn);
        description.socket = &socket;
        // What an earlier start found out about the host holds no more.
        description.destination = Poco::Net::SocketAddress();
        description.hostError.clear();
        if (!description.host.empty() && portOut >= 0) {
            // A numeric host is the destination at once; a name may take long to look up: the
            // pool does it, and the destination is set in the Update after.
            Poco::Net::IPAddress address;
            if (Poco::Net::IPAddress::tryParse(description.host, address))
                description.destination =
                    Poco::Net::SocketAddress(address, static_cast<Poco::UInt16>(portOut));
            else
                StartLookup({HostLookup::OSC, index, description.host, mStartCount, {}, {}});
        }
        break;
    }
    case ZBOSCConnectionType::TCP_CLIENT: {
        // Without a host and a port there is nothing to connect to. The connection stays without a
        // socket, and SendOSC and Update skip it.
        if (portOut < 0 || description.host.empty())
            break;
        // Connections to the same host and port share one socket, made with the framing of the
        // first of them.
        const TCPClientKey key(description.host, portOut);
        auto it = mTCPClientSockets.find(key);
        if (it != mTCPClientSockets.end()) {
            description.socket = it->second.get();
            break;
        }
        // Ownership is shared here, unlike with the UDP and server sockets: a connect task holds
        // its own reference, so the socket outlives a Stop that comes during the attempt.
        auto socket = std::make_shared<v::OSCTCPClientSocket>(kDualStack, description.framing, queue);
        mSocketSubscriptions[socket.get()] =
            v::Subscriptions(socket->mConnected.Connect(this, &ZBConnections::OnTCPClientConnect),
                             socket->mDisconnected.Connect(this, &ZBConnections::OnTCPClientDisconnect),
                             socket->mMessage.Connect(this, &ZBConnections::OnReceiveOSC));
        // The pointer and the map entry must both be set before StartConnectTask, which finds the
        // owning pointer by searching the map for description.socket.
        description.socket = socket.get();
        mTCPClientSockets.emplace(key, socket);
        poco_debug_f2(mLogger, "Adding TCP Socket connecting to '%s:%?d'", description.host, portOut);
        // Name lookup and connect run on the pool, so Start never waits for a peer.
        StartConnectTask(description);
        break;
    }
    case ZBOSCConnectionType::TCP_SERVER: {
        if (portIn < 0)
            break;
        // One server per port: the first connection decides the framing, and later ones with the
        // same port are given the same socket.
        auto it = mTCPServerSockets.find(portIn);
        if (it != mTCPServerSockets.end()) {
            description.socket = it->second.get();
            break;
        }
        auto socket = std::make_unique<v::OSCTCPServerSocket>(static_cast<Poco::UInt16>(portIn), kDualStack,
                                                              description.framing, queue);
        mSocketSubscriptions[socket.get()] =
            v::Subscriptions(socket->mClientConnected.Connect(this, &ZBConnections::OnTCPServerConnect),
                             socket->mDisconnected.Connect(this, &ZBConnections::OnTCPServerDisconnect),
                             socket->mMessage.Connect(this, &ZBConnections::OnReceiveOSC),
                             socket->GetServer().mStopped.Connect(this, &ZBConnections::OnTCPServerStopped));
        description.socket = socket.get();
        ReportSocketSetup("TCP", portIn, socket->GetServer().GetSetupError(),
                          socket->GetServer().GetFallbackReason());
        mTCPServerSockets.emplace(portIn, std::move(socket));
        poco_debug_f1(mLogger, "Adding TCP Socket listening on '%?d'", portIn);
        break;
    }
    }

    // Listening connections are advertised (a port of 0 is an ephemeral one and is not).
    if (description.zeroConfPreset != ZBZeroConfPreset::DISABLED && portIn > 0 &&
        description.type != ZBOSCConnectionType::TCP_CLIENT) {
        const std::string type =
            description.type == ZBOSCConnectionType::TCP_SERVER ? kTCPServiceType : kUDPServiceType;
        std::string name;
        switch (description.zeroConfPreset) {
        case ZBZeroConfPreset::CUSTOM:
            name = description.zeroConfCustom;
            break;
        case ZBZeroConfPreset::LOGIC_PAD:
        case ZBZeroConfPreset::LOGIC_TOUCH:
            name = ZBZeroConfPreset::FixedName(description.zeroConfPreset, mHost->GetComputerName());
            break;
        default:
            break;
        }
        AddAdvertiser(type, portIn, name);
    }
}

void ZBConnections::StartBridge(ZBBridgeConnectionDescription& bridge, size_t index) {
    HostLookup lookup;
    lookup.kind = HostLookup::BRIDGE;
    lookup.index = index;
    lookup.host = bridge.host;
    lookup.start = mStartCount;
    Poco::Net::IPAddress address;
    // A bridge for any sender has no address to look up, a numeric one needs no lookup.
    if (bridge.host[0] == '<' || Poco::Net::IPAddress::tryParse(bridge.host, address)) {
        if (bridge.host[0] != '<')
            lookup.addresses.push_back(address);
        FinishBridge(bridge, index, lookup);
        return;
    }
    // A name may take long to look up: the pool does it, and the bridge starts in the Update after.
    StartLookup(lookup);
}

void ZBConnections::StartLookup(const HostLookup& lookup) {
    if (!mLookupTask)
        mLookupTask = std::make_unique<Poco::ActiveMethod<void, HostLookup, ZBConnections>>(
            this, &ZBConnections::RunLookupTask);
    {
        std::lock_guard<std::mutex> lock(mConnectLock);
        // Counted before the task starts, because the task itself counts down. Done afterwards, a
        // quick task could bring the count below zero, and the destructor could miss a running
        // one.
        ++mPendingLookups;
    }
    try {
        (*mLookupTask)(lookup);
    } catch (const Poco::Exception& e) {
        // Poco's thread pool throws when it has no free thread. No task will count down then, so
        // it is done here; otherwise the destructor would wait forever.
        poco_warning_f2(mLogger, "Cannot start the lookup of host '%s': %s", lookup.host, e.displayText());
        EndTask(mPendingLookups);
    }
}

void ZBConnections::RunLookupTask(const HostLookup& lookup) {
    // Runs on a pool thread with its own copy of the request. It must not touch the descriptions,
    // which the owner's thread changes without a lock; the result goes back through
    // mFinishedLookups.
    HostLookup result = lookup;
    try {
        result.addresses = mHost->LookUpHost(lookup.host);
        // An empty answer is made an error, so a finished lookup without addresses has a reason
        // that can be logged.
        if (result.addresses.empty())
            throw Poco::Net::HostNotFoundException("No address found for host", lookup.host);
    } catch (const Poco::Exception& e) {
        result.error = e.displayText();
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    std::lock_guard<std::mutex> lock(mConnectLock);
    // The result, the flag and the count change under one lock, and the notification goes out
    // while it is held. A waiting destructor can go on only once the lock is free, so mConnectDone
    // still exists during notify_all.
    mFinishedLookups.push_back(std::move(result));
    mLookupsFinished = true;
    --mPendingLookups;
    mConnectDone.notify_all();
}

void ZBConnections::FinishLookups() {
    // Reading the atomic flag spares the lock in the common case that no lookup has finished.
    if (!mLookupsFinished.load())
        return;
    std::vector<HostLookup> finished;
    {
        std::lock_guard<std::mutex> lock(mConnectLock);
        // The swap empties the shared list quickly, and the loop below runs without the lock.
        // Logging, opening sockets and notifying listeners therefore never hold up the pool
        // threads, and a listener may call methods that take the lock.
        finished.swap(mFinishedLookups);
        mLookupsFinished = false;
    }
    for (const HostLookup& lookup : finished) {
        // A lookup of an earlier start, or of a connection changed since, is dropped.
        if (!IsStarted() || lookup.start != mStartCount)
            continue;
        if (lookup.kind == HostLookup::BRIDGE && lookup.index < mBridgeConnections.size()) {
            ZBBridgeConnectionDescription& bridge = mBridgeConnections[lookup.index];
            // FinishBridge sets the socket, so a null one means that the bridge is still waiting.
            // The host is compared because the list may have been replaced and the same index may
            // now name another host.
            if (bridge.enabled && bridge.host == lookup.host && bridge.socket == nullptr)
                FinishBridge(bridge, lookup.index, lookup);
        } else if (lookup.kind == HostLookup::OSC && lookup.index < mOSCConnections.size()) {
            ZBOSCConnectionDescription& description = mOSCConnections[lookup.index];
            // Here the socket is set already, since StartOSCConnection opens it before the lookup;
            // what is missing is the destination.
            if (description.enabled && description.type == ZBOSCConnectionType::UDP &&
                description.host == lookup.host && description.socket != nullptr)
                FinishDestination(description, lookup.index, lookup);
        }
    }
}

void ZBConnections::FinishDestination(ZBOSCConnectionDescription& description, size_t index,
                                      const HostLookup& lookup) {
    if (lookup.addresses.empty()) {
        // The socket is kept and can still receive. The error text stays in hostError until the
        // next start of the connection clears it.
        description.hostError = lookup.error;
        poco_error_f2(mLogger, "Error creating destination socket address for '%s': %s", description.host,
                      lookup.error);
    } else if (IsPort(description.portOut)) {
        // As the socket library picks from a name's addresses: IPv4 when there is one.
        const auto ipv4 = std::find_if(lookup.addresses.begin(), lookup.addresses.end(), [](const auto& a) {
            return a.family() == Poco::Net::IPAddress::IPv4;
        });
        const Poco::Net::IPAddress& address =
            ipv4 != lookup.addresses.end() ? *ipv4 : lookup.addresses.front();
        description.destination =
            Poco::Net::SocketAddress(address, static_cast<Poco::UInt16>(description.portOut));
    }
    // Listeners are told of a failed lookup too, and receive the 0-based index of the connection.
    size_t looked = index;
    mHostLookedUp.Notify(this, looked);
}

void ZBConnections::FinishBridge(ZBBridgeConnectionDescription& bridge, size_t index,
                                 const HostLookup& lookup) {
    // Three cases arrive here: any sender, with neither address nor error; a numeric or resolved
    // host, with addresses; and a failed lookup, with an error. The bridge gets a socket in each
    // of them.
    if (bridge.host[0] == '<') {
        poco_warning_f2(mLogger, "Bridge %?d (host '%s') accepts MIDI from any sender", index + 1,
                        bridge.host);
    } else if (!lookup.error.empty()) {
        poco_error_f2(mLogger, "Bridge host '%s' does not resolve; MIDI from it is dropped: %s", bridge.host,
                      lookup.error);
    }
    // This appends, and so relies on ClearRuntime having emptied senders. MIDI is accepted from
    // each address of the host, while sending uses the first one. The IPv6 form is needed because
    // ReceiveBridgeMIDI compares in that form.
    for (const Poco::Net::IPAddress& each : lookup.addresses)
        bridge.senders.push_back(v::ToIPv6Address(each));
    const int localPort = mHost->GetBridgeLocalPort();
    const int remotePort = mHost->GetBridgeRemotePort();
    // Bridges ask for the same key and so share one socket; what arrives on it is told apart by
    // the sender's address.
    v::OSCUDPSocket& socket = GetUDPSocket(localPort, IsPort(localPort) ? localPort : 0);
    bridge.socket = &socket;
    if (!IsPort(remotePort)) {
        poco_error_f2(
            mLogger, "Error creating destination socket address for '%s': %s", bridge.host,
            Poco::InvalidArgumentException("Invalid port", std::to_string(remotePort)).displayText());
    } else if (!lookup.addresses.empty()) {
        bridge.destination =
            Poco::Net::SocketAddress(lookup.addresses.front(), static_cast<Poco::UInt16>(remotePort));
    } else if (!lookup.error.empty()) {
        poco_error_f2(mLogger, "Error creating destination socket address for '%s': %s", bridge.host,
                      lookup.error);
    }
    // The greeting goes to the host's greeting address and not to the bridge's destination, so it
    // does not depend on the lookup.
    ZBBridge::WriteGreeting(mPacket);
    socket.SendTo(mHost->GetBridgeGreetingHost(), static_cast<Poco::UInt16>(remotePort), mPacket);
}

void ZBConnections::Stop() {
    if (mStarted.load() == 0)
        return;
    poco_information(mLogger, "Stop...");
    mStarted.exchange(0);

    mAdvertisers.clear();
    for (ZBOSCConnectionDescription& description : mOSCConnections)
        description.socket = nullptr;
    for (ZBBridgeConnectionDescription& bridge : mBridgeConnections) {
        if (bridge.enabled && !bridge.host.empty() && bridge.socket != nullptr) {
            if (auto* socket = dynamic_cast<v::OSCUDPSocket*>(bridge.socket)) {
                // The farewell has to go out before ClearRuntime forgets the socket and the
                // destination, and before the sockets are closed below.
                ZBBridge::WriteFarewell(mPacket);
                socket->Send(bridge.destination, mPacket);
            }
        }
        bridge.ClearRuntime();
    }

    // Every socket goes deaf here: one that a connect attempt still uses lives on until the
    // attempt is over.
    mSocketSubscriptions.clear();
    mTCPServerSockets.clear();
    for (auto& entry : mTCPClientSockets) {
        // The map holds one reference; a further one belongs to a connect task. Such a socket
        // moves to mRetiredClients, so that ReleaseRetiredClients can drop it once the task is
        // over, instead of the pool thread destroying it.
        if (entry.second.use_count() > 1)
            mRetiredClients.push_back(entry.second);
    }
    mTCPClientSockets.clear();
    mUDPSockets.clear();
    poco_information(mLogger, "Stop... DONE!");
}

void ZBConnections::Restart() {
    Stop();
    Start();
}

void ZBConnections::ReleaseRetiredClients() {
    // A count of 1 means that this list alone holds the socket and its task is done. No new
    // reference can appear, since the socket is no longer in mTCPClientSockets, where
    // StartConnectTask looks.
    mRetiredClients.erase(std::remove_if(mRetiredClients.begin(), mRetiredClients.end(),
                                         [](const auto& socket) { return socket.use_count() == 1; }),
                          mRetiredClients.end());
}

void ZBConnections::Update() {
    // Comes before the interval check, so that waiting bridges and destinations are not held up by
    // the TCP retry interval.
    FinishLookups();
    const Poco::Timestamp::TimeDiff now = mHost->GetMonotonicMicros();
    if (now - mLastTCPRetry < kTCPRetryMicros)
        return;
    // The interval restarts from now and not from the time it was due, so a long pause is followed
    // by one retry, not a burst.
    mLastTCPRetry = now;
    ReleaseRetiredClients();
    for (const ZBOSCConnectionDescription& description : mOSCConnections) {
        if (description.type != ZBOSCConnectionType::TCP_CLIENT || description.socket == nullptr)
            continue;
        auto* socket = dynamic_cast<v::OSCTCPClientSocket*>(description.socket);
        // One attempt per socket at a time: a lookup or connect still under way is left to end.
        if (socket == nullptr || socket->GetClient().IsConnected() || IsConnecting(socket))
            continue;
        poco_debug_f2(mLogger, "Trying to connect TCP Socket to '%s:%?d'", description.host,
                      description.portOut);
        StartConnectTask(description);
    }
}

double ZBConnections::GetMillisUntilUpdate() const {
    {
        std::lock_guard<std::mutex> lock(mConnectLock);
        // A finished lookup does not wake the owner, so 0 asks the caller to keep calling Update
        // until the result has been taken.
        if (mPendingLookups > 0 || !mFinishedLookups.empty())
            return 0.0;
    }
    // Retired sockets count as well, because Update is what releases them.
    const bool clients =
        !mRetiredClients.empty() ||
        std::any_of(mOSCConnections.begin(), mOSCConnections.end(), [](const auto& description) {
            return description.type == ZBOSCConnectionType::TCP_CLIENT && description.socket != nullptr;
        });
    if (!clients)
        return std::numeric_limits<double>::infinity();
    // With 2500 microseconds left the answer is 2.5; once the time has passed, the difference is
    // negative and becomes 0. Infinity above means that time alone calls for no Update.
    const Poco::Timestamp::TimeDiff left = mLastTCPRetry + kTCPRetryMicros - mHost->GetMonotonicMicros();
    return std::max(0.0, static_cast<double>(left) / 1000.0);
}

void ZBConnections::StartConnectTask(const ZBOSCConnectionDescription& description) {
    // The task gets a copy of the description, because the owner may replace the lists during the
    // attempt. The shared pointer is searched for so that the socket lives as long as the request.
    ConnectRequest request{description, nullptr};
    for (const auto& entry : mTCPClientSockets) {
        if (entry.second.get() == description.socket)
            request.socket = entry.second;
    }
    if (!request.socket)
        return;
    {
        std::lock_guard<std::mutex> lock(mConnectLock);
        // insert reports false when the socket is already in the set. This keeps two connections
        // that share a socket, or a retry during a slow attempt, from connecting it twice at once.
        if (!mConnecting.insert(request.socket.get()).second)
            return;
        ++mPendingConnects;
    }
    if (!mConnectTask)
        mConnectTask = std::make_unique<Poco::ActiveMethod<void, ConnectRequest, ZBConnections>>(
            this, &ZBConnections::RunConnectTask);
    try {
        (*mConnectTask)(request);
    } catch (const Poco::Exception& e) {
        poco_warning_f1(mLogger, "Cannot start a TCP connect attempt: %s", e.displayText());
        // No task will do the closing bookkeeping now, so it is done here. Without it the socket
        // would count as connecting forever and Update would never retry it.
        std::lock_guard<std::mutex> lock(mConnectLock);
        mConnecting.erase(request.socket.get());
        --mPendingConnects;
        mConnectDone.notify_all();
    }
}

bool ZBConnections::IsConnecting(const v::OSCSocket* socket) const {
    std::lock_guard<std::mutex> lock(mConnectLock);
    return mConnecting.count(socket) != 0;
}

void ZBConnections::EndTask(int& pending) {
    // The caller must not hold mConnectLock, which is not recursive, and pending must be one of
    // the counts it guards.
    std::lock_guard<std::mutex> lock(mConnectLock);
    --pending;
    mConnectDone.notify_all();
}

void ZBConnections::RunConnectTask(const ConnectRequest& request) {
    try {
        // Exceptions are caught so that the bookkeeping below is reached; a count that never fell
        // would block the destructor.
        ConnectTCPSocket(request.description);
    } catch (const std::exception& e) {
        poco_warning_f2(mLogger, "TCP connect attempt to '%s' failed: %s", request.description.host,
                        std::string(e.what()));
    }
    std::lock_guard<std::mutex> lock(mConnectLock);
    mConnecting.erase(request.socket.get());
    --mPendingConnects;
    mConnectDone.notify_all();
}

void ZBConnections::ConnectTCPSocket(const ZBOSCConnectionDescription& description) {
    auto* socket = dynamic_cast<v::OSCTCPClientSocket*>(description.socket);
    if (socket == nullptr || !IsPort(description.portOut))
        return;
    const auto port = static_cast<Poco::UInt16>(description.portOut);
    Poco::Net::SocketAddress address;
    try {
        const std::vector<Poco::Net::IPAddress> addresses = mHost->LookUpHost(description.host);
        if (addresses.empty())
            throw Poco::Net::HostNotFoundException("No address found for host", description.host);
        // The first address is taken as the lookup returned it; the preference for IPv4 in
        // FinishDestination does not apply here.
        address = Poco::Net::SocketAddress(addresses.front(), port);
    } catch (const Poco::Exception& e) {
        // As a connect to an address that cannot be made: the attempt ends disconnected.
        poco_debug_f2(mLogger, "TCP host '%s' cannot be looked up: %s", description.host, e.displayText());
        v::TCPClientSocket& client = socket->GetClient();
        // Connect was not called, so the end of the attempt is reported here, with the client as
        // sender. Update makes the next attempt.
        client.mDisconnected.Notify(&client);
        return;
    }
    socket->Connect(address);
    // On the pool thread: the report only writes to the log.
    ReportSocketSetup("TCP", description.portOut, std::string(), socket->GetClient().GetFallbackReason());
}

int ZBConnections::GetPendingConnects() const {
    std::lock_guard<std::mutex> lock(mConnectLock);
    return mPendingConnects;
}

int ZBConnections::GetPendingLookups() const {
    std::lock_guard<std::mutex> lock(mConnectLock);
    return mPendingLookups;
}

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

namespace {
// The numbers (from 1) of the connections on the socket, separated by blanks.
template <typename Connections, typename Socket>
std::string NumbersOn(const Connections& connections, const Socket* socket) {
    std::string numbers;
    for (size_t i = 0; i < connections.size(); ++i) {
        // Connections 1 and 3 on the socket give "1 3", none gives an empty text. Bridges work as
        // well as OSC connections, because both have a socket member.
        if (connections[i].socket == socket)
            numbers += (numbers.empty() ? "" : " ") + std::to_string(i + 1);
    }
    return numbers;
}
} // namespace

bool ZBConnections::OnUDPSocketStopped(void* sender, std::string& reason) {
    for (const auto& [port, socket] : mUDPSockets) {
        // The sender is the inner socket that raised mStopped, not the OSC socket in the map, so
        // the inner addresses are compared.
        if (&socket->GetSocket() != sender)
            continue;
        poco_error_f4(mLogger,
                      "UDP port %?d stopped receiving (%s); OSC connections (%s) and bridges (%s) receive "
                      "nothing until the connections restart",
                      port, reason, NumbersOn(mOSCConnections, socket.get()),
                      NumbersOn(mBridgeConnections, socket.get()));
    }
    return false;
}

bool ZBConnections::OnTCPServerStopped(void* sender, std::string& reason) {
    for (const auto& [port, socket] : mTCPServerSockets) {
        if (&socket->GetServer() != sender)
            continue;
        poco_error_f3(mLogger,
                      "TCP server port %?d stopped accepting (%s); OSC connections (%s) take no client "
                      "until the connections restart",
                      port, reason, NumbersOn(mOSCConnections, socket.get()));
        for (size_t i = 0; i < mOSCConnections.size(); ++i) {
            if (mOSCConnections[i].socket != socket.get())
                continue;
            // Several connections may share the port, so each one on this server gets the reason
            // and an event of its own.
            mOSCConnections[i].socketError = reason;
            size_t stopped = i;
            mSocketStopped.Notify(this, stopped);
        }
    }
    return false;
}

void ZBConnections::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    const std::string& key = notification->GetKey();
    // The value is read from the configuration and not from the notification, so it is converted
    // as in the constructor and an unusable one counts as false.
    if (key == "midi.note.off.velocity")
        mNoteOffVelocity = ReadFlag(mHost->GetConfig(), key);
    else if (key == "log.message.connections")
        mLogConnections = ReadFlag(mHost->GetConfig(), key);
}

// ---------------------------------------------------------------------------------------------------------
// Sending

std::string ZBConnections::CheckMIDIMessage(const v::MIDIMessage& message) {
    // An empty text means that the message may be sent, anything else is the reason to discard it.
    // The values are made unsigned, so a negative one would become very large and fail the upper
    // bound.
    const auto kind = static_cast<uint32_t>(message.GetType());
    const auto channel = static_cast<uint32_t>(message.GetChannel());
    const auto data1 = static_cast<uint32_t>(message.GetData1());
    const auto data2 = static_cast<uint32_t>(message.GetData2());
    if (kind == 0)
        return "Invalid MIDI message";
    if (kind == 0xF0) {
        const std::string& bytes = message.GetSysex();
        // The size check comes first, because front and back need bytes to look at. The shortest
        // accepted message is F0 F7 with nothing between.
        if (bytes.size() < 2 || static_cast<unsigned char>(bytes.front()) != 0xF0 ||
            static_cast<unsigned char>(bytes.back()) != 0xF7)
            return "Invalid MIDI system exclusive data";
        // Between the two ends only data bytes: a status byte inside would act on the device.
        if (std::any_of(bytes.begin() + 1, bytes.end() - 1,
                        [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
            return "Invalid MIDI system exclusive data";
        return std::string();
    }
    if (channel > 15)
        return "Invalid MIDI channel value";
    switch (kind) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
        // These kinds carry two data bytes of 7 bits each: 127 passes, while 128 would set the top
        // bit, which marks a status byte.
        if (data1 > 127 || data2 > 127)
            return "Invalid MIDI data value";
        break;
    case 0xC0:
    case 0xD0:
    case 0xF3:
        if (data1 > 127)
            return "Invalid MIDI data value";
        break;
    case 0xE0:
        // Pitch bend keeps its whole 14-bit value in data1: 127 * 128 + 127 = 16383.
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
    // The message is checked once for the whole send. A bad one reaches no connection, and the log
    // gets both the reason and the message, marked as discarded.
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
        // Bit i stands for entry i. Two selected entries with the same interface send the message
        // twice, as nothing here compares them.
        if (!connection.enabled || !connections.Get(i) || connection.sendInterface.empty())
            continue;
        // Local ports are tried first, so an output that itself carries a name like "<Bridge 1>"
        // wins over the bridge. A name that is neither is skipped without a log line.
        if (v::MIDIEndpoint* output = midi->FindOutput(connection.sendInterface)) {
            midi->Send(output, message);
            if (log != nullptr)
                log->LogMIDIMessage(connection.sendInterface, message, false);
            continue;
        }
        const int bridge = ZBBridge::FindInterface(connection.sendInterface);
        if (bridge < 0 || static_cast<size_t>(bridge) >= mBridgeConnections.size())
            continue;
        const ZBBridgeConnectionDescription& description = mBridgeConnections[static_cast<size_t>(bridge)];
        // Checked before the call so that a message for a bridge without a socket is not logged as
        // sent.
        if (!description.enabled || description.host.empty() || description.socket == nullptr)
            continue;
        SendThroughBridge(message, bridge);
        if (log != nullptr)
            log->LogMIDIMessage(connection.sendInterface, message, false);
    }
}

void ZBConnections::SendMIDIMessages(const std::vector<v::MIDIMessage>& messages,
                                     const ZBConnectionBits<10>& connections) {
    // Each message is checked by itself: a bad one in the middle is discarded, and those after it
    // still go out in order.
    for (const v::MIDIMessage& message : messages)
        SendMIDI(message, connections);
}

void ZBConnections::SendThroughBridge(const v::MIDIMessage& message, int bridge) {
    const ZBBridgeConnectionDescription& description = mBridgeConnections[static_cast<size_t>(bridge)];
    auto* socket = dynamic_cast<v::OSCUDPSocket*>(description.socket);
    if (socket == nullptr)
        return;
    // mPacket also serves the greeting and the farewell; WriteMIDI clears it first, so nothing of
    // an earlier message is sent along.
    ZBBridge::WriteMIDI(mPacket, message);
    socket->Send(description.destination, mPacket);
}

void ZBConnections::SendOSC(const v::OSCOutboundPacket& packet, const ZBConnectionBits<10>& connections) {
    // A packet without a message is never a datagram of its own.
    if (packet.GetSize() == 0)
        return;
    if (!connections.Any())
        return;
    ZBConnectionsLog* log = GetLog();
    // A log that cannot show the packet must not keep it from the other connections.
    const auto logPacket = [this, log, &packet](const Poco::Net::SocketAddress& address) {
        if (log == nullptr)
            return;
        try {
            log->LogOSCPacket(address, packet, false);
        } catch (const std::exception& e) {
            poco_warning_f1(mLogger, "Cannot show a sent OSC packet in the log: %s", std::string(e.what()));
        }
    };
    const size_t count = std::min(mOSCConnections.size(), kOSCCount);
    for (size_t i = 0; i < count; ++i) {
        const ZBOSCConnectionDescription& connection = mOSCConnections[i];
        if (!connection.enabled || !connections.Get(i) || connection.socket == nullptr)
            continue;
        switch (connection.type) {
        case ZBOSCConnectionType::UDP:
            if (auto* socket = dynamic_cast<v::OSCUDPSocket*>(connection.socket)) {
                socket->Send(connection.destination, packet);
                logPacket(connection.destination);
            }
            break;
        case ZBOSCConnectionType::TCP_CLIENT:
            if (auto* socket = dynamic_cast<v::OSCTCPClientSocket*>(connection.socket)) {
                // A packet for a client that is not connected is dropped, neither queued nor
                // logged. The server case below does the same while it has no client.
                if (socket->GetClient().IsConnected()) {
                    socket->Send(packet);
                    logPacket(socket->GetClient().GetPeerAddress());
                }
            }
            break;
        case ZBOSCConnectionType::TCP_SERVER:
            if (auto* socket = dynamic_cast<v::OSCTCPServerSocket*>(connection.socket)) {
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
    // The cast relies on the sender being the OSC socket itself, since a void pointer cannot be
    // checked. A handler with another kind of sender must not be routed here.
    auto* socket = static_cast<v::OSCSocket*>(sender);
    ZBConnectionsLog* log = GetLog();
    if (log != nullptr)
        log->LogOSCMessage(*message, true);

    ZBConnectionBits<10> bits;
    const size_t count = std::min(mOSCConnections.size(), kOSCCount);
    for (size_t i = 0; i < count; ++i) {
        // Several connections may use one socket. If connections 1 and 3 share it, the host gets
        // the message once with bits 0 and 2 set, not twice.
        if (mOSCConnections[i].enabled && mOSCConnections[i].socket == socket)
            bits.Set(i, true);
    }
    if (bits.Any()) {
        if (log != nullptr && mLogConnections)
            log->AddOSCLine(FormatConnectionLine(bits), message->GetTime());
        mHost->ReceiveOSC(message, bits);
    }

    // Tested even for a message already given to OSC connections, because a port shared with a
    // bridge serves both.
    if (ZBBridge::IsMIDIMessage(message->GetMessage()))
        ReceiveBridgeMIDI(socket, *message);
    return false;
}

void ZBConnections::ReceiveBridgeMIDI(v::OSCSocket* socket, const v::OSCReceivedMessage& message) {
    const Poco::Net::IPAddress sender = v::ToIPv6Address(message.GetSender().host());
    // served means that a bridge uses this socket, accepted that one of them takes this sender. A
    // socket without bridges is an ordinary OSC one and is ignored silently; served but not
    // accepted is counted as dropped.
    bool served = false;
    bool accepted = false;
    for (size_t k = 0; k < mBridgeConnections.size() && k < kBridgeCount; ++k) {
        const ZBBridgeConnectionDescription& bridge = mBridgeConnections[k];
        if (!bridge.enabled || bridge.socket == nullptr || bridge.socket != socket)
            continue;
        served = true;
        // A named host takes MIDI only from its own addresses; "<...>" from anyone.
        const bool matches =
            (!bridge.host.empty() && bridge.host[0] == '<') ||
            std::find(bridge.senders.begin(), bridge.senders.end(), sender) != bridge.senders.end();
        if (!matches)
            continue;
        // Set before the content is read, so an unreadable message from a known host is not
        // reported as coming from an unknown one.
        accepted = true;
        // Read anew for each bridge, because OnReceiveMIDI may change the message. Two bridges
        // that name the same host both deliver it, as "<Bridge 1>" and "<Bridge 2>".
        v::MIDIMessage midi = ZBBridge::ReadMIDI(message.GetMessage());
        if (midi.GetType() == 0)
            continue;
        OnReceiveMIDI(ZBBridge::GetInterfaceName(static_cast<int>(k)),
                      Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(std::move(midi))));
    }
    if (!served || accepted)
        return;
    ++mDroppedBridgeMessages;
    const std::string who = sender.toString();
    // A sender is logged once. The size limit is tested first, so the set stops growing when many
    // different hosts send, while the counter above goes on.
    if (mRefusedBridgeSenders.size() < kMaxLoggedSenders && mRefusedBridgeSenders.insert(who).second) {
        poco_warning_f1(mLogger, "Dropping bridge MIDI from '%s': no bridge names that host", who);
    }
}

void ZBConnections::OnReceiveMIDI(const std::string& endpoint, Poco::SharedPtr<v::MIDIMessage> message) {
    if (message.isNull())
        return;
    // The release velocity is dropped unless the setting asks for it. This comes before logging
    // and delivery, so both see the changed message: a velocity of 64 becomes 0.
    if (!mNoteOffVelocity && message->GetType() == v::MIDIMessage::NOTE_OFF)
        message->SetData2(0);
    ZBConnectionsLog* log = GetLog();
    if (log != nullptr)
        log->LogMIDIMessage(endpoint, *message, true);

    ZBConnectionBits<10> bits;
    const size_t count = std::min(mMIDIConnections.size(), kMIDICount);
    for (size_t i = 0; i < count; ++i) {
        const ZBMIDIConnectionDescription& connection = mMIDIConnections[i];
        // An empty receive interface names no endpoint, not even one without a name.
        if (connection.enabled && !connection.receiveInterface.empty() &&
            connection.receiveInterface == endpoint)
            bits.Set(i, true);
    }
    // The message is in the log by now even if no connection takes it, so traffic from unassigned
    // ports shows up there too.
    if (!bits.Any())
        return;
    if (log != nullptr && mLogConnections)
        log->AddMIDILine(FormatConnectionLine(bits), message->GetTime());
    mHost->ReceiveMIDI(message, bits);
}

bool ZBConnections::OnMIDIEndpointAdded(void*, v::MIDIEndpoint*& endpoint) {
    if (endpoint == nullptr || !endpoint->IsInput())
        return false;
    // Once per endpoint: an endpoint announced again keeps one subscription.
    mEndpointSubscriptions[endpoint] =
        endpoint->mMessageReceived.Connect(this, &ZBConnections::OnMIDIEndpointMessage);
    return false;
}

bool ZBConnections::OnMIDIEndpointMessage(void* sender, Poco::SharedPtr<v::MIDIMessage>& message) {
    if (sender == nullptr)
        return false;
    // Local input joins the path of the bridges here: from now on the endpoint's name decides
    // which connections get the message.
    OnReceiveMIDI(static_cast<v::MIDIEndpoint*>(sender)->GetName(), message);
    return false;
}

int ZBConnections::FindAdapter(const void* sender) const {
    for (size_t slot = 0; slot < kGamePadCount; ++slot) {
        // Compares addresses without looking into the sender. An unknown one gives -1, for which
        // the handlers write no line.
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
    // Raised even when no slot was found or there is no log, since the event does not depend on
    // the line.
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
    // The adapter and the manager's state must both say connected; otherwise the value could be
    // that of a gamepad that is gone.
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
    for (size_t j = 0; j < count; ++j) {
        const ZBGamePadConnectionDescription& connection = mGamePadConnections[j];
        // The slot is where the gamepad is plugged in, j is the connection, and several
        // connections may name one slot. If entries 0 and 3 both name slot 0, its input sets bits
        // 0 and 3. An entry without a slot matches nothing.
        if (connection.enabled && connection.slot.has_value() && *connection.slot == slot)
            bits.Set(j, true);
    }
    if (!bits.Any())
        return false;
    if (log != nullptr && mLogConnections) {
        // Unlike the MIDI and OSC lines, the gamepad line has no blank before its first number.
        std::string numbers = FormatConnections(bits);
        if (!numbers.empty() && numbers.front() == ' ')
            numbers.erase(0, 1);
        log->AddGamePadLine(kConnectionLinePrefix + numbers + ")", Poco::Timestamp());
    }
    mHost->ReceiveGamePad(slot, input, value, bits);
    return false;
}
