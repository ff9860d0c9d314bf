#pragma once

// How a view is sized on each axis inside its parent's layout, with the weights shared space is split by.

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

} // namespace v
