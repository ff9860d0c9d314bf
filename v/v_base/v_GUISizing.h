#pragma once

// How a view is sized and aligned on each axis inside its parent's layout, with the weights shared space is
// split by.

#include <cstdint>

namespace v {

struct GUISizing {
    enum Mode { DEFAULT = 0, FIXED = 1, FILL = 2, WRAP = 3 };

    int32_t widthMode = DEFAULT;
    int32_t heightMode = DEFAULT;
    float widthWeight = 1.0f;
    float heightWeight = 1.0f;

    bool operator==(const GUISizing&) const = default;
};

/// Where a view sits on each axis of the space its parent's layout gives it.
struct GUIAlign {
    enum Type { DEFAULT = 0, START = 1, CENTER = 2, END = 3 };

    int32_t horizontal = DEFAULT;
    int32_t vertical = DEFAULT;

    bool operator==(const GUIAlign&) const = default;
};

/// Space on the four sides of a rectangle: a view's margins, a layout's padding.
struct GUIInsets {
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;

    bool operator==(const GUIInsets&) const = default;
};

} // namespace v
