#pragma once

// What the fuzz targets of the control tree share.

#include "model/ZBControl.h"

#include <algorithm>

// How many levels of children lie below the control (0 for none).
inline int FuzzControlDepth(const ZBControl& control) {
    int deepest = 0;
    for (const auto& child : control.GetChildren())
        deepest = std::max(deepest, 1 + FuzzControlDepth(*child));
    return deepest;
}
