#pragma once

// The MIDI back end: the one implementation of the MIDI manager.
//
// PdrMIDI finds the system's MIDI devices (through JUCE in the program), keeps one endpoint for
// every input and output device, opens and closes the devices according to each endpoint's active
// flag, receives from open inputs and sends to open outputs. A thread of its own scans the devices
// again every 3 seconds; a change of the audio devices triggers a scan at once. It also owns the
// application's virtual ports and their records.
//
// Locks: the MIDI lock (of the manager, recursive) is held for a whole scan, a whole send and each
// virtual-port operation. The receive callbacks never take it: they find their endpoint under a
// lock of their own, which a scan or a port withdrawal takes only to take the entry out, before the
// device is closed. An endpoint that leaves its list is destroyed on the thread that flushes the
// manager's queue, after every handler of its removed event has run.

#include "v_app/v_ApplicationEventQueue.h"
#include "v_events/v_Event.h"
#include "v_midi/native/v_MIDI_Devices.h"
#include "v_midi/native/v_VirtualMIDI.h"
#include "v_midi/v_MIDI.h"

#include <Poco/Clock.h>
#include <Poco/Event.h>
#include <Poco/Logger.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <Poco/Timespan.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace v {

class PdrMIDI : public MIDI, public Poco::Runnable, public MIDIInputCallback {
public:
    struct Options {
        /// The system's MIDI service; none: JUCE.
        std::unique_ptr<MIDIDevices> devices;
        /// The virtual MIDI bus; none: the platform's.
        std::unique_ptr<VirtualMIDILibrary> virtualLibrary;
        /// Where the events are delivered; the application's queue unless set.
        EventQueue* queue = GetApplicationEventQueue();
        /// Make the audio player (its device changes trigger scans, delivered through the queue)
        /// when it does not exist yet.
        bool audio = true;
        /// The owner name of virtual ports; empty: the application identifier.
        std::string owner;
        /// Start the rescan thread.
        bool thread = true;
    };

    /// The program's back end: JUCE devices, the platform's virtual bus, the application's queue.
    PdrMIDI();
    explicit PdrMIDI(Options options);
    ~PdrMIDI() override;

    void CreateInput(const std::string& name) override;
    void DestroyInput(const std::string& name) override;
    void CreateOutput(const std::string& name) override;
    void DestroyOutput(const std::string& name) override;
    void Send(MIDIEndpoint* endpoint, const MIDIMessage& message) override;
    using MIDI::Send;

    /// One full device scan (inputs, then outputs). Nothing while not running.
    void ScanDevices();
    /// The rescan thread's body.
    void run() override;

    bool IsRunning() const { return mRunning.load(); }
    bool AreVirtualPortsAvailable() const { return mVirtualPortsAvailable.load(); }
    /// The virtual endpoint of that name, or none. Read without the lock: the virtual lists change
    /// only in the four virtual-port operations, all on the main thread.
    MIDIEndpoint* FindVirtualInput(const std::string& name) const;
    MIDIEndpoint* FindVirtualOutput(const std::string& name) const;

    /// Time between two scans of the thread (3 s).
    void SetRescanInterval(const Poco::Timespan& interval);
    Poco::Timespan GetRescanInterval() const;

    /// From the system's MIDI service (its input thread).
    void HandleIncomingMIDI(MIDIInputDevice* source, const uint8_t* bytes, size_t length) override;
    /// From the virtual bus (its thread).
    void OnBMIDIReceive(VirtualMIDILibrary::Connection connection, const uint8_t* bytes, size_t length);

    /// Audio device change (main thread): scans at once. Answers false so later handlers still run.
    bool OnAudioDeviceChanged(void* sender, VoidEventArg& payload);
    /// Destroys an endpoint that left its list, once its removed event has been delivered.
    bool OnEndpointDisposal(void* sender, MIDIEndpoint*& endpoint);

    /// Number of endpoints that left their list and are not destroyed yet.
    size_t GetPendingDisposals() const;

    Event<MIDIEndpoint*> mEndpointDisposal;

private:
    using InputTable = std::unordered_map<MIDIEndpoint*, std::unique_ptr<MIDIInputDevice>>;
    using OutputTable = std::unordered_map<MIDIEndpoint*, std::unique_ptr<MIDIOutputDevice>>;
    using PortTable = std::unordered_map<MIDIEndpoint*, BMIDIPort*>;

    void ScanInputs();
    void ScanOutputs();
    void CloseInput(MIDIEndpoint* endpoint);
    /// Removes an endpoint from its list (the caller holds the MIDI lock), raises the removed event
    /// and hands it to disposal.
    void Dispose(MIDIEndpoint* endpoint);
    BMIDIPort& GetPort(const std::string& name);
    void CreateVirtual(const std::string& name, int32_t kind);
    void DestroyVirtual(const std::string& name, int32_t kind);
    /// Rebuilds the table in which the virtual receive callback finds its endpoint.
    void RefreshVirtualReceivers();
    static void BMIDIReceiveCallback(VirtualMIDILibrary::Connection connection, const uint8_t* bytes,
                                     size_t length, void* user);

    std::unique_ptr<MIDIDevices> mDevices;
    std::unique_ptr<VirtualMIDILibrary> mVirtualLibrary;
    std::string mOwner;

    /// Open devices; the receive callbacks look sources up under mReceiveLock.
    InputTable mOpenInputs;
    OutputTable mOpenOutputs;
    mutable std::mutex mReceiveLock;

    std::atomic<bool> mRunning{false};
    Poco::Thread mThread;
    Poco::Event mWake;
    Poco::Clock mLastScan; // monotonic
    std::atomic<Poco::Timespan::TimeDiff> mRescanInterval{3000000};

    std::atomic<bool> mVirtualPortsAvailable{false};
    std::unordered_map<std::string, std::unique_ptr<BMIDIPort>> mPortsByName;
    PortTable mVirtualInputPorts;
    PortTable mVirtualOutputPorts;
    /// Input connection to virtual input endpoint, for the receive callback (under mReceiveLock).
    std::unordered_map<VirtualMIDILibrary::Connection, MIDIEndpoint*> mVirtualReceivers;

    /// Endpoints waiting for their disposal.
    std::unordered_set<MIDIEndpoint*> mDisposals;
    mutable std::mutex mDisposalLock;

    bool mAudioHandler = false;
    Poco::Logger& mLogger;
};

} // namespace v
