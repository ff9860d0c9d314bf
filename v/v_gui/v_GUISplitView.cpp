/*
 * Keeps a split ratio and turns drags and double clicks on a divider into pane weights and
 * visibility. HitTest claims the divider for the split view itself, so OnPointers sees its
 * presses, handles the double click and leaves other batches to the base class. A press on the
 * divider sets mDragging, moves then call SetSplit, and a release or cancel clears it. Divider
 * tests use the view's local space, because the splitter's frame is relative to its parent.
 */
#include "v_gui/v_GUISplitView.h"

#include "v_base/v_Factory.h"
#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUILayout.h"

#include <algorithm>

namespace v {

namespace {

// Thickness at scale 1; users multiply it by the view's scale. The 4.5 in OnPointerMove is half of
// it and must change with it.
constexpr float kDivider = 9.0f;
constexpr int kCursorResizeHorizontal = 7;
constexpr int kCursorResizeVertical = 8;

// Edges included.
bool Contains(const Rectangle<float>& r, const glm::vec2& p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

GUIView* AddPane(GUIView& view, const GUISizing& sizing) {
    auto& pane = view.Add<GUIView>();
    // Views that the owner puts into a pane fill it by default.
    auto* layout = new GUILayoutStack();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
    pane.SetLayout(layout);
    pane.SetSizing(sizing.widthMode, sizing.heightMode, sizing.widthWeight, sizing.heightWeight);
    return &pane;
}

} // namespace

// --- Splitter

void GUISplitViewSplitter::OnHoverBegin() {
    Display* display = Display::GetCurrent();
    if (display == nullptr)
        return;
    const Rectangle<float>& f = GetFrame();
    // A divider wider than high lies between stacked panes, so it moves up and down. The push is
    // undone by the pop in OnHoverEnd, so the two must stay paired.
    display->PushCursor(f.w > f.h ? kCursorResizeVertical : kCursorResizeHorizontal);
}

void GUISplitViewSplitter::OnHoverEnd() {
    if (Display* display = Display::GetCurrent())
        display->PopCursor();
}

void GUISplitViewSplitter::DrawContent(Graphics2D& g) {
    const Rectangle<float>& f = GetFrame();
    g.FillCircle({f.x + f.w * 0.5f, f.y + f.h * 0.5f}, 0.3f * std::min(f.w, f.h),
                 ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f), 0, static_cast<Graphics2D::StartDirection>(0));
}

// --- Split view

GUISplitView::GUISplitView() {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetLayout(new GUILayoutHorizontal());

    // The order of these additions is the order along the layout: first pane, divider, second
    // pane.
    mFirstPane = AddPane(*this, mFirstSizing);
    mSplitter = &Add<GUISplitViewSplitter>();
    mSplitter->SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    auto* splitterLayout = new GUILayoutStack();
    splitterLayout->SetDefaultAlignment({GUIAlign::CENTER, GUIAlign::CENTER});
    mSplitter->SetLayout(splitterLayout);
    mSplitter->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    mSplitter->SetWidth(kDivider);
    mSplitter->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
    mSecondPane = AddPane(*this, mSecondSizing);
}

GUISplitView::~GUISplitView() = default;

glm::vec2 GUISplitView::ToLocal(float x, float y) const {
    const glm::vec2 p = ConvertFromGUI({x, y});
    return {p.x - GetFrame().x, p.y - GetFrame().y};
}

bool GUISplitView::OnSplitter(const glm::vec2& local) const {
    return Contains(mSplitter->GetFrame(), local);
}

GUIView* GUISplitView::HitTest(const glm::vec2& point, int flag) {
    if (!IsVisible() || !IsEnabled())
        return nullptr;
    const glm::vec2 local = ConvertToLocal(point);
    // Without this the splitter, being a child, could be hit instead and the drag would not start
    // here. COUNT asks for no particular flag. A hidden divider falls through to the normal test.
    if (mSplitter->IsVisible() && OnSplitter(local) && (flag == GUIViewFlag::COUNT || GetFlag(flag)))
        return this;
    return GUIView::HitTest(point, flag);
}

void GUISplitView::OnPointers(const std::vector<Pointer>& pointers) {
    if (!pointers.empty() && mSplitter->IsVisible()) {
        const Pointer& first = pointers.front();
        if (first.phase == Pointer::UP && first.clickCount == 2 && OnSplitter(ToLocal(first.x, first.y))) {
            // At 0.3 a double click saves 0.3 and goes to 0; the next one returns to 0.3. Exactly
            // 0.5 collapses to 1. Since the ratio is saved only in the other branch, mSavedRatio
            // is never 0 or 1.
            if (mRatio == 0.0f || mRatio == 1.0f) {
                SetSplit(mSavedRatio);
            } else {
                mSavedRatio = mRatio;
                SetSplit(mRatio < 0.5f ? 0.0f : 1.0f);
            }
            // This batch does not go on to OnPointerUp, so the drag begun by the press must be
            // ended here.
            mDragging = false;
            return;
        }
    }
    GUIView::OnPointers(pointers);
}

void GUISplitView::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    if (!OnSplitter(ToLocal(x, y)))
        return;
    // A view no larger than its divider has nothing to share.
    const float s = GetScale();
    const float length = mVertical != 0 ? GetFrame().h : GetFrame().w;
    // The same length is the divisor in OnPointerMove, so a drag must not start when it is zero or
    // negative.
    if (length - kDivider * s <= 0.0f)
        return;
    mDragging = true;
}

void GUISplitView::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    if (!mDragging)
        return;
    const float s = GetScale();
    const glm::vec2 p = ToLocal(x, y);
    // Half the divider is taken off so that its centre follows the pointer. At width 209 and scale
    // 1, a pointer at 104.5 gives 100 / 200 = 0.5. Past the ends the clamp yields exactly 0 or 1,
    // which hides a pane.
    const float r = mVertical != 0 ? (p.y - 4.5f * s) / (GetFrame().h - kDivider * s)
                                   : (p.x - 4.5f * s) / (GetFrame().w - kDivider * s);
    SetSplit(std::min(1.0f, std::max(0.0f, r)));
}

void GUISplitView::OnPointerUp(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {
    mDragging = false;
}

void GUISplitView::OnPointerCancel(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {
    mDragging = false;
}

void GUISplitView::SetSplit(float ratio) {
    // The argument order matters for NaN: std::max keeps its first argument when the comparison
    // fails, so NaN becomes 0.
    const float r = std::min(1.0f, std::max(0.0f, ratio));
    if (r == mRatio)
        return;
    mRatio = r;
    // At either end only visibility changes. The weights keep their old numbers until the next
    // ratio in between sets them again.
    if (r == 0.0f) {
        mFirstPane->SetVisible(false);
        mSecondPane->SetVisible(true);
        return;
    }
    if (r == 1.0f) {
        mFirstPane->SetVisible(true);
        mSecondPane->SetVisible(false);
        return;
    }
    // A ratio of 0.25 gives weights 25 and 75. Width and height weights are set alike, so
    // SetVertical can swap the axis without touching them.
    mFirstSizing.widthWeight = mFirstSizing.heightWeight = r * 100.0f;
    mSecondSizing.widthWeight = mSecondSizing.heightWeight = 100.0f - r * 100.0f;
    mFirstPane->SetSizing(mFirstSizing.widthMode, mFirstSizing.heightMode, mFirstSizing.widthWeight,
                          mFirstSizing.heightWeight);
    mSecondPane->SetSizing(mSecondSizing.widthMode, mSecondSizing.heightMode, mSecondSizing.widthWeight,
                           mSecondSizing.heightWeight);
    // Either pane may still be hidden from an earlier collapse.
    mFirstPane->SetVisible(true);
    mSecondPane->SetVisible(true);
}

void GUISplitView::SetVertical(int vertical) {
    if (vertical == mVertical)
        return;
    mVertical = vertical;
    const float thickness = kDivider * GetScale();
    // The fixed side of the divider changes with the axis: its height when stacked, its width when
    // side by side.
    if (vertical != 0) {
        SetLayout(new GUILayoutVertical());
        mSplitter->SetHeight(thickness);
        mSplitter->SetSizing(GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f);
    } else {
        SetLayout(new GUILayoutHorizontal());
        mSplitter->SetWidth(thickness);
        mSplitter->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
    }
}

// --- Factory

class splitviewViewFactory final : public RegisteredFactory<GUIView, GUISplitView> {
public:
    splitviewViewFactory() : RegisteredFactory("splitview") {}
};
static splitviewViewFactory sSplitViewFactory;

} // namespace v
