#pragma once

#include <cstdint>
#include <string>

/// The drawn shape of a control (the property "shape").
class ZBControlShape {
public:
    enum Type : int32_t {
        RECTANGLE = 1,
        CIRCLE = 2,
        TRIANGLE = 3,
        DIAMOND = 4,
        PENTAGON = 5,
        HEXAGON = 6,
    };

    /// The upper-case name of the shape ("CIRCLE"); any code that names no shape gives "RECTANGLE".
    static std::string ToString(int32_t shape);
    /// The shape whose name the text is, the ASCII letters of either case; RECTANGLE for any other
    /// text.
    static Type FromString(const std::string& text);
};

/// How a control's outline is drawn (the property "outlineStyle").
class ZBOutlineStyle {
public:
    enum Type : int32_t {
        FULL = 0,
        CORNERS = 1,
        EDGES = 2,
    };
};
