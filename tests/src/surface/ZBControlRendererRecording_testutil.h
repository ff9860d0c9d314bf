/*
 * Lets tests inspect what ZBBasicControlRenderer asks a drawing context to do, by taking the place
 * of v::Graphics2D as its template argument. Shape methods go through one private helper that adds
 * the current origin and stamps the tolerance and shaded-curve state on the record; clip, blending
 * and text records are built separately and do not carry that state. Batch methods break down into
 * their single-shape counterparts, so a test counts primitives and not batches. Text arrives
 * through a free function that hands the view back to the recorder. Tests read the public list
 * directly or filter it by operation name, and use the two angle helpers to compare directions.
 */
#pragma once

// A drawing context that records the control renderer's calls instead of drawing: each shape
// call with its arguments, rectangles and points moved by the translation in force (so they
// are in the frame's absolute units), the clip pushes and pops, and each shared text view drawn
// with its settings. The renderer's routines are instantiated over it from the same source the
// program uses.

#include "surface/ZBControlRendererImpl.h"

#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITextView.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace surfacetest {

/// One recorded call; fields a call does not have stay at their defaults.
struct Call {
    Call() = default;
    // Explicit, so a plain string does not silently become a record where a Call is expected.
    explicit Call(std::string name) : op(std::move(name)) {}

    // The name tests match on. AnyStroke relies on its prefix, so a new outline operation has to
    // start with "Draw" to be seen there.
    std::string op;
    // For lines, arcs and circles this is a default rectangle moved by the origin and says nothing
    // about the shape; read centre, from and to instead.
    v::Rectangle<float> rect;
    v::ColorRGBA colour;
    float width = 0.0f;
    // The corner radius for rounded rectangles, the circle's own radius for arcs and circles.
    float radius = 0.0f;
    float start = 0.0f;
    float sweep = 0.0f;
    // The length of corner strokes, except for DrawPolygonEdges, which stores its gap here.
    float length = 0.0f;
    /// The context's tolerance when the call was made.
    float tolerance = 0.0f;
    /// Whether the context drew shaded curves when the call was made.
    bool shaded = false;
    // Holds the number of sides for the polygon calls, which name their argument differently.
    int segments = 0;
    // The StartDirection as an integer, so tests can compare it with orientation values without a
    // cast.
    int direction = 0;
    int cap = 0;
    bool caps = false;
    glm::vec2 centre{0.0f, 0.0f};
    glm::vec2 from{0.0f, 0.0f};
    glm::vec2 to{0.0f, 0.0f};
    // Absolute already when it arrives, so it is stored as given, without the translation.
    v::Rectangle<int> clip;
    // A drawn text view.
    std::string text;
    int fontSize = 0;
    int font = 0;
    v::GUIInsets padding;
    v::GUIAlign alignment;
    int orientation = 0;
    bool clipped = false;
    // A drawn multi-line text view.
    std::vector<std::string> lines;
    bool wrap = false;
};

// Shares no base class with v::Graphics2D: the renderer template binds to these names at compile
// time, so a method's name and parameters must fit the calls the renderer makes.
class RecordingGraphics {
public:
    using StartDirection = v::Graphics2D::StartDirection;
    using LineCap = v::Graphics2D::LineCap;

    // Shape methods fill in a reference into this vector after appending, so nothing may be
    // appended between the two steps.
    std::vector<Call> calls;

    // --- Translation and clipping

    void PushTranslation() { mStack.push_back(mOrigin); }
    // A pop without a matching push leaves the origin alone. Pushes left open show up in
    // TranslationDepth.
    void PopTranslation() {
        if (!mStack.empty()) {
            mOrigin = mStack.back();
            mStack.pop_back();
        }
    }
    // Adds to the current origin and leaves the stack alone, so successive offsets accumulate
    // until a pop restores the saved one.
    void Translate(const glm::vec2& offset) { mOrigin += offset; }
    glm::vec2 GetOrigin() const { return mOrigin; }
    void SetTolerance(float pixels) { mTolerance = pixels; }
    float GetTolerance() const { return mTolerance; }
    void SetShadedCurves(bool on) { mShadedCurves = on; }
    bool GetShadedCurves() const { return mShadedCurves; }
    std::size_t TranslationDepth() const { return mStack.size(); }
    // Returns the rectangle unchanged and does not cut it with a clip already pushed, so the
    // record shows exactly what the renderer worked out.
    v::Rectangle<int> PushClipRectAbsolute(const v::Rectangle<int>& rect) {
        Call c{"PushClip"};
        c.clip = rect;
        calls.push_back(c);
        return rect;
    }
    void PopClipRect() { calls.push_back(Call{"PopClip"}); }
    /// Recorded as a call "Blending" whose caps field is the new setting.
    void SetBlending(bool on) {
        Call c{"Blending"};
        c.caps = on;
        calls.push_back(c);
        mBlending = on;
    }
    bool IsBlending() const { return mBlending; }

    // --- Shapes

    void FillRect(const v::Rectangle<float>& rect, const v::ColorRGBA& colour) {
        Add("FillRect", rect, colour);
    }
    /// Recorded as one FillRect per rectangle.
    void FillRects(std::span<const v::Rectangle<float>> rects, const v::ColorRGBA& colour) {
        for (const v::Rectangle<float>& rect : rects) {
            FillRect(rect, colour);
        }
    }
    /// Recorded as one FillRect per rectangle of the run.
    void FillRectRun(const v::Rectangle<float>& first, float step, int count, bool alongX,
                     const v::ColorRGBA& colour) {
        // Each position is computed from the first rectangle and not from the previous one: x 10
        // with step 5 and count 3 gives 10, 15 and 20. A count of 0 or less records nothing.
        for (int k = 0; k < count; ++k) {
            const float along = static_cast<float>(k) * step;
            FillRect(alongX ? v::Rectangle<float>{first.x + along, first.y, first.w, first.h}
                            : v::Rectangle<float>{first.x, first.y + along, first.w, first.h},
                     colour);
        }
    }
    void DrawRect(const v::Rectangle<float>& rect, float width, const v::ColorRGBA& colour) {
        Add("DrawRect", rect, colour).width = width;
    }
    void FillRoundedRect(const v::Rectangle<float>& rect, float radius, const v::ColorRGBA& colour) {
        Add("FillRoundedRect", rect, colour).radius = radius;
    }
    void DrawRoundedRect(const v::Rectangle<float>& rect, float width, float radius,
                         const v::ColorRGBA& colour) {
        Call& c = Add("DrawRoundedRect", rect, colour);
        c.width = width;
        c.radius = radius;
    }
    void DrawCornerBrackets(const v::Rectangle<float>& rect, float width, const v::ColorRGBA& colour,
                            float length) {
        Call& c = Add("DrawCornerBrackets", rect, colour);
        c.width = width;
        c.length = length;
    }
    void DrawRoundedCornerBrackets(const v::Rectangle<float>& rect, float width, float radius,
                                   const v::ColorRGBA& colour, float length) {
        Call& c = Add("DrawRoundedCornerBrackets", rect, colour);
        c.width = width;
        c.radius = radius;
        c.length = length;
    }
    void FillEllipse(const v::Rectangle<float>& rect, const v::ColorRGBA& colour, int segments,
                     StartDirection start) {
        Call& c = Add("FillEllipse", rect, colour);
        c.segments = segments;
        c.direction = static_cast<int>(start);
    }
    void DrawEllipse(const v::Rectangle<float>& rect, float width, const v::ColorRGBA& colour, int segments,
                     StartDirection start) {
        Call& c = Add("DrawEllipse", rect, colour);
        c.width = width;
        c.segments = segments;
        c.direction = static_cast<int>(start);
    }
    void DrawPolygonCorners(const v::Rectangle<float>& rect, float width, const v::ColorRGBA& colour,
                            int sides, StartDirection start, float length) {
        Call& c = Add("DrawPolygonCorners", rect, colour);
        c.width = width;
        c.segments = sides;
        c.direction = static_cast<int>(start);
        c.length = length;
    }
    void DrawPolygonEdges(const v::Rectangle<float>& rect, float width, const v::ColorRGBA& colour, int sides,
                          StartDirection start, float gap) {
        Call& c = Add("DrawPolygonEdges", rect, colour);
        c.width = width;
        c.segments = sides;
        c.direction = static_cast<int>(start);
        // The gap shares the length field with the corner strokes; the operation name tells which
        // one is meant.
        c.length = gap;
    }
    void DrawArc(const glm::vec2& centre, float radius, float width, float start, float sweep,
                 const v::ColorRGBA& colour, bool caps) {
        Call& c = Add("DrawArc", {}, colour);
        c.centre = centre + mOrigin;
        c.radius = radius;
        c.width = width;
        c.start = start;
        c.sweep = sweep;
        c.caps = caps;
    }
    void DrawCircle(const glm::vec2& centre, float radius, float width, const v::ColorRGBA& colour,
                    int segments, StartDirection start) {
        Call& c = Add("DrawCircle", {}, colour);
        c.centre = centre + mOrigin;
        c.radius = radius;
        c.width = width;
        c.segments = segments;
        c.direction = static_cast<int>(start);
    }
    void FillCircle(const glm::vec2& centre, float radius, const v::ColorRGBA& colour, int segments,
                    StartDirection start) {
        Call& c = Add("FillCircle", {}, colour);
        c.centre = centre + mOrigin;
        c.radius = radius;
        c.segments = segments;
        c.direction = static_cast<int>(start);
    }
    void DrawLine(const glm::vec2& from, const glm::vec2& to, float width, const v::ColorRGBA& colour,
                  LineCap cap) {
        Call& c = Add("DrawLine", {}, colour);
        c.from = from + mOrigin;
        c.to = to + mOrigin;
        c.width = width;
        c.cap = static_cast<int>(cap);
    }

    /// Recorded as one DrawLine per pair of ends.
    void DrawLines(std::span<const glm::vec2> ends, float width, const v::ColorRGBA& colour, LineCap cap) {
        // Testing k + 1 instead of subtracting from the size keeps an empty span from wrapping
        // around, and drops a last end that has no partner: five points give two lines.
        for (std::size_t k = 0; k + 1 < ends.size(); k += 2) {
            DrawLine(ends[k], ends[k + 1], width, colour, cap);
        }
    }

    /// Recorded as one DrawCircle per ring past the centre.
    void DrawRings(const glm::vec2& centre, float step, int count, float width, const v::ColorRGBA& colour) {
        // Starts at 1 because ring 0 would have radius 0. Step 25 with count 4 gives radii 25, 50
        // and 75.
        for (int k = 1; k < count; ++k) {
            DrawCircle(centre, static_cast<float>(k) * step, width, colour, 0, StartDirection::UP);
        }
    }

    /// Recorded as one DrawLine with flat ends per spoke.
    void DrawSpokes(const glm::vec2& centre, float inner, float outer, float width, float first, float step,
                    int count, const v::ColorRGBA& colour) {
        for (int k = 0; k < count; ++k) {
            // The angles come in degrees. With y growing downwards they turn clockwise on screen,
            // so 0 points right and 90 points down.
            const float a = (first + static_cast<float>(k) * step) * std::numbers::pi_v<float> / 180.0f;
            const glm::vec2 d{std::cos(a), std::sin(a)};
            DrawLine(centre + inner * d, centre + outer * d, width, colour, LineCap::BUTT);
        }
    }

    /// The calls of one operation, in order.
    std::vector<Call> Of(const std::string& op) const {
        std::vector<Call> found;
        for (const Call& c : calls) {
            if (c.op == op) {
                found.push_back(c);
            }
        }
        return found;
    }
    /// Whether any call strokes (an outline of any kind).
    bool AnyStroke() const {
        for (const Call& c : calls) {
            // The two text operations share the prefix without being strokes. An outline made of
            // FillRect strips, as a rectangle's EDGES style is, does not count here.
            if (c.op.starts_with("Draw") && c.op != "DrawText" && c.op != "DrawTextView") {
                return true;
            }
        }
        return false;
    }

    /// Records a drawn text view (the renderer's shared label).
    void RecordView(v::GUIView& view) {
        // Copies the settings at once, because the renderer configures the same view again for the
        // next text. Built without Add, so tolerance and shaded stay at their defaults.
        Call c{"DrawText"};
        const v::Rectangle<float>& frame = view.GetFrame();
        c.rect = {frame.x + mOrigin.x, frame.y + mOrigin.y, frame.w, frame.h};
        c.colour = view.GetForegroundColor();
        if (auto* label = dynamic_cast<v::GUILabel*>(&view)) {
            c.text = label->GetText();
            c.fontSize = label->GetFontSize();
            c.font = label->GetFont();
            c.padding = label->GetPadding();
            c.alignment = label->GetTextAlignment();
            c.orientation = label->GetOrientation();
            c.clipped = label->GetClip();
        }
        // A separate test and not an else, so for a text view these values replace the colour and
        // operation name set above.
        if (auto* text = dynamic_cast<v::GUITextView*>(&view)) {
            c.op = "DrawTextView";
            c.colour = text->GetTextColor();
            for (std::size_t k = 0; k < text->GetLineCount(); ++k) {
                c.lines.push_back(text->GetLine(k).text);
            }
            c.fontSize = text->GetFontSize();
            c.font = text->GetFont();
            c.padding = text->GetPadding();
            c.alignment = text->GetTextAlignment();
            c.orientation = text->GetOrientation();
            c.clipped = text->GetClip();
            c.wrap = text->GetTextWrap();
        }
        calls.push_back(c);
    }

private:
    // Appends a record with the rectangle moved by the origin and returns a reference to it for
    // the fields that only some shapes have. The reference holds only until the next append, which
    // may move the vector's storage.
    Call& Add(const char* op, const v::Rectangle<float>& rect, const v::ColorRGBA& colour) {
        Call c{op};
        c.rect = {rect.x + mOrigin.x, rect.y + mOrigin.y, rect.w, rect.h};
        c.colour = colour;
        c.tolerance = mTolerance;
        c.shaded = mShadedCurves;
        calls.push_back(c);
        return calls.back();
    }

    glm::vec2 mOrigin{0.0f, 0.0f};
    float mTolerance = 0.0f;
    bool mShadedCurves = false;
    bool mBlending = true;
    // Holds the saved origins only, not the current one, so size 0 means no push is left open.
    std::vector<glm::vec2> mStack;
};

/// Found by argument-dependent lookup from the renderer's text routines.
inline void ZBDrawTextView(RecordingGraphics& g, v::GUIView& view) {
    g.RecordView(view);
}

using Renderer = ZBBasicControlRenderer<RecordingGraphics>;

/// The angle of a direction in degrees, 0 .. 360.
inline float AngleOf(const glm::vec2& from, const glm::vec2& to) {
    // atan2 gives -180 to 180, so negative results are raised by a full turn: straight up on
    // screen is -90 and becomes 270.
    float a = std::atan2(to.y - from.y, to.x - from.x) * 180.0f / 3.14159265f;
    if (a < 0.0f) {
        a += 360.0f;
    }
    return a;
}

/// An angle brought into 0 .. 360.
inline float Wrapped(float degrees) {
    // fmod keeps the sign of its argument, hence the correction below: 420 becomes 60, while -30
    // stays -30 and is raised to 330.
    float a = std::fmod(degrees, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

} // namespace surfacetest
