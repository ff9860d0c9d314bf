// Drawing of the editor canvas: the current container's area, the grid in its four styles, the
// controls through the control renderer, the selection with its handles, the band or link line of
// a gesture in progress, the dimension guides while the block moves or resizes, and the rulers
// with their markers. The area, the grid and the controls are kept in the canvas's picture
// (ZBEditorCanvasPicture), drawn again where they changed; what lies over them is drawn anew
// every frame from the canvas's fields, the document and the selection.

#include "editor/ZBEditorControlSurfaceView.h"

#include "document/ZBDocument.h"
#include "document/ZBSelection.h"
#include "editor/ZBEditorCanvasPicture.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBControlType.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Align.h"
#include "v_base/v_Role.h"
#include "v_graphics2d/v_Graphics2D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

using Rect = v::Rectangle<float>;

// Shared by the selection's outlines and handle rings, the band's marching outline and the guides'
// labels.
const v::ColorRGBA kDrawingWhite{1.0f, 1.0f, 1.0f, 1.0f};
const v::ColorRGBA kBlack{0.0f, 0.0f, 0.0f, 1.0f};
// The band's fill and the dimension guides' ticks and lines.
const v::ColorRGBA kTranslucentWhite{1.0f, 1.0f, 1.0f, 0.33f};
// Used for both parts of a link drag: the line from press to pointer and the outline around the
// selected block.
const v::ColorRGBA kLinkColour{1.0f, 1.0f, 0.0f, 1.0f};
// Slightly translucent, so the canvas shows through the rulers; two overlapping fills would look
// darker, which is why DrawRulers keeps its two strips apart.
const v::ColorRGBA kRulerBackground{0.22f, 0.22f, 0.22f, 0.88f};
const v::ColorRGBA kRulerForeground{0.66f, 0.66f, 0.66f, 1.0f};
// Laid over a ruler along the block's extent after the ticks are drawn; at a quarter opacity the
// ticks and labels stay readable beneath it.
const v::ColorRGBA kRulerShade{0.0f, 0.0f, 0.0f, 0.25f};

// In view pixels, so handles keep their size at every zoom. The hit radius in the header, 8, is
// twice this, so a press just outside the disc still takes the handle.
constexpr float kHandleRadius = 4.0f;
constexpr int kGuideTextSize = 10;
// Ticks are at least this far apart and at most kMaxTickSpacing, in pixels.
constexpr float kMinTickSpacing = 5.0f;
// DrawRulers lowers its units per tick while ticks are further apart than this, but not below one
// unit, so at high zoom the spacing can exceed it.
constexpr float kMaxTickSpacing = 13.0f;
// Rulers are this thick at UI scale 1.
constexpr float kDrawingRulerThickness = 20.0f;

// The program's target: the 2D layer and the canvas's control renderer.
class Graphics2DTarget final : public ZBEditorControlSurfaceView::DrawingTarget {
public:
    // Keeps references only, so both the graphics and the renderer must outlive the target; the
    // callers build it on the stack for one drawing.
    Graphics2DTarget(v::Graphics2D& g, ZBControlRenderer& renderer) : mG(g), mRenderer(renderer) {}

    void PushTranslation() override { mG.PushTranslation(); }
    void PopTranslation() override { mG.PopTranslation(); }
    void Translate(const glm::vec2& offset) override { mG.Translate(offset); }
    void FillRect(const Rect& rect, const v::ColorRGBA& colour) override { mG.FillRect(rect, colour); }
    void FillRects(std::span<const Rect> rects, const v::ColorRGBA& colour) override {
        mG.FillRects(rects, colour);
    }
    void DrawRect(const Rect& rect, float width, const v::ColorRGBA& colour) override {
        mG.DrawRect(rect, width, colour);
    }
    void DrawSelectionRect(const Rect& rect, float width, const v::ColorRGBA& outline,
                           const v::ColorRGBA& dash) override {
        mG.DrawSelectionRect(rect, width, outline, dash);
    }
    void FillCircle(const glm::vec2& centre, float radius, const v::ColorRGBA& colour) override {
        mG.FillCircle(centre, radius, colour);
    }
    void DrawCircle(const glm::vec2& centre, float radius, float width, const v::ColorRGBA& colour) override {
        mG.DrawCircle(centre, radius, width, colour);
    }
    void DrawRoundLine(const glm::vec2& from, const glm::vec2& to, float width,
                       const v::ColorRGBA& colour) override {
        // The round caps belong to this operation, not to the caller: DrawingTarget promises them
        // for every line it draws.
        mG.DrawLine(from, to, width, colour, v::Graphics2D::LineCap::ROUND);
    }
    void DrawText(const Rect& rect, int size, const v::ColorRGBA& colour, int alignH, int alignV,
                  const std::string& text, int32_t font, int orientation) override {
        mG.DrawText(rect, size, colour, alignH, alignV, text, font, orientation);
    }
    void DrawTextAtWithShadow(const glm::vec2& point, int size, const v::ColorRGBA& colour,
                              const std::string& text, int32_t font, const glm::vec2& shadowOffset,
                              const v::ColorRGBA& shadowColour) override {
        // The 0 is the orientation, which keeps the text upright as DrawingTarget promises. The
        // shadow colour goes in as a pointer to the caller's reference.
        mG.DrawTextAtWithShadow(point, size, colour, text, font, 0, shadowOffset, &shadowColour);
    }
    void DrawControls(std::span<const ZBControl::Ptr> controls, float scale, const glm::vec2& offset,
                      const Rect& clip) override {
        mRenderer.DrawControlRun(controls, mG, scale, offset, clip);
    }

private:
    v::Graphics2D& mG;
    ZBControlRenderer& mRenderer;
};

// Restores the target's translation when it leaves the scope.
class TranslationScope {
public:
    // The push comes before the translate, so the offset falls inside the pushed state and the
    // destructor's pop removes it. Scopes nest: the canvas corner first, then the container's
    // origin inside it.
    TranslationScope(ZBEditorControlSurfaceView::DrawingTarget& g, const glm::vec2& offset) : mG(g) {
        mG.PushTranslation();
        mG.Translate(offset);
    }
    ~TranslationScope() { mG.PopTranslation(); }
    // A copy would pop a second time for one push and unbalance the target's translation stack.
    TranslationScope(const TranslationScope&) = delete;
    TranslationScope& operator=(const TranslationScope&) = delete;

private:
    ZBEditorControlSurfaceView::DrawingTarget& mG;
};

// Darkens to a quarter and leaves alpha alone, so a translucent background stays as translucent as
// it was: 0.8 red becomes 0.2.
v::ColorRGBA Dimmed(const v::ColorRGBA& c) {
    return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, c.a};
}

// Scales position and size alike, giving pixels relative to the container's origin; callers draw
// the result under a translation by mOrigin. Negative sizes stay negative.
Rect Scaled(const Rect& r, float z) {
    return {r.x * z, r.y * z, r.w * z, r.h * z};
}

// A value to the nearest whole number (halves away from zero), as text.
std::string WholeNumber(float value) {
    // For example 99.6 gives "100" and -2.5 gives "-3".
    return std::to_string(std::lround(value));
}

// The grid indices i >= 0 whose points start + i x step lie below limit and, widened by reach,
// inside low .. high; first > last when there are none.
struct IndexRange {
    // The defaults form an empty range, so a loop from first to last runs zero times when
    // GridIndices returns early.
    long first = 0;
    long last = -1;
};

// Estimates both ends by division, then corrects the upper end against the real point positions.
// With start 20, step 20, limit 799, low -100, high 400 and reach 2, first is 0 and last is 19:
// the point at 400 is within 402, the next at 420 is not.
IndexRange GridIndices(float start, float step, float limit, float low, float high, float reach) {
    IndexRange range;
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones; the divisions below need a positive step.
    if (!(step > 0.0f) || !std::isfinite(start) || start >= limit)
        return range;
    // The nearer of the two upper bounds, used only for the first estimate; inside() applies both
    // of them exactly.
    const float end = std::min(limit, high + reach);
    const auto point = [&](long i) { return start + static_cast<float>(i) * step; };
    const auto inside = [&](long i) { return point(i) < limit && point(i) <= high + reach; };
    // One index early at the low end costs one invisible mark and never loses a visible one.
    range.first = std::max(0L, static_cast<long>(std::ceil((low - reach - start) / step)) - 1);
    // Held at -1 or more, so a range that ends before the first point comes out empty instead of
    // producing negative indices.
    long last = std::max(-1L, static_cast<long>(std::floor((end - start) / step)));
    // Float division can round the estimate one index too far or too short. This loop steps back
    // from points outside the range, and the next one takes in points the estimate missed.
    while (last >= 0 && !inside(last))
        --last;
    while (inside(last + 1))
        ++last;
    range.last = last;
    return range;
}

// Relies on the order of the gesture values: MOVE and the eight resize modes are consecutive, and
// LINK comes after them, so a link drag shows no guides.
bool ShowsGuides(int mode) {
    return mode >= ZBCanvasGesture::MOVE && mode <= ZBCanvasGesture::RESIZE_BOTTOM_RIGHT;
}

// The faces the host answers as a font source; none (-1) when it is none.
ZBControlFonts HostFonts(const ZBEditorHost& host) {
    return ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(&host));
}

} // namespace

// --- Drawing

void ZBEditorControlSurfaceView::SetGestureForTesting(int mode, const glm::vec2& pressView,
                                                      const glm::vec2& pointerView) {
    // The container points are worked out once, from the origin and zoom of this moment. Set the
    // zoom and scroll position first; later changes to them do not move these points.
    mGestureMode = mode;
    mPressView = pressView;
    mPressContainer = ViewToContainer(pressView);
    mPointerView = pointerView;
    mPointerContainer = ViewToContainer(pointerView);
}

void ZBEditorControlSurfaceView::DrawContent(v::Graphics2D& g) {
    // Fonts go in before anything is drawn, because DrawPicture puts the renderer's font ids into
    // the look it hands to the picture.
    mRenderer.SetFonts(HostFonts(mHost));
    Graphics2DTarget target(g, mRenderer);
    // The hover cursor follows the mouse and the gesture once per frame.
    UpdateCursor();
    ZBDocument* document = mDocument.Get();
    // Settled once and given to both DrawPicture and DrawLayers. The two must agree on the split,
    // or a control would be drawn twice or left out. Without a document or container it is 0.
    const std::size_t held = document != nullptr && !document->GetCurrentContainer().isNull()
                                 ? HeldControls(document->GetCurrentContainer()->GetChildren())
                                 : 0;
    // When the picture cannot stand in, DrawLayers gets base set and draws the area, grid and
    // controls itself; otherwise it adds only the controls from held on.
    const bool pictured = DrawPicture(g, held);
    DrawLayers(target, !pictured, held);
}

// This and the next two overloads wrap the graphics in a target and hand over to the overload that
// takes one, so the drawing logic exists once and a recorder can replace the graphics.
void ZBEditorControlSurfaceView::DrawGrid(v::Graphics2D& g) {
    mRenderer.SetFonts(HostFonts(mHost));
    Graphics2DTarget target(g, mRenderer);
    DrawGrid(target);
}

void ZBEditorControlSurfaceView::DrawSelection(v::Graphics2D& g) {
    mRenderer.SetFonts(HostFonts(mHost));
    Graphics2DTarget target(g, mRenderer);
    DrawSelection(target);
}

void ZBEditorControlSurfaceView::DrawRulers(v::Graphics2D& g) {
    mRenderer.SetFonts(HostFonts(mHost));
    Graphics2DTarget target(g, mRenderer);
    DrawRulers(target);
}

int32_t ZBEditorControlSurfaceView::LabelFont() const {
    // Asked of the host at each call, so rulers and guides follow a change of its fonts without a
    // copy kept here.
    return HostFonts(mHost).monospacedFont;
}

void ZBEditorControlSurfaceView::DrawContent(DrawingTarget& g) {
    // The hover cursor follows the mouse and the gesture once per frame.
    UpdateCursor();
    // Draws everything straight into the target, without the picture. The held count has no effect
    // when base is set.
    DrawLayers(g, true, SIZE_MAX);
}

// Draws from bottom to top: base layers, selection, gesture, guides, rulers. Returns without
// drawing, and without touching the remembered pointer marker, when the document, its container or
// its root is absent.
void ZBEditorControlSurfaceView::DrawLayers(DrawingTarget& g, bool base, std::size_t held) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // Holds the document while the layers are drawn, since mDocument is a link and not an owner.
    const ZBDocument::Ptr keep(document, true);
    if (document->GetCurrentContainer().isNull() || document->GetRoot().isNull())
        return;
    const Rect& frame = GetFrame();
    {
        // View coordinates from here on.
        TranslationScope view(g, {frame.x, frame.y});
        if (base) {
            // The whole canvas as the part, no extra reach, and a count that DrawBase cuts down to
            // the number of children.
            DrawBase(g, Rect(0.0f, 0.0f, frame.w, frame.h), 0.0f, SIZE_MAX);
        } else {
            // The picture ends with the first held children. Later children lie above earlier
            // ones, so drawing the rest over the picture keeps the stacking order.
            const ZBControl::ChildList& children = document->GetCurrentContainer()->GetChildren();
            if (held < children.size())
                g.DrawControls(std::span<const ZBControl::Ptr>(children).subspan(held), mZoom, mOrigin,
                               ViewClip());
        }
        // Outlines and handles appear while idle, panning or banding. During a move or resize the
        // guides take their place, and a link draws its own outline in DrawGesture.
        if (mGestureMode < ZBCanvasGesture::MOVE)
            DrawSelection(g);
        DrawGesture(g);
        if (ShowsGuides(mGestureMode) && !document->GetSelection().IsEmpty())
            DrawDimensionGuides(g);
    }
    // Outside the scope above, because DrawRulers pushes the canvas's corner itself; inside it the
    // offset would count twice.
    if (mRulersVisible)
        DrawRulers(g);
    // Records what this frame shows, so that a later mouse move can tell whether the markers would
    // change at all.
    mDrawnPointerMarker = PointerMarker();
}

// Fills the area, then the grid, then controls from to held - 1, each over the one before. With
// from above 0 only controls are added, on top of what is already drawn. It does not check the
// document or container; callers have done so.
void ZBEditorControlSurfaceView::DrawBase(DrawingTarget& g, const Rect& part, float reach, std::size_t held,
                                          std::size_t from) {
    ZBDocument* document = mDocument.Get();
    const ZBControl::Ptr container = document->GetCurrentContainer();
    const ZBControl::Ptr root = document->GetRoot();
    const float z = mZoom;
    const ZBControl::Point size = container->GetSize();
    // The container in view pixels: at origin 100 and zoom 2, a width of 400 covers 100 to 900.
    const Rect area(mOrigin.x, mOrigin.y, z * size.x, z * size.y);
    if (from == 0)
        g.FillRect(area, root->GetColor());
    // Inside a nested container the root's colour lies underneath, then a PAGER parent's dimmed
    // background, then the container's own. Each is added only when its "background" property is
    // set; translucent colours let the lower ones show.
    if (from == 0 && container.get() != root.get()) {
        const ZBControl* parent = container->GetParent();
        if (parent != nullptr && parent->GetType() == ZBControlType::PAGER &&
            parent->GetPropertyBool("background", false))
            g.FillRect(area, Dimmed(parent->GetColor()));
        if (container->GetPropertyBool("background", false))
            g.FillRect(area, Dimmed(container->GetColor()));
    }
    // The part, and the controls that reach into it, within the canvas: what the canvas drawn
    // whole leaves out, a part leaves out too.
    const Rect& frame = GetFrame();
    // Cuts the part to the canvas: a part starting at -10 and 50 wide becomes 0 to 40. A part
    // wholly outside gives a negative size, which the test below catches.
    const float left = std::max(part.x, 0.0f);
    const float top = std::max(part.y, 0.0f);
    const Rect within(left, top, std::min(part.x + part.w, frame.w) - left,
                      std::min(part.y + part.h, frame.h) - top);
    if (!(within.w > 0.0f) || !(within.h > 0.0f))
        return;
    if (mGridVisible && from == 0)
        DrawGrid(g, within);
    // View units turned into container units. With origin 100 and zoom 2, a part from 100 to 300
    // becomes 0 to 100.
    const Rect clip((within.x - mOrigin.x) / z, (within.y - mOrigin.y) / z, within.w / z, within.h / z);
    const Rect grown(clip.x - reach, clip.y - reach, clip.w + 2.0f * reach, clip.h + 2.0f * reach);
    // Growing by reach may pass the canvas's edge again, so the grown part is cut back to what the
    // canvas shows.
    const Rect whole = ViewClip();
    const float cullLeft = std::max(grown.x, whole.x);
    const float cullTop = std::max(grown.y, whole.y);
    const Rect cull(cullLeft, cullTop, std::min(grown.x + grown.w, whole.x + whole.w) - cullLeft,
                    std::min(grown.y + grown.h, whole.y + whole.h) - cullTop);
    const ZBControl::ChildList& children = container->GetChildren();
    // Limits both ends to the children present, so SIZE_MAX means all of them and a from beyond
    // the end gives an empty span instead of an invalid one.
    const std::size_t end = std::min(held, children.size());
    const std::size_t first = std::min(from, end);
    if (cull.w > 0.0f && cull.h > 0.0f)
        g.DrawControls(std::span<const ZBControl::Ptr>(children).subspan(first, end - first), z, mOrigin,
                       cull);
}

// The inverse of view = origin + zoom x container, applied to the canvas's own rectangle. At
// origin 100, zoom 2 and 800 pixels wide it runs from -50 to 350. Needs a zoom other than zero.
Rect ZBEditorControlSurfaceView::ViewClip() const {
    const Rect& frame = GetFrame();
    return Rect(-mOrigin.x / mZoom, -mOrigin.y / mZoom, frame.w / mZoom, frame.h / mZoom);
}

// Describes the present state as a look and a content, and lets the picture call back into
// DrawBase for the parts it needs drawn.
bool ZBEditorControlSurfaceView::DrawPicture(v::Graphics2D& g, std::size_t held) {
    ZBDocument* document = mDocument.Get();
    const ZBControl::Ptr container = document != nullptr ? document->GetCurrentContainer() : ZBControl::Ptr();
    const ZBControl::Ptr root = document != nullptr ? document->GetRoot() : ZBControl::Ptr();
    // The zoom test also refuses NaN, which would otherwise go into the look and the divisions by
    // zoom. Forgetting the picture here keeps an outdated one from being used once drawing is
    // possible again.
    if (!mPictureOn || container.isNull() || root.isNull() || !(mZoom > 0.0f) || !std::isfinite(mZoom)) {
        mPicture.Forget();
        return false;
    }
    const ZBDocument::Ptr keep(document, true);
    const Rect& frame = GetFrame();
    const v::ColorRGBA background = GetBackgroundColor();
    ZBEditorCanvasPicture::Look look;
    look.container = container.get();
    look.document = document;
    // The inputs of the base layers other than the controls: canvas size, zoom, origin, grid
    // settings, background and fonts. A new setting that changes what DrawBase draws belongs here
    // as well. Snap settings are absent because they change no pixel.
    look.numbers = {frame.w,
                    frame.h,
                    mZoom,
                    mOrigin.x,
                    mOrigin.y,
                    mGridVisible ? 1.0f : 0.0f,
                    static_cast<float>(mGridStyle),
                    mGridStep,
                    mGridOrigin.x,
                    mGridOrigin.y,
                    mGridColor.r,
                    mGridColor.g,
                    mGridColor.b,
                    mGridColor.a,
                    background.r,
                    background.g,
                    background.b,
                    background.a,
                    static_cast<float>(mRenderer.GetFontId(0)),
                    static_cast<float>(mRenderer.GetFontId(1))};
    ZBEditorCanvasPicture::Content content = ZBEditorCanvasPicture::ContentOf(*container, *root);
    content.zoom = mZoom;
    content.origin = mOrigin;
    content.held = held;
    return mPicture.Draw(
        g, frame, background, look, content, mRenderer,
        [this, held](v::Graphics2D& graphics, const Rect& part, float reach, std::size_t from) {
            // DrawBase works in view coordinates, so the canvas's corner is pushed around each
            // call, just as DrawLayers does when it draws the base straight.
            Graphics2DTarget target(graphics, mRenderer);
            TranslationScope view(target, {GetFrame().x, GetFrame().y});
            DrawBase(target, part, reach, held, from);
        });
}

void ZBEditorControlSurfaceView::DrawGrid(DrawingTarget& g) {
    const Rect& frame = GetFrame();
    DrawGrid(g, Rect(0.0f, 0.0f, frame.w, frame.h));
}

// Works in pixels relative to the container's origin: finds the grid indices visible in part,
// collects the marks of styles 1 to 3 as rectangles and fills them in one call. Other styles draw
// discs one by one.
void ZBEditorControlSurfaceView::DrawGrid(DrawingTarget& g, const Rect& part) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    const ZBControl::Point size = document->GetCurrentContainer()->GetSize();
    const float z = mZoom;
    const float e = z * mGridStep;
    // The step is kept positive where it is read; a zoom or step that is not gives no grid.
    if (!(e > 0.0f) || !std::isfinite(e))
        return;
    // No line on the container's own edge: a start of exactly 0 is one step in.
    float x0 = z * mGridOrigin.x;
    // The grid origin is half the remainder of the size by the step. At zoom 1 and step 20, a
    // width of 850 gives lines at 5, 25 up to 845; a width of 800 gives 0, moved to 20.
    float y0 = z * mGridOrigin.y;
    if (x0 == 0.0f)
        x0 = e;
    if (y0 == 0.0f)
        y0 = e;
    const float width = z * size.x;
    const float height = z * size.y;
    const int style = mGridStyle;

    // The arms of the plus and cross marks.
    const float t = std::trunc(e * 0.2f);
    // A fifth of the spacing at most, and about two units at the current zoom. With step 20, zoom
    // 1 gives 2 and zoom 4 gives 8; a spacing under 16 pixels gives 0, leaving single dots.
    const float arm =
        (e < 16.0f || t < 2.0f) ? 0.0f : std::min(t, std::max(2.0f, std::trunc(std::round(2.0f * z))));
    const int plusArm = static_cast<int>(arm);
    // A diagonal step is longer than a straight one, so the count shrinks by about 0.707 to give
    // both marks similar arms: 2 becomes 1 and 8 becomes 6. The minimum of 1 keeps a cross from
    // turning into a dot.
    const int crossArm =
        arm > 0.0f ? std::max(1, static_cast<int>(std::trunc(std::round(arm * 0.70710677f)))) : 0;
    // How far a mark extends from its grid point, plus a pixel of margin. Too small a value would
    // drop marks whose centre lies just outside the part but whose arms reach into it.
    float reach = 1.0f;
    if (style == 2)
        reach = static_cast<float>(plusArm) + 1.0f;
    else if (style == 3)
        reach = static_cast<float>(crossArm) + 1.0f;
    else if (style != 1)
        reach = z + 1.0f;

    // Only the points whose marks reach into the part: the canvas clips its content to its frame.
    const IndexRange xs =
        GridIndices(x0, e, width - 1.0f, part.x - mOrigin.x, part.x + part.w - mOrigin.x, reach);
    // The limit is one pixel short of the container's size, which keeps grid points off its far
    // edge. Subtracting the origin turns the part into the same origin-relative pixels as the
    // points.
    const IndexRange ys =
        GridIndices(y0, e, height - 1.0f, part.y - mOrigin.y, part.y + part.h - mOrigin.y, reach);
    const auto X = [&](long i) { return x0 + static_cast<float>(i) * e; };
    const auto Y = [&](long j) { return y0 + static_cast<float>(j) * e; };

    TranslationScope atOrigin(g, mOrigin);
    // The vector is a member so its storage is reused from frame to frame; it must be emptied
    // before each fill.
    mGridMarks.clear();
    switch (style) {
    case 1:
        // Each line runs the container's full height or width, even when only a small part is
        // asked for; only the choice of lines depends on the part.
        for (long i = xs.first; i <= xs.last; ++i)
            mGridMarks.emplace_back(X(i), 0.0f, 1.0f, height);
        for (long j = ys.first; j <= ys.last; ++j)
            mGridMarks.emplace_back(0.0f, Y(j), width, 1.0f);
        break;
    case 2: {
        const float u = static_cast<float>(plusArm);
        for (long i = xs.first; i <= xs.last; ++i) {
            // Rounded down so that the one-pixel bars start at whole offsets from the origin.
            const float px = std::floor(X(i));
            for (long j = ys.first; j <= ys.last; ++j) {
                const float py = std::floor(Y(j));
                // The horizontal bar includes the centre, and the two vertical pieces leave it
                // out, so a translucent grid colour is not blended twice there. With u = 2 the bar
                // is 5 wide and each piece 2 high.
                mGridMarks.emplace_back(px - u, py, 2.0f * u + 1.0f, 1.0f);
                if (plusArm > 0) {
                    mGridMarks.emplace_back(px, py - u, 1.0f, u);
                    mGridMarks.emplace_back(px, py + 1.0f, 1.0f, u);
                }
            }
        }
        break;
    }
    case 3:
        for (long i = xs.first; i <= xs.last; ++i) {
            const float px = std::floor(X(i));
            for (long j = ys.first; j <= ys.last; ++j) {
                const float py = std::floor(Y(j));
                mGridMarks.emplace_back(px, py, 1.0f, 1.0f);
                // One pixel on each of the four diagonals per step; the centre is already placed,
                // so k starts at 1. With crossArm 0 only the centre remains.
                for (int k = 1; k <= crossArm; ++k) {
                    const float d = static_cast<float>(k);
                    mGridMarks.emplace_back(px - d, py - d, 1.0f, 1.0f);
                    mGridMarks.emplace_back(px + d, py - d, 1.0f, 1.0f);
                    mGridMarks.emplace_back(px - d, py + d, 1.0f, 1.0f);
                    mGridMarks.emplace_back(px + d, py + d, 1.0f, 1.0f);
                }
            }
        }
        break;
    // Every style value other than 1, 2 and 3 ends here: discs of one container unit's radius.
    // mGridMarks stays empty, so the fill after the switch is skipped.
    default:
        for (long i = xs.first; i <= xs.last; ++i)
            for (long j = ys.first; j <= ys.last; ++j)
                g.FillCircle({X(i), Y(j)}, z, mGridColor);
        break;
    }
    if (!mGridMarks.empty())
        g.FillRects(mGridMarks, mGridColor);
}

void ZBEditorControlSurfaceView::DrawSelection(DrawingTarget& g) {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || document->GetSelection().IsEmpty())
        return;
    // Must come before GetFrames and GetBlock, which answer from what was read here.
    mSelectionOutlines.Read(document->GetSelection());
    const float z = mZoom;
    TranslationScope atOrigin(g, mOrigin);
    // Only the outlines that reach into the canvas. An outline lies inside its rectangle, but one
    // of no (or a negative) width or height pokes out by the line's width.
    const Rect& frame = GetFrame();
    const float lineWidth = 1.0f;
    // The canvas's edges as seen from the container's origin, widened by the line. At origin 100
    // and a width of 800 this is -101 to 701.
    const float viewLeft = -mOrigin.x - lineWidth, viewTop = -mOrigin.y - lineWidth;
    const float viewRight = frame.w - mOrigin.x + lineWidth, viewBottom = frame.h - mOrigin.y + lineWidth;
    for (const Rect& outline : mSelectionOutlines.GetFrames()) {
        const Rect scaled = Scaled(outline, z);
        // Sorted ends, because a rectangle of negative width has its x on the right; comparing x
        // alone would cull it wrongly.
        const float x0 = std::min(scaled.x, scaled.x + scaled.w),
                    x1 = std::max(scaled.x, scaled.x + scaled.w);
        const float y0 = std::min(scaled.y, scaled.y + scaled.h),
                    y1 = std::max(scaled.y, scaled.y + scaled.h);
        if (x0 <= viewRight && y0 <= viewBottom && x1 >= viewLeft && y1 >= viewTop)
            g.DrawRect(scaled, lineWidth, kDrawingWhite);
    }
    const Rect block = Scaled(mSelectionOutlines.GetBlock(), z);
    // The block and its handles are drawn without the culling above: they are one rectangle and
    // eight discs however many controls are selected.
    g.DrawRect(block, 1.0f, kDrawingWhite);
    const float left = block.x, top = block.y, right = block.x + block.w, bottom = block.y + block.h;
    const float midX = block.x + block.w / 2.0f, midY = block.y + block.h / 2.0f;
    const std::array<glm::vec2, 8> handles = {glm::vec2{left, top}, {midX, top},    {right, top},
                                              {left, bottom},       {midX, bottom}, {right, bottom},
                                              {left, midY},         {right, midY}};
    for (const glm::vec2& handle : handles) {
        g.FillCircle(handle, kHandleRadius, kBlack);
        g.DrawCircle(handle, kHandleRadius, 1.0f, kDrawingWhite);
    }
}

void ZBEditorControlSurfaceView::DrawGesture(DrawingTarget& g) {
    if (mGestureMode == ZBCanvasGesture::BAND) {
        // The drag may go in any direction, so the corner is the smaller coordinate and the size
        // the absolute difference. A press at (300, 200) and a pointer at (100, 250) give (100,
        // 200), 200 by 50.
        const Rect band(std::min(mPressView.x, mPointerView.x), std::min(mPressView.y, mPointerView.y),
                        std::abs(mPointerView.x - mPressView.x), std::abs(mPointerView.y - mPressView.y));
        g.FillRect(band, kTranslucentWhite);
        g.DrawSelectionRect(band, 1.0f, kDrawingWhite, kBlack);
    } else if (mGestureMode == ZBCanvasGesture::LINK) {
        ZBDocument* document = mDocument.Get();
        if (document != nullptr && !document->GetSelection().IsEmpty()) {
            // The selection's frame is in container units while the press and pointer are in view
            // units. No origin translation is in force here, so the frame is converted by hand.
            const Rect frame = document->GetSelection().GetFrame();
            g.DrawRect(Rect(mZoom * frame.x + mOrigin.x, mZoom * frame.y + mOrigin.y, mZoom * frame.w,
                            mZoom * frame.h),
                       1.0f, kLinkColour);
        }
        g.DrawRoundLine(mPressView, mPointerView, 2.0f, kLinkColour);
    }
}

// Needs a document and a non-empty selection, which DrawLayers checks first. Positions are in
// pixels, while labels divide by the zoom again to show container units.
void ZBEditorControlSurfaceView::DrawDimensionGuides(DrawingTarget& g) {
    const Rect frame = mDocument.Get()->GetSelection().GetFrame();
    const float z = mZoom;
    const float u = z * frame.x, t = z * frame.y, o = z * frame.w, l = z * frame.h;
    const int32_t font = LabelFont();
    const glm::vec2 shadow{1.0f, 1.0f};
    const auto label = [&](float x, float y, float value) {
        g.DrawTextAtWithShadow({x, y}, kGuideTextSize, kDrawingWhite, WholeNumber(value), font, shadow,
                               kBlack);
    };
    TranslationScope atOrigin(g, mOrigin);
    // Position: two ticks at the top-left corner with its coordinates.
    g.FillRect(Rect(u - 15.0f, t, 11.0f, 1.0f), kTranslucentWhite);
    g.FillRect(Rect(u, t - 15.0f, 1.0f, 11.0f), kTranslucentWhite);
    // The x coordinate stands above the y coordinate, both left of and above the block's corner.
    label(u - 25.0f, t - 20.0f, u / z);
    label(u - 25.0f, t - 10.0f, t / z);
    // Height, right of the block: the line leaves a gap for its label and is not drawn where a
    // half would be shorter than nothing (blocks under 40 pixels).
    const float halfHeight = l / 2.0f - 20.0f;
    g.FillRect(Rect(u + o + 10.0f, t, 11.0f, 1.0f), kTranslucentWhite);
    g.FillRect(Rect(u + o + 10.0f, t + l, 11.0f, 1.0f), kTranslucentWhite);
    if (halfHeight > 0.0f) {
        g.FillRect(Rect(u + o + 15.0f, t + 1.0f, 1.0f, halfHeight), kTranslucentWhite);
        g.FillRect(Rect(u + o + 15.0f, t + l / 2.0f + 20.0f, 1.0f, halfHeight), kTranslucentWhite);
    }
    label(u + o + 10.0f, t + l / 2.0f + 4.0f, l / z);
    // Width, below the block.
    const float halfWidth = o / 2.0f - 20.0f;
    g.FillRect(Rect(u, t + l + 10.0f, 1.0f, 11.0f), kTranslucentWhite);
    g.FillRect(Rect(u + o, t + l + 10.0f, 1.0f, 11.0f), kTranslucentWhite);
    // For a block 240 pixels wide, halfWidth is 100: the pieces cover 1 to 101 and 140 to 240 from
    // its left edge, and the label starts at 110 in the gap. At zoom 2 it reads 120.
    if (halfWidth > 0.0f) {
        g.FillRect(Rect(u + 1.0f, t + l + 15.0f, halfWidth, 1.0f), kTranslucentWhite);
        g.FillRect(Rect(u + o / 2.0f + 20.0f, t + l + 15.0f, halfWidth, 1.0f), kTranslucentWhite);
    }
    label(u + o / 2.0f - 10.0f, t + l + 20.0f, o / z);
}

// Chooses a tick unit for the zoom, then draws each strip followed by its ticks, and the markers
// last so they lie over both. Visibility is the caller's decision.
void ZBEditorControlSurfaceView::DrawRulers(DrawingTarget& g) {
    const float z = mZoom;
    // Refuses zero, negative and NaN zooms; with a zoom of 0 the spacing d would never grow and
    // the loop below would not end.
    if (!(z > 0.0f) || !std::isfinite(z))
        return;
    const Rect& frame = GetFrame();
    const float W = frame.w;
    const float H = frame.h;
    const float s = GetScale();
    const float R = kDrawingRulerThickness * s;
    // Line thickness in whole pixels: 1 at UI scale 1, 2 at scale 1.5.
    const float r = std::round(s);
    const int32_t font = LabelFont();
    const int labelSize = static_cast<int>(9.0f * s);

    // The tick unit: n container units, d pixels apart, d within 5 .. 13 where the zoom allows.
    int n = 10;
    float d = 10.0f * z;
    // Keeps d equal to n x zoom while stepping n. Zoom 1 stays at 10 units, 10 pixels apart; zoom
    // 0.25 grows to 20 units at 5 pixels; zoom 2 shrinks to 6 units at 12 pixels; zoom 20 stops at
    // 1 unit, 20 pixels apart.
    if (d < kMinTickSpacing) {
        while (d < kMinTickSpacing) {
            d += z;
            ++n;
        }
    } else {
        while (d > kMaxTickSpacing && n > 1) {
            d -= z;
            --n;
        }
    }

    // The first tick at or after the ruler's thickness, so nothing is drawn in the corner, and
    // its unit count; then the ticks to the end, a label at each major one.
    const auto axis = [&](float origin, float end, bool horizontal) {
        // f is a tick's pixel position and k the container coordinate there. They must move
        // together, d for n, or labels would not match their ticks. The start is the container's
        // zero, at the origin.
        float f = origin;
        long k = 0;
        // Jumps to the ruler's edge or just before it. With R 20, d 10, n 10 and origin 105, nine
        // steps give f 15 and k -90; the next block then adds one, giving f 25 and k -80.
        if (f > R) {
            const long steps = static_cast<long>(std::ceil((f - R) / d));
            f -= static_cast<float>(steps) * d;
            k -= steps * n;
        }
        if (f < R) {
            const long steps = static_cast<long>(std::ceil((R - f) / d));
            f += static_cast<float>(steps) * d;
            k += steps * n;
        }
        for (; f < end; f += d, k += n) {
            // Rounding in the jumps above can leave f slightly short of R; such a tick would fall
            // in the corner.
            if (f < R)
                continue;
            float extra = 0.0f;
            // Every tenth tick is labelled and every second one slightly longer. The remainder of
            // a negative multiple is also 0, so ticks left of or above the container's corner
            // follow the same pattern.
            if (k % (10L * n) == 0) {
                extra = 4.0f;
                const std::string text = std::to_string(k);
                // The label's box reaches R to either side of the tick and includes its thickness,
                // so centred text sits on the middle of the tick. The vertical ruler's labels are
                // turned to run along it.
                if (horizontal)
                    g.DrawText(Rect(f - R, 1.0f, 2.0f * R + r, 10.0f * s), labelSize, kRulerForeground,
                               v::AlignH::CENTER, v::AlignV::MIDDLE, text, font, 0);
                else
                    g.DrawText(Rect(1.0f, f - R, 10.0f * s, 2.0f * R + r), labelSize, kRulerForeground,
                               v::AlignH::CENTER, v::AlignV::MIDDLE, text, font, 3);
            } else if (k % (2L * n) == 0) {
                extra = 2.0f;
            }
            // Longer ticks start further out and all end at the ruler's inner edge: at scale 1
            // they are 3, 5 or 7 pixels long and end at 20.
            if (horizontal)
                g.FillRect(Rect(f, 17.0f * s - extra, r, 3.0f * s + extra), kRulerForeground);
            else
                g.FillRect(Rect(17.0f * s - extra, f, 3.0f * s + extra, r), kRulerForeground);
        }
    };

    TranslationScope canvas(g, {frame.x, frame.y});
    g.FillRect(Rect(0.0f, 0.0f, W, R), kRulerBackground);
    axis(mOrigin.x, W, true);
    // Starts below the top strip, so the translucent background is not laid twice in the corner.
    g.FillRect(Rect(0.0f, R, R, H - R), kRulerBackground);
    axis(mOrigin.y, H, false);
    DrawRulerMarkers(g, R);
}

// Draws in canvas coordinates, under the translation DrawRulers has in force. A gesture from MOVE
// to LINK marks the block; otherwise the pointer is marked, if PointerMarker gives a point.
void ZBEditorControlSurfaceView::DrawRulerMarkers(DrawingTarget& g, float R) {
    const float r = std::round(GetScale());
    const float z = mZoom;
    if (mGestureMode >= ZBCanvasGesture::MOVE && mGestureMode <= ZBCanvasGesture::LINK) {
        ZBDocument* document = mDocument.Get();
        // With nothing selected the gesture shows no marker at all; it does not fall back to the
        // pointer's.
        if (document == nullptr || document->GetSelection().IsEmpty())
            return;
        const Rect block = document->GetSelection().GetFrame();
        // At origin 100 and zoom 2, a block at x 50 and 120 wide is shaded from 200 to 440, with a
        // line at each end.
        const float X = z * block.x + mOrigin.x;
        const float Y = z * block.y + mOrigin.y;
        g.FillRect(Rect(X, 0.0f, z * block.w, R), kRulerShade);
        g.FillRect(Rect(X, 0.0f, r, R), kRulerForeground);
        g.FillRect(Rect(X + z * block.w, 0.0f, r, R), kRulerForeground);
        g.FillRect(Rect(0.0f, Y, R, z * block.h), kRulerShade);
        g.FillRect(Rect(0.0f, Y, R, r), kRulerForeground);
        g.FillRect(Rect(0.0f, Y + z * block.h, R, r), kRulerForeground);
        return;
    }
    const std::optional<glm::vec2> p = PointerMarker();
    if (!p)
        return;
    g.FillRect(Rect(p->x, 0.0f, r, R), kRulerForeground);
    g.FillRect(Rect(0.0f, p->y, R, r), kRulerForeground);
}

// Reads the display's present cursor position at each call, so it can answer without a preceding
// mouse event. DrawRulerMarkers draws its answer and DrawLayers remembers it.
std::optional<glm::vec2> ZBEditorControlSurfaceView::PointerMarker() const {
    const v::Display* display = mHost.GetMainDisplay();
    if (!mRulersVisible || mDocument.Get() == nullptr || display == nullptr ||
        (mGestureMode >= ZBCanvasGesture::MOVE && mGestureMode <= ZBCanvasGesture::LINK))
        return std::nullopt;
    // Two conversions, from GUI coordinates to the canvas's and then to its local ones, so that
    // the result is relative to the canvas's corner like the ruler's own coordinates.
    const glm::vec2 p = ConvertToLocal(ConvertFromGUI({display->GetCursorX(), display->GetCursorY()}));
    const Rect& frame = GetFrame();
    // A pointer exactly on an edge still counts as inside.
    if (p.x < 0.0f || p.x > frame.w || p.y < 0.0f || p.y > frame.h)
        return std::nullopt;
    return p;
}
