/*
 * Simulates MIDI devices in memory: bytes sent to an output are recorded, then passed to the
 * inputs connected to it, and each input parses them into complete messages for its callback. The
 * device lists, connections, send record and open devices sit in one State, which the service
 * shares with its open devices, so these can outlive the service object. One lock guards the State
 * and another each open input; a delivery copies its targets under the first and releases it
 * before taking the second. A device must be listed before it can be opened, and an input passes
 * bytes on only after Start.
 */
#include "v_midi/native/v_MIDI_LOOPBACK.h"

#include <algorithm>

namespace v {

// ---------------------------------------------------------------------------------------------------------
// MIDIStreamParser

namespace {

// Data bytes that follow a status byte; 0 for status bytes that stand alone or start sysex.
size_t DataLength(uint8_t status) {
    // The low four bits of a channel message are its channel, so only the high four decide: 0x93
    // gives kind 0x90 and two data bytes, 0xC5 gives 0xC0 and one.
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void MIDIStreamParser::Reset() {
    mRunningStatus = 0;
    mMessage.clear();
    mExpected = 0;
    mInSysex = false;
    mSysexOverflow = false;
}

// Progress is kept in the members, so a message may be split over several calls. The bytes 90 3C
// 40 3E 40 yield 90 3C 40 and 90 3E 40, the second rebuilt from the running status, whether they
// come in one call or in five.
void MIDIStreamParser::Feed(const uint8_t* bytes, size_t length, std::vector<std::vector<uint8_t>>& out) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        // Tested first and without touching the parser state, so 90 F8 3C 40 yields F8 and then an
        // intact 90 3C 40.
        if (byte >= 0xF8) {
            // Real-time bytes may come anywhere, even inside another message.
            out.push_back({byte});
            continue;
        }
        if (mInSysex) {
            if (byte == 0xF7) {
                mMessage.push_back(byte);
                // After an overflow mMessage holds only the beginning of the message, so it is
                // discarded rather than passed on cut short.
                if (!mSysexOverflow)
                    out.push_back(mMessage);
                mMessage.clear();
                mInSysex = false;
                continue;
            }
            if (byte < 0x80) {
                // The limit counts the leading F0 but not the closing F7. Bytes beyond it are
                // swallowed, and the parser stays in this mode until F7 or another status byte.
                if (mMessage.size() < kMaxSysex)
                    mMessage.push_back(byte);
                else
                    mSysexOverflow = true;
                continue;
            }
            // A status byte ends an unterminated system-exclusive message, which is dropped.
            mMessage.clear();
            // There is no continue here: the byte that ended the message is still handled below,
            // so F0 01 90 3C 40 yields 90 3C 40.
            mInSysex = false;
        }
        if (byte == 0xF0) {
            // System exclusive cancels the running status, so data bytes that follow its end are
            // dropped until a new status byte arrives.
            mRunningStatus = 0;
            mInSysex = true;
            mSysexOverflow = false;
            mMessage.assign(1, byte);
            continue;
        }
        if (byte >= 0x80) {
            // This also discards a message still short of data bytes: 90 3C 80 3C 00 yields only
            // 80 3C 00.
            mMessage.assign(1, byte);
            mExpected = DataLength(byte);
            // Channel messages set the running status; system common messages clear it.
            mRunningStatus = byte < 0xF0 ? byte : 0;
            if (mExpected == 0) {
                // Undefined system common bytes (F4, F5) and a stray F7 are dropped.
                if (byte == 0xF6)
                    out.push_back(mMessage);
                // An empty mMessage means that no message is in progress; a status byte left in it
                // would collect the data bytes that follow.
                mMessage.clear();
            }
            continue;
        }
        // A data byte.
        if (mMessage.empty()) {
            if (mRunningStatus == 0)
                continue;
            mMessage.assign(1, mRunningStatus);
            mExpected = DataLength(mRunningStatus);
        }
        mMessage.push_back(byte);
        // mExpected counts data bytes only; the one added is the status byte.
        if (mMessage.size() == mExpected + 1) {
            out.push_back(mMessage);
            mMessage.clear();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Devices

namespace {

// The part of an open input that deliveries use; it outlives the device object, which marks it
// closed (under its delivery lock) when it goes.
struct InputCore {
    std::mutex deliveryLock;
    MIDIInputDevice* device = nullptr;
    MIDIInputCallback* callback = nullptr;
    MIDIStreamParser parser;
    std::string identifier;
    bool started = false;
    bool closed = false;

    void Receive(const std::vector<uint8_t>& bytes) {
        // Held through the callbacks, so one thread at a time uses the parser and the destructor
        // can wait for a delivery to end. The mutex is not recursive: a callback must not start,
        // stop or destroy its own input, nor cause bytes to be delivered to it on the same thread.
        std::lock_guard<std::mutex> delivery(deliveryLock);
        if (closed || !started)
            return;
        std::vector<std::vector<uint8_t>> messages;
        parser.Feed(bytes.data(), bytes.size(), messages);
        for (const auto& message : messages)
            callback->HandleIncomingMIDI(device, message.data(), message.size());
    }
};

} // namespace

struct LoopbackMIDIDevices::State {
    struct Device {
        std::string name;
        std::string identifier;
        bool openFails = false;
    };

    mutable std::mutex lock;
    std::vector<Device> inputs;
    std::vector<Device> outputs;
    std::multimap<std::string, std::string> connections; // output identifier to input identifier
    // Keyed by output identifier, so the record remains after the output is closed or removed.
    std::map<std::string, std::vector<std::vector<uint8_t>>> sent;
    std::vector<std::shared_ptr<InputCore>> openInputs;
    // Plain pointers: an Output enters itself when constructed and leaves when destroyed, both
    // under the lock, so entries are valid while the lock is held.
    std::vector<Output*> openOutputs;

    // The caller holds the lock and uses the pointer only while it does, since adding or removing
    // devices can move the entries. Among equal identifiers the first one added is found.
    static Device* Find(std::vector<Device>& devices, const std::string& identifier) {
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const Device& device) { return device.identifier == identifier; });
        return it != devices.end() ? &*it : nullptr;
    }

    // The targets are copied so that the lock is free during the callbacks, which may send or open
    // devices themselves. The shared pointers keep a core alive if its input is destroyed
    // meanwhile; Receive then sees it closed and drops the bytes.
    void Deliver(const std::string& inputIdentifier, const std::vector<uint8_t>& bytes) {
        std::vector<std::shared_ptr<InputCore>> targets;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (const auto& input : openInputs) {
                if (input->identifier == inputIdentifier)
                    targets.push_back(input);
            }
        }
        for (const auto& input : targets)
            input->Receive(bytes);
    }
};

class LoopbackMIDIDevices::Input : public MIDIInputDevice {
public:
    Input(std::shared_ptr<State> state, const std::string& identifier, MIDIInputCallback* callback)
        : mState(std::move(state)), mCore(std::make_shared<InputCore>()) {
        // The core is filled in before it joins the list, because another thread may deliver to it
        // from that moment on.
        mCore->device = this;
        mCore->callback = callback;
        mCore->identifier = identifier;
        std::lock_guard<std::mutex> guard(mState->lock);
        mState->openInputs.push_back(mCore);
    }
    ~Input() override {
        {
            // Leaving the list comes first, so that later deliveries do not find this input. The
            // state lock is released before the wait below, since a callback in progress may need
            // it to finish.
            std::lock_guard<std::mutex> guard(mState->lock);
            auto& list = mState->openInputs;
            list.erase(std::remove(list.begin(), list.end(), mCore), list.end());
        }
        // Waits for a delivery in progress; none starts afterwards.
        std::lock_guard<std::mutex> delivery(mCore->deliveryLock);
        mCore->closed = true;
    }

    void Start() override {
        std::lock_guard<std::mutex> delivery(mCore->deliveryLock);
        mCore->started = true;
    }
    // Returns only when a delivery in progress has ended. Bytes that arrive while stopped are
    // lost, not queued.
    void Stop() override {
        std::lock_guard<std::mutex> delivery(mCore->deliveryLock);
        mCore->started = false;
    }

private:
    std::shared_ptr<State> mState;
    std::shared_ptr<InputCore> mCore;
};

class LoopbackMIDIDevices::Output : public MIDIOutputDevice {
public:
    Output(std::shared_ptr<State> state, std::string identifier)
        : mState(std::move(state)), mIdentifier(std::move(identifier)) {
        std::lock_guard<std::mutex> guard(mState->lock);
        mState->openOutputs.push_back(this);
    }
    ~Output() override {
        std::lock_guard<std::mutex> guard(mState->lock);
        auto& list = mState->openOutputs;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    const std::string& GetIdentifier() const { return mIdentifier; }

    // Delivery runs on the calling thread, after the lock is released because Deliver takes it
    // again. The record keeps the bytes as sent, unparsed, even when nothing is connected.
    void Send(const uint8_t* bytes, size_t length) override {
        const std::vector<uint8_t> message(bytes, bytes + length);
        std::vector<std::string> targets;
        {
            std::lock_guard<std::mutex> guard(mState->lock);
            mState->sent[mIdentifier].push_back(message);
            auto range = mState->connections.equal_range(mIdentifier);
            for (auto it = range.first; it != range.second; ++it)
                targets.push_back(it->second);
        }
        for (const std::string& target : targets)
            mState->Deliver(target, message);
    }

private:
    std::shared_ptr<State> mState;
    std::string mIdentifier;
};

LoopbackMIDIDevices::LoopbackMIDIDevices() : mState(std::make_shared<State>()) {}

LoopbackMIDIDevices::~LoopbackMIDIDevices() = default;

std::vector<MIDIDeviceInfo> LoopbackMIDIDevices::GetInputDevices() {
    std::lock_guard<std::mutex> guard(mState->lock);
    std::vector<MIDIDeviceInfo> list;
    for (const auto& device : mState->inputs)
        list.push_back({device.name, device.identifier});
    return list;
}

std::vector<MIDIDeviceInfo> LoopbackMIDIDevices::GetOutputDevices() {
    std::lock_guard<std::mutex> guard(mState->lock);
    std::vector<MIDIDeviceInfo> list;
    for (const auto& device : mState->outputs)
        list.push_back({device.name, device.identifier});
    return list;
}

// Answers null for an unknown identifier, a device set to fail or a null callback. The inner block
// releases the lock before the Input is made, as its constructor takes the same lock. A device may
// be opened several times; each open input has its own parser and receives the bytes.
std::unique_ptr<MIDIInputDevice> LoopbackMIDIDevices::OpenInput(const std::string& identifier,
                                                                MIDIInputCallback* callback) {
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        const State::Device* device = State::Find(mState->inputs, identifier);
        if (device == nullptr || device->openFails || callback == nullptr)
            return nullptr;
    }
    return std::make_unique<Input>(mState, identifier, callback);
}

std::unique_ptr<MIDIOutputDevice> LoopbackMIDIDevices::OpenOutput(const std::string& identifier) {
    {
        std::lock_guard<std::mutex> guard(mState->lock);
        const State::Device* device = State::Find(mState->outputs, identifier);
        if (device == nullptr || device->openFails)
            return nullptr;
    }
    return std::make_unique<Output>(mState, identifier);
}

void LoopbackMIDIDevices::AddInput(const std::string& name, const std::string& identifier) {
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->inputs.push_back({name, identifier});
}

void LoopbackMIDIDevices::AddOutput(const std::string& name, const std::string& identifier) {
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->outputs.push_back({name, identifier});
}

// Only the listing changes: an input already open still receives bytes until its object is
// destroyed, and the connections remain for a device added later under the same identifier.
void LoopbackMIDIDevices::RemoveInput(const std::string& identifier) {
    std::lock_guard<std::mutex> guard(mState->lock);
    auto& list = mState->inputs;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const State::Device& device) { return device.identifier == identifier; }),
               list.end());
}

void LoopbackMIDIDevices::RemoveOutput(const std::string& identifier) {
    std::lock_guard<std::mutex> guard(mState->lock);
    auto& list = mState->outputs;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const State::Device& device) { return device.identifier == identifier; }),
               list.end());
}

// Each of the three calls takes the lock itself, so it must not be held here. The prefix "a" gives
// the output "a.out" connected to the input "a.in".
void LoopbackMIDIDevices::AddPair(const std::string& name, const std::string& prefix) {
    AddOutput(name, prefix + ".out");
    AddInput(name, prefix + ".in");
    Connect(prefix + ".out", prefix + ".in");
}

// The identifiers are not checked, so a connection may be made before its devices are added.
// Connecting the same pair twice delivers each send twice.
void LoopbackMIDIDevices::Connect(const std::string& outputIdentifier, const std::string& inputIdentifier) {
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->connections.emplace(outputIdentifier, inputIdentifier);
}

// Affects later opens only; devices already open keep working. An identifier used by both an input
// and an output sets both, and an unknown one changes nothing.
void LoopbackMIDIDevices::SetOpenFails(const std::string& identifier, bool fails) {
    std::lock_guard<std::mutex> guard(mState->lock);
    if (State::Device* device = State::Find(mState->inputs, identifier))
        device->openFails = fails;
    if (State::Device* device = State::Find(mState->outputs, identifier))
        device->openFails = fails;
}

// Bypasses the connections and the send record; the callbacks run on the calling thread.
void LoopbackMIDIDevices::Inject(const std::string& inputIdentifier, const std::vector<uint8_t>& bytes) {
    mState->Deliver(inputIdentifier, bytes);
}

std::vector<std::vector<uint8_t>> LoopbackMIDIDevices::GetSent(const std::string& outputIdentifier) const {
    std::lock_guard<std::mutex> guard(mState->lock);
    auto it = mState->sent.find(outputIdentifier);
    return it != mState->sent.end() ? it->second : std::vector<std::vector<uint8_t>>();
}

// Inputs and outputs are added together, so an identifier open once in each direction counts as 2.
int LoopbackMIDIDevices::CountOpen(const std::string& identifier) const {
    std::lock_guard<std::mutex> guard(mState->lock);
    int count = 0;
    for (const auto& input : mState->openInputs)
        count += input->identifier == identifier ? 1 : 0;
    for (const Output* output : mState->openOutputs)
        count += output->GetIdentifier() == identifier ? 1 : 0;
    return count;
}

} // namespace v
