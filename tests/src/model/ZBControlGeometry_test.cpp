#include "model/ZBControlGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using G = ZBControlGeometry;

TEST(ZBControlGeometry, EveryOrientationHasItsAngles) {
    const struct {
        int32_t orientation;
        int32_t axis;
        float direction;
        float inTurn;
        float turns;
        float rotation;
        float radialStart;
    } cases[] = {
        {v::Orientation::NORTH, v::Orientation::NORTH, -90.0f, 270.0f, -0.25f, 0.0f, 120.0f},
        {v::Orientation::EAST, v::Orientation::EAST, 0.0f, 0.0f, 0.0f, 90.0f, 210.0f},
        {v::Orientation::SOUTH, v::Orientation::SOUTH, 90.0f, 90.0f, 0.25f, 180.0f, 300.0f},
        {v::Orientation::WEST, v::Orientation::WEST, 180.0f, 180.0f, 0.5f, 270.0f, 30.0f},
        // Outside NORTH..WEST: as NORTH.
        {-1, v::Orientation::NORTH, -90.0f, 270.0f, -0.25f, 0.0f, 120.0f},
        {4, v::Orientation::NORTH, -90.0f, 270.0f, -0.25f, 0.0f, 120.0f},
        {1000, v::Orientation::NORTH, -90.0f, 270.0f, -0.25f, 0.0f, 120.0f},
    };
    for (const auto& c : cases) {
        // Exact: drawing and pointing compare these with the same angles.
        EXPECT_EQ(G::AxisOrientation(c.orientation), c.axis) << c.orientation;
        EXPECT_EQ(G::Direction(c.orientation), c.direction) << c.orientation;
        EXPECT_EQ(G::DirectionInTurn(c.orientation), c.inTurn) << c.orientation;
        EXPECT_EQ(G::DirectionTurns(c.orientation), c.turns) << c.orientation;
        EXPECT_EQ(G::Rotation(c.orientation), c.rotation) << c.orientation;
        EXPECT_EQ(G::RadialStart(c.orientation), c.radialStart) << c.orientation;
    }
}

TEST(ZBControlGeometry, ARadialsGapLiesBetweenTheEndOfItsSweepAndItsStart) {
    const struct {
        int32_t orientation;
        float degrees;
        bool inGap;
    } cases[] = {
        // NORTH: the arc runs from 120 through 0 to 60, the gap below the centre.
        {v::Orientation::NORTH, 90.0f, true},
        {v::Orientation::NORTH, 60.0f, false},
        {v::Orientation::NORTH, 60.5f, true},
        {v::Orientation::NORTH, 119.5f, true},
        {v::Orientation::NORTH, 120.0f, false},
        {v::Orientation::NORTH, 270.0f, false},
        {v::Orientation::EAST, 180.0f, true},
        {v::Orientation::EAST, 150.0f, false},
        {v::Orientation::EAST, 210.0f, false},
        {v::Orientation::EAST, 0.0f, false},
        {v::Orientation::SOUTH, 270.0f, true},
        {v::Orientation::SOUTH, 240.0f, false},
        {v::Orientation::SOUTH, 300.0f, false},
        {v::Orientation::SOUTH, 90.0f, false},
        // WEST: the gap runs across 0.
        {v::Orientation::WEST, 0.0f, true},
        {v::Orientation::WEST, 345.0f, true},
        {v::Orientation::WEST, 29.5f, true},
        {v::Orientation::WEST, 330.0f, false},
        {v::Orientation::WEST, 30.0f, false},
        {v::Orientation::WEST, 180.0f, false},
        {7, 90.0f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::InRadialGap(c.orientation, c.degrees), c.inGap) << c.orientation << " " << c.degrees;
    // The gap is what the sweep leaves of the turn.
    EXPECT_EQ(G::kTurn - G::kRadialSweep, 60.0f);
}

TEST(ZBControlGeometry, DegreesAndRadiansConvertBothWays) {
    const float pi = std::numbers::pi_v<float>;
    const struct {
        float degrees;
        float radians;
    } cases[] = {{0.0f, 0.0f},        {90.0f, pi / 2.0f},  {180.0f, pi},       {-90.0f, -pi / 2.0f},
                 {270.0f, 1.5f * pi}, {360.0f, 2.0f * pi}, {45.0f, pi / 4.0f}, {1.0f, pi / 180.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(G::Radians(c.degrees), c.radians) << c.degrees;
        EXPECT_FLOAT_EQ(G::Degrees(c.radians), c.degrees) << c.degrees;
        EXPECT_FLOAT_EQ(G::Degrees(G::Radians(c.degrees)), c.degrees) << c.degrees;
    }
    // A pointer's angle from atan2 reads in degrees as drawn: down is 90, left 180.
    EXPECT_FLOAT_EQ(G::Degrees(std::atan2(1.0f, 0.0f)), 90.0f);
    EXPECT_FLOAT_EQ(G::Degrees(std::atan2(0.0f, -1.0f)), 180.0f);
}

} // namespace
