#pragma once

#include <cstdint>
#include <string>

/// How OSC packets are framed on a TCP connection: the packet's length as 4 bytes big-endian
/// before it (OSC_1_0), SLIP (OSC_1_1), or the length as 4 bytes little-endian (OSC_BRIDGE).
class ZBOSCFraming {
public:
    enum Type : int32_t {
        OSC_1_0 = 0,
        OSC_1_1 = 1,
        OSC_BRIDGE = 2,
    };

    /// "OSC_1_0", "OSC_1_1" or "OSC_BRIDGE"; any other number gives "OSC_1_0".
    static std::string ToString(int32_t framing);
    /// The framing of a name in any ASCII letter case; any other text gives OSC_1_0.
    static Type FromString(const std::string& text);
};
