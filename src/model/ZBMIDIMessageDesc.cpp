/*
 * Builds, copies, compares and prints the description of one MIDI message. A description pairs a
 * template message with three slots that say where channel, data1 and data2 get their numbers.
 * ToString takes its numbers from the message built for a control, or from the template without
 * one, and lets the slots decide whether a number, a key or "i" is shown.
 */
#include "model/ZBMIDIMessageDesc.h"

#include "model/ZBControl.h"
#include "v_midi/v_MIDIMessageType.h"

#include <algorithm>

ZBMIDIMessageDesc::ZBMIDIMessageDesc(int32_t status) : mMessage(0, status, 0, 0) {
    mValues[CHANNEL].scaleMax = 15;
    // Pitch bend is one 14-bit number, the other data are 7-bit. The ranges are set here only:
    // SetMessage with another kind leaves them as they are.
    mValues[DATA1].scaleMax = status == v::MIDIMessage::PITCHBEND ? 16383 : 127;
    mValues[DATA2].scaleMax = 127;
}

ZBMIDIMessageDesc::ZBMIDIMessageDesc(const ZBMIDIMessageDesc& other)
    : v::RefCounted(), ZBConnectedMessageDesc(other), mMessage(other.mMessage), mValues(other.mValues) {}

ZBMIDIMessageDesc& ZBMIDIMessageDesc::operator=(const ZBMIDIMessageDesc& other) {
    if (this == &other)
        return *this;
    ZBConnectedMessageDesc::operator=(other);
    mMessage = other.mMessage;
    mValues = other.mValues;
    return *this;
}

bool ZBMIDIMessageDesc::operator==(const ZBMIDIMessageDesc& other) const {
    return SharedEquals(other) && mMessage.Equals(other.mMessage) && mValues == other.mValues;
}

// The default 0 is also the index of CHANNEL, so ToString treats the channel slot as the value
// slot of any kind not listed.
int ZBMIDIMessageDesc::GetValueSlot(int32_t status) {
    switch (status) {
    case v::MIDIMessage::NOTE_OFF:
    case v::MIDIMessage::NOTE_ON:
    case v::MIDIMessage::POLYPRESSURE:
    case v::MIDIMessage::CONTROLCHANGE:
        return 2;
    case v::MIDIMessage::PROGRAMCHANGE:
    case v::MIDIMessage::CHANNELPRESSURE:
    case v::MIDIMessage::PITCHBEND:
    case v::MIDIMessage::SONGSELECT:
        return 1;
    default:
        return 0;
    }
}

std::string ZBMIDIMessageDesc::ToString(const ZBControl* control) const {
    const v::MIDIMessage m = control != nullptr ? ZBControl::MakeMIDIMessage(*control, *this) : mMessage;
    std::string text = v::MIDIMessageType::ToString(m.GetType()) + " ";
    if (m.GetType() == v::MIDIMessage::SYSTEMEXCLUSIVE)
        return text;
    // Channels are stored from 0 and shown from 1: channel 0 prints as "1".
    const int32_t numbers[3] = {m.GetChannel() + 1, m.GetData1(), m.GetData2()};
    // The cap of 3 keeps the loop inside both numbers and mValues.
    const int count = std::min(v::MIDIMessage::GetKindSize(m.GetType()), 3);
    const int valueSlot = GetValueSlot(m.GetType());
    for (int i = 0; i < count; ++i) {
        const ZBMIDIMessageValue& slot = mValues[static_cast<size_t>(i)];
        switch (slot.type) {
        case ZBMessagePartSource::VALUE:
        case ZBMessagePartSource::PROPERTY:
            // Only the value slot shows its key. On a NOTE_ON, a VALUE slot with key "x" prints
            // "x" in data2 but its number in data1.
            text += i == valueSlot ? slot.key : std::to_string(numbers[i]);
            break;
        case ZBMessagePartSource::INDEX:
            // A grid has no single index to show, so it prints "i", as does a call without a
            // control.
            text += control != nullptr && control->GetType() != ZBControlType::GRID
                        ? std::to_string(numbers[i])
                        : std::string("i");
            break;
        default:
            text += std::to_string(numbers[i]);
            break;
        }
        text += " ";
    }
    return text;
}
