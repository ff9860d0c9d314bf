#pragma once

// The control renderer's drawing metrics: every size, proportion, angle and shade its routines
// draw with, named in one place as a look-and-feel holds them. Lengths are document units, drawn
// times the drawing scale, unless a note says target pixels; proportions are of the circular
// controls' radius unless a note says otherwise; angles are degrees, clockwise on screen, 0 to the
// right. The angles of a control's orientation, a radial's arc among them, are the control's
// geometry (model/ZBControlGeometry.h), which the pointer handling shares. The values are the
// program's look: a changed value changes every document's picture.

struct ZBControlMetrics {
    // --- Drawing

    /// How far, in target pixels, the curved edges of controls may lie from the true curves.
    static constexpr float kCurveTolerance = 0.25f;
    /// Target pixels a control may draw past its frame at any scale: half an outline and the
    /// smoothing of edges.
    static constexpr float kBleedPixels = 3.0f;

    // --- Shades: red, green and blue multiplied, alpha kept

    /// A control's filled background, and a radio's unlit cells.
    static constexpr float kBackgroundShade = 0.25f;
    /// A box drawn in place of a non-box control in preview mode (thumbnails).
    static constexpr float kPreviewShade = 0.5f;
    /// A fader's bar while the fader's cursor is shown over it.
    static constexpr float kBarUnderCursorShade = 0.5f;

    // --- Lines, insets and padding

    /// The outline width of shapes and circular controls: kLineWidthPerScale times the scale,
    /// held to kThinLine..kThickLine (shapes take the whole part, circular controls the width).
    static constexpr float kLineWidthPerScale = 1.5f;
    static constexpr float kThinLine = 1.0f;
    static constexpr float kThickLine = 2.0f;
    /// The width of hairlines: an XY pad's and a radar's lines and grid lines.
    static constexpr float kHairline = 1.0f;
    /// The width of grid rings and spokes, drawn as one line at the curve tolerance.
    static constexpr float kGridStrokeWidth = 0.1f;
    /// The inset of button shapes, fader bars and radio cells, and the gap between radio cells
    /// (whole target pixels, at least one).
    static constexpr float kInset = 3.0f;
    /// The length of outline corner brackets and of the edges' breaks at the corners, and the arc
    /// length of a radial's outline pieces.
    static constexpr float kOutlineSegment = 5.0f;
    /// In preview mode a shape narrower or lower than this (target pixels) draws as a rectangle.
    static constexpr float kPreviewSmallestShape = 10.0f;
    /// The padding around a label's text and a pager tab's label.
    static constexpr float kLabelPadding = 2.0f;
    /// The padding around a TEXT control's text.
    static constexpr float kTextPadding = 4.0f;
    /// The gap between a pager's tabs (whole target pixels, at least one).
    static constexpr float kTabGap = 2.0f;

    // --- Faders and XY pads

    /// A fader's cursor thickness along its travel, and the side of an XY pad's cursor.
    static constexpr float kCursorSize = 25.0f;
    /// Grid lines of faders and XY pads (unscaled): the span they divide leaves this much at
    /// either end, and each line stops kGridSideInset short of the sides.
    static constexpr float kGridEndInset = 2.0f;
    static constexpr float kGridSideInset = 4.0f;

    // --- Radials, encoders and radars

    /// The inner radius of a radial, a proportion of its radius: its zero mark runs from there to
    /// the rim, and its outline's corner pieces mark the start of its sweep there and at the rim.
    static constexpr float kRadialInner = 0.5f;
    /// The width of a radial's zero mark, a proportion of its outline width.
    static constexpr float kZeroMarkWidth = 0.65f;
    /// Grid ticks of radials and encoders run between these proportions of the radius.
    static constexpr float kTickStart = 0.6f;
    static constexpr float kTickEnd = 0.9f;
    /// The arc of an encoder's cursor, centred on its value.
    static constexpr float kEncoderCursorSweep = 40.0f;
    /// A radar's angle grid runs between these proportions of the radius.
    static constexpr float kRadarSpokeStart = 0.01f;
    static constexpr float kRadarSpokeEnd = 0.99f;
    /// The radius of a radar's centre dot (unscaled).
    static constexpr float kRadarCentreDot = 2.0f;
    /// The radius of a radar's cursor, a proportion of the control's width.
    static constexpr float kRadarCursor = 0.025f;
};
