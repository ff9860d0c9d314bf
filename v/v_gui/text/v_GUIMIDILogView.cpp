/*
 * Writes MIDI traffic and the coming and going of input endpoints as log lines. With mMonitor set,
 * activating subscribes to the manager and to each of its inputs, whose messages then reach
 * LogMessage through OnMessage; otherwise activating only lets LogMessage through. The checks are
 * spread along that path: OnMessage tests the line kind, LogMessage the type and the channel. RPN
 * and NRPN messages take a route of their own through OnRPNMessage, which has its own switches.
 */
#include "v_gui/text/v_GUIMIDILogView.h"

#include "v_base/v_Text.h"
#include "v_gui/text/v_SyntaxHighlighters.h"
#include "v_midi/v_MIDIMessageType.h"

#include <Poco/NumberFormatter.h>
#include <Poco/String.h>
#include <Poco/Timestamp.h>

#include <array>

namespace v {

namespace {

// Indexed by note number modulo 12, so C must stay first.
const std::array<const char*, 12> kNoteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                "F#", "G",  "G#", "A",  "A#", "B"};

// Channels count from 0 in the code and from 1 in the log: channel 0 is written as "CHANNEL(1) ".
// The blank at the end separates it from the next field.
std::string Channel(int channel) {
    return "CHANNEL(" + std::to_string(channel + 1) + ") ";
}

} // namespace

GUIMIDILogView::GUIMIDILogView(bool monitor, MIDI* manager)
    : GUITrafficLogView("midiLogView", new SyntaxHighlightingMIDILog()), mMonitor(monitor),
      mManager(manager) {
    mTypeFilter.set();
    mChannelFilter.set();
}

GUIMIDILogView::~GUIMIDILogView() {
    SetActive(false);
}

// The manager is looked up on first need and then kept. SetActive asks for it only when mMonitor
// is set.
MIDI* GUIMIDILogView::Manager() {
    if (mManager == nullptr)
        mManager = MIDI::GetManager();
    return mManager;
}

void GUIMIDILogView::SetChannelFilter(unsigned channel, bool on) {
    // The filter counts from 0, so the channel logged as 16 is bit 15. A negative number converted
    // to unsigned becomes large and is ignored too.
    if (channel <= 15)
        mChannelFilter.set(channel, on);
}

void GUIMIDILogView::SetTypeFilter(int type, bool on) {
    if (type >= 0 && type <= 255)
        mTypeFilter.set(static_cast<std::size_t>(type), on);
}

void GUIMIDILogView::SetLineKind(int kind, bool on) {
    SetBit(mLineKinds, kind, on);
}

// Two is the least number of hex digits, not the most: 7 becomes "0x07" and 8192 becomes "0x2000".
std::string GUIMIDILogView::FormatValue(int value) const {
    if (!mHexValues)
        return std::to_string(value);
    return "0x" + Poco::NumberFormatter::formatHex(static_cast<unsigned>(value), 2);
}

void GUIMIDILogView::AddEndpointLine(const char* word, const MIDIEndpoint& endpoint) {
    GetLogView()->AddLine(std::string(word) + "ENDPOINT(" + GUILogView::ForeignText(endpoint.GetName()) + ")",
                          Poco::Timestamp());
}

void GUIMIDILogView::Listen(MIDIEndpoint& endpoint) {
    // Listening again replaces the endpoint's subscriptions.
    mEndpointSubscriptions[&endpoint] =
        Subscriptions(endpoint.mMessageReceived.Connect(this, &GUIMIDILogView::OnMessage),
                      endpoint.mRPNReceived.Connect(this, &GUIMIDILogView::OnRPNMessage));
    endpoint.SetRPNDetection(true);
}

// Drops the subscriptions only; the RPN detection that Listen switched on is left as it is.
void GUIMIDILogView::Leave(MIDIEndpoint& endpoint) {
    mEndpointSubscriptions.erase(&endpoint);
}

void GUIMIDILogView::SetActive(bool active) {
    if (active == mActive)
        return;
    mActive = active;
    if (mMonitor) {
        MIDI& midi = *Manager();
        if (mActive) {
            mManagerSubscriptions =
                Subscriptions(midi.mEndpointAdded.Connect(this, &GUIMIDILogView::OnEndpointAdded),
                              midi.mEndpointRemoved.Connect(this, &GUIMIDILogView::OnEndpointRemoved));
            for (MIDIEndpoint* endpoint : midi.GetInputs()) {
                // Written before Listen, so the endpoint's CONNECT line stands ahead of its
                // messages.
                if (LineKindOn(CONNECT_LINES))
                    AddEndpointLine("CONNECT    | ", *endpoint);
                Listen(*endpoint);
            }
        } else {
            // The manager's events are dropped first, so the loop below is then the one source of
            // DISCONNECT lines.
            mManagerSubscriptions.Clear();
            for (MIDIEndpoint* endpoint : midi.GetInputs()) {
                if (LineKindOn(DISCONNECT_LINES))
                    AddEndpointLine("DISCONNECT | ", *endpoint);
                Leave(*endpoint);
            }
        }
    }
    NotifyActiveChanged(mActive);
}

// Takes received and sent messages alike and does not look at the line kinds, so a caller that
// wants them respected tests them first, as OnMessage does.
void GUIMIDILogView::LogMessage(const std::string& endpointName, const MIDIMessage& message, bool received) {
    if (!mActive)
        return;
    const int type = message.GetType();
    // The range is tested before the filter, because bitset::test throws for a position outside
    // the set.
    if (type < 0 || type > 255 || !mTypeFilter.test(static_cast<std::size_t>(type)))
        return;
    const int channel = message.GetChannel();
    // Types from SYSTEMEXCLUSIVE to SONGSELECT are logged without a channel, so the channel filter
    // does not apply to them.
    if ((type < MIDIMessage::SYSTEMEXCLUSIVE || type > MIDIMessage::SONGSELECT) && !ChannelOn(channel))
        return;
    std::string line = received ? "RECEIVE    | " : "SEND       | ";
    line += "ENDPOINT(" + GUILogView::ForeignText(endpointName) + ") ";
    line += "TYPE(" + MIDIMessageType::ToString(type) + ") ";
    switch (type) {
    case MIDIMessage::NOTE_OFF:
    case MIDIMessage::NOTE_ON: {
        line += Channel(channel);
        const int note = message.GetData1();
        // With mMiddleCOctave at 3, note 60 gives 60 % 12 = 0 and 60 / 12 + 3 - 5 = 3, hence "C3";
        // note 61 gives "C#3". A negative note would index outside the names, so it is written as
        // a number.
        if (mNoteNames && note >= 0)
            line += std::string("DATA1(") + kNoteNames[static_cast<std::size_t>(note % 12)] +
                    std::to_string(note / 12 + mMiddleCOctave - 5) + ") ";
        else
            line += "DATA1(" + FormatValue(note) + ") ";
        line += "DATA2(" + FormatValue(message.GetData2()) + ") ";
        break;
    }
    case MIDIMessage::POLYPRESSURE:
    case MIDIMessage::CONTROLCHANGE:
        line += Channel(channel) + "DATA1(" + FormatValue(message.GetData1()) + ") DATA2(" +
                FormatValue(message.GetData2()) + ") ";
        break;
    case MIDIMessage::PROGRAMCHANGE:
    case MIDIMessage::CHANNELPRESSURE:
    case MIDIMessage::PITCHBEND:
        line += Channel(channel) + "DATA(" + FormatValue(message.GetData1()) + ") ";
        break;
    // The bytes go through BytesToHexString whatever mHexValues says.
    case MIDIMessage::SYSTEMEXCLUSIVE:
        line += "DATA(" + BytesToHexString(message.GetSysex()) + ") ";
        break;
    case MIDIMessage::QUARTERFRAME:
    case MIDIMessage::SONGPOSITION:
    case MIDIMessage::SONGSELECT:
        line += "DATA(" + FormatValue(message.GetData1()) + ") ";
        break;
    // Any other type is logged without data, so its line ends after TYPE.
    default:
        break;
    }
    // Each field ends with a blank to separate it from the next, which leaves one too many at the
    // end.
    Poco::trimRightInPlace(line);
    // A received message carries its own time; a sent one is stamped with the moment of logging.
    GetLogView()->AddLine(line, received ? message.GetTime() : Poco::Timestamp());
}

// Outputs are ignored. SetActive connects this handler only when mMonitor is set; without it, a
// direct call writes the line but does not listen.
bool GUIMIDILogView::OnEndpointAdded(void* /*sender*/, MIDIEndpoint*& endpoint) {
    if (endpoint == nullptr || !endpoint->IsInput())
        return false;
    if (mMonitor)
        Listen(*endpoint);
    if (LineKindOn(CONNECT_LINES))
        AddEndpointLine("CONNECT    | ", *endpoint);
    return false;
}

bool GUIMIDILogView::OnEndpointRemoved(void* /*sender*/, MIDIEndpoint*& endpoint) {
    if (endpoint != nullptr && endpoint->IsInput() && LineKindOn(DISCONNECT_LINES))
        AddEndpointLine("DISCONNECT | ", *endpoint);
    return false;
}

// The sender must be the MIDIEndpoint itself, since the cast from an untyped pointer checks
// nothing.
bool GUIMIDILogView::OnMessage(void* sender, Poco::SharedPtr<MIDIMessage>& message) {
    if (message.isNull() || sender == nullptr || !LineKindOn(RECEIVED_LINES))
        return false;
    LogMessage(static_cast<MIDIEndpoint*>(sender)->GetName(), *message, true);
    return false;
}

// Does not pass through LogMessage, so the type filter has no effect here; the channel filter is
// tested directly, and mShowRPN or mShowNRPN decides by the kind of message. Parameter and value
// are written in decimal even when mHexValues is on.
bool GUIMIDILogView::OnRPNMessage(void* sender, MIDIRPNMessage& rpn) {
    if (sender == nullptr || !LineKindOn(RECEIVED_LINES) || !ChannelOn(rpn.GetChannel()))
        return false;
    if (!(rpn.IsNRPN() ? mShowNRPN : mShowRPN))
        return false;
    const auto* endpoint = static_cast<MIDIEndpoint*>(sender);
    // Not trimmed: the line ends with a blank after the last bracket.
    GetLogView()->AddLine("RECEIVE    | ENDPOINT(" + GUILogView::ForeignText(endpoint->GetName()) +
                              ") TYPE(" + (rpn.IsNRPN() ? "NRPN" : "RPN") + ") " + Channel(rpn.GetChannel()) +
                              "PARAMETER(" + std::to_string(rpn.GetParameter()) + ") VALUE(" +
                              std::to_string(rpn.GetValue()) + ") ",
                          Poco::Timestamp());
    return false;
}

} // namespace v
