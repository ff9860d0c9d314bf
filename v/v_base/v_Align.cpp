/*
 * Converts alignment and orientation codes to and from their names, with code 0 as the answer to
 * any text that isn't recognised.
 */
#include "v_base/v_Align.h"

#include "v_base/v_Text.h"

namespace v {

int AlignH::FromString(const std::string& text) {
    // The whole text must match, without trimming: "left" gives 1, but " left" gives 0.
    const std::string upper = ToUpperASCII(text);
    if (upper == "LEFT") {
        return LEFT;
    }
    if (upper == "CENTER") {
        return CENTER;
    }
    if (upper == "RIGHT") {
        return RIGHT;
    }
    return NONE;
}

std::string AlignH::ToString(int value) {
    switch (value) {
    case LEFT:
        return "LEFT";
    case CENTER:
        return "CENTER";
    case RIGHT:
        return "RIGHT";
    // Takes in out-of-range values as well as 0, since the parameter is a plain int.
    default:
        return "NONE";
    }
}

int AlignV::FromString(const std::string& text) {
    const std::string upper = ToUpperASCII(text);
    if (upper == "TOP") {
        return TOP;
    }
    if (upper == "MIDDLE") {
        return MIDDLE;
    }
    if (upper == "BOTTOM") {
        return BOTTOM;
    }
    return NONE;
}

std::string AlignV::ToString(int value) {
    switch (value) {
    case TOP:
        return "TOP";
    case MIDDLE:
        return "MIDDLE";
    case BOTTOM:
        return "BOTTOM";
    default:
        return "NONE";
    }
}

int Orientation::FromString(const std::string& text) {
    const std::string upper = ToUpperASCII(text);
    if (upper == "EAST") {
        return EAST;
    }
    if (upper == "SOUTH") {
        return SOUTH;
    }
    if (upper == "WEST") {
        return WEST;
    }
    // NORTH needs no test of its own: it is code 0, the same as the answer for unknown text.
    return NORTH;
}

} // namespace v
