#pragma once

#include <cstdint>
#include <string>

namespace v {

/// The text forms of MIDI message kinds, keyed by the status byte with the channel bits zero
/// (v::MIDIMessage::mType).
class MIDIMessageType {
public:
    /// "NOTE_ON" for 144 and so on; anything that is no kind (a status with channel bits set
    /// included) gives "UNKNOWN".
    static std::string ToString(int32_t type);
    /// The status byte of a name in any ASCII letter case; an unknown text, "UNKNOWN" included,
    /// gives 0.
    static int32_t FromString(const std::string& text);
};

} // namespace v
