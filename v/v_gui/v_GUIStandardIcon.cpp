/*
 * Draws a symbol chosen by an integer type out of lines, arcs and filled shapes whose sizes are
 * mostly fractions of the icon's area, so they follow the frame. DrawContent checks the type,
 * works out one IconBox from frame, insets, scale and colour, and calls the kIcons entry at that
 * index. The drawing functions keep no state and take all measures from the box. The order of the
 * table therefore defines what each type number looks like. Activity alone also reads the clock
 * and asks for further redraws.
 */
#include "v_gui/v_GUIStandardIcon.h"

#include "v_base/v_Factory.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace v {

namespace {

using Cap = Graphics2D::LineCap;
using Join = Graphics2D::LineJoin;
using P = glm::vec2;

// The icon rectangle and the measures every symbol is drawn with.
struct IconBox {
    // The frame less the scaled insets, in the frame's own coordinates. y grows downwards: the
    // apex of TriangleUp lies at y, its base at y + h.
    float x, y, w, h;
    float m;  // the shorter side
    float cx; // centre
    float cy;
    float t;            // the standard line width, a tenth of m
    Rectangle<float> f; // the whole frame (the eye's outline ignores the side insets)
    ColorRGBA c;
};

using DrawIcon = void (*)(Graphics2D& g, const IconBox& b);

// Fills the first slot of kIcons, so that Rect has index 1 and the later types line up.
void Nothing(Graphics2D& /*g*/, const IconBox& /*b*/) {}

void Rect(Graphics2D& g, const IconBox& b) {
    g.DrawRect({b.x, b.y, b.w, b.h}, b.t, b.c);
}

void RectFilled(Graphics2D& g, const IconBox& b) {
    g.FillRect({b.x, b.y, b.w, b.h}, b.c);
}

void Circle(Graphics2D& g, const IconBox& b) {
    g.DrawCircle({b.cx, b.cy}, 0.5f * b.m, b.t, b.c);
}

void CircleFilled(Graphics2D& g, const IconBox& b) {
    g.FillCircle({b.cx, b.cy}, 0.5f * b.m, b.c);
}

void Minus(Graphics2D& g, const IconBox& b) {
    // Half the thickness is taken off to centre the bar: in a box 40 high and wide, t is 4 and the
    // bar covers 18 to 22.
    g.FillRect({b.x, b.cy - b.t / 2.0f, b.w, b.t}, b.c);
}

void Plus(Graphics2D& g, const IconBox& b) {
    Minus(g, b);
    g.FillRect({b.cx - b.t / 2.0f, b.y, b.t, b.h}, b.c);
}

void Cross(Graphics2D& g, const IconBox& b) {
    g.DrawLine({b.x, b.y}, {b.x + b.w, b.y + b.h}, b.t, b.c, Cap(1));
    g.DrawLine({b.x, b.y + b.h}, {b.x + b.w, b.y}, b.t, b.c, Cap(1));
}

void Check(Graphics2D& g, const IconBox& b) {
    g.DrawPolylineSegment({b.x, b.cy}, {b.cx, b.y + b.h}, {b.x + b.w, b.y}, b.t, b.c, Cap(1), Cap(1),
                          Join(0));
}

void TriangleUp(Graphics2D& g, const IconBox& b) {
    g.FillTriangle({b.x, b.y + b.h}, {b.cx, b.y}, {b.x + b.w, b.y + b.h}, b.c);
}

void TriangleDown(Graphics2D& g, const IconBox& b) {
    g.FillTriangle({b.x, b.y}, {b.x + b.w, b.y}, {b.cx, b.y + b.h}, b.c);
}

void TriangleLeft(Graphics2D& g, const IconBox& b) {
    g.FillTriangle({b.x, b.cy}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, b.c);
}

void TriangleRight(Graphics2D& g, const IconBox& b) {
    g.FillTriangle({b.x, b.y}, {b.x + b.w, b.cy}, {b.x, b.y + b.h}, b.c);
}

void BoxMinus(Graphics2D& g, const IconBox& b) {
    const float d = 0.11f * b.m;
    g.DrawRect({b.x, b.y, b.w, b.h}, d, b.c);
    // The bar keeps two line widths from each side. In a box of 100, d is 11 and the bar runs from
    // 22 to 78.
    g.FillRect({b.x + 2.0f * d, b.cy - d / 2.0f, b.w - 4.0f * d, d}, b.c);
}

void BoxPlus(Graphics2D& g, const IconBox& b) {
    BoxMinus(g, b);
    // Must equal the d in BoxMinus, or the two bars of the plus differ in thickness.
    const float d = 0.11f * b.m;
    g.FillRect({b.cx - d / 2.0f, b.y + 2.0f * d, d, b.h - 4.0f * d}, b.c);
}

// The arrow heads of the refresh and rotate symbols, on the circle's right or left end.
struct Round {
    // Measures shared by the arcs and their heads: r is the arc's radius, l half a line width, q a
    // small shift of the head towards the centre. For m = 100 they are 30, 5 and 2.5. A head then
    // reaches 30 + 10 - 2.5 = 37.5 from the centre, inside the half side of 50.
    float r, l, q;
    explicit Round(const IconBox& b) : r(0.5f * b.m - 2.0f * b.t), l(0.5f * b.t), q(0.25f * b.t) {}
};

void HeadRight(Graphics2D& g, const IconBox& b, const Round& o) {
    // The tip is below the base, so this head points down.
    g.FillTriangle({b.cx + o.r - o.q, b.cy + o.l}, {b.cx + o.r - b.t - o.q, b.cy - o.l},
                   {b.cx + o.r + b.t - o.q, b.cy - o.l}, b.c);
}

void HeadLeft(Graphics2D& g, const IconBox& b, const Round& o) {
    // HeadRight turned by half a circle: the tip points up. Down on the right and up on the left
    // both mean clockwise.
    g.FillTriangle({b.cx - o.r + o.q, b.cy - o.l}, {b.cx - o.r - b.t + o.q, b.cy + o.l},
                   {b.cx - o.r + b.t + o.q, b.cy + o.l}, b.c);
}

void Refresh(Graphics2D& g, const IconBox& b) {
    const Round o(b);
    // The angles are a start and a sweep in degrees, clockwise from the right. This arc runs from
    // 220 to 350, the next from 40 to 180, so each ends near its head and leaves a gap before the
    // other.
    g.DrawArc({b.cx, b.cy}, o.r, o.l, 220.0f, 130.0f, b.c, true);
    g.DrawArc({b.cx, b.cy}, o.r, o.l, 40.0f, 140.0f, b.c, true);
    HeadRight(g, b, o);
    HeadLeft(g, b, o);
}

void Speaker(Graphics2D& g, const IconBox& b) {
    g.FillRect({b.x + 0.05f * b.w, b.y + 0.33f * b.h, 0.33f * b.w, 0.33f * b.h}, b.c);
    // The cone's tip lies inside the box drawn before it, so the two fills join into one outline.
    g.FillTriangle({b.x + 0.1f * b.w, b.y + 0.5f * b.h}, {b.x + 0.45f * b.w, b.y + 0.16f * b.h},
                   {b.x + 0.45f * b.w, b.y + b.h - 0.16f * b.h}, b.c);
}

// Sound waves, largest first, then the speaker.
template <int N>
void SpeakerWaves(Graphics2D& g, const IconBox& b) {
    constexpr std::array<float, 3> radii{0.4f, 0.25f, 0.1f};
    // Starting at 3 - N picks the last N radii: one wave uses 0.1 only, three use them all. N must
    // not exceed 3, or the index starts below zero.
    for (int i = 3 - N; i < 3; ++i)
        g.DrawArc({b.cx, b.cy}, radii[static_cast<std::size_t>(i)] * b.w, 1.0f, 300.0f, 120.0f, b.c, true);
    Speaker(g, b);
}

void Warning(Graphics2D& g, const IconBox& b) {
    const float base = b.y + b.h - b.t;
    // The base is raised by one line width to leave room for the stroke. The last point runs 1
    // past the starting corner, so that corner is covered by the line instead of being left as two
    // open ends.
    g.DrawPolyline({{b.x, base}, {b.cx, b.y}, {b.x + b.w, base}, {b.x + 1.0f, base}}, b.t, b.c, Cap(2),
                   Join(2));
    // The exclamation mark. In a box of 100, t is 10: the stroke runs from 35 to 58, and the dot's
    // centre is at 35 + 25 + 13 = 73, above the base at 90.
    const float top = b.y + 3.5f * b.t;
    g.DrawLine({b.cx, top}, {b.cx, top + 0.23f * b.h}, 0.5f * b.t, b.c, Cap(2));
    g.FillCircle({b.cx, top + 0.25f * b.h + 1.3f * b.t}, 0.33f * b.t, b.c);
}

void Document(Graphics2D& g, const IconBox& b) {
    const float x = b.x + 0.15f * b.w;
    const float y = b.y + 0.05f * b.h;
    const float w = b.w - 0.3f * b.w;
    const float h = b.h - 0.1f * b.h;
    // One stroke draws the page and its folded corner: round the outline, along the slanted edge
    // back to the start, then down and across for the fold. In a box of 100 the page spans 15 to
    // 85 by 5 to 95, and the fold goes from (50, 5) to (85, 34.7).
    g.DrawPolyline({{x + 0.5f * w, y},
                    {x, y},
                    {x, y + h},
                    {x + w, y + h},
                    {x + w, y + 0.33f * h},
                    {x + 0.5f * w, y},
                    {x + 0.5f * w, y + 0.33f * h},
                    {x + w, y + 0.33f * h}},
                   0.04f * b.m, b.c, Cap(0), Join(1));
}

void Folder(Graphics2D& g, const IconBox& b) {
    const float x = b.x + 0.05f * b.w;
    const float y = b.y + 0.25f * b.h;
    const float w = b.w - 0.1f * b.w;
    const float h = b.h - 0.5f * b.h;
    // The top of the tab. In a box of 100 the body starts at 25 and the tab at 25 - 18.75 + 4 =
    // 10.25. The stroke returns to the body's corner and then closes the edge beneath the tab.
    const float tab = y - 0.1875f * b.h + 0.04f * b.m;
    g.DrawPolyline({{x, y},
                    {x, y + h},
                    {x + w, y + h},
                    {x + w, y},
                    {x + 0.4f * w, y},
                    {x + 0.2f * w, tab},
                    {x, tab},
                    {x, y},
                    {x + 0.4f * w, y}},
                   0.04f * b.m, b.c, Cap(0), Join(1));
}

// Eight dots on a circle; the head goes round once every 800 ms and the dots behind it fade and
// shrink to half size. The look follows the clock at each draw.
void Activity(Graphics2D& g, const IconBox& b) {
    const double p = GetMillis() * 0.00125;
    // Each draw asks for the next one; without this nothing here would keep the dots moving. An
    // icon that is not drawn asks for nothing.
    RequestRedrawWithin(RedrawSchedule::kAnimationStepMillis);
    for (int i = 0; i < 8; ++i) {
        // An eighth of a turn per dot, starting at the right and going clockwise.
        const float angle = static_cast<float>(i) * 0.7853982f;
        const P centre(b.cx + 0.35f * b.h * std::cos(angle), b.cy + 0.35f * b.h * std::sin(angle));
        // How far the head is past this dot, in turns. At p = 0.25 dot 2 gives 0 and full
        // strength, dot 1 gives 0.125 and 0.875. Dot 3 gives -0.125, which floor wraps to 0.875,
        // so the dot just ahead of the head is the faintest at 0.125.
        const double v = p - 0.125 * i;
        const float a = static_cast<float>(1.0 - (v - std::floor(v)));
        ColorRGBA colour = b.c;
        colour.a *= a;
        g.FillCircle(centre, 0.075f * b.h * std::min(1.0f, std::max(0.5f, a + 0.25f)), colour);
    }
}

void Lock(Graphics2D& g, const IconBox& b) {
    const float x = b.x + 0.15f * b.w;
    const float w = b.w - 0.3f * b.w;
    const float e = 0.04f * b.m;
    g.FillRoundedRect({x, b.cy, w, 0.5f * b.h}, 1.0f, b.c);
    // The shackle is a half circle at this height, with two straight legs reaching down to the
    // body at the centre line.
    const float top = b.cy - 0.25f * b.h;
    g.DrawArc({b.cx, top}, 0.33f * w, e, 180.0f, 180.0f, b.c, true);
    const float left = b.cx - 0.33f * w + 0.25f;
    const float right = b.cx + 0.33f * w - 0.25f;
    g.DrawLine({left, top}, {left, b.cy}, 0.5f * e, b.c, Cap(0));
    g.DrawLine({right, top}, {right, b.cy}, 0.5f * e, b.c, Cap(0));
}

void RotateLeft(Graphics2D& g, const IconBox& b) {
    const Round o(b);
    // Runs clockwise from the left over the top to the bottom. The head sits at the arc's start
    // and points down, so the symbol reads as a turn to the left.
    g.DrawArc({b.cx, b.cy}, o.r, o.l, 180.0f, 270.0f, b.c, true);
    g.FillTriangle({b.cx - o.r + o.q, b.cy + o.l}, {b.cx - o.r - b.t + o.q, b.cy - o.l},
                   {b.cx - o.r + b.t + o.q, b.cy - o.l}, b.c);
}

void RotateRight(Graphics2D& g, const IconBox& b) {
    const Round o(b);
    // Runs from the bottom over the left and top to the right, where the head points down: a turn
    // to the right.
    g.DrawArc({b.cx, b.cy}, o.r, o.l, 90.0f, 270.0f, b.c, true);
    HeadRight(g, b, o);
}

void Search(Graphics2D& g, const IconBox& b) {
    g.DrawCircle({b.x + 0.33f * b.w, b.y + 0.33f * b.h}, 0.33f * b.m, b.t, b.c);
    // In a square box the lens crosses the diagonal at about 0.56 of the side, so the handle
    // starts just outside it at 0.6.
    g.DrawLine({b.x + 0.6f * b.w, b.y + 0.6f * b.h}, {b.x + 0.9f * b.w, b.y + 0.9f * b.h}, b.t, b.c, Cap(2));
}

void Eye(Graphics2D& g, const IconBox& b) {
    g.FillCircle({b.cx, b.cy}, 0.165f * b.m, b.c);
    g.DrawEllipse({b.f.x, b.cy - 0.33f * b.m, b.f.w, 0.66f * b.m}, 0.05f * b.m, b.c);
}

// Three bars a fifth of the height apart; the fractions give each bar's start and length.
void Bars(Graphics2D& g, const IconBox& b, const std::array<std::array<float, 2>, 3>& bars) {
    // Three bars and two gaps share the height: at h = 50 each bar is 10 high, with tops at 0, 20
    // and 40.
    const float l = b.h / 5.0f;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        g.FillRect({b.x + bars[i][0] * b.w, b.y + 2.0f * l * static_cast<float>(i), bars[i][1] * b.w, l},
                   b.c);
    }
}

void Menu(Graphics2D& g, const IconBox& b) {
    Bars(g, b, {{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}}});
}

void BarsLeft(Graphics2D& g, const IconBox& b) {
    Bars(g, b, {{{0.0f, 1.0f}, {0.0f, 2.0f / 3.0f}, {0.0f, 1.0f / 3.0f}}});
}

void BarsRight(Graphics2D& g, const IconBox& b) {
    // Start and length add up to 1 in each pair, which lines the bars up at the right edge.
    Bars(g, b, {{{0.0f, 1.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {2.0f / 3.0f, 1.0f / 3.0f}}});
}

void Chevron(Graphics2D& g, const IconBox& b, const P& p0, const P& p1, const P& p2) {
    g.DrawPolyline({p0, p1, p2}, 0.04f * b.m, b.c, Cap(2), Join(2));
}

void ChevronDown(Graphics2D& g, const IconBox& b) {
    // The arms span twice d, two fifths of the height, over the full width.
    const float d = 0.2f * b.h;
    Chevron(g, b, {b.x, b.cy - d}, {b.cx, b.cy + d}, {b.x + b.w, b.cy - d});
}

void ChevronUp(Graphics2D& g, const IconBox& b) {
    const float d = 0.2f * b.h;
    Chevron(g, b, {b.x, b.cy + d}, {b.cx, b.cy - d}, {b.x + b.w, b.cy + d});
}

void ChevronLeft(Graphics2D& g, const IconBox& b) {
    // Here d sets the width of the symbol, although it comes from the height; the arms span the
    // full height.
    const float d = 0.2f * b.h;
    Chevron(g, b, {b.cx + d, b.y}, {b.cx - d, b.cy}, {b.cx + d, b.y + b.h});
}

void ChevronRight(Graphics2D& g, const IconBox& b) {
    const float d = 0.2f * b.h;
    Chevron(g, b, {b.cx - d, b.y}, {b.cx + d, b.cy}, {b.cx - d, b.y + b.h});
}

void Rune(Graphics2D& g, const IconBox& b) {
    // Both offsets come from the height, so the shape keeps its proportions in a wide box. One
    // stroke draws it: lower left to upper right, to the top, down the stem, then to the lower
    // right and across to the upper left.
    const float dx = 0.3f * b.h;
    const float dy = 0.25f * b.h;
    g.DrawPolyline({{b.cx - dx, b.cy + dy},
                    {b.cx + dx, b.cy - dy},
                    {b.cx, b.y},
                    {b.cx, b.y + b.h},
                    {b.cx + dx, b.cy + dy},
                    {b.cx - dx, b.cy - dy}},
                   0.04f * b.m, b.c, Cap(1), Join(0));
}

// One drawing per type, indexed by the type's value.
constexpr std::array<DrawIcon, 37> kIcons{
    Nothing,
    Rect,
    RectFilled,
    Circle,
    CircleFilled,
    Plus,
    Minus,
    Cross,
    Check,
    TriangleUp,
    TriangleDown,
    TriangleLeft,
    TriangleRight,
    BoxPlus,
    BoxMinus,
    Refresh,
    Speaker,
    SpeakerWaves<1>,
    SpeakerWaves<2>,
    SpeakerWaves<3>,
    Warning,
    Document,
    Folder,
    Activity,
    Lock,
    RotateLeft,
    RotateRight,
    Search,
    Eye,
    Menu,
    BarsLeft,
    BarsRight,
    ChevronDown,
    ChevronUp,
    ChevronLeft,
    ChevronRight,
    Rune,
};

} // namespace

GUIStandardIcon::GUIStandardIcon() : GUIStandardIcon(NONE) {}

GUIStandardIcon::GUIStandardIcon(int32_t type) : mType(type) {
    SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    // The style is read once, here; a colour the owner sets later replaces it.
    SetForegroundColor(GUIStyle::Get().GetColor("icon.color"));
}

void GUIStandardIcon::DrawContent(Graphics2D& g) {
    // The type comes from outside and indexes a table, so values beyond either end draw nothing.
    if (mType <= NONE || mType >= static_cast<int32_t>(kIcons.size()))
        return;
    const float s = GetScale();
    const Rectangle<float>& frame = GetFrame();
    IconBox b{};
    // These insets are stored unscaled and multiplied at each draw: a left inset of 3 at scale 2
    // moves the symbol by 6.
    b.x = frame.x + s * mInsets.left;
    b.y = frame.y + s * mInsets.top;
    b.w = frame.w - s * mInsets.left - s * mInsets.right;
    b.h = frame.h - s * mInsets.top - s * mInsets.bottom;
    b.m = std::min(b.w, b.h);
    b.cx = b.x + 0.5f * b.w;
    b.cy = b.y + 0.5f * b.h;
    b.t = 0.1f * b.m;
    b.f = frame;
    b.c = GetForegroundColor();
    // Only the copy in the box is dimmed, so the view's own colour is intact when it is enabled
    // again.
    if (!IsEnabled())
        b.c.a *= 0.5f;
    kIcons[static_cast<std::size_t>(mType)](g, b);
}

class standardIconViewFactory final : public RegisteredFactory<GUIView, GUIStandardIcon> {
public:
    standardIconViewFactory() : RegisteredFactory("standardIcon") {}
};
static standardIconViewFactory sStandardIconFactory;

} // namespace v
