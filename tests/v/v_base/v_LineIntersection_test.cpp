/*
 * Runs each set of four points through the line and the segment version of the intersection and
 * compares both the returned flag and the point. The same input can give different answers, since
 * lines may meet outside the segments. A last test covers NaN input.
 */
#include <v_base/v_LineIntersection.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Both functions take p0-p1 as the first line and p2-p3 as the second. For parallel lines the
// expected point is the middle of the first pair: (0, 0) and (1, 0) give (0.5, 0).
struct Case {
    const char* label;
    glm::vec2 p0, p1, p2, p3;
    bool linesHit;
    glm::vec2 linesOut;
    bool segmentsHit;
    glm::vec2 segmentsOut;
};

TEST(LineIntersection, LinesAndSegments) {
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}, true, {1, 1}},
        {"segments miss, lines meet", {0, 0}, {1, 0}, {2, -1}, {2, 1}, true, {2, 0}, false, {0, 0}},
        {"second segment too short", {0, 0}, {4, 0}, {2, 1}, {2, 3}, true, {2, 0}, false, {0, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {0.5f, 0}, false, {0.5f, 0}},
        {"coinciding, not overlapping", {0, 0}, {2, 0}, {5, 0}, {7, 0}, true, {1, 0}, true, {1, 0}},
        {"end on the other segment", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, {2, 0}, true, {2, 0}},
        {"start on the other segment", {0, 0}, {0, 2}, {-1, 0}, {1, 0}, true, {0, 0}, true, {0, 0}},
        {"nearly parallel within tolerance",
         {0, 0},
         {1, 0},
         {0, 1},
         {1, 1.0000001f},
         false,
         {0.5f, 0},
         false,
         {0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No case expects -99, so a function that returned false without writing the point would
        // be noticed.
        glm::vec2 out(-99.0f, -99.0f);
        EXPECT_EQ(v::IntersectLines(c.p0, c.p1, c.p2, c.p3, out), c.linesHit);
        EXPECT_FLOAT_EQ(out.x, c.linesOut.x);
        EXPECT_FLOAT_EQ(out.y, c.linesOut.y);
        out = glm::vec2(-99.0f, -99.0f);
        EXPECT_EQ(v::IntersectSegments(c.p0, c.p1, c.p2, c.p3, out), c.segmentsHit);
        EXPECT_FLOAT_EQ(out.x, c.segmentsOut.x);
        EXPECT_FLOAT_EQ(out.y, c.segmentsOut.y);
    }
}

TEST(LineIntersection, NaNIsNeverParallel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    glm::vec2 out(0.0f, 0.0f);
    // A NaN denominator does not count as zero, so the result is an (undefined) point and true.
    EXPECT_TRUE(v::IntersectLines({0, 0}, {nan, 0}, {0, 1}, {1, 1}, out));
    EXPECT_TRUE(std::isnan(out.x) || std::isnan(out.y));
}

} // namespace
