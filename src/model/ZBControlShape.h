#pragma once

#include <cstdint>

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
