/*
 * Converts MIDI message types to names and back, searching one shared table in both directions.
 */
#include "MIDIMessageType.h"

#include "ZBEnumText.h"

#include <array>
#include <utility>

namespace {

// Channel messages are listed with a channel nibble of 0, so 0x93 has no entry while 0x90 does.
const std::array<std::pair<int32_t, const char*>, 18> kNames = {{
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
}};

} // namespace

std::string MIDIMessageType::ToString(int32_t type) {
    for (const auto& entry : kNames) {
        if (entry.first == type)
            return entry.second;
    }
    return "UNKNOWN";
}

// The text is upper-cased first because the names are compared exactly; an unknown name gives 0,
// which no entry uses.
int32_t MIDIMessageType::FromString(const std::string& text) {
    const std::string upper = ZBUpperCaseASCII(text);
    for (const auto& entry : kNames) {
        if (upper == entry.second)
            return entry.first;
    }
    return 0;
}
