#pragma once

#include <cstdint>
#include <string>

/// The type code of a control.
class ZBControlType {
public:
    enum Type : uint32_t {
        BOX = 0,
        BUTTON = 1,
        LABEL = 2,
        TEXT = 3,
        FADER = 4,
        XY = 5,
        RADIAL = 6,
        ENCODER = 7,
        RADAR = 8,
        RADIO = 9,
        GROUP = 100,
        PAGER = 101,
        GRID = 102,
    };

    /// The upper-case name of the type ("FADER"); any other code gives "BOX".
    static std::string ToString(uint32_t type);
    /// The type of an upper- or lower-case name; any text that names no type gives BOX.
    static Type FromString(const std::string& text);
    /// True for the thirteen codes above.
    static bool IsValid(uint32_t type);
};
