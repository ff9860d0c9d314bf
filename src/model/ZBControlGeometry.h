#pragma once

// The angles of a control's orientation, shared by the drawing of controls and the reading of
// pointers on them, so that a control answers a touch where it is drawn. Angles are degrees,
// clockwise on screen, 0 to the right; an orientation outside NORTH..WEST acts as NORTH.

#include "v_base/v_Align.h"

#include <cstdint>
#include <numbers>

struct ZBControlGeometry {
    /// A whole turn.
    static constexpr float kTurn = 360.0f;
    /// How far a radial's arc sweeps; the rest of the turn is its gap.
    static constexpr float kRadialSweep = 300.0f;

    /// The orientation itself when it is NORTH..WEST, else NORTH.
    static constexpr int32_t AxisOrientation(int32_t orientation) {
        return orientation >= v::Orientation::NORTH && orientation <= v::Orientation::WEST
                   ? orientation
                   : v::Orientation::NORTH;
    }

    /// The direction the orientation points: NORTH -90 (up), EAST 0, SOUTH 90, WEST 180. Shapes'
    /// first corners, encoders' zero and radars' zero angle lie there.
    static constexpr float Direction(int32_t orientation) {
        constexpr float kDirections[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
        return kDirections[AxisOrientation(orientation)];
    }

    /// Direction in 0..360: NORTH gives 270.
    static constexpr float DirectionInTurn(int32_t orientation) {
        const float direction = Direction(orientation);
        return direction < 0.0f ? direction + kTurn : direction;
    }

    /// Direction in turns: NORTH -0.25, EAST 0, SOUTH 0.25, WEST 0.5.
    static constexpr float DirectionTurns(int32_t orientation) { return Direction(orientation) / kTurn; }

    /// How far the orientation turns the control from NORTH, clockwise: 0, 90, 180 or 270.
    static constexpr float Rotation(int32_t orientation) {
        return Direction(orientation) - Direction(v::Orientation::NORTH);
    }

    /// Where a radial's arc starts: 120 for NORTH (the gap centred below), turned with the
    /// orientation and kept in 0..360 (EAST 210, SOUTH 300, WEST 30).
    static constexpr float RadialStart(int32_t orientation) {
        constexpr float kNorthStart = 120.0f;
        const float start = kNorthStart + Rotation(orientation);
        return start >= kTurn ? start - kTurn : start;
    }

    /// Whether an angle in 0..360 lies strictly inside a radial's gap, between the end of its
    /// sweep and its start.
    static constexpr bool InRadialGap(int32_t orientation, float degrees) {
        const float start = RadialStart(orientation);
        const float end = start + kRadialSweep - kTurn;
        if (end >= 0.0f)
            return degrees > end && degrees < start;
        // The gap runs across 0.
        return degrees > end + kTurn || degrees < start;
    }

    /// Degrees in radians.
    static constexpr float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }
    /// Radians in degrees.
    static constexpr float Degrees(float radians) { return radians * kDegreesPerRadian; }

private:
    static constexpr float kDegreesPerRadian = static_cast<float>(180.0 / std::numbers::pi);
};
