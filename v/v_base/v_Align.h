#pragma once

// Text alignment and orientation codes shared by documents, text drawing and views.

#include <string>

namespace v {

struct AlignH {
    enum Type { NONE = 0, LEFT = 1, CENTER = 2, RIGHT = 3 };
    /// Upper-cases the ASCII letters and compares: "LEFT" 1, "CENTER" 2, "RIGHT" 3, anything else 0.
    static int FromString(const std::string& text);
    /// 1 "LEFT", 2 "CENTER", 3 "RIGHT", any other value "NONE".
    static std::string ToString(int value);
};

struct AlignV {
    enum Type { NONE = 0, TOP = 1, MIDDLE = 2, BOTTOM = 3 };
    /// Upper-cases the ASCII letters and compares: "TOP" 1, "MIDDLE" 2, "BOTTOM" 3, anything else 0.
    static int FromString(const std::string& text);
    /// 1 "TOP", 2 "MIDDLE", 3 "BOTTOM", any other value "NONE".
    static std::string ToString(int value);
};

struct Orientation {
    enum Type { NORTH = 0, EAST = 1, SOUTH = 2, WEST = 3 };
    /// Upper-cases the ASCII letters and compares: "NORTH" 0, "EAST" 1, "SOUTH" 2, "WEST" 3, anything else 0.
    static int FromString(const std::string& text);
};

} // namespace v
