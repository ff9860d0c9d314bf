#pragma once

// The MIDI manager and its endpoints.
//
// Every MIDI port the application can use, a device of the system's MIDI service or a virtual
// port of the application's own, is a MIDIEndpoint: an input or an output with a name. The
// manager (MIDI, implemented by the back end PdrMIDI) keeps the endpoints in lists, raises an
// event when one is added, removed, or has its device opened or closed, remembers which endpoints
// the user disabled (the device setup, stored in "midi.cfg") and sends messages to outputs.
// Incoming messages are raised by each input endpoint on its own events.
//
// Every event here is bound to an event queue when its owner is made (normally the application's),
// so handlers run on the thread that flushes that queue, whatever thread raised the event.

#include "v_app/v_ApplicationEventQueue.h"
#include "v_base/v_VarMap.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_midi/v_MIDIMessage.h"

#include <Poco/SharedPtr.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class PdrMIDI;

/// One MIDI port. Made and destroyed only by the manager; handed out as a plain pointer, and held
/// across events by a Link, which empties when the manager destroys the endpoint.
class MIDIEndpoint : public LinkTarget<MIDIEndpoint> {
public:
    static constexpr int32_t INPUT = 0;
    static constexpr int32_t OUTPUT = 1;

    /// Both events are bound to the queue (the application's unless another is given).
    MIDIEndpoint(int32_t kind, const std::string& name, const std::string& identifier, bool isVirtual,
                 EventQueue* queue = GetApplicationEventQueue());
    MIDIEndpoint(const MIDIEndpoint&) = delete;
    MIDIEndpoint& operator=(const MIDIEndpoint&) = delete;
    ~MIDIEndpoint() override = default;

    int32_t GetKind() const { return mKind; }
    bool IsInput() const { return mKind == INPUT; }
    bool IsOutput() const { return mKind == OUTPUT; }
    const std::string& GetName() const { return mName; }
    const std::string& GetIdentifier() const { return mIdentifier; }
    bool IsVirtual() const { return mVirtual; }

    /// The enabled flag: the back end keeps the device open exactly while it is true (changes take
    /// effect at its next device scan). SetActive answers the previous value.
    bool IsActive() const { return mActive.load(); }
    bool SetActive(bool active) { return mActive.exchange(active); }

    /// While on, received CONTROLCHANGE messages feed the RPN/NRPN detector. A listener of
    /// mRPNReceived switches it on.
    bool IsRPNDetection() const { return mRPNDetection.load(); }
    void SetRPNDetection(bool on) { mRPNDetection.store(on); }

    /// True when the message event has at least one handler (read under its handler lock).
    bool HasMessageHandlers() const;

    /// Raises the message event with this endpoint as sender and, while RPN detection is on and
    /// the message is a CONTROLCHANGE, feeds the detector and raises the RPN event for each record
    /// it completes. Called on the receiving thread.
    void Receive(const Poco::SharedPtr<MIDIMessage>& message);

    Event<Poco::SharedPtr<MIDIMessage>> mMessageReceived;
    Event<MIDIRPNMessage> mRPNReceived;

private:
    const int32_t mKind;
    const std::string mName;
    const std::string mIdentifier;
    const bool mVirtual;
    std::atomic<bool> mActive{true};
    std::atomic<bool> mRPNDetection{false};
    std::mutex mDetectorLock;
    MIDIRPNDetector mDetector;
};

/// The MIDI manager: endpoint lists, the disabled names of the device setup and the send
/// operations built on the back end's Send. All lists are guarded by the MIDI lock (recursive);
/// the accessors answer copies so that callers never work while holding it.
class MIDI {
public:
    using EndpointList = std::vector<MIDIEndpoint*>;
    using NameList = std::vector<std::string>;

    /// The process's one manager (the back end), made on the first call and destroyed at process exit.
    static PdrMIDI* GetInstance();
    /// The same manager, for callers that know only this interface.
    static MIDI* GetManager();

    /// The process-wide MIDI parameter map, read when the manager is made: "deviceSetup" (text) is
    /// the device-setup XML of the last run. Not locked; filled by the application beforehand.
    static VarMap& GetParameters();

    virtual ~MIDI();
    MIDI(const MIDI&) = delete;
    MIDI& operator=(const MIDI&) = delete;

    /// Virtual ports of the application (the base does nothing).
    virtual void CreateInput(const std::string& /*name*/) {}
    virtual void DestroyInput(const std::string& /*name*/) {}
    virtual void CreateOutput(const std::string& /*name*/) {}
    virtual void DestroyOutput(const std::string& /*name*/) {}
    /// Sends one message to one output endpoint; nothing happens for none, an input or a message
    /// without bytes. No result: failures are silent.
    virtual void Send(MIDIEndpoint* endpoint, const MIDIMessage& message) = 0;

    void Send(MIDIEndpoint* endpoint, const std::vector<MIDIMessage>& messages);
    void Send(MIDIEndpoint* endpoint, const MIDIRPNMessage& message);
    /// To every output endpoint (a copy of the list, the lock released before sending).
    void SendToAll(const MIDIMessage& message);
    void SendToAll(const std::vector<MIDIMessage>& messages);
    void SendToAll(const MIDIRPNMessage& message);

    EndpointList GetInputs() const;
    EndpointList GetOutputs() const;
    /// The endpoint at a position of the list, or none past its end.
    MIDIEndpoint* GetInput(size_t index) const;
    MIDIEndpoint* GetOutput(size_t index) const;
    /// The first endpoint whose name equals the text exactly (case-sensitive), or none.
    MIDIEndpoint* FindInput(const std::string& name) const;
    MIDIEndpoint* FindOutput(const std::string& name) const;
    /// Raises the added event for every input, then every output endpoint.
    void AnnounceEndpoints();

    /// Names of disabled endpoints that are not present at the moment.
    NameList GetDisabledInputNames() const;
    NameList GetDisabledOutputNames() const;

    /// The device-setup XML ("midi.cfg"): only the disabled endpoints, by name. A name that could
    /// not be read back (see IsStorableName) is left out, with a warning.
    std::string GetDeviceSetupXML() const;
    /// True when a port name can be stored in the device setup and read back unchanged: valid UTF-8
    /// without control characters other than tab and line feed.
    static bool IsStorableName(const std::string& name);

    std::recursive_mutex& GetLock() const { return mLock; }
    EventQueue* GetQueue() const { return mQueue; }

    Event<MIDIEndpoint*> mEndpointAdded;
    Event<MIDIEndpoint*> mEndpointRemoved;
    Event<MIDIEndpoint*> mEndpointChanged;

protected:
    /// Binds the three events to the queue and reads the device setup from the parameter map.
    explicit MIDI(EventQueue* queue);

    /// Reads the disabled names from a device-setup text. False (and the lists left as they were)
    /// when the text is not well-formed XML.
    bool ReadDeviceSetup(const std::string& xml);

    EventQueue* const mQueue;
    mutable std::recursive_mutex mLock;
    EndpointList mInputs;
    EndpointList mVirtualInputs;
    NameList mDisabledInputNames;
    EndpointList mOutputs;
    EndpointList mVirtualOutputs;
    NameList mDisabledOutputNames;
};

} // namespace v
