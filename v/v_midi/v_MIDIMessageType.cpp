/*
 * Translates MIDI message kinds to names and back, both directions reading the same constant
 * table.
 */
#include "v_midi/v_MIDIMessageType.h"

#include "v_base/v_EnumText.h"

namespace v {

namespace {

// The keys repeat the kind constants of MIDIMessage as plain numbers, so a kind added there needs
// a row here too, and the size 18 must grow with the rows.
const EnumText<int32_t, 18> kNames = {
    {{
        {0x90, "NOTE_ON"},
        {0x80, "NOTE_OFF"},
        {0xA0, "POLYPRESSURE"},
        {0xB0, "CONTROLCHANGE"},
        {0xC0, "PROGRAMCHANGE"},
        {0xD0, "CHANNELPRESSURE"},
        {0xE0, "PITCHBEND"},
        {0xF0, "SYSTEMEXCLUSIVE"},
        {0xF1, "QUARTERFRAME"},
        {0xF2, "SONGPOSITION"},
        {0xF3, "SONGSELECT"},
        {0xF6, "TUNEREQUEST"},
        {0xF8, "CLOCK"},
        {0xFA, "START"},
        {0xFB, "CONTINUE"},
        {0xFC, "STOP"},
        {0xFE, "ACTIVESENSING"},
        {0xFF, "SYSTEMRESET"},
    }},
    0,
    "UNKNOWN",
};

} // namespace

std::string MIDIMessageType::ToString(int32_t type) {
    return kNames.ToString(type);
}

int32_t MIDIMessageType::FromString(const std::string& text) {
    return kNames.FromString(text);
}

} // namespace v
