// Stroked shapes of the drawing context: lines, polylines, curves, arcs, outlines, brackets,
// polygon edges and the marching selection rectangle.

#include "v_base/v_LineIntersection.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>

namespace v {

namespace {

// Factor from radians to degrees; the arc methods below take start and sweep in degrees.
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// False when either coordinate is NaN or infinite. The stroke methods test this before reserving
// buffer space, so a bad point drops the shape instead of putting non-finite positions into the
// batch.
bool Finite(const glm::vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool Finite(const Rectangle<float>& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// A zero-length or NaN vector gives {0, 0} instead of a division by zero, so callers can add a
// multiple of the result for coincident points and simply get no offset. {3, 4} gives {0.6, 0.8}.
glm::vec2 Unit(const glm::vec2& d) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length > 0.0f ? d / length : glm::vec2{0.0f, 0.0f};
}

// The result lies between -180 and 180 degrees. Two nearby directions can therefore be almost 360
// apart in value, which the round join in DrawPolylineSegment has to allow for.
float AngleOf(const glm::vec2& d) {
    return std::atan2(d.y, d.x) * kDegrees;
}

/// The indices joining two rings of K vertices, counted from the first ring's first vertex when
/// the second ring follows it (K further on): two triangles between each pair of neighbouring
/// lanes.
template <std::size_t K>
constexpr std::array<std::uint16_t, 6 * (K - 1)> JoinedRings() {
    std::array<std::uint16_t, 6 * (K - 1)> pattern{};
    for (std::size_t i = 0; i + 1 < K; ++i) {
        const auto a = static_cast<std::uint16_t>(i);
        const auto b = static_cast<std::uint16_t>(K + i);
        // With K = 4 the first lane (i = 0) has a = 0 and b = 4, giving the triangles 1, 5, 0 and
        // 0, 5, 4. Three lanes of six make the 18 indices of a fade, body, fade strip.
        const std::uint16_t lane[6] = {static_cast<std::uint16_t>(a + 1),
                                       static_cast<std::uint16_t>(b + 1),
                                       a,
                                       a,
                                       static_cast<std::uint16_t>(b + 1),
                                       b};
        for (std::size_t k = 0; k < 6; ++k) {
            pattern[6 * i + k] = lane[k];
        }
    }
    return pattern;
}

constexpr std::array<std::uint16_t, 18> kJoinedRings = JoinedRings<4>();

/// Writes vertices with the origin and white texel read once (read through the drawing context
/// they would be read again after every vertex stored, as the store might have changed them),
/// the colour as one word (field by field it would be four byte stores) and the texel as a pair.
struct VertexMaker {
    float ox;
    float oy;
    float u;
    float v;
    // Takes untranslated coordinates and adds the origin itself, so callers must not add it
    // beforehand. The three copies fill bytes 0 to 7, 8 to 11 and 12 to 19 of the vertex, which is
    // why the size and the colour's offset are asserted: a reordered Vertex must fail to compile
    // here, not draw garbage.
    void operator()(Graphics2D::Vertex* out, float x, float y, Graphics2D::Color8 c) const {
        static_assert(sizeof(Graphics2D::Vertex) == 20 && offsetof(Graphics2D::Vertex, r) == 8);
        const float position[2] = {x + ox, y + oy};
        const float texel[2] = {u, v};
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::memcpy(bytes, position, 8);
        std::memcpy(bytes + 8, &c, 4);
        std::memcpy(bytes + 12, texel, 8);
    }
};

} // namespace

// --- Lines

void Graphics2D::DrawLine(const glm::vec2& p0, const glm::vec2& p1, float width, const ColorRGBA& colour,
                          LineCap cap) {
    // Non-finite input draws nothing, and this has to come first because the values below go
    // straight into vertices.
    if (!Finite(p0) || !Finite(p1) || !std::isfinite(width)) {
        return;
    }
    // Below 0.3 wide a round end would have a radius under 0.15, so the line gets the faded butt
    // end instead. DrawLines repeats this rule and must stay in step with it.
    if (width < 0.3f && cap == LineCap::ROUND) {
        cap = LineCap::BUTT;
    }
    // These counts must match exactly what is written below, because the same numbers go to
    // Reserve and to Commit: 8 vertices for the two cross-sections, 4 more for butt ends; 18
    // indices for the body strip, 24 more for the ends.
    std::uint32_t vertices = 0;
    std::uint32_t indices = 0;
    switch (cap) {
    case LineCap::OPEN:
    case LineCap::ROUND:
        vertices = 8;
        indices = 18;
        break;
    case LineCap::BUTT:
        vertices = 12;
        indices = 42;
        break;
    default:
        return;
    }
    const float hw = width / 2.0f;
    const float f = mFringe;
    const glm::vec2 d = p1 - p0;
    const float inv = ApproxInvSqrt(d.x * d.x + d.y * d.y);
    // Unit normal of the line, as exact as ApproxInvSqrt makes it. From (0, 0) to (10, 0) it is
    // (0, -1).
    const glm::vec2 m{d.y * inv, -d.x * inv};
    const Color8 c = ToBytes(colour);
    // The thin path knows only open and butt ends, so a round line stays on the full path, whose
    // ends are completed by two half discs.
    if (cap != LineCap::ROUND && ThinBody(width)) {
        DrawThinLine(p0, p1, hw + f, m, f * d * inv, c, cap == LineCap::BUTT);
        return;
    }
    // The fade keeps the line's red, green and blue and drops only alpha. With a black transparent
    // edge the interpolated fringe would darken.
    const Color8 edge{c.r, c.g, c.b, 0};

    const Span s = Reserve(vertices, indices);
    const VertexMaker make{mOrigin.x, mOrigin.y, mWhiteTexel.x, mWhiteTexel.y};
    // Four points across each end, from outer fade to outer fade. With width 4 and a fringe of 1
    // they sit at -3, -2, 2 and 3 along the normal, so the solid body is exactly the width and the
    // fringe lies outside it.
    const glm::vec2 pts[8] = {p0 - (hw + f) * m, p0 - hw * m, p0 + hw * m, p0 + (hw + f) * m,
                              p1 - (hw + f) * m, p1 - hw * m, p1 + hw * m, p1 + (hw + f) * m};
    for (int k = 0; k < 8; ++k) {
        make(&s.vertices[k], pts[k].x, pts[k].y, k % 4 == 0 || k % 4 == 3 ? edge : c);
    }
    static constexpr std::uint16_t kBody[18] = {1, 5, 0, 0, 5, 4, 2, 6, 1, 1, 6, 5, 3, 7, 2, 2, 7, 6};
    // Vertices 8 and 9 lie one fringe behind points 0 and 3, and 10 and 11 one fringe past points
    // 4 and 7. Each end takes four triangles: two small ones at the corners and two for the band
    // between the solid end and the fade.
    static constexpr std::uint16_t kButt[24] = {0, 8, 1, 2, 9, 3, 4,  5, 10, 6, 7, 11,
                                                8, 9, 1, 1, 9, 2, 10, 5, 11, 5, 6, 11};
    for (int k = 0; k < 18; ++k) {
        s.indices[k] = static_cast<std::uint16_t>(s.base + kBody[k]);
    }
    if (cap == LineCap::BUTT) {
        const glm::vec2 e = f * d * inv;
        const glm::vec2 ends[4] = {pts[0] - e, pts[3] - e, pts[4] + e, pts[7] + e};
        for (int k = 0; k < 4; ++k) {
            make(&s.vertices[8 + k], ends[k].x, ends[k].y, edge);
        }
        for (int k = 0; k < 24; ++k) {
            s.indices[18 + k] = static_cast<std::uint16_t>(s.base + kButt[k]);
        }
    }
    // The line is committed before the half discs are added, so its reservation is no longer open
    // when FillArc does its own drawing.
    Commit(vertices, indices);
    if (cap == LineCap::ROUND) {
        // The half discs begin at a normal and sweep 180 degrees away from the line. For a line
        // along +x, -m points to 90 degrees, so the first disc covers 90 to 270 around p0 and the
        // second 270 to 450 around p1.
        const float start = AngleOf(-m);
        FillArc(p0, hw, start, 180.0f, colour);
        FillArc(p1, hw, start + 180.0f, 180.0f, colour);
    }
}

// Reads 2 * count points, a start and an end for each line. One non-finite point sends the whole
// set through DrawLine, which then drops only the lines it touches. The quick path makes a single
// reservation, so count has to stay small enough for one: the 8 lines of DrawRoundedCornerBrackets
// need 64 vertices and 144 indices.
void Graphics2D::DrawOpenLines(const glm::vec2* ends, int count, float width, const ColorRGBA& colour) {
    const bool finite = std::all_of(ends, ends + 2 * count, [](const glm::vec2& p) { return Finite(p); });
    if (!finite || !std::isfinite(width) || ThinBody(width)) {
        for (int k = 0; k < count; ++k) {
            DrawLine(ends[2 * k], ends[2 * k + 1], width, colour, LineCap::OPEN);
        }
        return;
    }
    // DrawLine's OPEN lines, all written at once with the colour converted once.
    const auto vertices = static_cast<std::uint32_t>(8 * count);
    const auto indices = static_cast<std::uint32_t>(18 * count);
    const float hw = width / 2.0f;
    const float f = mFringe;
    const Color8 c = ToBytes(colour);
    const Color8 edge{c.r, c.g, c.b, 0};
    const Span s = Reserve(vertices, indices);
    const VertexMaker make{mOrigin.x, mOrigin.y, mWhiteTexel.x, mWhiteTexel.y};
    Vertex* v = s.vertices;
    std::uint16_t* out = s.indices;
    for (int line = 0; line < count; ++line, v += 8, out += 18) {
        const glm::vec2 p0 = ends[2 * line];
        const glm::vec2 p1 = ends[2 * line + 1];
        const glm::vec2 d = p1 - p0;
        const float inv = ApproxInvSqrt(d.x * d.x + d.y * d.y);
        const glm::vec2 m{d.y * inv, -d.x * inv};
        const glm::vec2 pts[8] = {p0 - (hw + f) * m, p0 - hw * m, p0 + hw * m, p0 + (hw + f) * m,
                                  p1 - (hw + f) * m, p1 - hw * m, p1 + hw * m, p1 + (hw + f) * m};
        for (int k = 0; k < 8; ++k) {
            make(&v[k], pts[k].x, pts[k].y, k % 4 == 0 || k % 4 == 3 ? edge : c);
        }
        // The second ring follows the first, so the joining indices are the pattern moved by
        // the line's first vertex.
        const auto first = static_cast<std::uint16_t>(s.base + 8 * line);
        // With s.base 100 the third line (line = 2) has first = 116, and its first triangle is
        // 117, 121, 116.
        for (int i = 0; i < 18; ++i) {
            out[i] = static_cast<std::uint16_t>(first + kJoinedRings[i]);
        }
    }
    Commit(vertices, indices);
}

namespace {

/// Writes one line between two fringes at v and out, its first vertex numbered base: fade,
/// middle, fade across each end (6 vertices, 12 indices), and with ends a faded point one fringe
/// beyond each end's fades (4 vertices and 18 indices more).
void WriteThinLine(Graphics2D::Vertex* v, std::uint16_t* out, std::uint16_t base, const VertexMaker& make,
                   const glm::vec2& p0, const glm::vec2& p1, float reach, const glm::vec2& m,
                   const glm::vec2& along, Graphics2D::Color8 c, Graphics2D::Color8 edge, bool ends) {
    // There is no flat body here: the full colour exists on the centre line alone and falls to
    // nothing at reach on both sides.
    const glm::vec2 pts[6] = {p0 - reach * m, p0, p0 + reach * m, p1 - reach * m, p1, p1 + reach * m};
    for (int k = 0; k < 6; ++k) {
        make(&v[k], pts[k].x, pts[k].y, k % 3 == 1 ? c : edge);
    }
    // The first 12 entries are the strip and the last 18 the two faded ends, in that order, so an
    // open line uses just the front of the table. Vertices 6 and 7 lie beyond the p0 end, 8 and 9
    // beyond the p1 end.
    static constexpr std::uint16_t kIndices[30] = {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5, 0, 6, 1,
                                                   6, 7, 1, 7, 2, 1, 3, 8, 4, 8, 9, 4, 9, 5, 4};
    if (ends) {
        const glm::vec2 beyond[4] = {pts[0] - along, pts[2] - along, pts[3] + along, pts[5] + along};
        for (int k = 0; k < 4; ++k) {
            make(&v[6 + k], beyond[k].x, beyond[k].y, edge);
        }
    }
    const int indices = ends ? 30 : 12;
    for (int k = 0; k < indices; ++k) {
        out[k] = static_cast<std::uint16_t>(base + kIndices[k]);
    }
}

} // namespace

// Expects m as the unit normal, reach as half the width plus the fringe, and along as a step of
// one fringe in the line's direction. The caller has already rejected non-finite points.
void Graphics2D::DrawThinLine(const glm::vec2& p0, const glm::vec2& p1, float reach, const glm::vec2& m,
                              const glm::vec2& along, Color8 c, bool ends) {
    const std::uint32_t vertices = ends ? 10 : 6;
    const std::uint32_t indices = ends ? 30 : 12;
    const Span s = Reserve(vertices, indices);
    const VertexMaker make{mOrigin.x, mOrigin.y, mWhiteTexel.x, mWhiteTexel.y};
    WriteThinLine(s.vertices, s.indices, s.base, make, p0, p1, reach, m, along, c, {c.r, c.g, c.b, 0}, ends);
    Commit(vertices, indices);
}

void Graphics2D::DrawLines(std::span<const glm::vec2> ends, float width, const ColorRGBA& colour,
                           LineCap cap) {
    // Points are taken in pairs, so an odd last point is ignored.
    const std::size_t count = ends.size() / 2;
    // The same cap rule as in DrawLine, applied early so that a thin round line counts as butt and
    // can join the batch. The fallback still passes the original cap, since DrawLine makes the
    // change itself.
    const LineCap drawn = width < 0.3f && cap == LineCap::ROUND ? LineCap::BUTT : cap;
    // One non-finite point turns the batch off for the whole set. The lines then go through
    // DrawLine one by one and only those with a bad end are lost.
    const bool thin = (drawn == LineCap::OPEN || drawn == LineCap::BUTT) && std::isfinite(width) &&
                      ThinBody(width) &&
                      std::all_of(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(2 * count),
                                  [](const glm::vec2& p) { return Finite(p); });
    if (!thin) {
        for (std::size_t k = 0; k < count; ++k) {
            DrawLine(ends[2 * k], ends[2 * k + 1], width, colour, cap);
        }
        return;
    }
    // Hairlines, as DrawLine draws each, written in runs with the colour converted once.
    const bool butt = drawn == LineCap::BUTT;
    const std::uint32_t perVertices = butt ? 10 : 6;
    const std::uint32_t perIndices = butt ? 30 : 12;
    // Runs bound the size of one reservation: at most 2560 vertices and 7680 indices with butt
    // ends. 600 lines are written as 256, 256 and 88.
    constexpr std::size_t kRun = 256;
    const float reach = width / 2.0f + mFringe;
    const Color8 c = ToBytes(colour);
    const Color8 edge{c.r, c.g, c.b, 0};
    for (std::size_t first = 0; first < count; first += kRun) {
        const auto n = static_cast<std::uint32_t>(std::min(kRun, count - first));
        const Span s = Reserve(n * perVertices, n * perIndices);
        const VertexMaker make{mOrigin.x, mOrigin.y, mWhiteTexel.x, mWhiteTexel.y};
        for (std::uint32_t k = 0; k < n; ++k) {
            const glm::vec2 p0 = ends[2 * (first + k)];
            const glm::vec2 p1 = ends[2 * (first + k) + 1];
            const glm::vec2 d = p1 - p0;
            const float inv = ApproxInvSqrt(d.x * d.x + d.y * d.y);
            const glm::vec2 m{d.y * inv, -d.x * inv};
            // Each line's slice starts k times the per-line count into the span, and its index
            // base moves by the same number of vertices. The two must advance together or lines
            // would be joined to their neighbours.
            WriteThinLine(s.vertices + k * perVertices, s.indices + k * perIndices,
                          static_cast<std::uint16_t>(s.base + k * perVertices), make, p0, p1, reach, m,
                          mFringe * d * inv, c, edge, butt);
        }
        Commit(n * perVertices, n * perIndices);
    }
}

// Draws count radial lines from radius inner to radius outer, at first, first + step and so on, in
// degrees. Suitable sets become a single shaded quad; the rest are computed as end points and
// handed to DrawLines.
void Graphics2D::DrawSpokes(const glm::vec2& centre, float inner, float outer, float width, float first,
                            float step, int count, const ColorRGBA& colour) {
    if (count < 1 || !Finite(centre) || !std::isfinite(inner) || !std::isfinite(outer) ||
        !std::isfinite(width) || !std::isfinite(first) || !std::isfinite(step)) {
        return;
    }
    const float hw = width / 2.0f;
    const float f = mFringe;
    const float turn = static_cast<float>(count) * std::fabs(step);
    // The shaded form holds for spokes that do not run past a full turn. Twelve spokes 30 degrees
    // apart give 360 and qualify, thirteen give 390 and are drawn as lines. A single spoke always
    // qualifies, even with a step of zero.
    const bool oneTurn = count == 1 || (step != 0.0f && turn <= 360.0f);
    if (oneTurn && width >= 0.0f && inner >= 0.0f && outer > inner && Shaded(outer + hw + f)) {
        // The set turned so that its middle spoke (or gap) lies along +x.
        constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
        // Four spokes from 0 with a step of 30 lie at 0, 30, 60 and 90, so the middle is 45, in
        // the gap between the second and third. A negative step works the same way because the set
        // is symmetric about its middle, and apart uses the absolute step.
        const float middle = (first + 0.5f * static_cast<float>(count - 1) * step) * kRadians;
        const float apart = count == 1 ? 0.5f : std::fabs(step) / 360.0f;
        const float unit = mScale;
        const float reach = outer + hw + f;
        // The last value packs two numbers: the whole part is the count and the fraction the
        // spacing in turns, so 12 spokes 30 degrees apart give about 12.083. The fraction cannot
        // reach 1: it is one half for a single spoke, and two or more spokes within a turn are at
        // most 180 degrees apart. The first value is below -1 because the middle radius is
        // positive here.
        WriteShadedRecord(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach, centre,
                          CosSin(middle),
                          {-1.0f - 0.5f * (inner + outer) * unit, 0.5f * (outer - inner) * unit, hw * unit,
                           static_cast<float>(count) + apart},
                          ToBytes(colour));
        return;
    }
    // The end points live in a member so its storage can be reused from call to call. DrawLines
    // reads it through a span, so nothing called from there may change the vector.
    mSpokeEnds.clear();
    for (int k = 0; k < count; ++k) {
        const float a = (first + static_cast<float>(k) * step) * (std::numbers::pi_v<float> / 180.0f);
        const glm::vec2 d{std::cos(a), std::sin(a)};
        mSpokeEnds.push_back(centre + inner * d);
        mSpokeEnds.push_back(centre + outer * d);
    }
    DrawLines(mSpokeEnds, width, colour, LineCap::BUTT);
}

// Rings are numbered from 0, where ring 0 is the centre and is not drawn: a count of 4 with a step
// of 10 gives radii 10, 20 and 30. That is why a count below 2 draws nothing.
void Graphics2D::DrawRings(const glm::vec2& centre, float step, int count, float width,
                           const ColorRGBA& colour) {
    if (count < 2 || !Finite(centre) || !std::isfinite(step) || !std::isfinite(width)) {
        return;
    }
    const float hw = width / 2.0f;
    const float outermost = static_cast<float>(count - 1) * step;
    // The shader looks at the two rings on either side of a point's nearest one, so every ring
    // whose edge fades over the point must lie within two and a half steps of it.
    const float unit = mScale;
    // At scale 1 and width 4, a step of 2 gives 5 >= 3 and is shaded; a step of 1 gives 2.5 >= 3,
    // which fails, and the rings are drawn as separate circles.
    const bool near = 2.5f * step * unit >= 1.0f + hw * unit;
    if (step > 0.0f && width >= 0.0f && near && Shaded(outermost + mFringe)) {
        // Half the width is not added, because a ring's stroke lies inside its radius, just as
        // DrawEllipse places it.
        const float reach = outermost + mFringe;
        // The first value is exactly -1 and the step is passed negated, whereas DrawSpokes passes
        // a value below -1 and a positive half length in the same places. Changing the values of
        // one of the two must keep the sets apart.
        WriteShadedRecord(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach, centre,
                          {1.0f, 0.0f}, {-1.0f, -step * unit, hw * unit, static_cast<float>(count)},
                          ToBytes(colour));
        return;
    }
    for (int k = 1; k < count; ++k) {
        DrawCircle(centre, static_cast<float>(k) * step, width, colour, 0, StartDirection::UP);
    }
}

// Splits the line at the midpoints of its inner edges, so that each piece holds one corner. Points
// A, B, C, D become A, B, mid(B, C) and mid(B, C), C, D. Fewer than two points draw nothing and
// exactly two are a plain line, for which the join has no meaning.
void Graphics2D::DrawPolyline(const std::vector<glm::vec2>& points, float width, const ColorRGBA& colour,
                              LineCap cap, LineJoin join) {
    const std::size_t n = points.size();
    if (n < 2) {
        return;
    }
    if (n == 2) {
        DrawLine(points[0], points[1], width, colour, cap);
        return;
    }
    for (std::size_t i = 0; i + 2 < n; ++i) {
        const glm::vec2 start = i == 0 ? points[0] : (points[i] + points[i + 1]) * 0.5f;
        const bool last = i + 3 == n;
        const glm::vec2 end = last ? points[n - 1] : (points[i + 1] + points[i + 2]) * 0.5f;
        // Only the outer ends of the whole line get the cap. Pieces meet with open ends, because a
        // faded end at a midpoint would show as a seam.
        DrawPolylineSegment(start, points[i + 1], end, width, colour, i == 0 ? cap : LineCap::OPEN,
                            last ? cap : LineCap::OPEN, join);
    }
}

// Draws one corner a, b, c as a single mesh: 8 solid points, 7 fade points, then extra points for
// the join and for butt ends. The index numbers in the triangles below refer to that fixed order,
// so the point arrays cannot be rearranged on their own. Round joins and round caps are added
// afterwards as arcs.
void Graphics2D::DrawPolylineSegment(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, float width,
                                     const ColorRGBA& colour, LineCap startCap, LineCap endCap,
                                     LineJoin join) {
    if (!Finite(a) || !Finite(b) || !Finite(c) || !std::isfinite(width)) {
        return;
    }
    // These totals have to equal what the tri calls and the point list produce. A miter has 18
    // triangles and one extra point, a bevel 17 and two, a round join 14 and none; a butt end adds
    // four triangles and two points.
    std::uint32_t vertices = 0;
    std::uint32_t indices = 0;
    switch (join) {
    case LineJoin::MITER:
        vertices = 16;
        indices = 54;
        break;
    case LineJoin::BEVEL:
        vertices = 17;
        indices = 51;
        break;
    case LineJoin::ROUND:
        vertices = 15;
        indices = 42;
        break;
    default:
        return;
    }
    const bool buttStart = startCap == LineCap::BUTT;
    const bool buttEnd = endCap == LineCap::BUTT;
    vertices += (buttStart ? 2 : 0) + (buttEnd ? 2 : 0);
    indices += (buttStart ? 12 : 0) + (buttEnd ? 12 : 0);

    const float hw = width / 2.0f;
    const float f = mFringe;
    const float h = hw + f;
    const glm::vec2 d1 = b - a;
    const glm::vec2 d2 = c - b;
    glm::vec2 n1 = Unit({-d1.y, d1.x});
    glm::vec2 n2 = Unit({-d2.y, d2.x});
    const glm::vec2 ac = c - a;
    // The cross product tells which way the corner turns, and the flip makes both normals point to
    // its outer side. For a = (0, 0), b = (10, 0), c = (10, 10) it is 100, so n1 becomes (0, -1)
    // and n2 becomes (1, 0).
    if (d1.x * ac.y - d1.y * ac.x > 0.0f) {
        n1 = -n1;
        n2 = -n2;
    }
    glm::vec2 p;
    glm::vec2 q;
    // p is the outer corner of the solid body and q that of the fade. In the example above, width
    // 4 and fringe 1 give p = (12, -2) and q = (13, -3); mirrored through b they give the inner
    // corners (8, 2) and (7, 3).
    IntersectLines(a + hw * n1, b + hw * n1, b + hw * n2, c + hw * n2, p);
    IntersectLines(a + h * n1, b + h * n1, b + h * n2, c + h * n2, q);

    const Color8 col = ToBytes(colour);
    const Color8 edge{col.r, col.g, col.b, 0};
    const Span s = Reserve(vertices, indices);
    // Numbered 0 to 7: outer and inner at a, the inner corner, the outer side at b for the first
    // and for the second leg, outer and inner at c, and last either b, as the hub of a round join,
    // or the miter tip.
    const glm::vec2 body[8] = {a + hw * n1, a - hw * n1, 2.0f * b - p, b + hw * n1,
                               b + hw * n2, c + hw * n2, c - hw * n2,  join == LineJoin::ROUND ? b : p};
    // Numbered 8 to 14: the inner fade at a, at the corner and at c, then the outer fade at a, at
    // b for each of the two legs, and at c.
    const glm::vec2 fringe[7] = {a - h * n1, 2.0f * b - q, c - h * n2, a + h * n1,
                                 b + h * n1, b + h * n2,   c + h * n2};
    // 15 points, two more for a bevel and two per butt end.
    std::array<glm::vec2, 21> pts{};
    std::copy(std::begin(body), std::end(body), pts.begin());
    std::copy(std::begin(fringe), std::end(fringe), pts.begin() + 8);
    std::uint32_t next = 15;
    std::uint16_t* out = s.indices;
    // Appends one triangle and moves on, with indices relative to this reservation. The pointer is
    // not checked against the span, so a new call needs three more in the index total.
    const auto tri = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
        out[0] = static_cast<std::uint16_t>(s.base + i);
        out[1] = static_cast<std::uint16_t>(s.base + j);
        out[2] = static_cast<std::uint16_t>(s.base + k);
        out += 3;
    };
    tri(0, 1, 2);
    tri(0, 3, 2);
    // A round join leaves the wedge between the two legs open at b and fills up to b itself; the
    // sector drawn at the end closes it.
    if (join == LineJoin::ROUND) {
        tri(2, 3, 7);
        tri(2, 7, 4);
    } else {
        tri(2, 3, 4);
    }
    tri(2, 4, 5);
    tri(2, 5, 6);
    if (join == LineJoin::MITER) {
        tri(3, 7, 4);
    }
    // The inner fade, from a round the inner corner to c, followed by the outer fade of each leg.
    // The outer fade around the corner itself depends on the join and comes next.
    tri(1, 9, 8);
    tri(1, 2, 9);
    tri(2, 6, 9);
    tri(9, 6, 10);
    tri(11, 12, 0);
    tri(0, 12, 3);
    tri(13, 14, 5);
    tri(13, 5, 4);
    if (join == LineJoin::MITER) {
        // The miter carries the outer fade round the tip through one more point, 15, which is q.
        pts[next++] = q;
        tri(3, 12, 15);
        tri(3, 15, 7);
        tri(7, 15, 4);
        tri(4, 15, 13);
    } else if (join == LineJoin::BEVEL) {
        // A bevel cuts straight from point 3 to point 4. Both are moved out by one fringe along
        // the direction from b to the outer corner, which makes points 15 and 16 and a fade along
        // the cut.
        const glm::vec2 u = Unit(q - b);
        pts[next++] = pts[3] + f * u;
        pts[next++] = pts[4] + f * u;
        tri(3, 12, 15);
        tri(3, 15, 4);
        tri(4, 15, 16);
        tri(4, 16, 13);
    }
    // A butt end: its two fade points moved one fringe further away, and the band between.
    const auto butt = [&](const glm::vec2& away, std::uint32_t fadeA, std::uint32_t fadeB,
                          std::uint32_t bodyA, std::uint32_t bodyB) {
        // The numbers of the new points follow from next, so the same code serves both ends
        // whatever the join added before: after a miter the start cap gets 16 and 17, after a
        // bevel 17 and 18.
        const std::uint32_t first = next;
        const glm::vec2 d = f * Unit(away);
        pts[next++] = pts[fadeA] + d;
        pts[next++] = pts[fadeB] + d;
        tri(fadeB, first + 1, bodyB);
        tri(bodyB, first + 1, first);
        tri(bodyB, first, bodyA);
        tri(bodyA, first, fadeA);
    };
    if (buttStart) {
        butt(a - b, 11, 8, 0, 1);
    }
    if (buttEnd) {
        butt(c - b, 10, 14, 6, 5);
    }
    // By now next equals the reserved vertex count. The first 8 points are solid and those after
    // them transparent, which is why fade points may be appended but never inserted among the body
    // points.
    for (std::uint32_t k = 0; k < next; ++k) {
        s.vertices[k] = MakeVertex(pts[k].x, pts[k].y, k < 8 ? col : edge);
    }
    Commit(vertices, indices);

    if (join == LineJoin::ROUND) {
        const float a1 = AngleOf(n1);
        const float a2 = AngleOf(n2);
        // The sector between the two normals the short way round, also when they lie on both
        // sides of the angles' seam at 180 degrees.
        const float low = std::min(a1, a2);
        const float high = std::max(a1, a2);
        // Normals at -90 and 0 degrees give a sector from -90 sweeping 90. Normals at 170 and -170
        // differ by 340, so the sector starts at 170 and sweeps 20.
        if (high - low <= 180.0f) {
            FillArc(b, hw, low, high - low, colour);
        } else {
            FillArc(b, hw, high, 360.0f - (high - low), colour);
        }
    }
    // Built from the leg's own direction and not from n1 or n2, which may have been flipped; a
    // flipped normal would turn the half disc inward over the line.
    if (startCap == LineCap::ROUND) {
        FillArc(a, hw, AngleOf({-d1.y, d1.x}), 180.0f, colour);
    }
    if (endCap == LineCap::ROUND) {
        FillArc(c, hw, AngleOf({d2.y, -d2.x}), 180.0f, colour);
    }
}

// Flattens the cubic into n straight steps and strokes them as a polyline. The width is not tested
// here, since DrawPolylineSegment rejects a non-finite one.
void Graphics2D::DrawBezier(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2,
                            const glm::vec2& p3, float width, const ColorRGBA& colour, LineCap cap) {
    if (!Finite(p0) || !Finite(p1) || !Finite(p2) || !Finite(p3)) {
        return;
    }
    const auto length = [](const glm::vec2& d) { return std::sqrt(d.x * d.x + d.y * d.y); };
    // The control polygon is at least as long as the curve, so the number of steps follows from a
    // bound that needs no integration. A length of 400 gives 0.6 * 20 * 20 + 225 = 465, whose root
    // rounds up to 22 steps; very short curves get about 15.
    const float l = length(p1 - p0) + length(p2 - p1) + length(p3 - p2);
    const double twentieths = static_cast<double>(l) / 20.0;
    const float wanted = std::ceil(ApproxSqrt(static_cast<float>(0.6 * twentieths * twentieths + 225.0)));
    // Long curves are bounded by the vertex buffer: more points than it holds show no better.
    const int n = static_cast<int>(std::min(wanted, static_cast<float>(kBufferVertices)));
    std::vector<glm::vec2> points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    points.push_back(p0);
    const float step = 1.0f / static_cast<float>(n);
    float t = 0.0f;
    // Only the inner points are evaluated. The ends are stored exactly as given, so rounding
    // gathered in t cannot move the end of the curve.
    for (int k = 1; k < n; ++k) {
        t += step;
        const float u = 1.0f - t;
        points.push_back(u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3);
    }
    points.push_back(p3);
    DrawPolyline(points, width, colour, cap, LineJoin::BEVEL);
}

// --- Rings

int Graphics2D::RingCount(float wanted, int extra) {
    // 4 (n + extra) vertices and 18 (n + extra) indices must stay below the limits.
    const std::int64_t byVertices = (static_cast<std::int64_t>(mVertexLimit) - 1) / 4 - extra;
    // With a vertex limit of 1000 the other bound is 999 / 4 = 249 rings, or 247 when two are set
    // aside for faded ends. The smaller of the two bounds counts.
    const std::int64_t byIndices = (static_cast<std::int64_t>(mIndexLimit) - 1) / 18 - extra;
    const std::int64_t most = std::max<std::int64_t>(0, std::min(byVertices, byIndices));
    // Written as a negated comparison so that a NaN request also lands here instead of in the
    // conversion below.
    if (!(wanted <= static_cast<float>(most))) {
        return TooManySegments(static_cast<int>(most));
    }
    return std::max(0, static_cast<int>(wanted));
}

// Builds a strip around the centre: each direction gives a ring of K vertices, one for each entry
// in radii, and neighbouring rings are joined by the shared pattern. A radius has separate x and y
// parts so that ellipses use the same code. The first and last lanes are transparent. Closed
// strips join the last ring to the first, and ends adds a transparent ring before and after the
// strip.
template <std::size_t K>
void Graphics2D::StrokeRings(const glm::vec2& centre, const glm::vec2* dirs, int n,
                             const std::array<glm::vec2, K>& radii, Color8 colour, bool closed, bool ends) {
    static constexpr std::array<std::uint16_t, 6 * (K - 1)> kJoined = JoinedRings<K>();
    if (n < 1) {
        return;
    }
    const int rings = n + (ends ? 2 : 0);
    const auto vertices = static_cast<std::uint32_t>(K * rings);
    // An open strip has one gap fewer than it has rings. Ten directions with faded ends and K = 4
    // make 12 rings, 48 vertices, 11 gaps and 198 indices.
    const int gaps = closed ? rings : rings - 1;
    const auto indices = static_cast<std::uint32_t>(kJoined.size() * gaps);
    const Color8 edge{colour.r, colour.g, colour.b, 0};
    const Span s = Reserve(vertices, indices);
    const VertexMaker make{mOrigin.x, mOrigin.y, mWhiteTexel.x, mWhiteTexel.y};
    // Read once into locals: they are references the vertex stores might alias.
    const glm::vec2 c = centre;
    const std::array<glm::vec2, K> r = radii;
    // With faded ends the first K vertices are left free here and filled below from the ring that
    // follows them.
    Vertex* v = s.vertices + (ends ? K : 0);
    for (int j = 0; j < n; ++j, v += K) {
        const glm::vec2 d = dirs[j];
        for (std::size_t k = 0; k < K; ++k) {
            make(&v[k], c.x + r[k].x * d.x, c.y + r[k].y * d.y, k == 0 || k + 1 == K ? edge : colour);
        }
    }
    if (ends) {
        // The tangent towards increasing angles at direction d is (-d.y, d.x).
        const glm::vec2 back{dirs[0].y * mFringe, -dirs[0].x * mFringe};
        const glm::vec2 on{-dirs[n - 1].y * mFringe, dirs[n - 1].x * mFringe};
        // The ring after the last direction's. The end rings copy their neighbour's finished
        // vertices, which already include the origin, so only the shift of one fringe is added and
        // alpha is cleared.
        Vertex* last = s.vertices + K * (n + 1);
        for (std::size_t k = 0; k < K; ++k) {
            s.vertices[k] = s.vertices[K + k];
            s.vertices[k].x += back.x;
            s.vertices[k].y += back.y;
            s.vertices[k].a = 0;
            last[k] = *(last - K + k);
            last[k].x += on.x;
            last[k].y += on.y;
            last[k].a = 0;
        }
    }
    // Every gap but a closed ring's last joins a ring to the one after it; the closing gap joins
    // the last ring to the first. Written straight into the buffer: a local array of 16-bit
    // entries copied out stalls on the partial stores.
    const int following = closed ? gaps - 1 : gaps;
    std::uint16_t* out = s.indices;
    for (int g = 0; g < following; ++g, out += kJoined.size()) {
        const auto k = static_cast<std::uint16_t>(s.base + K * g);
        for (std::size_t i = 0; i < kJoined.size(); ++i) {
            out[i] = static_cast<std::uint16_t>(k + kJoined[i]);
        }
    }
    if (closed) {
        const auto k = static_cast<std::uint16_t>(s.base + K * (rings - 1));
        for (std::size_t i = 0; i < kJoined.size(); ++i) {
            const std::uint16_t p = kJoined[i];
            // Pattern entries below K belong to the last ring, the others to the first. With K =
            // 4, ten rings and base 0, the entries 1, 5, 0 become 37, 1, 36.
            out[i] = static_cast<std::uint16_t>(p < K ? k + p : s.base + (p - K));
        }
    }
    Commit(vertices, indices);
}

// The radius is the outer edge of the stroke, and the solid band reaches inward by half of width,
// not by the whole of it. Callers that want a band centred on a path have to enlarge the radius,
// as DrawRoundedRect does through ArcInset.
void Graphics2D::DrawArc(const glm::vec2& centre, float radius, float width, float start, float sweep,
                         const ColorRGBA& colour, bool antiAliasedEnds) {
    if (!Finite(centre) || !std::isfinite(radius) || !std::isfinite(width) || !std::isfinite(start) ||
        !std::isfinite(sweep)) {
        return;
    }
    if (antiAliasedEnds && radius > 0.0f && sweep != 0.0f && Shaded(radius + mFringe)) {
        // One quad over the whole circle, the arc turned to lie symmetric about +x.
        constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
        // A sweep beyond a full turn is cut to 360 and the sign is dropped, because the shape is
        // described by its middle and half its extent. A start of 30 with a sweep of 60 gives a
        // middle of 60 and a half of 30 degrees.
        const float half = std::min(std::fabs(sweep), 360.0f) * 0.5f * kRadians;
        const float middle = (start + sweep * 0.5f) * kRadians;
        const glm::vec2 halfSweep = CosSin(half);
        const float reach = radius + mFringe;
        // Sine and cosine lie between -1 and 1, so subtracting 3 puts both values between -4 and
        // -2. Rounded rectangles pass extents of zero or more in the same argument, so the two
        // kinds stay distinct.
        WriteShadedQuad(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach, centre,
                        CosSin(middle), radius, radius - width / 2.0f,
                        {halfSweep.y - 3.0f, halfSweep.x - 3.0f}, ToBytes(colour));
        return;
    }
    // An open arc of s segments needs s + 1 rings. Without a tolerance the count grows with the
    // root of the radius: radius 100 and a sweep of 90 give 10 * 10 / 4 = 25, and never less than
    // the two rings a strip needs.
    const float wanted = mTolerance > 0.0f
                             ? static_cast<float>(StrokeSegments(radius, sweep)) + 1.0f
                             : std::max(2.0f, std::trunc(10.0f * ApproxSqrt(radius) * sweep / 360.0f));
    // The two faded end rings count against the buffer limits as well, so they are announced here.
    const int n = RingCount(wanted, antiAliasedEnds ? 2 : 0);
    if (n < 2) {
        return;
    }
    const float hw = width / 2.0f;
    const float f = mFringe;
    const Ring ring = Directions(false, start, sweep, n);
    // The test takes hw because that is how thick the band really is. A thin band drops to three
    // lanes, with the full colour on its middle line.
    if (ThinBody(hw)) {
        const float r[3] = {radius - f - hw, radius - hw / 2.0f, radius + f};
        StrokeRings<3>(centre, ring.directions, n, {{{r[0], r[0]}, {r[1], r[1]}, {r[2], r[2]}}},
                       ToBytes(colour), false, antiAliasedEnds);
        return;
    }
    // Radius 20, width 4 and a fringe of 1 give the lanes 17, 18, 20 and 21.
    const float r[4] = {radius - f - hw, radius - hw, radius, radius + f};
    StrokeRings<4>(centre, ring.directions, n, {{{r[0], r[0]}, {r[1], r[1]}, {r[2], r[2]}, {r[3], r[3]}}},
                   ToBytes(colour), false, antiAliasedEnds);
}

// Strokes the ellipse that touches the rectangle's sides, with the band inside it and half of
// width thick. A segment count of 0 lets the method choose, and may use a shaded quad; a given
// count always makes rings, since a low one is meant to show as a polygon.
void Graphics2D::DrawEllipse(const Rectangle<float>& rect, float width, const ColorRGBA& colour, int segments,
                             StartDirection start) {
    if (!Finite(rect) || !std::isfinite(width) ||
        SmoothClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    const float rx = rect.w / 2.0f;
    const float ry = rect.h / 2.0f;
    if (segments == 0 && rx == ry && rx > 0.0f && Shaded(rx + mFringe)) {
        // A stroke wider than the circle would give a negative inner radius, so it stops at 0.
        WriteShadedCircle({rect.x + rx, rect.y + ry}, rx, std::max(0.0f, rx - width / 2.0f), ToBytes(colour));
        return;
    }
    if (segments == 0 && rx > 0.0f && ry > 0.0f && width >= 0.0f && ShadedEllipse(rx, ry, width / 2.0f)) {
        WriteShadedEllipse({rect.x + rx, rect.y + ry}, rx, ry, width / 2.0f, ToBytes(colour));
        return;
    }
    // A point chooses no segments, so its rings are never written, whatever the width.
    if (segments == 0 && rx == 0.0f && ry == 0.0f) {
        return;
    }
    float wanted = 0.0f;
    if (segments != 0) {
        wanted = static_cast<float>(segments);
    } else if (mTolerance > 0.0f) {
        const float radius = std::max(rx, ry);
        // At least three rings, so that the closed outline encloses an area. A radius that is not
        // positive asks for none, and StrokeRings then returns without reserving anything.
        wanted = radius > 0.0f ? std::max(3.0f, static_cast<float>(StrokeSegments(radius, 360.0f))) : 0.0f;
    } else {
        wanted = std::round(10.0f * ApproxSqrt(std::max(rx, ry)));
    }
    const int n = RingCount(wanted, 0);
    const float hw = width / 2.0f;
    const float f = mFringe;
    // The enumerator's numeric value is used directly as the start angle.
    const Ring ring = Directions(true, static_cast<float>(static_cast<int>(start)), 0.0f, n);
    if (ThinBody(hw)) {
        StrokeRings<3>({rect.x + rx, rect.y + ry}, ring.directions, n,
                       {{{rx - f - hw, ry - f - hw}, {rx - hw / 2.0f, ry - hw / 2.0f}, {rx + f, ry + f}}},
                       ToBytes(colour), true, false);
        return;
    }
    StrokeRings<4>({rect.x + rx, rect.y + ry}, ring.directions, n,
                   {{{rx - f - hw, ry - f - hw}, {rx - hw, ry - hw}, {rx, ry}, {rx + f, ry + f}}},
                   ToBytes(colour), true, false);
}

// Halving the doubled radius gives it back exactly, so DrawEllipse sees two equal radii and can
// take its circle path when segments is 0.
void Graphics2D::DrawCircle(const glm::vec2& centre, float radius, float width, const ColorRGBA& colour,
                            int segments, StartDirection start) {
    DrawEllipse({centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius}, width, colour, segments,
                start);
}

// --- Rectangles

void Graphics2D::DrawRect(const Rectangle<float>& rect, float width, const ColorRGBA& colour) {
    DrawRectGradient(rect, width, colour, colour, colour, colour);
}

// The frame lies inside the rectangle. The side bars run the full height and the top and bottom
// bars fit between them, so no corner is painted twice, which would show with translucent colours.
// For 100 x 50 and lw 2 the bars are 2 x 50 at x = 0 and 98, and 96 x 2 at y = 0 and 48.
void Graphics2D::DrawRectGradient(const Rectangle<float>& rect, float lw, const ColorRGBA& topLeft,
                                  const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                                  const ColorRGBA& bottomRight) {
    if (ClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    const Color8 tl = ToBytes(topLeft);
    const Color8 tr = ToBytes(topRight);
    const Color8 bl = ToBytes(bottomLeft);
    const Color8 br = ToBytes(bottomRight);
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.w;
    const float h = rect.h;
    FillRectBytes({x, y, lw, h}, tl, tl, bl, bl);
    FillRectBytes({x + w - lw, y, lw, h}, tr, tr, br, br);
    FillRectBytes({x + lw, y, w - 2.0f * lw, lw}, tl, tr, tl, tr);
    FillRectBytes({x + lw, y + h - lw, w - 2.0f * lw, lw}, bl, br, bl, br);
}

void Graphics2D::DrawRectRotatedGradient(const Rectangle<float>& rect, float lw, const ColorRGBA& topLeft,
                                         const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                                         const ColorRGBA& bottomRight, float rotation,
                                         const glm::vec2& pivot) {
    // The pivots below are divided by lw, so zero, negative and NaN widths stop here.
    if (!(lw > 0.0f)) {
        return;
    }
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.w;
    const float h = rect.h;
    const float fx = pivot.x;
    const float fy = pivot.y;
    // A pivot is given as a fraction of the bar being drawn, so each bar needs its own value for
    // the one common point. With w = 100, lw = 2 and a pivot of 0.5, the left bar gets 25 (2 * 25
    // = 50) and the right bar -24 (98 - 48 = 50).
    FillRectRotatedGradient({x, y, lw, h}, topLeft, topLeft, bottomLeft, bottomLeft, rotation,
                            {w * fx / lw, fy});
    FillRectRotatedGradient({x + w - lw, y, lw, h}, topRight, topRight, bottomRight, bottomRight, rotation,
                            {(w * fx - w + lw) / lw, fy});
    // The two side bars already cover such a narrow rectangle, and inner, a divisor below, would
    // be zero or negative.
    if (w <= 2.0f * lw) {
        return;
    }
    const float inner = w - 2.0f * lw;
    FillRectRotatedGradient({x + lw, y, inner, lw}, topLeft, topRight, topLeft, topRight, rotation,
                            {(w * fx - lw) / inner, h * fy / lw});
    FillRectRotatedGradient({x + lw, y + h - lw, inner, lw}, bottomLeft, bottomRight, bottomLeft, bottomRight,
                            rotation, {(w * fx - lw) / inner, (h * fy - h + lw) / lw});
}

void Graphics2D::DrawRectRotated(const Rectangle<float>& rect, float width, const ColorRGBA& colour,
                                 float rotation, const glm::vec2& pivot) {
    DrawRectRotatedGradient(rect, width, colour, colour, colour, colour, rotation, pivot);
}

namespace {

/// The corner arcs of a rounded outline: centres and start angles, in the order top-left,
/// bottom-left, top-right, bottom-right.
struct RoundedOutline {
    // Start and end points in pairs: the top, bottom, left and right edges, each shortened by the
    // radius at both ends.
    glm::vec2 lines[8];
    glm::vec2 centres[4];
    // Each corner sweeps 90 degrees from its start. With y growing downward, 180 to 270 is the
    // top-left quarter. The order has to match that of the centres.
    static constexpr float kStarts[4] = {180.0f, 90.0f, 270.0f, 0.0f};

    RoundedOutline(const Rectangle<float>& rect, float r) {
        const float x = rect.x;
        const float y = rect.y;
        const float w = rect.w;
        const float h = rect.h;
        const glm::vec2 l[8] = {{x + r, y}, {x + w - r, y}, {x + r, y + h}, {x + w - r, y + h},
                                {x, y + r}, {x, y + h - r}, {x + w, y + r}, {x + w, y + h - r}};
        std::copy(std::begin(l), std::end(l), std::begin(lines));
        const glm::vec2 c[4] = {
            {x + r, y + r}, {x + r, y + h - r}, {x + w - r, y + r}, {x + w - r, y + h - r}};
        std::copy(std::begin(c), std::end(c), std::begin(centres));
    }
};

/// The radius added to a rounded outline's arcs so they meet its half-width edge lines.
float ArcInset(float width) {
    // An edge line drawn at half the width reaches width / 4 to either side of the edge, while an
    // arc's band lies inside its radius. At width 2 the line covers -0.5 to 0.5, and an arc at
    // radius + 0.5 with a band of 1 covers the same.
    return width > 1.0f ? 0.5f : 0.33f;
}

} // namespace

void Graphics2D::DrawRoundedRect(const Rectangle<float>& rect, float width, float radius,
                                 const ColorRGBA& colour) {
    if (!Finite(rect) || !std::isfinite(radius) ||
        SmoothClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    // A square frame is drawn by DrawRect, so it lies wholly inside the rectangle at full width,
    // unlike the rounded outline, which straddles the edge.
    if (radius == 0.0f) {
        DrawRect(rect, width, colour);
        return;
    }
    // The shaded form needs corners that fit, so that the extents passed below (half the size less
    // the radius) are not negative.
    if (radius > 0.0f && 2.0f * radius <= std::min(rect.w, rect.h) &&
        Shaded(std::max(rect.w, rect.h) / 2.0f + width / 4.0f + mFringe)) {
        // The outline straddles the edge, width / 2 thick, as its edge lines do.
        const float q = width / 4.0f;
        const float reach = q + mFringe;
        const glm::vec2 half{rect.w / 2.0f, rect.h / 2.0f};
        WriteShadedQuad(rect.x - reach, rect.y - reach, rect.x + rect.w + reach, rect.y + rect.h + reach,
                        {rect.x + half.x, rect.y + half.y}, {1.0f, 0.0f}, radius + q, radius - q,
                        {half.x - radius, half.y - radius}, ToBytes(colour));
        return;
    }
    const RoundedOutline o(rect, radius);
    for (int k = 0; k < 8; k += 2) {
        DrawLine(o.lines[k], o.lines[k + 1], width / 2.0f, colour, LineCap::OPEN);
    }
    for (int k = 0; k < 4; ++k) {
        // No faded ends: the arcs end where the open edge lines begin, and a fade from both sides
        // would leave a visible notch.
        DrawArc(o.centres[k], radius + ArcInset(width), width, RoundedOutline::kStarts[k], 90.0f, colour,
                false);
    }
}

// Rotation is counted in whole turns, so 0.25 is a quarter turn, and the pivot is a fraction of
// the rectangle. The straight edges and arc centres are turned as points, while the arcs
// themselves only need a new start angle.
void Graphics2D::DrawRoundedRectRotated(const Rectangle<float>& rect, float width, float radius,
                                        const ColorRGBA& colour, float rotation, const glm::vec2& pivot) {
    if (!Finite(rect) || !std::isfinite(radius) || !std::isfinite(rotation)) {
        return;
    }
    if (radius == 0.0f) {
        DrawRectRotated(rect, width, colour, rotation, pivot);
        return;
    }
    RoundedOutline o(rect, radius);
    const double turn = static_cast<double>(rotation) * 2.0 * std::numbers::pi;
    const auto cs = static_cast<float>(std::cos(turn));
    const auto sn = static_cast<float>(std::sin(turn));
    const glm::vec2 centre{rect.x + rect.w * pivot.x, rect.y + rect.h * pivot.y};
    // The bounds start inverted, so the first turned point sets all four sides.
    float left = std::numeric_limits<float>::max();
    float top = left;
    float right = -left;
    float bottom = -left;
    // Turns a point in place and widens the bounds by it. The clip test below depends on this
    // having run for the lines and the centres.
    const auto turnPoint = [&](glm::vec2& p) {
        const glm::vec2 d = p - centre;
        p = {centre.x + cs * d.x - sn * d.y, centre.y + sn * d.x + cs * d.y};
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    };
    std::for_each(std::begin(o.lines), std::end(o.lines), turnPoint);
    std::for_each(std::begin(o.centres), std::end(o.centres), turnPoint);
    if (SmoothClippedOut(left - width, top - width, right + width, bottom + width)) {
        return;
    }
    for (int k = 0; k < 8; k += 2) {
        DrawLine(o.lines[k], o.lines[k + 1], width / 2.0f, colour, LineCap::OPEN);
    }
    for (int k = 0; k < 4; ++k) {
        // Turns become degrees here: with a rotation of 0.25 the top-left arc starts at 180 + 90 =
        // 270.
        DrawArc(o.centres[k], radius + ArcInset(width), width, RoundedOutline::kStarts[k] + rotation * 360.0f,
                90.0f, colour, false);
    }
}

// --- Brackets and polygons

void Graphics2D::DrawCornerBrackets(const Rectangle<float>& rect, float lw, const ColorRGBA& colour,
                                    float len) {
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.w;
    const float h = rect.h;
    // Two bars for each corner, where the horizontal one leaves out the square the vertical one
    // covers, so translucent colours are not doubled. With len 10 and lw 2 they are 2 x 10 and 8 x
    // 2.
    const Rectangle<float> pieces[8] = {{x, y, lw, len},
                                        {x + lw, y, len - lw, lw},
                                        {x, y + h - len, lw, len},
                                        {x + lw, y + h - lw, len - lw, lw},
                                        {x + w - lw, y, lw, len},
                                        {x + w - len, y, len - lw, lw},
                                        {x + w - lw, y + h - len, lw, len},
                                        {x + w - len, y + h - lw, len - lw, lw}};
    for (const Rectangle<float>& piece : pieces) {
        FillRect(piece, colour);
    }
}

void Graphics2D::DrawRoundedCornerBrackets(const Rectangle<float>& rect, float width, float radius,
                                           const ColorRGBA& colour, float length) {
    if (!Finite(rect) || !std::isfinite(radius) ||
        SmoothClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    if (radius == 0.0f) {
        DrawCornerBrackets(rect, width, colour, 6.0f);
        return;
    }
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.w;
    const float h = rect.h;
    const float r = radius;
    // The shaded form is for brackets that reach past the curve (r < length) and corners that fit
    // the rectangle.
    if (r > 0.0f && r < length && 2.0f * r <= std::min(w, h) &&
        Shaded(std::max(w, h) / 2.0f + width / 4.0f + mFringe)) {
        // The rounded outline in four quads, each ending length along both sides of its corner
        // without a fringe, as the open edge lines end.
        const float q = width / 4.0f;
        const float reach = q + mFringe;
        const glm::vec2 half{w / 2.0f, h / 2.0f};
        const glm::vec2 centre{x + half.x, y + half.y};
        const glm::vec2 extent{half.x - r, half.y - r};
        const Color8 c = ToBytes(colour);
        // The first entry of each pair is for the box at the left or top, the second for the one
        // at the right or bottom. With x = 0, w = 100, a length of 20 and a reach of 2, the boxes
        // span -2 to 20 and 80 to 102. The outer sides leave room for the fringe; the inner ones
        // cut the outline off.
        const float left[2] = {x - reach, x + w - length};
        const float right[2] = {x + length, x + w + reach};
        const float top[2] = {y - reach, y + h - length};
        const float bottom[2] = {y + length, y + h + reach};
        const ShadedBox boxes[4] = {{left[0], top[0], right[0], bottom[0]},
                                    {left[0], top[1], right[0], bottom[1]},
                                    {left[1], top[0], right[1], bottom[0]},
                                    {left[1], top[1], right[1], bottom[1]}};
        // The four boxes share one record of the complete outline, and each shows just the part
        // that falls inside it.
        WriteShadedRecords(boxes, centre, {1.0f, 0.0f}, ShadedRecord(r + q, r - q, extent), c);
        return;
    }
    if (r < length) {
        // The straight part left after the curve: length 20 and radius 8 leave 12 on each side of
        // a corner.
        const float d = length - r;
        const glm::vec2 lines[16] = {
            {x + r, y},         {x + r + d, y}, {x + r, y + h},         {x + r + d, y + h},
            {x + w - r - d, y}, {x + w - r, y}, {x + w - r - d, y + h}, {x + w - r, y + h},
            {x, y + r},         {x, y + r + d}, {x + w, y + r},         {x + w, y + r + d},
            {x, y + h - r - d}, {x, y + h - r}, {x + w, y + h - r - d}, {x + w, y + h - r}};
        DrawOpenLines(lines, 8, width / 2.0f, colour);
    }
    const RoundedOutline o(rect, r);
    for (int k = 0; k < 4; ++k) {
        // When the radius takes up the whole length no straight lines are drawn, so the arcs end
        // freely and need their faded ends.
        DrawArc(o.centres[k], r + ArcInset(width), width, RoundedOutline::kStarts[k], 90.0f, colour,
                r >= length);
    }
}

// The corners of a polygon inscribed in the rectangle's ellipse, or none when the rectangle is not
// finite or is clipped out. The callers loop over the result, so an empty one draws nothing. With
// sides = 0 the count follows the size: a larger half-axis of 25 gives about 50 points.
std::vector<glm::vec2> Graphics2D::PolygonPoints(const Rectangle<float>& rect, int sides,
                                                 StartDirection start) {
    if (!Finite(rect) || SmoothClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return {};
    }
    const float rx = rect.w / 2.0f;
    const float ry = rect.h / 2.0f;
    const float wanted =
        sides != 0 ? static_cast<float>(sides) : std::round(10.0f * ApproxSqrt(std::max(rx, ry)));
    // A polygon needs no more corners than an outline the buffers hold has rings.
    const int n = RingCount(wanted, 0);
    const Ring ring = Directions(true, static_cast<float>(static_cast<int>(start)), 0.0f, n);
    std::vector<glm::vec2> points(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        points[static_cast<std::size_t>(k)] = {rect.x + rx + rx * ring.directions[k].x,
                                               rect.y + ry + ry * ring.directions[k].y};
    }
    return points;
}

void Graphics2D::DrawPolygonEdges(const Rectangle<float>& rect, float width, const ColorRGBA& colour,
                                  int sides, StartDirection start, float gap) {
    const std::vector<glm::vec2> points = PolygonPoints(rect, sides, start);
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The closing edge first.
        const glm::vec2 a = points[k == 0 ? n - 1 : k - 1];
        const glm::vec2 b = points[k];
        // Each end moves towards the other by gap: an edge of 20 with a gap of 3 is drawn 14 long.
        // Coincident corners have a zero direction and stay where they are.
        DrawLine(a + gap * Unit(b - a), b + gap * Unit(a - b), width / 2.0f, colour, LineCap::ROUND);
    }
}

void Graphics2D::DrawPolygonCorners(const Rectangle<float>& rect, float width, const ColorRGBA& colour,
                                    int sides, StartDirection start, float length) {
    const std::vector<glm::vec2> points = PolygonPoints(rect, sides, start);
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) {
        const glm::vec2 corner = points[k];
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at the
        // first corner.
        const glm::vec2 previous = points[(k + n - 1) % n];
        const glm::vec2 next = points[(k + 1) % n];
        // Three points make a single piece in DrawPolyline, so both of its ends get the round cap.
        // The arms reach length along the two edges, whatever the edges' own length.
        DrawPolyline(
            {corner + length * Unit(previous - corner), corner, corner + length * Unit(next - corner)},
            width / 2.0f, colour, LineCap::ROUND, LineJoin::ROUND);
    }
}

// --- Selection

void Graphics2D::DrawSelectionRect(const Rectangle<float>& rect, float width, const ColorRGBA& outline,
                                   const ColorRGBA& dash) {
    if (!Finite(rect) || !std::isfinite(width)) {
        return;
    }
    DrawRect(rect, width, outline);
    // The dashes march with the clock.
    const double cycles = GetMillis() * 0.002;
    // Without a request for another frame the dashes would stand still until something else caused
    // a redraw.
    RequestRedrawWithin(RedrawSchedule::kAnimationStepMillis);
    // One cycle lasts 500 ms and moves the phase from -5 up to 5, which is exactly one dash
    // period, so the jump back cannot be seen. 3.25 cycles give -2.5. The fraction is taken in
    // double, because a large clock value would lose it in float.
    const auto phase = static_cast<float>(10.0 * (cycles - std::floor(cycles)) - 5.0);
    // The dashes are placed relative to the rectangle's corner. The pop at the end must be
    // reached, or later drawing would stay shifted; there is no return in between.
    PushTranslation();
    Translate({rect.x, rect.y});
    const float w = rect.w;
    const float h = rect.h;
    // Dashes 5 long every 10 along an edge of the given length, the first one cut at 0.
    const auto dashes = [phase](float edge, auto&& fill) {
        // A counted loop: adding 10 to a large float would stop changing it.
        for (std::int64_t k = 0;; ++k) {
            // With phase -2.5 and an edge of 20, s runs through -2.5, 7.5 and 17.5, which gives
            // dashes at 0 of length 2.5, at 7.5 of length 5 and at 17.5 of length 2.5; 27.5 ends
            // the loop.
            const float s = phase + 10.0f * static_cast<float>(k);
            // Negated so that a NaN would end the loop instead of keeping it running.
            if (!(s < edge)) {
                break;
            }
            const float from = std::max(0.0f, s);
            const float length = s < 0.0f ? s + 5.0f : std::min(5.0f, edge - s);
            fill(from, length);
        }
    };
    // Opposite sides share one pass, so their dashes move together: along the top and bottom both
    // to the right, along the left and right both downward.
    dashes(w, [&](float from, float length) {
        FillRect({from, 0.0f, length, width}, dash);
        FillRect({from, h - width, length, width}, dash);
    });
    dashes(h, [&](float from, float length) {
        FillRect({0.0f, from, width, length}, dash);
        FillRect({w - width, from, width, length}, dash);
    });
    PopTranslation();
}

} // namespace v
