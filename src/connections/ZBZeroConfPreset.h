#pragma once

#include <cstdint>
#include <string>

/// How a listening OSC connection is advertised by zero-conf: not at all, under the computer's
/// name, under a name of the user's, or under one of two names made for other control-surface
/// programs.
class ZBZeroConfPreset {
public:
    enum Type : int32_t {
        DISABLED = 0,
        DEFAULT = 1,
        CUSTOM = 2,
        LOGIC_PAD = 3,
        LOGIC_TOUCH = 4,
    };

    /// The upper-case name; any other number gives "DEFAULT".
    static std::string ToString(int32_t preset);
    /// The preset of a name in any ASCII letter case; any other text gives DEFAULT.
    static Type FromString(const std::string& text);
    /// The fixed service name of LOGIC_PAD and LOGIC_TOUCH on a computer of that name; empty for
    /// the other presets.
    static std::string FixedName(int32_t preset, const std::string& computerName);
};
