/*
 * Each frame, DrawContent has Plan work out the geometry from the frame's size, the document and
 * the canvas's visible rectangle, then puts down the thumbnail, kept or straight, and lays the
 * shades and the viewport's outline over it. Plan reads no member; its result stays in mPicture,
 * which both ways of drawing read and which OnPointers later inverts to turn a press into a
 * container point. So mPicture must be set before either thumbnail method runs, and mSeenRevision
 * is taken only after the controls are drawn, since drawing can itself raise the revision.
 */
#include "panels/ZBEditorPanelNavigator.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorDocumentView.h"
#include "model/ZBControlType.h"
#include "surface/ZBControlRenderer.h"
#include "v_base/v_Role.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIContext.h"

#include <algorithm>

namespace {

using Rect = ZBEditorPanelNavigator::Rect;

const v::ColorRGBA kNavigatorBackground{0.25f, 0.25f, 0.25f, 1.0f};
const v::ColorRGBA kOutline{0.0f, 0.0f, 0.0f, 1.0f};
const v::ColorRGBA kShade{0.0f, 0.0f, 0.0f, 0.5f};
const v::ColorRGBA kViewportOutline{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kHeight = 200.0f;

// Keeps a quarter of each colour channel and the whole alpha: {0.8, 0.4, 0, 1} becomes {0.2, 0.1,
// 0, 1}.
v::ColorRGBA Tint(const v::ColorRGBA& c) {
    return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, c.a};
}

// Restores the drawing origin when it leaves the scope.
class Translation {
public:
    // The push comes before the offset, so the destructor's pop takes back exactly this offset.
    // Nested scopes add their offsets up and unwind in reverse order.
    Translation(v::Graphics2D& g, const glm::vec2& offset) : mG(g) {
        mG.PushTranslation();
        mG.Translate(offset);
    }
    ~Translation() { mG.PopTranslation(); }
    // A copy would pop the same translation a second time.
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

private:
    v::Graphics2D& mG;
};

} // namespace

ZBEditorPanelNavigator::ZBEditorPanelNavigator(ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)) {
    SetBackgroundColor(kNavigatorBackground);
    SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    SetHeight(kHeight);
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
}

ZBEditorPanelNavigator::Picture
ZBEditorPanelNavigator::Plan(float width, float height, const ZBDocument* document, const Rect& visible) {
    Picture picture;
    // The early returns leave drawn false and scale zero; DrawContent tests the first and
    // OnPointers the second.
    if (width < kMinimumWidth || document == nullptr)
        return picture;
    const ZBControl::Ptr container = document->GetCurrentContainer();
    const ZBControl::Ptr root = document->GetRoot();
    const ZBControl::Point size = container->GetSize();
    // Written as negated comparisons so that NaN is turned away too; both sizes are divisors
    // below.
    if (!(size.x > 0.0f) || !(size.y > 0.0f))
        return picture;
    // The tighter axis decides, so the whole container fits. A frame of 400 by 200 and a container
    // of 1000 by 500 give min(180 / 500, 380 / 1000) = 0.36, hence a thumbnail of 360 by 180 at
    // (20, 10).
    const float s = std::min((height - kMargin) / size.y, (width - kMargin) / size.x);
    // A frame no taller than kMargin ends here with a zero or negative scale.
    if (!(s > 0.0f))
        return picture;
    picture.drawn = true;
    picture.scale = s;
    const float tw = size.x * s;
    const float th = size.y * s;
    picture.thumbnail = Rect((width - tw) / 2.0f, (height - th) / 2.0f, tw, th);

    picture.fills.push_back(root->GetColor());
    // The root's own colour is already the first fill, so tints are added only inside another
    // container. Later fills are painted over earlier ones, which makes the order matter.
    if (container.get() != root.get()) {
        const ZBControl* parent = container->GetParent();
        if (parent != nullptr && parent->GetType() == ZBControlType::PAGER &&
            parent->GetPropertyBool("background", false))
            picture.fills.push_back(Tint(parent->GetColor()));
        if (container->GetPropertyBool("background", false))
            picture.fills.push_back(Tint(container->GetColor()));
    }

    // The edges are clamped, not the size, so only the overlap with the container remains. At
    // scale 0.36 and a thumbnail 360 wide, a visible x of -100 with a width of 600 gives left 0
    // and right 180. A canvas scrolled wholly past the container gets two equal edges and so an
    // empty viewport, without shades.
    const float left = std::clamp(s * visible.x, 0.0f, tw);
    const float top = std::clamp(s * visible.y, 0.0f, th);
    const float right = std::clamp(s * (visible.x + visible.w), 0.0f, tw);
    const float bottom = std::clamp(s * (visible.y + visible.h), 0.0f, th);
    picture.viewport = Rect(left, top, right - left, bottom - top);
    if (picture.viewport.w > 0.0f && picture.viewport.h > 0.0f) {
        // The side strips take the full height, the top and bottom ones just the viewport's width.
        // The four never overlap; half-transparent black laid twice would darken the corners.
        if (left > 0.0f)
            picture.shades.emplace_back(0.0f, 0.0f, left, th);
        if (right < tw)
            picture.shades.emplace_back(right, 0.0f, tw - right, th);
        if (top > 0.0f)
            picture.shades.emplace_back(left, 0.0f, right - left, top);
        if (bottom < th)
            picture.shades.emplace_back(left, bottom, right - left, th - bottom);
    }
    return picture;
}

void ZBEditorPanelNavigator::DrawContent(v::Graphics2D& g) {
    const Rect& frame = GetFrame();
    const ZBDocumentEnvironment* environment = v::FindRole<const ZBDocumentEnvironment>(this);
    ZBDocument* document = environment != nullptr ? environment->GetActiveDocument() : nullptr;
    ZBEditorDocumentView* view = ActiveView();
    const Rect visible = view != nullptr ? view->GetCanvas().GetVisibleRect() : Rect();
    mPicture = Plan(frame.w, frame.h, document, visible);
    // Past this test the document is not null, because Plan leaves a null one undrawn; the
    // dereferences below rely on that.
    if (!mPicture.drawn) {
        mThumbnail.Forget();
        return;
    }
    // The faces are set before either way of drawing, as the kept thumbnail compares their ids.
    mRenderer.SetFonts(ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(this)));
    {
        const ZBControlRenderer::PreviewScope preview(mRenderer);
        if (!DrawKeptThumbnail(g, *document))
            DrawThumbnail(g, *document->GetCurrentContainer(), Rect(0.0f, 0.0f, frame.w, frame.h), 0.0f);
    }
    // Drawing lays out changed containers.
    mSeenRevision = ZBControl::GetLatestRevision();
    if (mPicture.viewport.w > 0.0f && mPicture.viewport.h > 0.0f) {
        const Translation own(g, {frame.x, frame.y});
        // The viewport and the shades count from the thumbnail's corner, which itself counts from
        // the frame's, so both translations are needed.
        const Translation corner(g, {mPicture.thumbnail.x, mPicture.thumbnail.y});
        g.FillRects(mPicture.shades, kShade);
        g.DrawRect(mPicture.viewport, 1.0f, kViewportOutline);
    }
}

bool ZBEditorPanelNavigator::DrawKeptThumbnail(v::Graphics2D& g, const ZBDocument& document) {
    // A frame in which a control changed draws the thumbnail straight: drawing the picture again
    // in such a frame, and then the picture into the window, made the frames of a drag or a cut in
    // 10,000 controls in groups slower than drawing the thumbnail straight.
    // The first frame after, in which nothing changed, draws the picture whole, and it stands in
    // for those that follow.
    if (!mThumbnailKept || ZBControl::GetLatestRevision() != mSeenRevision) {
        // Once a control has changed the old picture is out of date, so it is dropped, not left to
        // be matched by a later frame.
        mThumbnail.Forget();
        return false;
    }
    const ZBControl::Ptr container = document.GetCurrentContainer();
    const Rect& frame = GetFrame();
    const Rect& t = mPicture.thumbnail;
    const v::ColorRGBA background = GetBackgroundColor();
    // The look stands for what the thumbnail shows besides the controls' own state. Anything new
    // that DrawThumbnail depends on belongs here too, or a change of it alone would leave the old
    // picture standing. The visible rectangle stays out because the viewport is drawn separately.
    ZBEditorCanvasPicture::Look look;
    look.container = container.get();
    look.document = &document;
    const float faces[] = {static_cast<float>(mRenderer.GetFontId(0)),
                           static_cast<float>(mRenderer.GetFontId(1))};
    look.numbers = {frame.w, frame.h, t.x, t.y, t.w, t.h, mPicture.scale, faces[0], faces[1]};
    // The background beneath the thumbnail, then its fills.
    look.numbers.insert(look.numbers.end(), {background.r, background.g, background.b, background.a});
    // The number of fills shows in the length as well: one fill makes 9 + 4 + 4 = 17 numbers,
    // three make 25.
    for (const v::ColorRGBA& fill : mPicture.fills)
        look.numbers.insert(look.numbers.end(), {fill.r, fill.g, fill.b, fill.a});
    ZBEditorCanvasPicture::Content content =
        ZBEditorCanvasPicture::ContentOf(*container, *document.GetRoot());
    // The same scale and corner that DrawThumbnail uses to place the controls; the two must agree.
    content.zoom = mPicture.scale;
    content.origin = {t.x, t.y};
    return mThumbnail.Draw(
        g, frame, background, look, content, mRenderer,
        // The thumbnail holds every control: the picture never asks for the
        // controls from a later one only.
        [this, &container](v::Graphics2D& graphics, const Rect& part, float reach, std::size_t /*from*/) {
            DrawThumbnail(graphics, *container, part, reach);
        });
}

void ZBEditorPanelNavigator::DrawThumbnail(v::Graphics2D& g, const ZBControl& container, const Rect& part,
                                           float reach) {
    const Rect& frame = GetFrame();
    const Translation own(g, {frame.x, frame.y});
    const Rect& t = mPicture.thumbnail;
    for (const v::ColorRGBA& fill : mPicture.fills)
        g.FillRect(t, fill);
    g.DrawRect(t, 1.0f, kOutline);
    // The controls are clipped to the thumbnail: where the clip in force leaves none of it (the
    // edges of a kept picture), nothing of them shows.
    const v::Rectangle<int> clip = g.PushClipRect(v::Rectangle<int>(
        static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.w), static_cast<int>(t.h)));
    // The part, grown by the reach, in container units and within the container: the controls
    // that meet it.
    const float s = mPicture.scale;
    const ZBControl::Point size = container.GetSize();
    // Inverts the thumbnail's placement. With scale 0.36, the thumbnail at x 20 and a reach of 10,
    // a part from x 56 to 200 covers (56 - 20) / 0.36 - 10 = 90 to (200 - 20) / 0.36 + 10 = 510.
    const float left = std::max((part.x - t.x) / s - reach, 0.0f);
    const float top = std::max((part.y - t.y) / s - reach, 0.0f);
    const float right = std::min((part.x + part.w - t.x) / s + reach, size.x);
    const float bottom = std::min((part.y + part.h - t.y) / s + reach, size.y);
    if (clip.w > 0 && clip.h > 0 && right > left && bottom > top) {
        // Follows the clip, whose rectangle is in the navigator's coordinates and not relative to
        // the thumbnail's corner.
        const Translation corner(g, {t.x, t.y});
        mRenderer.DrawControls(container.GetChildren(), g, s, {0.0f, 0.0f},
                               Rect(left, top, right - left, bottom - top));
    }
    // Outside the condition, since the clip was pushed even when no control is drawn.
    g.PopClipRect();
}

void ZBEditorPanelNavigator::OnPointers(const std::vector<v::Pointer>& pointers) {
    ZBEditorDocumentView* view = ActiveView();
    if (pointers.empty() || view == nullptr || !(mPicture.scale > 0.0f))
        return;
    const Rect& frame = GetFrame();
    const Rect& t = mPicture.thumbnail;
    const glm::vec2 local = ConvertFromGUI({pointers.front().x, pointers.front().y});
    // The converted point still contains the frame's offset, so the corners of both frame and
    // thumbnail are taken off.
    const float px = local.x - frame.x - t.x;
    const float py = local.y - frame.y - t.y;
    const float s = mPicture.scale;
    // Clamped in pixels before the division: with scale 0.36 and a width of 360, a press at 90
    // centres on 250, and one at 400 counts as 360 and centres on 1000, the container's edge.
    view->GetCanvas().CenterOn({std::clamp(px, 0.0f, t.w) / s, std::clamp(py, 0.0f, t.h) / s});
}
