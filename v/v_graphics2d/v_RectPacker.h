#pragma once

// A skyline rectangle packer: the occupied area is described by its upper outline, a list of
// horizontal segments, and every new rectangle is set down on that outline as low as it can go.
// A margin of one pixel stays free along all four edges of the area. Regions are never removed
// one by one; Reset empties everything. Main thread only; no logging.

#include <cstdint>
#include <vector>

namespace v {

class RectPacker {
public:
    /// A placed rectangle in pixels.
    struct Region {
        std::int32_t x;
        std::int32_t y;
        std::int32_t w;
        std::int32_t h;
        bool operator==(const Region&) const = default;
    };
    /// Columns x .. x + width - 1 are free from row y downwards.
    struct Node {
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        bool operator==(const Node&) const = default;
    };
    /// A region in fractions of the area.
    struct NormalizedRegion {
        float x;
        float y;
        float w;
        float h;
    };

    RectPacker(std::int32_t width, std::int32_t height);
    ~RectPacker();

    /// The index of the new region, or -1 when the rectangle fits nowhere (nothing changes then).
    /// The rectangle goes where its bottom edge ends highest; among equal bottoms the narrowest
    /// starting node wins, among equal widths the leftmost.
    std::int32_t Insert(std::int32_t w, std::int32_t h);
    /// The region of an index returned by Insert since the last reset; no range test.
    const Region& GetRect(std::int32_t index) const { return mRegions[static_cast<std::size_t>(index)]; }
    NormalizedRegion GetNormalizedRect(std::int32_t index) const;
    /// Back to one node {1, 1, width - 2} and no regions.
    void Reset();
    /// The row at which a w x h rectangle would sit with its left edge at the node's x, or -1.
    std::int32_t Fit(std::size_t node, std::int32_t w, std::int32_t h) const;
    /// Joins neighbouring nodes of equal y.
    void Merge();

    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    const std::vector<Node>& GetSkyline() const { return mSkyline; }
    std::size_t GetRegionCount() const { return mRegions.size(); }

private:
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::vector<Region> mRegions;
    std::vector<Node> mSkyline;
};

} // namespace v
