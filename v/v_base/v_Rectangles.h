#pragma once

// Operations on lists of rectangles.

#include "v_base/v_Rectangle.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace v {

/// Replaces every two rectangles that overlap by the rectangle around both, until none overlap:
/// afterwards each point of the old ones lies in exactly one of the new. Empty rectangles are
/// dropped.
template <typename T>
void MergeOverlapping(std::vector<Rectangle<T>>& rects) {
    std::erase_if(rects, [](const Rectangle<T>& r) { return !(r.w > T{}) || !(r.h > T{}); });
    const auto overlap = [](const Rectangle<T>& a, const Rectangle<T>& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (std::size_t i = 0; i < rects.size();) {
        bool merged = false;
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            if (!overlap(rects[i], rects[j]))
                continue;
            const Rectangle<T> a = rects[i];
            const Rectangle<T> b = rects[j];
            const T left = std::min(a.x, b.x);
            const T top = std::min(a.y, b.y);
            const T right = std::max(a.x + a.w, b.x + b.w);
            const T bottom = std::max(a.y + a.h, b.y + b.h);
            rects[i] = {left, top, right - left, bottom - top};
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
            break;
        }
        // A grown rectangle may now overlap one that was checked against it before.
        i = merged ? 0 : i + 1;
    }
}

} // namespace v
