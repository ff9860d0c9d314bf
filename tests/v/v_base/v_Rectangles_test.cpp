/*
 * Checks the merging of overlapping rectangles in two ways: against an expected list, order
 * included, and point by point over a grid. The grid check states the rule behind the lists, that
 * a point of the input ends up in exactly one result.
 */
#include "v_base/v_Rectangles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using R = v::Rectangle<int>;

// Whether a point lies in the rectangle.
bool Holds(const R& r, int x, int y) {
    // Right and bottom edges are excluded, so {0, 0, 4, 4} and {4, 0, 4, 4} share no point, and a
    // width or height of zero or less holds none.
    return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h;
}

TEST(MergeOverlapping, LeavesEveryPointOfTheListInExactlyOneRectangle) {
    struct Case {
        std::string name;
        std::vector<R> rects;
        std::vector<R> merged;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"apart", {{0, 0, 4, 4}, {10, 0, 4, 4}}, {{0, 0, 4, 4}, {10, 0, 4, 4}}},
        {"touching edges stay apart", {{0, 0, 4, 4}, {4, 0, 4, 4}}, {{0, 0, 4, 4}, {4, 0, 4, 4}}},
        {"overlapping", {{0, 0, 4, 4}, {2, 2, 4, 4}}, {{0, 0, 6, 6}}},
        {"inside", {{0, 0, 10, 10}, {2, 2, 2, 2}}, {{0, 0, 10, 10}}},
        {"empty dropped", {{0, 0, 0, 4}, {1, 1, 3, -2}, {5, 5, 1, 1}}, {{5, 5, 1, 1}}},
        // The first two grow into one that then meets the third, checked before the growth.
        {"a chain", {{20, 0, 4, 4}, {0, 0, 4, 4}, {3, 0, 18, 2}}, {{0, 0, 24, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<R> rects = c.rects;
        v::MergeOverlapping(rects);
        EXPECT_EQ(rects, c.merged);
        for (int y = -2; y < 30; ++y) {
            for (int x = -2; x < 30; ++x) {
                int holders = 0;
                for (const R& r : rects)
                    holders += Holds(r, x, y) ? 1 : 0;
                bool before = false;
                for (const R& r : c.rects)
                    before = before || (r.w > 0 && r.h > 0 && Holds(r, x, y));
                // Points outside the input may be covered, but once at most: merging into {0, 0,
                // 6, 6} adds (5, 0).
                EXPECT_LE(holders, 1) << x << ", " << y;
                if (before)
                    EXPECT_EQ(holders, 1) << x << ", " << y;
            }
        }
    }
}

} // namespace
