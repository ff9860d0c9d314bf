/*
 * Places rectangles by walking the skyline, a left-to-right list of nodes that together cover
 * columns 1 to width - 2 without gaps. Insert asks Fit for a row at each node's left edge, records
 * the best place as a region, updates the outline there and lets Merge tidy it. An index is a
 * position in the region list, so it holds until Reset clears that list.
 */
#include "v_graphics2d/v_RectPacker.h"

#include <algorithm>
#include <limits>

namespace v {

RectPacker::RectPacker(std::int32_t width, std::int32_t height) : mWidth(width), mHeight(height) {
    Reset();
}

RectPacker::~RectPacker() {
    Reset();
}

void RectPacker::Reset() {
    mRegions.clear();
    mSkyline.clear();
    mSkyline.push_back({1, 1, mWidth - 2});
}

std::int32_t RectPacker::Fit(std::size_t node, std::int32_t w, std::int32_t h) const {
    // Widened to 64 bits: sizes near the integer limits must not wrap into a fit.
    const std::int64_t x = mSkyline[node].x;
    // The last column stays free: at width 64, a node at x = 1 takes w = 62 but not 63.
    if (x + w > static_cast<std::int64_t>(mWidth) - 1) {
        return -1;
    }
    std::int64_t y = mSkyline[node].y;
    std::int64_t remaining = w;
    // The rectangle may span several nodes and rests on the largest y among them, so the height is
    // tested again as y grows.
    for (std::size_t j = node; remaining > 0 && j < mSkyline.size(); ++j) {
        y = std::max<std::int64_t>(y, mSkyline[j].y);
        if (y + h > static_cast<std::int64_t>(mHeight) - 1) {
            return -1;
        }
        remaining -= mSkyline[j].width;
    }
    return static_cast<std::int32_t>(y);
}

std::int32_t RectPacker::Insert(std::int32_t w, std::int32_t h) {
    std::int64_t bestBottom = std::numeric_limits<std::int32_t>::max();
    std::int32_t bestWidth = std::numeric_limits<std::int32_t>::max();
    std::int32_t bestY = -1;
    std::size_t best = 0;
    bool found = false;
    for (std::size_t i = 0; i < mSkyline.size(); ++i) {
        const std::int32_t y = Fit(i, w, h);
        if (y < 0) {
            continue;
        }
        const std::int64_t bottom = static_cast<std::int64_t>(y) + h;
        if (bottom < bestBottom || (bottom == bestBottom && mSkyline[i].width < bestWidth)) {
            bestBottom = bottom;
            bestWidth = mSkyline[i].width;
            bestY = y;
            best = i;
            found = true;
        }
    }
    if (!found) {
        return -1;
    }
    const Node placed{mSkyline[best].x, bestY + h, w};
    mRegions.push_back({placed.x, bestY, w, h});
    // Goes in before its starting node, so the nodes to cut begin at best + 1 and the list stays
    // sorted by x.
    mSkyline.insert(mSkyline.begin() + static_cast<std::ptrdiff_t>(best), placed);

    // Cut back the nodes the new one covers.
    const std::int32_t end = placed.x + placed.width;
    while (best + 1 < mSkyline.size()) {
        Node& next = mSkyline[best + 1];
        if (next.x >= end) {
            break;
        }
        // With w = 20 placed over {1, 6, 10} and {11, 1, 52}, end is 21: the first falls to width
        // -10 and is erased, the second becomes {21, 1, 42} and ends the loop.
        const std::int32_t shrink = end - next.x;
        next.x += shrink;
        next.width -= shrink;
        if (next.width > 0) {
            break;
        }
        mSkyline.erase(mSkyline.begin() + static_cast<std::ptrdiff_t>(best + 1));
    }
    Merge();
    return static_cast<std::int32_t>(mRegions.size() - 1);
}

void RectPacker::Merge() {
    std::size_t i = 0;
    while (i + 1 < mSkyline.size()) {
        if (mSkyline[i].y == mSkyline[i + 1].y) {
            mSkyline[i].width += mSkyline[i + 1].width;
            mSkyline.erase(mSkyline.begin() + static_cast<std::ptrdiff_t>(i + 1));
        } else {
            // Advances only when the rows differ, so a run of three equal nodes collapses into
            // one.
            ++i;
        }
    }
}

RectPacker::NormalizedRegion RectPacker::GetNormalizedRect(std::int32_t index) const {
    const Region& r = GetRect(index);
    const float w = static_cast<float>(mWidth);
    const float h = static_cast<float>(mHeight);
    return {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h, static_cast<float>(r.w) / w,
            static_cast<float>(r.h) / h};
}

} // namespace v
