/*
 * Keeps the program's MIDI endpoints in step with the system's devices and moves messages between
 * the two. A scan compares the system's lists with the known endpoints, announces what came and
 * went, and opens or closes each device to match its endpoint's active flag. Incoming bytes find
 * their endpoint through tables guarded by mReceiveLock; outgoing messages take mLock and go to an
 * open device or else to a virtual port. Code that needs both locks takes mLock first. A removed
 * endpoint leaves the lists and tables before its removal is announced, and is deleted later by
 * the disposal event or by the destructor.
 */
#include "v_midi/native/v_MIDI_JUCE.h"

#include "v_app/v_App.h"
#include "v_audio/native/v_JUCE.h"
#include "v_audio/v_Audio.h"
#include "v_settings/v_Log.h"

#include <Poco/Format.h>

#include <algorithm>

namespace v {

// ---------------------------------------------------------------------------------------------------------
// The system's MIDI service through JUCE

namespace {

// Inherits JUCE's callback privately, so that only this class can pass itself to JUCE. It hands
// itself on as the source of each message, which lets the receiver tell devices apart by pointer.
class JUCEInputDevice : public MIDIInputDevice, private juce::MidiInputCallback {
public:
    explicit JUCEInputDevice(MIDIInputCallback* callback) : mCallback(callback) {}
    ~JUCEInputDevice() override {
        // Deleting JUCE's device waits for a delivery in progress.
        if (mInput != nullptr)
            mInput->stop();
        // Reset while this object is still whole, because a delivery in progress calls back into
        // it and uses mCallback.
        mInput.reset();
    }

    // Has to succeed before Start or Stop is called, since both use mInput unchecked. JUCE keeps
    // the pointer to this object, so it must stay at one address while the device is open.
    bool Open(const std::string& identifier) {
        mInput = juce::MidiInput::openDevice(juce::String::fromUTF8(identifier.c_str()), this);
        return mInput != nullptr;
    }
    void Start() override { mInput->start(); }
    void Stop() override { mInput->stop(); }

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override {
        // An empty message is dropped here, so the cast to size_t works on positive sizes. The
        // bytes belong to JUCE's message and are valid only during the call.
        const int size = message.getRawDataSize();
        if (size > 0)
            mCallback->HandleIncomingMIDI(this, message.getRawData(), static_cast<size_t>(size));
    }

    // Not owned: it has to outlive this device.
    MIDIInputCallback* mCallback;
    std::unique_ptr<juce::MidiInput> mInput;
};

// OpenOutput builds this only around a device that did open, so Send uses mOutput without a null
// test.
class JUCEOutputDevice : public MIDIOutputDevice {
public:
    explicit JUCEOutputDevice(std::unique_ptr<juce::MidiOutput> output) : mOutput(std::move(output)) {}
    void Send(const uint8_t* bytes, size_t length) override {
        // JUCE takes the length as an int: a larger value would not survive the cast.
        if (length == 0 || length > static_cast<size_t>(std::numeric_limits<int>::max()))
            return;
        // MidiMessage copies the bytes, so the caller's buffer is needed only for the duration of
        // the call.
        mOutput->sendMessageNow(juce::MidiMessage(bytes, static_cast<int>(length)));
    }

private:
    std::unique_ptr<juce::MidiOutput> mOutput;
};

// toStdString yields UTF-8, and opening a device converts the identifier back with fromUTF8, so
// one with non-ASCII characters still matches.
std::vector<MIDIDeviceInfo> ToDeviceList(const juce::Array<juce::MidiDeviceInfo>& devices) {
    std::vector<MIDIDeviceInfo> list;
    for (const juce::MidiDeviceInfo& device : devices)
        list.push_back({device.name.toStdString(), device.identifier.toStdString()});
    return list;
}

class JUCEMIDIDevices : public MIDIDevices {
public:
    std::string GetName() const override { return "JUCE"; }
    std::vector<MIDIDeviceInfo> GetInputDevices() override {
        return ToDeviceList(juce::MidiInput::getAvailableDevices());
    }
    std::vector<MIDIDeviceInfo> GetOutputDevices() override {
        return ToDeviceList(juce::MidiOutput::getAvailableDevices());
    }
    // The device comes back open but not started, which gives the caller time to register it
    // before the first message arrives.
    std::unique_ptr<MIDIInputDevice> OpenInput(const std::string& identifier,
                                               MIDIInputCallback* callback) override {
        auto device = std::make_unique<JUCEInputDevice>(callback);
        if (!device->Open(identifier))
            return nullptr;
        return device;
    }
    std::unique_ptr<MIDIOutputDevice> OpenOutput(const std::string& identifier) override {
        auto output = juce::MidiOutput::openDevice(juce::String::fromUTF8(identifier.c_str()));
        if (output == nullptr)
            return nullptr;
        return std::make_unique<JUCEOutputDevice>(std::move(output));
    }
};

const std::string kSeparator(80, '/');

// Owner given to the virtual ports when the options name none. Without an App instance the
// identifier is built from the product name, so the ports have an owner in that case too.
std::string ApplicationID() {
    if (App* app = App::GetInstance())
        return app->GetAppID();
    return std::string("app.sondrell.") + SONDRELL_PRODUCT_NAME;
}

// Takes the pointer out of the list without deleting the endpoint; a pointer that is not in the
// list changes nothing.
void Erase(MIDI::EndpointList& list, MIDIEndpoint* endpoint) {
    list.erase(std::remove(list.begin(), list.end(), endpoint), list.end());
}

} // namespace

std::unique_ptr<MIDIDevices> CreateJUCEMIDIDevices() {
    return std::make_unique<JUCEMIDIDevices>();
}

// ---------------------------------------------------------------------------------------------------------
// PdrMIDI

PdrMIDI* MIDI::GetInstance() {
    // Built on the first call, so that caller runs the whole constructor including the first
    // device scan. C++ guarantees a single construction even when several threads arrive together.
    static PdrMIDI instance;
    return &instance;
}

MIDI* MIDI::GetManager() {
    return GetInstance();
}

PdrMIDI::PdrMIDI() : PdrMIDI(Options()) {}

// The order matters: services first, then the disposal handler, then mRunning, then the scan, and
// the thread last. Services left null in the options are replaced by the system's own.
PdrMIDI::PdrMIDI(Options options)
    : MIDI(options.queue), mEndpointDisposal(options.queue), mDevices(std::move(options.devices)),
      mVirtualLibrary(std::move(options.virtualLibrary)), mOwner(options.owner), mThread("MIDI"),
      mLogger(GetLogger("v.juce.PdrMIDI")) {
    poco_notice(mLogger, kSeparator);
    if (mDevices == nullptr)
        mDevices = CreateJUCEMIDIDevices();
    if (mVirtualLibrary == nullptr)
        mVirtualLibrary = CreateSystemVirtualMIDILibrary();
    if (mOwner.empty())
        mOwner = ApplicationID();

    // Registered before the first scan, so that no endpoint can be disposed of while its handler
    // is missing.
    mEndpointDisposal.AddHandler(EventHandler<PdrMIDI, MIDIEndpoint*>(this, &PdrMIDI::OnEndpointDisposal));

    // Virtual ports need the library and an installed bus.
    const bool available = mVirtualLibrary->IsLoaded() && mVirtualLibrary->IsBusInstalled() != 0;
    // While this is false, CreateVirtual and DestroyVirtual write their log lines and change
    // nothing.
    mVirtualPortsAvailable.store(available);
    Poco::Thread::sleep(10);
    if (available) {
        poco_information_f(mLogger, "BMIDI Version: 0x%08X Driver Version: 0x%08X",
                           static_cast<unsigned>(mVirtualLibrary->GetVersion()),
                           static_cast<unsigned>(mVirtualLibrary->GetDriverVersion()));
    } else {
        poco_warning(mLogger, "BMIDI is not available.");
        poco_information(mLogger, "Virtual MIDI ports are disabled: no virtual MIDI bus on this system.");
    }

    // Set before the scan and the thread start: ScanDevices and run both return at once while it
    // is false.
    mRunning.store(true);

    if (options.audio) {
        Audio* audio = Audio::CreateInstance(options.queue);
        if (audio != nullptr) {
            std::lock_guard<std::recursive_mutex> guard(Audio::GetSingletonLock());
            audio->mDeviceChanged.AddHandler(
                EventHandler<PdrMIDI, VoidEventArg>(this, &PdrMIDI::OnAudioDeviceChanged));
            // Remembered so that the destructor removes the handler only if it was added.
            mAudioHandler = true;
        }
    }

    // Scans on the constructing thread, so the devices present now have endpoints when the
    // constructor returns, even if no thread is started.
    ScanDevices();
    if (options.thread)
        mThread.start(*this);
    poco_notice(mLogger, kSeparator);
}

// Ends the thread and detaches from the audio events before taking mLock, because a scan in
// progress needs that lock to finish and joining while holding it would never return.
PdrMIDI::~PdrMIDI() {
    mRunning.store(false);
    // Ends the thread's wait early, so that it sees the cleared flag without sitting out the
    // timeout.
    mWake.set();
    // Joined whenever it was started: a thread whose loop has just ended no longer counts as
    // running, yet it still touches its own state until it has ended.
    mThread.join();

    // The audio instance is looked up again rather than remembered, since it may no longer exist.
    if (mAudioHandler) {
        std::lock_guard<std::recursive_mutex> guard(Audio::GetSingletonLock());
        if (Audio* audio = Audio::GetInstance())
            audio->mDeviceChanged.RemoveHandler(
                EventHandler<PdrMIDI, VoidEventArg>(this, &PdrMIDI::OnAudioDeviceChanged));
    }

    std::lock_guard<std::recursive_mutex> guard(mLock);
    {
        // Emptied before the ports go, so a callback arriving during their withdrawal finds no
        // endpoint.
        std::lock_guard<std::mutex> receive(mReceiveLock);
        mVirtualReceivers.clear();
    }
    mVirtualInputPorts.clear();
    mVirtualOutputPorts.clear();
    // Withdraws every published port.
    mPortsByName.clear();

    // Swapped into a local table so that the devices close without mReceiveLock, as in CloseInput.
    // A delivery that gets the lock meanwhile finds no source and returns.
    InputTable inputs;
    {
        std::lock_guard<std::mutex> receive(mReceiveLock);
        inputs.swap(mOpenInputs);
    }
    inputs.clear();
    mOpenOutputs.clear();

    std::lock_guard<std::mutex> disposals(mDisposalLock);
    // These endpoints were announced as removed but their disposal event has not deleted them.
    // OnEndpointDisposal takes an endpoint out of the set before deleting it, so none is deleted
    // twice.
    for (MIDIEndpoint* endpoint : mDisposals)
        delete endpoint;
    mDisposals.clear();
}

// The interval is kept in microseconds, the unit of the clock difference in run. Waking the thread
// makes it compare against the new value at once.
void PdrMIDI::SetRescanInterval(const Poco::Timespan& interval) {
    mRescanInterval.store(interval.totalMicroseconds());
    mWake.set();
}

Poco::Timespan PdrMIDI::GetRescanInterval() const {
    return Poco::Timespan(mRescanInterval.load());
}

// Polls in steps of up to 30 ms. With an interval of 1,000,000 microseconds it rescans in the
// first pass that comes more than one second after the last scan began. Scans started elsewhere do
// not move mLastScan.
void PdrMIDI::run() {
    while (mRunning.load()) {
        Poco::Clock now;
        if (now - mLastScan > mRescanInterval.load()) {
            mLastScan = now;
            ScanDevices();
        } else {
            mWake.tryWait(30);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Device scan

void PdrMIDI::ScanDevices() {
    if (!mRunning.load())
        return;
    // Recursive, so code called during the scan can come back into this class on the same thread
    // without blocking itself.
    std::lock_guard<std::recursive_mutex> guard(mLock);
    ScanInputs();
    ScanOutputs();
}

// Once the entry is gone, HandleIncomingMIDI no longer finds the endpoint, which is what allows
// ScanInputs to dispose of it next. An endpoint without an open device is left as it is.
void PdrMIDI::CloseInput(MIDIEndpoint* endpoint) {
    std::unique_ptr<MIDIInputDevice> device;
    {
        std::lock_guard<std::mutex> receive(mReceiveLock);
        auto it = mOpenInputs.find(endpoint);
        if (it == mOpenInputs.end())
            return;
        device = std::move(it->second);
        mOpenInputs.erase(it);
    }
    // Closed outside the receive lock: closing waits for a delivery that may be waiting for it.
    device.reset();
}

// Expects the endpoint to be out of all lists and tables already. It enters the set before the
// events are raised, so the disposal handler finds it there and the destructor can delete it if
// that handler never runs.
void PdrMIDI::Dispose(MIDIEndpoint* endpoint) {
    {
        std::lock_guard<std::mutex> disposals(mDisposalLock);
        mDisposals.insert(endpoint);
    }
    mEndpointRemoved.Notify(this, endpoint);
    mEndpointDisposal.Notify(this, endpoint);
}

// Starts with every known endpoint as a candidate for removal and strikes out those the system
// still lists. With A and B known and B and C listed, A stays a candidate and is removed, B is
// kept, and C is created and added. The caller holds mLock.
void PdrMIDI::ScanInputs() {
    EndpointList candidates = mInputs;
    EndpointList found;
    for (const MIDIDeviceInfo& device : mDevices->GetInputDevices()) {
        // Compared by identifier, so two devices with the same name keep separate endpoints.
        auto known = std::find_if(mInputs.begin(), mInputs.end(), [&](const MIDIEndpoint* endpoint) {
            return !endpoint->IsVirtual() && endpoint->GetIdentifier() == device.identifier;
        });
        if (known != mInputs.end()) {
            Erase(candidates, *known);
            continue;
        }
        // The application's own virtual output as the system shows it.
        if (std::any_of(mVirtualOutputs.begin(), mVirtualOutputs.end(),
                        [&](const MIDIEndpoint* endpoint) { return endpoint->GetName() == device.name; }))
            continue;
        auto* endpoint = new MIDIEndpoint(MIDIEndpoint::INPUT, device.name, device.identifier, false, mQueue);
        // Restores the switched-off state of a device that was unplugged and has come back. One
        // entry is used up per endpoint, so two devices of the same name need two entries to both
        // stay off.
        auto disabled = std::find(mDisabledInputNames.begin(), mDisabledInputNames.end(), device.name);
        if (disabled != mDisabledInputNames.end()) {
            endpoint->SetActive(false);
            mDisabledInputNames.erase(disabled);
        }
        found.push_back(endpoint);
    }

    for (MIDIEndpoint* endpoint : candidates) {
        // Virtual endpoints share mInputs but are never matched against the system's list, so they
        // always remain candidates and must be passed over.
        if (endpoint->IsVirtual())
            continue;
        // A failed open also clears the active flag, so such a device is remembered as switched
        // off too.
        if (!endpoint->IsActive())
            mDisabledInputNames.push_back(endpoint->GetName());
        CloseInput(endpoint);
        Erase(mInputs, endpoint);
        Dispose(endpoint);
    }

    // Added before the pass below, so that a new device is opened in the same scan.
    for (MIDIEndpoint* endpoint : found) {
        mInputs.push_back(endpoint);
        mEndpointAdded.Notify(this, endpoint);
    }

    // Brings each device in line with its endpoint's active flag. Changing the flag therefore
    // opens or closes nothing by itself; the next scan does.
    for (MIDIEndpoint* endpoint : mInputs) {
        if (endpoint->IsVirtual())
            continue;
        // Read without mReceiveLock, because every change to this table is made with mLock held as
        // well.
        const bool open = mOpenInputs.count(endpoint) > 0;
        const bool active = endpoint->IsActive();
        if (open == active)
            continue;
        if (active) {
            poco_debug_f(mLogger, "Trying to open input port: '%s'", endpoint->GetName());
            std::unique_ptr<MIDIInputDevice> device = mDevices->OpenInput(endpoint->GetIdentifier(), this);
            if (device != nullptr) {
                // Kept as a plain pointer since ownership moves into the table. Start comes after
                // the entry exists: messages from a source not in the table are dropped.
                MIDIInputDevice* started = device.get();
                {
                    std::lock_guard<std::mutex> receive(mReceiveLock);
                    mOpenInputs[endpoint] = std::move(device);
                }
                started->Start();
                poco_debug(mLogger, "SUCCESS!");
            } else {
                // With the flag off, open and active agree again, so later scans do not retry
                // until something activates the endpoint.
                endpoint->SetActive(false);
                poco_debug(mLogger, "FAILED!");
            }
        } else {
            poco_debug_f(mLogger, "Closing input port: '%s'", endpoint->GetName());
            CloseInput(endpoint);
        }
        // Also raised after a failed open, when the change is the cleared active flag.
        mEndpointChanged.Notify(this, endpoint);
    }
}

// Same steps as ScanInputs, but without mReceiveLock: nothing is delivered from an output, and
// Send reads mOpenOutputs under mLock, which the caller holds here.
void PdrMIDI::ScanOutputs() {
    EndpointList candidates = mOutputs;
    EndpointList found;
    for (const MIDIDeviceInfo& device : mDevices->GetOutputDevices()) {
        auto known = std::find_if(mOutputs.begin(), mOutputs.end(), [&](const MIDIEndpoint* endpoint) {
            return !endpoint->IsVirtual() && endpoint->GetIdentifier() == device.identifier;
        });
        if (known != mOutputs.end()) {
            Erase(candidates, *known);
            continue;
        }
        // The application's own virtual input as the system shows it.
        if (std::any_of(mVirtualInputs.begin(), mVirtualInputs.end(),
                        [&](const MIDIEndpoint* endpoint) { return endpoint->GetName() == device.name; }))
            continue;
        auto* endpoint =
            new MIDIEndpoint(MIDIEndpoint::OUTPUT, device.name, device.identifier, false, mQueue);
        auto disabled = std::find(mDisabledOutputNames.begin(), mDisabledOutputNames.end(), device.name);
        if (disabled != mDisabledOutputNames.end()) {
            endpoint->SetActive(false);
            mDisabledOutputNames.erase(disabled);
        }
        found.push_back(endpoint);
    }

    for (MIDIEndpoint* endpoint : candidates) {
        if (endpoint->IsVirtual())
            continue;
        if (!endpoint->IsActive())
            mDisabledOutputNames.push_back(endpoint->GetName());
        // Destroys the device if one was open. Send cannot be using it at this moment, as it would
        // hold mLock.
        mOpenOutputs.erase(endpoint);
        Erase(mOutputs, endpoint);
        Dispose(endpoint);
    }

    for (MIDIEndpoint* endpoint : found) {
        mOutputs.push_back(endpoint);
        mEndpointAdded.Notify(this, endpoint);
    }

    for (MIDIEndpoint* endpoint : mOutputs) {
        if (endpoint->IsVirtual())
            continue;
        const bool open = mOpenOutputs.count(endpoint) > 0;
        const bool active = endpoint->IsActive();
        if (open == active)
            continue;
        if (active) {
            poco_debug_f(mLogger, "Trying to open output port: '%s'", endpoint->GetName());
            std::unique_ptr<MIDIOutputDevice> device = mDevices->OpenOutput(endpoint->GetIdentifier());
            if (device != nullptr) {
                mOpenOutputs[endpoint] = std::move(device);
                poco_debug(mLogger, "SUCCESS!");
            } else {
                endpoint->SetActive(false);
                poco_debug(mLogger, "FAILED!");
            }
        } else {
            poco_debug_f(mLogger, "Closing output port: '%s'", endpoint->GetName());
            mOpenOutputs.erase(endpoint);
        }
        mEndpointChanged.Notify(this, endpoint);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Receiving and sending

void PdrMIDI::HandleIncomingMIDI(MIDIInputDevice* source, const uint8_t* bytes, size_t length) {
    if (!mRunning.load())
        return;
    // Held until Receive returns, so CloseInput cannot take the endpoint out, and its disposal
    // cannot follow, while a message is being passed to it.
    std::lock_guard<std::mutex> receive(mReceiveLock);
    MIDIEndpoint* endpoint = nullptr;
    // The table is keyed by endpoint, so the source is found by searching. A device that has just
    // been taken out for closing is not found, and its message is dropped.
    for (const auto& [candidate, device] : mOpenInputs) {
        if (device.get() == source) {
            endpoint = candidate;
            break;
        }
    }
    // Tested before the message is built, so input nobody listens to costs no allocation.
    if (endpoint == nullptr || !endpoint->HasMessageHandlers())
        return;
    Poco::SharedPtr<MIDIMessage> message(new MIDIMessage(bytes, length));
    if (message->GetType() == 0) {
        poco_debug(mLogger, "Received unknown/unimplemented message type");
        return;
    }
    endpoint->Receive(message);
}

// Messages that cannot be delivered are dropped silently: a null endpoint, an input, or an output
// whose device is not open.
void PdrMIDI::Send(MIDIEndpoint* endpoint, const MIDIMessage& message) {
    if (!mRunning.load())
        return;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (endpoint == nullptr || mOutputs.empty() || !endpoint->IsOutput())
        return;

    std::vector<uint8_t> bytes;
    const int32_t type = message.GetType() & 0xFF;
    if (type == MIDIMessage::SYSTEMEXCLUSIVE) {
        const std::string& sysex = message.GetSysex();
        // System exclusive data goes out exactly as stored, without the 7-bit mask applied to the
        // other kinds.
        bytes.assign(sysex.begin(), sysex.end());
    } else {
        const int size = MIDIMessage::GetKindSize(type);
        // The status byte sits in the lowest 8 bits. With size 3, a packed value of 0x7F3C90 is
        // sent as 90 3C 7F; 0xFF3C90 gives the same bytes, because the last one is masked to 7F.
        const uint32_t packed = message.Pack();
        for (int i = 0; i < size; ++i) {
            // Data bytes carry 7 bits: a larger value would reach the receiver as a status byte.
            const uint8_t mask = i == 0 ? 0xFF : 0x7F;
            bytes.push_back(static_cast<uint8_t>((packed >> (8 * i)) & mask));
        }
    }
    // Covers an empty system exclusive string and a kind whose size is 0.
    if (bytes.empty())
        return;

    auto open = mOpenOutputs.find(endpoint);
    if (open != mOpenOutputs.end()) {
        open->second->Send(bytes.data(), bytes.size());
        return;
    }
    if (endpoint->IsVirtual()) {
        auto port = mVirtualOutputPorts.find(endpoint);
        // A port can be known without having an output connection; the message is then dropped.
        if (port != mVirtualOutputPorts.end() && port->second->GetOutputConnection() != nullptr)
            mVirtualLibrary->Send(port->second->GetOutputConnection(), bytes.data(), bytes.size());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Events

bool PdrMIDI::OnAudioDeviceChanged(void* /*sender*/, VoidEventArg& /*payload*/) {
    // Runs on whichever thread calls the handler; mLock keeps this scan apart from the MIDI
    // thread's.
    if (mRunning.load())
        ScanDevices();
    return false;
}

// Deletes a removed endpoint once no removal event is pending. Until then it raises the disposal
// event again and leaves the endpoint in mDisposals, where the destructor can still find it.
bool PdrMIDI::OnEndpointDisposal(void* /*sender*/, MIDIEndpoint*& endpoint) {
    if (endpoint == nullptr)
        return true;
    // A removed event still waiting in the queue may carry this endpoint: its handlers run first.
    if (mEndpointRemoved.IsPending()) {
        mEndpointDisposal.Notify(this, endpoint);
        return true;
    }
    {
        std::lock_guard<std::mutex> disposals(mDisposalLock);
        // Membership in the set is the right to delete: a second event for the same endpoint finds
        // nothing to erase and stops before touching it.
        if (mDisposals.erase(endpoint) == 0)
            return true;
    }
    delete endpoint;
    // Clears the pointer inside the event itself, so it no longer refers to the deleted endpoint.
    endpoint = nullptr;
    return true;
}

size_t PdrMIDI::GetPendingDisposals() const {
    std::lock_guard<std::mutex> disposals(mDisposalLock);
    return mDisposals.size();
}

// ---------------------------------------------------------------------------------------------------------
// Virtual ports

MIDIEndpoint* PdrMIDI::FindVirtualInput(const std::string& name) const {
    for (MIDIEndpoint* endpoint : mVirtualInputs) {
        if (endpoint->GetName() == name)
            return endpoint;
    }
    return nullptr;
}

MIDIEndpoint* PdrMIDI::FindVirtualOutput(const std::string& name) const {
    for (MIDIEndpoint* endpoint : mVirtualOutputs) {
        if (endpoint->GetName() == name)
            return endpoint;
    }
    return nullptr;
}

// Finds or creates the one port for a name, shared by an input and an output of that name. The map
// owns it until the destructor runs, and since it is held by unique_ptr its address stays the same
// as the map grows, so the endpoint tables can keep plain pointers to it.
BMIDIPort& PdrMIDI::GetPort(const std::string& name) {
    auto it = mPortsByName.find(name);
    if (it == mPortsByName.end()) {
        auto port = std::make_unique<BMIDIPort>(*mVirtualLibrary, mOwner, name);
        // Set at creation, before CreateVirtual gives the port a role, so it is in place when
        // Update runs.
        port->SetReceiver(&PdrMIDI::BMIDIReceiveCallback, this);
        it = mPortsByName.emplace(name, std::move(port)).first;
    }
    return *it->second;
}

void PdrMIDI::CreateInput(const std::string& name) {
    CreateVirtual(name, MIDIEndpoint::INPUT);
}

void PdrMIDI::CreateOutput(const std::string& name) {
    CreateVirtual(name, MIDIEndpoint::OUTPUT);
}

void PdrMIDI::DestroyInput(const std::string& name) {
    DestroyVirtual(name, MIDIEndpoint::INPUT);
}

void PdrMIDI::DestroyOutput(const std::string& name) {
    DestroyVirtual(name, MIDIEndpoint::OUTPUT);
}

// A second request for the same name and direction does nothing. An input and an output may share
// a name; each then has its own endpoint but sets its role on the same port.
void PdrMIDI::CreateVirtual(const std::string& name, int32_t kind) {
    const bool input = kind == MIDIEndpoint::INPUT;
    if (!mRunning.load() || (input ? FindVirtualInput(name) : FindVirtualOutput(name)) != nullptr)
        return;
    const std::string operation = input ? "CreateInput" : "CreateOutput";
    std::lock_guard<std::recursive_mutex> guard(mLock);
    poco_debug_f(mLogger, "%s: '%s'...", operation, name);
    if (mVirtualPortsAvailable.load()) {
        BMIDIPort& port = GetPort(name);
        if (input)
            port.SetInputRole(true);
        else
            port.SetOutputRole(true);
        port.Update();
        // All virtual endpoints carry this same identifier, so the scans check IsVirtual before
        // comparing identifiers.
        auto* endpoint = new MIDIEndpoint(kind, name, "BMIDI", true, mQueue);
        (input ? mVirtualInputPorts : mVirtualOutputPorts)[endpoint] = &port;
        // Needs both steps above: the connection as Update left it and the endpoint's entry in the
        // port table.
        RefreshVirtualReceivers();
        (input ? mInputs : mOutputs).push_back(endpoint);
        mEndpointAdded.Notify(this, endpoint);
        (input ? mVirtualInputs : mVirtualOutputs).push_back(endpoint);
    }
    poco_debug_f(mLogger, "%s: '%s'... DONE!", operation, name);
}

// Switches off one role only, so an endpoint of the other direction with the same name keeps its
// port. The port object stays in mPortsByName and is reused if the name is created again.
void PdrMIDI::DestroyVirtual(const std::string& name, int32_t kind) {
    const bool input = kind == MIDIEndpoint::INPUT;
    const std::string operation = input ? "DestroyInput" : "DestroyOutput";
    poco_debug_f(mLogger, "%s: '%s'...", operation, name);
    if (!mRunning.load())
        return;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mVirtualPortsAvailable.load()) {
        BMIDIPort& port = GetPort(name);
        if (input)
            port.SetInputRole(false);
        else
            port.SetOutputRole(false);
        port.Update();
        // The receive table is keyed by connection, so it is rebuilt as soon as Update has run.
        RefreshVirtualReceivers();
        if (MIDIEndpoint* endpoint = input ? FindVirtualInput(name) : FindVirtualOutput(name)) {
            (input ? mVirtualInputPorts : mVirtualOutputPorts).erase(endpoint);
            Erase(input ? mInputs : mOutputs, endpoint);
            Erase(input ? mVirtualInputs : mVirtualOutputs, endpoint);
            // Rebuilt again now that the endpoint has left the port table, so that no pointer to
            // it is left for OnBMIDIReceive when Dispose hands it over for deletion.
            RefreshVirtualReceivers();
            Dispose(endpoint);
        }
    }
    poco_debug_f(mLogger, "%s: '%s'... DONE!", operation, name);
}

// Static because the library takes a plain function; user is the object pointer that GetPort
// registered with the port.
void PdrMIDI::BMIDIReceiveCallback(VirtualMIDILibrary::Connection connection, const uint8_t* bytes,
                                   size_t length, void* user) {
    if (user != nullptr)
        static_cast<PdrMIDI*>(user)->OnBMIDIReceive(connection, bytes, length);
}

// Builds the table afresh from the input ports and leaves out those without a connection. It takes
// mReceiveLock itself, and that mutex is not recursive, so the caller must not hold it.
void PdrMIDI::RefreshVirtualReceivers() {
    std::lock_guard<std::mutex> receive(mReceiveLock);
    mVirtualReceivers.clear();
    for (const auto& [endpoint, port] : mVirtualInputPorts) {
        if (port->GetInputConnection() != nullptr)
            mVirtualReceivers[port->GetInputConnection()] = endpoint;
    }
}

void PdrMIDI::OnBMIDIReceive(VirtualMIDILibrary::Connection connection, const uint8_t* bytes, size_t length) {
    if (!mRunning.load() || connection == nullptr)
        return;
    // Held through Receive, so RefreshVirtualReceivers, and with it the disposal in
    // DestroyVirtual, waits until this message has been passed on.
    std::lock_guard<std::mutex> receive(mReceiveLock);
    auto it = mVirtualReceivers.find(connection);
    if (it == mVirtualReceivers.end() || !it->second->HasMessageHandlers())
        return;
    Poco::SharedPtr<MIDIMessage> message(new MIDIMessage(bytes, length));
    if (message->GetType() == 0) {
        poco_debug(mLogger, "Received unknown/unimplemented message type");
        return;
    }
    it->second->Receive(message);
}

} // namespace v
