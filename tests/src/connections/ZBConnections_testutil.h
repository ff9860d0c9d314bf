#pragma once

// A host for connection sets under test: settings, queues, a configuration folder, optional MIDI
// and gamepad managers and a clock of the test's own, a log that records every line, and a
// record of everything handed to the router.

#include "TestSupport.h"
#include "connections/ZBConnections.h"
#include "connections/ZBConnectionsHost.h"
#include "connections/ZBConnectionsLog.h"
#include "v_events/v_Event.h"
#include "v_gamepad/native/v_GamePad_GLFW.h"
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/v_MIDI.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_net/v_OSC.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/File.h>
#include <Poco/Net/NetException.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zbtest {

// Every line the set writes to the log view, as text: "<page> <what>".
class RecordingLog : public ZBConnectionsLog {
public:
    // Messages are prefixed "midi RECEIVE " or "midi SEND ", while ready-made text gets "midi| ",
    // so a test can tell which entry point was used.
    void LogMIDIMessage(const std::string& endpoint, const v::MIDIMessage& message, bool received) override {
        lines.push_back(std::string(received ? "midi RECEIVE " : "midi SEND ") + endpoint + " " +
                        message.ToHexString());
    }
    // The timestamp is dropped, which keeps expected lines the same on every run.
    void AddMIDILine(const std::string& text, const Poco::Timestamp&) override {
        lines.push_back("midi| " + text);
    }
    // Only the address pattern is kept, so two messages that differ just in their arguments give
    // equal lines.
    void LogOSCMessage(const v::OSCReceivedMessage& message, bool received) override {
        lines.push_back(std::string(received ? "osc RECEIVE " : "osc SEND ") +
                        message.GetMessage().AddressPattern());
    }
    // The size is checked first because the comparison reads five bytes. A packet starting
    // "/failure" throws too, a four-byte one cannot. The throw comes before the push, so a failed
    // packet leaves no line; others leave the address but not their content.
    void LogOSCPacket(const Poco::Net::SocketAddress& address, const v::OSCOutboundPacket& packet,
                      bool received) override {
        // Stands for a log that cannot show a packet.
        if (packet.GetSize() >= 5 && std::string(packet.GetData(), 5) == "/fail")
            throw std::runtime_error("cannot log");
        lines.push_back(std::string(received ? "osc RECEIVE " : "osc SEND ") + address.toString());
    }
    void AddOSCLine(const std::string& text, const Poco::Timestamp&) override {
        lines.push_back("osc| " + text);
    }
    void LogGamePadLine(const std::string& text) override { lines.push_back("pad " + text); }
    void AddGamePadLine(const std::string& text, const Poco::Timestamp&) override {
        lines.push_back("pad| " + text);
    }

    // Swapping empties the log, so the next call returns only lines written since this one.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;
};

// One input handed to the router: kind, content and the arrival connections (connection 1 first).
struct Routed {
    std::string kind;
    // For "midi" the message as hex, for "osc" the address pattern, for "pad" the slot, input name
    // and value.
    std::string what;
    std::string connections;

    // Compares text only, so gamepad values count as equal when they match to the six decimals
    // that were written.
    bool operator==(const Routed& other) const {
        return kind == other.kind && what == other.what && connections == other.connections;
    }
};

// Sits in the namespace of Routed so that the test framework finds it and prints readable values
// when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const Routed& routed) {
    return out << "{" << routed.kind << " " << routed.what << " " << routed.connections << "}";
}

// What the tests set and read; the host the set owns refers to it.
struct HostState {
    v::Config config;
    v::EventQueue events;
    v::NotificationQueue notifications;
    std::string folder;
    // Not owned: the test keeps the managers alive while a host may return them. Null stands for
    // having no manager.
    v::MIDI* midi = nullptr;
    v::GamePads* pads = nullptr;
    // While false, GetLog returns null and the set has no log to write to.
    bool logOpen = false;
    RecordingLog log;
    std::vector<Routed> routed;
    // In microseconds, so it starts at 1000 seconds. It moves only when the test changes it:
    // adding 2000000 lets two seconds pass.
    Poco::Timestamp::TimeDiff now = 1000000000;
    int bridgeLocalPort = 12102;
    int bridgeRemotePort = 12101;
    std::string greetingHost = "255.255.255.255";
    std::string computerName = "testbox";
    /// Answers the host lookups (on pool threads) when set; else the system does.
    std::function<std::vector<Poco::Net::IPAddress>(const std::string&)> lookUp;

    std::vector<Routed> TakeRouted() {
        std::vector<Routed> taken;
        taken.swap(routed);
        return taken;
    }
};

class TestHost : public ZBConnectionsHost {
public:
    // Keeps a reference, so the state must outlive the host.
    explicit TestHost(HostState& state) : mState(state) {}

    v::Config* GetConfig() override { return &mState.config; }
    std::string GetConfPath() override { return mState.folder; }
    v::EventQueue* GetEventQueue() override { return &mState.events; }
    v::NotificationQueue* GetNotificationQueue() override { return &mState.notifications; }
    v::MIDI* GetMIDI(bool) override { return mState.midi; }
    v::GamePads* GetGamePads(bool) override { return mState.pads; }
    ZBConnectionsLog* GetLog() override { return mState.logOpen ? &mState.log : nullptr; }

    // The message is turned into text at once, so the record does not keep the message alive.
    void ReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message,
                     const ZBConnectionBits<10>& bits) override {
        mState.routed.push_back({"midi", message->ToHexString(), bits.ToString(false)});
    }
    void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                    const ZBConnectionBits<10>& bits) override {
        mState.routed.push_back({"osc", message->GetMessage().AddressPattern(), bits.ToString(false)});
    }
    // Slot 0 with value 0.5 gives "0", the input's name and "0.500000", parted by spaces.
    void ReceiveGamePad(int slot, v::GamePadInput::Type input, float value,
                        const ZBConnectionBits<4>& bits) override {
        mState.routed.push_back(
            {"pad",
             std::to_string(slot) + " " + v::GamePadInput::ToString(input) + " " + std::to_string(value),
             bits.ToString(false)});
    }

    std::string GetComputerName() override { return mState.computerName; }
    Poco::Timestamp::TimeDiff GetMonotonicMicros() override { return mState.now; }
    int GetBridgeLocalPort() override { return mState.bridgeLocalPort; }
    int GetBridgeRemotePort() override { return mState.bridgeRemotePort; }
    std::string GetBridgeGreetingHost() override { return mState.greetingHost; }
    // The qualified call reaches the base lookup; without the class name this override would call
    // itself. Set lookUp before lookups start, since pool threads read it without a lock.
    std::vector<Poco::Net::IPAddress> LookUpHost(const std::string& host) override {
        return mState.lookUp ? mState.lookUp(host) : ZBConnectionsHost::LookUpHost(host);
    }

private:
    HostState& mState;
};

// Host lookups that the test holds: each call notes its host and thread, then waits until the
// test releases it and answers 127.0.0.1, or, once told to fail, finds nothing.
class HeldLookups {
public:
    std::vector<Poco::Net::IPAddress> LookUp(const std::string& host) {
        std::unique_lock<std::mutex> guard(mLock);
        mHosts.push_back(host);
        mThreads.push_back(std::this_thread::get_id());
        // Wakes WaitForCalls. The wait below gives up the mutex, so several lookups can be held at
        // once and Release can get in.
        mChanged.notify_all();
        // The limit only keeps a broken test from hanging.
        mChanged.wait_for(guard, testsupport::kWaitDeadline, [&] { return mReleased; });
        // Read after the wait, so a Fail made while this lookup is held still applies to it.
        if (mFail)
            throw Poco::Net::HostNotFoundException(host);
        return {Poco::Net::IPAddress("127.0.0.1")};
    }
    // Wakes nobody: held lookups fail once Release is called. It stays in force for later lookups.
    void Fail() {
        std::lock_guard<std::mutex> guard(mLock);
        mFail = true;
    }
    void Hold() {
        std::lock_guard<std::mutex> guard(mLock);
        mReleased = false;
    }
    // Stays open until Hold, so lookups that start later pass without waiting.
    void Release() {
        std::lock_guard<std::mutex> guard(mLock);
        mReleased = true;
        mChanged.notify_all();
    }
    // Waits until the count of lookups has begun; a failure says how many did.
    ::testing::AssertionResult WaitForCalls(size_t count) {
        std::unique_lock<std::mutex> guard(mLock);
        // Counts every lookup since construction: after two earlier ones, waiting for the next
        // needs 3, not 1.
        if (mChanged.wait_for(guard, testsupport::kWaitDeadline, [&] { return mHosts.size() >= count; }))
            return ::testing::AssertionSuccess();
        return testsupport::WaitFailed(std::to_string(count) + " lookups", testsupport::kWaitDeadline)
               << "; " << mHosts.size() << " began";
    }
    // Counts lookups begun, including those still held.
    size_t Calls() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mHosts.size();
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mThreads;
    }

private:
    mutable std::mutex mLock;
    // Shared by held lookups and WaitForCalls, hence notify_all: waking a single thread could pick
    // one whose condition has not changed.
    std::condition_variable mChanged;
    bool mReleased = false;
    bool mFail = false;
    std::vector<std::string> mHosts;
    std::vector<std::thread::id> mThreads;
};

// A configuration folder that is removed with the object.
class TempFolder {
public:
    // The temporary file object only picks a unique path, so the folder has to be created here.
    TempFolder() { mFolder.createDirectories(); }
    ~TempFolder() {
        // An exception must not leave a destructor, so a failed removal is ignored. The check
        // covers a test that has already deleted the folder.
        try {
            if (mFolder.exists())
                mFolder.remove(true);
        } catch (...) {
        }
    }
    std::string Path() const { return mFolder.path(); }
    // Only builds the path; no file is created.
    std::string File(const std::string& name) const { return Poco::Path(mFolder.path(), name).toString(); }

private:
    Poco::TemporaryFile mFolder;
};

// Joysticks as the gamepad tests set them.
struct FakeJoystick {
    bool present = false;
    bool mapped = true;
    std::string guid = "03000000de280000ff11000001000000";
    std::string name = "Test Pad";
    v::PdrGamePads::PadState pad;
};

class FakeGamePadSource : public v::PdrGamePads::Source {
public:
    // Keeps the pointer, so the array must outlive the source, and the test's edits show at the
    // next query.
    explicit FakeGamePadSource(std::array<FakeJoystick, 4>* joysticks) : mJoysticks(joysticks) {}
    bool IsPresent(int slot) override { return At(slot).present; }
    std::string GetGUID(int slot) override { return At(slot).guid; }
    std::string GetName(int slot) override { return At(slot).name; }
    bool IsGamePad(int slot) override { return At(slot).mapped; }
    // An unmapped joystick returns false and leaves the caller's state untouched.
    bool GetGamePadState(int slot, v::PdrGamePads::PadState& state) override {
        if (!At(slot).mapped)
            return false;
        state = At(slot).pad;
        return true;
    }
    // Reports no raw buttons, and GetAxes no axes, so input can come only through GetGamePadState.
    const unsigned char* GetButtons(int, int& count) override {
        count = 0;
        return nullptr;
    }
    const float* GetAxes(int, int& count) override {
        count = 0;
        return nullptr;
    }
    bool UpdateMappings(const std::string&) override { return true; }

private:
    // The slot must be 0 to 3, as the array index is not checked.
    FakeJoystick& At(int slot) { return (*mJoysticks)[static_cast<size_t>(slot)]; }
    std::array<FakeJoystick, 4>* mJoysticks;
};

} // namespace zbtest
