#pragma once

// The MIDI traffic log: a view whose only child is a log view coloured by the MIDI log's
// highlighter, one line per message, for example
//   RECEIVE    | ENDPOINT(Port A) TYPE(NOTE_ON) CHANNEL(1) DATA1(60) DATA2(100)
// The owner hands it messages (LogMessage); in monitor mode it also listens, while active, to a
// MIDI manager and to every input endpoint of it: endpoint arrivals and departures, received
// messages and the RPN and NRPN changes the endpoints assemble. Endpoint names are outside text
// and go through GUILogView::ForeignText.
//
// Failures: none reported, nothing thrown; a null message is ignored. The endpoints' RPN
// assembly, switched on while monitoring, stays on after deactivation (other listeners may rely
// on it).
//
// Main thread only: the manager's and the endpoints' events are delivered through the event
// queue they are bound to (the application's), so the handlers run on the thread that flushes it.

#include "v_events/v_Event.h"
#include "v_gui/text/v_GUITrafficLogView.h"
#include "v_midi/v_MIDI.h"
#include "v_midi/v_MIDIMessage.h"

#include <Poco/SharedPtr.h>

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace v {

class GUIMIDILogView : public GUITrafficLogView {
public:
    using Ptr = RefPtr<GUIMIDILogView>;

    /// Line kinds, bits of SetLineKind. Sent lines are not consulted here: LogMessage writes
    /// what its caller hands it.
    enum LineKind { CONNECT_LINES = 0, DISCONNECT_LINES = 1, RECEIVED_LINES = 2, SENT_LINES = 3 };

    /// Inactive, every type, channel and line kind on, RPN and NRPN shown. In monitor mode the
    /// view follows the manager (the process's one when none is given).
    explicit GUIMIDILogView(bool monitor, MIDI* manager = nullptr);
    /// Deactivates (leaving the manager and the endpoints in monitor mode).
    ~GUIMIDILogView() override;

    void SetActive(bool active);
    bool IsActive() const { return mActive; }

    /// One message, received (stamped with its own time) or sent (stamped now), unless the type
    /// or channel filter drops it.
    void LogMessage(const std::string& endpointName, const MIDIMessage& message, bool received);

    /// A channel above 15 is ignored.
    void SetChannelFilter(unsigned channel, bool on);
    /// A type outside 0 to 255 is ignored.
    void SetTypeFilter(int type, bool on);
    void SetLineKind(int kind, bool on);
    void SetShowRPN(bool on) { mShowRPN = on; }
    void SetShowNRPN(bool on) { mShowNRPN = on; }
    /// Data values as "0x" and at least two upper-case hexadecimal digits.
    void SetHexValues(bool on) { mHexValues = on; }
    /// DATA1 of note-on and note-off as a note name; note 60 is C in the middle-C octave.
    void SetNoteNames(bool on) { mNoteNames = on; }
    void SetMiddleCOctave(int octave) { mMiddleCOctave = octave; }

    /// A data value as the log writes it.
    std::string FormatValue(int value) const;

    /// Handlers, registered in monitor mode while active; each answers false.
    bool OnEndpointAdded(void* sender, MIDIEndpoint*& endpoint);
    bool OnEndpointRemoved(void* sender, MIDIEndpoint*& endpoint);
    bool OnMessage(void* sender, Poco::SharedPtr<MIDIMessage>& message);
    bool OnRPNMessage(void* sender, MIDIRPNMessage& rpn);

private:
    bool LineKindOn(int kind) const { return Bit(mLineKinds, kind); }
    bool ChannelOn(int channel) const { return channel < 0 || channel > 15 || mChannelFilter.test(channel); }
    MIDI* Manager();
    void Listen(MIDIEndpoint& endpoint);
    void Leave(MIDIEndpoint& endpoint);
    void AddEndpointLine(const char* word, const MIDIEndpoint& endpoint);

    bool mActive = false;
    bool mMonitor;
    MIDI* mManager;
    bool mHexValues = false;
    bool mNoteNames = false;
    int mMiddleCOctave = 4;
    std::bitset<256> mTypeFilter;
    std::uint32_t mLineKinds = 0b1111;
    std::bitset<16> mChannelFilter;
    bool mShowRPN = true;
    bool mShowNRPN = true;
    Subscriptions mManagerSubscriptions;
    /// Each monitored input's message events.
    std::map<const MIDIEndpoint*, Subscriptions> mEndpointSubscriptions;
};

} // namespace v
