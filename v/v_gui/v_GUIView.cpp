/*
 * Builds and runs the nodes of a view tree: linking and reference counting, hit testing,
 * coordinate conversion, frame changes, layout invalidation and drawing. Changes to geometry or
 * children mark layouts invalid, and the work waits until LayoutIfNeeded or Draw finds them so.
 * Parent and children meet in Link, Unlink and the destructor, which keep the child list, the
 * parent pointer and the parent's reference in step. Input goes down the tree in HitTest with the
 * point moved into each view's space, and drawing goes down it under a pushed translation. The
 * hovered view is one pointer shared by the whole process, and RenderToTexture borrows the drawing
 * contexts and hands them back restored.
 */
#include "v_gui/v_GUIView.h"

#include "v_base/v_Factory.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIAnimator.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStyle.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderTarget.h"
#include "v_render/v_Texture.h"
#include "v_settings/v_Log.h"

#include <Poco/Logger.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace v {

namespace {

constexpr float kCornerRadius = 3.0f;

Poco::Logger& ViewLogger() {
    static Poco::Logger& logger = GetLogger("v");
    return logger;
}

// Accepts 0 to last inclusive. Flag access passes COUNT - 1 (17), while HitTest passes COUNT (18),
// because there 18 stands for any view and is never used as a bit index.
void CheckBit(int bit, int last) {
    if (bit < 0 || bit > last)
        throw std::out_of_range("invalid bitset position");
}

// The process-wide hovered view, with the reference it holds.
GUIView* gHoveredView = nullptr;

} // namespace

// --- The hovered view, kept for every GUI of the process.

GUIView* GUI::GetHoveredView() {
    return gHoveredView;
}

// The new view is referenced and stored before the old one is released. Releasing may destroy the
// old view, and its destructor then no longer finds itself hovered, so it leaves the cursor alone.
void GUI::SetHoveredView(GUIView* view) {
    if (view == gHoveredView)
        return;
    if (view != nullptr)
        view->AddRef();
    GUIView* old = gHoveredView;
    gHoveredView = view;
    if (old != nullptr)
        old->Release();
}

// Drops the pointer without a Release, because the caller is the view's own destructor and its
// reference count must not be touched again.
void GUI::ForgetHoveredView(const GUIView* view) {
    if (view != nullptr && view == gHoveredView)
        gHoveredView = nullptr;
}

// --- Construction and destruction

GUIView::GUIView()
    : GUIView(Rectangle<float>(0.0f, 0.0f, 100.0f, 10.0f), GUIStyle::Get().GetColor("default.background")) {}

// The view owns the one reference that the new layout starts with; SetLayout or the destructor
// gives it up. The default bits listed here are the same as in ResetFlags, so a change to one list
// belongs in the other.
GUIView::GUIView(const Rectangle<float>& frame, const ColorRGBA& background)
    : mFrame(frame), mBackground(background) {
    GUIStyle& style = GUIStyle::Get();
    mForeground = style.GetColor("default.foreground");
    mHover = style.GetColor("default.hover");
    mOutline = style.GetColor("default.outline");
    mHighlight = style.GetColor("default.highlight");
    mHighlightOutline = style.GetColor("default.highlight.outline");
    mLayout = new GUILayout();
    for (int bit : {GUIViewFlag::VISIBLE, GUIViewFlag::ENABLED, GUIViewFlag::FOCUSABLE,
                    GUIViewFlag::HOVER_COLOR, GUIViewFlag::USER_17})
        mFlags.set(static_cast<std::size_t>(bit));
}

GUIView::~GUIView() {
    // Comes first so that links to this view already read null while the steps below call out to
    // other objects.
    mLinkTarget.reset();
    GUIAnimator::FinishAnimation(this);
    if (GUI::GetHoveredView() == this) {
        GUI::ForgetHoveredView(this);
        if (Display* display = Display::GetCurrent())
            display->ResetCursor();
    }
    // Handles a view that dies while still listed by its parent. After Unlink or the parent's own
    // destructor mParent is null, and this block is skipped.
    if (mParent != nullptr) {
        GUIView* parent = mParent;
        auto& siblings = parent->mChildren;
        const auto found = std::find(siblings.begin(), siblings.end(), this);
        if (found != siblings.end()) {
            mParent = nullptr;
            OnRemoved();
            siblings.erase(std::find(siblings.begin(), siblings.end(), this));
            // Two layouts depend on the lost child: the parent's, which placed it, and the
            // grandparent's, which may size the parent by its content.
            parent->InvalidateOwnLayout();
            parent->InvalidateParentLayout();
        }
    }
    // The list is emptied before any child is released, and each child loses its parent pointer
    // first, so a child destroyed here does not reach back into this half-destroyed view. A child
    // that someone else still references lives on as the root of its own subtree. No OnRemoved is
    // called for these children.
    std::vector<GUIView*> children;
    children.swap(mChildren);
    for (GUIView* child : children) {
        child->mParent = nullptr;
        child->Release();
    }
    RefCounted::ReleaseRef(mLayout);
}

GUIViewLinkTarget* GUIView::GetLinkTarget() {
    // Made on first use, so a view that is never linked to carries only a null pointer. The view
    // keeps ownership; callers borrow.
    if (!mLinkTarget)
        mLinkTarget = std::make_unique<GUIViewLinkTarget>(this);
    return mLinkTarget.get();
}

// --- Flags

void GUIView::SetFlag(int bit, bool on) {
    CheckBit(bit, GUIViewFlag::COUNT - 1);
    mFlags.set(static_cast<std::size_t>(bit), on);
}

bool GUIView::GetFlag(int bit) const {
    CheckBit(bit, GUIViewFlag::COUNT - 1);
    return mFlags.test(static_cast<std::size_t>(bit));
}

void GUIView::SetVisible(bool visible) {
    if (IsVisible() == visible)
        return;
    // Goes through the virtual SetFlag, so overrides see the change. Only the parent's layout is
    // invalidated, as the view's own arrangement stays the same; setting the VISIBLE bit with
    // SetFlag directly invalidates nothing.
    SetFlag(GUIViewFlag::VISIBLE, visible);
    InvalidateParentLayout();
}

void GUIView::SetEnabled(bool enabled) {
    // Overwrites the bit in the whole subtree. A child disabled on its own before is enabled again
    // by SetEnabled(true) on an ancestor, since no earlier state is kept.
    SetFlag(GUIViewFlag::ENABLED, enabled);
    for (GUIView* child : mChildren)
        child->SetEnabled(enabled);
}

void GUIView::ResetFlags() {
    // Writes the bits directly rather than through SetFlag, so overrides are not called and no
    // layout is invalidated, even when VISIBLE changes.
    const bool highlight = mFlags.test(GUIViewFlag::HIGHLIGHT);
    const bool highlightOutline = mFlags.test(GUIViewFlag::HIGHLIGHT_OUTLINE);
    mFlags.reset();
    for (int bit : {GUIViewFlag::VISIBLE, GUIViewFlag::ENABLED, GUIViewFlag::FOCUSABLE,
                    GUIViewFlag::HOVER_COLOR, GUIViewFlag::USER_17})
        mFlags.set(static_cast<std::size_t>(bit));
    mFlags.set(GUIViewFlag::HIGHLIGHT, highlight);
    mFlags.set(GUIViewFlag::HIGHLIGHT_OUTLINE, highlightOutline);
}

// --- Hit testing and input

GUIView* GUIView::HitTest(const glm::vec2& point, int flag) {
    // Checked before the visibility test, so a bad flag throws on a hidden view too. A hidden or
    // disabled view takes its whole subtree out of the test.
    CheckBit(flag, GUIViewFlag::COUNT);
    if (!IsVisible() || !IsEnabled())
        return nullptr;
    const glm::vec2 local = ConvertToLocal(point);
    // Children are drawn first to last, so the reverse order finds the one on top. They get the
    // point in this view's space: with a frame at (10, 20), the point (15, 25) becomes (5, 5).
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        if (GUIView* hit = (*it)->HitTest(local, flag))
            return hit;
    }
    // Both edges count as inside, so a point on the border shared by two siblings belongs to both,
    // and the later sibling wins. The test uses the untranslated point because mFrame is in the
    // parent's space.
    const bool inside = mFrame.x <= point.x && point.x <= mFrame.x + mFrame.w && mFrame.y <= point.y &&
                        point.y <= mFrame.y + mFrame.h;
    if (!inside)
        return nullptr;
    if (flag == GUIViewFlag::COUNT || mFlags.test(static_cast<std::size_t>(flag)))
        return this;
    return nullptr;
}

void GUIView::OnPointers(const std::vector<Pointer>& pointers) {
    for (const Pointer& p : pointers) {
        const auto id = static_cast<uint32_t>(p.id);
        switch (p.phase) {
        case Pointer::STATIONARY:
            OnPointerStationary(id, p.button, p.x, p.y);
            break;
        case Pointer::DOWN:
            OnPointerDown(id, p.button, p.x, p.y);
            break;
        case Pointer::MOVE:
            OnPointerMove(id, p.button, p.x, p.y);
            break;
        case Pointer::UP:
            OnPointerUp(id, p.button, p.x, p.y);
            break;
        case Pointer::CANCEL:
            OnPointerCancel(id, p.button, p.x, p.y);
            break;
        default:
            break;
        }
    }
}

// --- Tree

void GUIView::AddView(GUIView* child) {
    Link(mChildren.size(), child);
}

void GUIView::AddViewFirst(GUIView* child) {
    Link(0, child);
}

void GUIView::InsertView(std::size_t index, GUIView* child) {
    Link(std::min(index, mChildren.size()), child);
}

void GUIView::Link(std::size_t index, GUIView* child) {
    if (child == nullptr)
        return;
    if (child->mParent != nullptr) {
        poco_debug(ViewLogger(), "v::GUIView::AddView: Adding view that already has parent!");
        return;
    }
    // The scale is set while the child has no parent yet, so its frame and margin changes
    // invalidate only its own layout. A child of scale 1 and width 50 joining a parent of scale 2
    // becomes 100 wide.
    child->SetScale(mScale);
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->AddRef();
    child->mParent = this;
    // Called when the child is listed, referenced and has its parent, so an override may use
    // GetParent or GetGUI.
    child->OnAdded();
    InvalidateParentLayout();
    InvalidateOwnLayout();
}

void GUIView::Unlink(std::size_t index) {
    GUIView* child = mChildren[index];
    // Cleared before OnRemoved, so the override already sees a view without a parent, although the
    // list still holds it. The index is used again for the erase below, so an override must not
    // shift the children up to that position.
    child->mParent = nullptr;
    child->OnRemoved();
    // Out of the sequence first, so a destructor running on release finds no parent entry.
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    child->Release();
}

void GUIView::RemoveView(GUIView* child) {
    const int index = IndexOfView(child);
    if (index < 0)
        return;
    RemoveViewAt(static_cast<std::size_t>(index));
}

void GUIView::RemoveViewAt(std::size_t index) {
    if (index >= mChildren.size())
        return;
    Unlink(index);
    InvalidateParentLayout();
    InvalidateOwnLayout();
}

void GUIView::RemoveAllViews() {
    // The list is looked at again after each removal, so a child that an OnRemoved override
    // appends is removed as well.
    while (!mChildren.empty())
        Unlink(0);
    InvalidateParentLayout();
    InvalidateOwnLayout();
}

bool GUIView::ReorderViews(const std::vector<GUIView*>& order) {
    if (order.size() != mChildren.size())
        return false;
    // Sorted copies compare the two lists as sets with repeats. For children {A, B}, the order {B,
    // A} passes, while {A, A} has the right length but fails.
    std::vector<GUIView*> sorted = order;
    std::vector<GUIView*> current = mChildren;
    std::sort(sorted.begin(), sorted.end());
    std::sort(current.begin(), current.end());
    if (sorted != current)
        return false;
    if (order != mChildren) {
        // The same pointers stay in the list, so no reference counts change. Drawing and hit-test
        // order follow the new sequence at once; positions follow at the next layout.
        mChildren = order;
        InvalidateOwnLayout();
    }
    return true;
}

GUIView* GUIView::FindView(const std::string& name) const {
    for (GUIView* child : mChildren) {
        if (child->mName == name)
            return child;
    }
    return nullptr;
}

int GUIView::IndexOfView(const GUIView* child) const {
    const auto found = std::find(mChildren.begin(), mChildren.end(), child);
    return found == mChildren.end() ? -1 : static_cast<int>(found - mChildren.begin());
}

void GUIView::CollectViewsWithProperty(std::vector<GUIView*>& out, const std::string& key) const {
    for (GUIView* child : mChildren)
        child->CollectInto(out, key);
}

void GUIView::CollectInto(std::vector<GUIView*>& out, const std::string& key) const {
    // A view is added before its descendants. Calling back into CollectViewsWithProperty continues
    // the descent, and starting there instead of here is what leaves the first view out.
    if (Properties.count(key) != 0)
        out.push_back(const_cast<GUIView*>(this));
    CollectViewsWithProperty(out, key);
}

GUI* GUIView::GetGUI() const {
    const GUIView* root = this;
    while (root->mParent != nullptr)
        root = root->mParent;
    return dynamic_cast<GUI*>(const_cast<GUIView*>(root));
}

GUI* GUIView::GetShowingGUI() const {
    const GUIView* root = this;
    while (root->mParent != nullptr)
        root = root->mParent;
    if (const GUI* gui = dynamic_cast<const GUI*>(root))
        return const_cast<GUI*>(gui);
    // A tree not rooted in a GUI may still be on screen as a modal view or popup. Only the root's
    // mShownBy is read, so it has to be set on the root of such a tree.
    return root->mShownBy;
}

GUIContext* GUIView::GetGUIContext() const {
    const GUI* gui = GetShowingGUI();
    return gui != nullptr ? gui->GetContext() : nullptr;
}

bool GUIView::IsVisibleInTree() const {
    for (const GUIView* view = this; view != nullptr; view = view->mParent) {
        if (!view->IsVisible())
            return false;
    }
    return true;
}

// --- Coordinates

glm::vec2 GUIView::ConvertToGUI(const glm::vec2& point) const {
    glm::vec2 p = point;
    // Starts at the parent because the point is already in the space that holds this view's frame.
    // With a parent at (10, 20) inside a root at (5, 5), the point (1, 1) becomes (16, 26).
    for (const GUIView* view = mParent; view != nullptr; view = view->mParent)
        p += glm::vec2(view->mFrame.x, view->mFrame.y);
    return p;
}

glm::vec2 GUIView::ConvertFromGUI(const glm::vec2& point) const {
    glm::vec2 p = point;
    for (const GUIView* view = mParent; view != nullptr; view = view->mParent)
        p -= glm::vec2(view->mFrame.x, view->mFrame.y);
    return p;
}

glm::vec2 GUIView::ConvertToLocal(const glm::vec2& point) const {
    return point - glm::vec2(mFrame.x, mFrame.y);
}

glm::vec2 GUIView::ConvertFromLocal(const glm::vec2& point) const {
    return point + glm::vec2(mFrame.x, mFrame.y);
}

// --- Geometry

void GUIView::InvalidateOwnLayout() {
    if (mLayout == nullptr)
        return;
    // A layout made invalid places its views anew in the next frame, so that frame is asked for:
    // a view that takes its size while it draws moves the views after it a frame later. A view that
    // no GUI shows (one a renderer keeps to draw texts with, moved to each text in turn) is laid out
    // where it is drawn, and asks for no frame.
    if (mLayout->IsValid() && GetShowingGUI() != nullptr)
        RequestRedraw();
    mLayout->Invalidate();
}

void GUIView::InvalidateParentLayout() {
    if (mParent != nullptr)
        mParent->InvalidateOwnLayout();
}

void GUIView::InvalidateLayouts() {
    InvalidateParentLayout();
    InvalidateOwnLayout();
}

void GUIView::ChangeFrame(const Rectangle<float>& frame) {
    // The exact comparison also ends loops: a FrameChanged handler that sets the same frame again
    // stops here. Handlers run after the new frame is stored but before the layouts are
    // invalidated.
    if (frame == mFrame)
        return;
    mFrame = frame;
    FrameChanged.Notify(this, VoidEventArg());
    InvalidateLayouts();
}

void GUIView::SwapFrameForDrawing(const Rectangle<float>& frame) {
    if (frame == mFrame)
        return;
    mFrame = frame;
    FrameChanged.Notify(this, VoidEventArg());
}

void GUIView::SetFrame(const Rectangle<float>& frame) {
    ChangeFrame(frame);
}

void GUIView::SetSize(float w, float h) {
    ChangeFrame({mFrame.x, mFrame.y, w, h});
}

void GUIView::SetWidth(float w) {
    ChangeFrame({mFrame.x, mFrame.y, w, mFrame.h});
}

void GUIView::SetHeight(float h) {
    ChangeFrame({mFrame.x, mFrame.y, mFrame.w, h});
}

void GUIView::Reposition(float x, float y) {
    if (x == mFrame.x && y == mFrame.y)
        return;
    // A pure move stores the place without raising FrameChanged, unlike ChangeFrame. Code that
    // must hear of moves has to go through SetFrame or ChangeFrame.
    mFrame.x = x;
    mFrame.y = y;
    InvalidateLayouts();
}

void GUIView::SetPosition(const glm::vec2& position) {
    Reposition(position.x, position.y);
}

void GUIView::SetX(float x) {
    Reposition(x, mFrame.y);
}

void GUIView::SetY(float y) {
    Reposition(mFrame.x, y);
}

void GUIView::SetMargins(float top, float bottom, float left, float right) {
    const GUIInsets margins{top, bottom, left, right};
    if (margins == mMargins)
        return;
    mMargins = margins;
    InvalidateLayouts();
}

void GUIView::SetSizing(int32_t widthMode, int32_t heightMode, float widthWeight, float heightWeight) {
    const GUISizing sizing{widthMode, heightMode, widthWeight, heightWeight};
    if (sizing == mSizing)
        return;
    mSizing = sizing;
    InvalidateLayouts();
}

void GUIView::SetAlignment(int32_t horizontal, int32_t vertical) {
    const GUIAlign alignment{horizontal, vertical};
    if (alignment == mAlignment)
        return;
    mAlignment = alignment;
    InvalidateParentLayout();
}

void GUIView::SetLayout(GUILayout* layout) {
    if (layout == mLayout)
        return;
    // No reference is added for the new layout, since the caller's passes to the view; the caller
    // must not release it afterwards. Null is accepted and leaves the children where they were
    // placed.
    RefCounted::ReleaseRef(mLayout);
    mLayout = layout;
    if (mLayout != nullptr) {
        mLayout->SetScale(mScale);
        mLayout->Invalidate();
    }
}

void GUIView::LayoutIfNeeded() {
    if (!IsVisible())
        return;
    // Children settle first, so this layout can work with their final sizes. If it then changes a
    // child's frame, that child's layout becomes invalid again and is updated in Draw.
    for (GUIView* child : mChildren)
        child->LayoutIfNeeded();
    if (mLayout != nullptr && !mLayout->IsValid())
        mLayout->Update(*this);
}

void GUIView::SetScale(float scale) {
    if (!IsUsableScale(scale)) {
        poco_warning_f1(ViewLogger(), "v::GUIView::SetScale: Ignoring scale %f.", static_cast<double>(scale));
        return;
    }
    if (scale != mScale) {
        // Works by ratio, so values already set are taken to be at the old scale. From 1 to 2, the
        // frame {10, 5, 100, 10} becomes {20, 10, 200, 20}. FrameChanged handlers run in
        // ChangeFrame while GetScale still answers the old value.
        const float r = scale / mScale;
        const Rectangle<float> frame{mFrame.x * r, mFrame.y * r, mFrame.w * r, mFrame.h * r};
        ChangeFrame(frame);
        SetMargins(mMargins.top * r, mMargins.bottom * r, mMargins.left * r, mMargins.right * r);
        mScale = scale;
    }
    // Passed on even when this view's scale is unchanged, which brings a child or layout with a
    // different scale back in line.
    for (GUIView* child : mChildren)
        child->SetScale(scale);
    if (mLayout != nullptr)
        mLayout->SetScale(scale);
}

// --- Drawing

void GUIView::Draw(Graphics2D& g) {
    if (!IsVisible())
        return;
    // Runs before the culling test and the background, so both see the children's current places
    // even if LayoutIfNeeded was not called for this frame.
    if (mLayout != nullptr && !mLayout->IsValid())
        mLayout->Update(*this);
    // While only parts of the window are drawn, a view wholly outside the part draws nothing
    // there; children that it does not clip may still reach into it. Outlines and fringes reach
    // a little past the frame.
    constexpr float kReach = 2.0f;
    // The frame grows by 2 on each side: {10, 10, 20, 20} is tested as {8, 8, 24, 24}.
    if (g.IsCulled(
            {mFrame.x - kReach, mFrame.y - kReach, mFrame.w + 2.0f * kReach, mFrame.h + 2.0f * kReach})) {
        if (!mFlags.test(GUIViewFlag::CLIP))
            DrawChildren(g);
        return;
    }
    const bool rounded = mFlags.test(GUIViewFlag::ROUNDED);
    ColorRGBA background = mBackground;
    // Hover comes before the disabled test, so a hovered view with HOVER_COLOR shows the full
    // hover colour even when disabled. Otherwise a disabled view's alpha is halved, for example
    // 0.8 to 0.4, on a local copy that leaves mBackground as it was.
    if (GUI::GetHoveredView() == this && mFlags.test(GUIViewFlag::HOVER_COLOR))
        background = mHover;
    else if (!IsEnabled())
        background.a *= 0.5f;
    if (background.a > 0.0f) {
        if (rounded)
            g.FillRoundedRect(mFrame, kCornerRadius, background);
        else
            g.FillRect(mFrame, background);
    }
    const bool clip = mFlags.test(GUIViewFlag::CLIP);
    if (clip) {
        // The clip is given in GUI space and ignores the current translation, so the ancestors'
        // origins are added here. The casts cut off fractions: an origin of 10.7 clips from 10.
        const glm::vec2 origin = ConvertToGUI({mFrame.x, mFrame.y});
        g.PushClipRectAbsolute({static_cast<int>(origin.x), static_cast<int>(origin.y),
                                static_cast<int>(mFrame.w), static_cast<int>(mFrame.h)});
    }
    DrawContent(g);
    DrawChildren(g);
    if (clip)
        g.PopClipRect();
    // Everything from here on is drawn after the children and outside the clip, so it lies over
    // them and the outline is not cut at the frame. Each later step covers the earlier ones, with
    // the highlight outline on top.
    if (mFlags.test(GUIViewFlag::SHADING)) {
        const ColorRGBA light(1.0f, 1.0f, 1.0f, 0.05f);
        const ColorRGBA none(0.0f, 0.0f, 0.0f, 0.0f);
        if (mFlags.test(GUIViewFlag::SHADING_REVERSED))
            g.FillRectGradient(mFrame, none, none, light, light);
        else
            g.FillRectGradient(mFrame, light, light, none, none);
    }
    const auto stroke = [&](const ColorRGBA& colour) {
        if (rounded)
            g.DrawRoundedRect(mFrame, 1.0f, kCornerRadius, colour);
        else
            g.DrawRect(mFrame, 1.0f, colour);
    };
    if (mFlags.test(GUIViewFlag::OUTLINE))
        stroke(mOutline);
    if (mFlags.test(GUIViewFlag::HIGHLIGHT)) {
        if (rounded)
            g.FillRoundedRect(mFrame, kCornerRadius, mHighlight);
        else
            g.FillRect(mFrame, mHighlight);
    }
    if (mFlags.test(GUIViewFlag::HIGHLIGHT_OUTLINE))
        stroke(mHighlightOutline);
}

void GUIView::DrawChildren(Graphics2D& g) {
    if (!IsVisible() || mChildren.empty())
        return;
    // The translation is pushed and popped around the loop, so siblings drawn after this view
    // start from the parent's origin again.
    g.PushTranslation();
    g.Translate({mFrame.x, mFrame.y});
    for (GUIView* child : mChildren)
        child->Draw(g);
    g.PopTranslation();
}

// --- Drawing into a texture

void RenderToTexture(GUIView* view, Texture2D* texture, bool fit, RenderContext* context, Graphics2D* g) {
    if (view == nullptr || texture == nullptr)
        return;
    if (Display* display = Display::GetCurrent()) {
        if (context == nullptr)
            context = display->GetRenderContext();
        if (g == nullptr && display->GetGUI() != nullptr)
            g = display->GetGUI()->GetGraphics();
    }
    if (context == nullptr || g == nullptr) {
        poco_warning(ViewLogger(), "v::RenderToTexture: No render or drawing context to draw with.");
        return;
    }
    // Kept for the whole process; never destroyed, so no device is asked to release it at exit.
    static RenderTarget* const target = new RenderTarget();

    // Sends out what was drawn so far while the old target and viewport still apply; otherwise it
    // could end up in the texture.
    g->Flush();
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    const int32_t* viewport = context->GetViewport();
    // Copied value by value, because GetViewport answers a pointer and the numbers behind it may
    // change with the SetViewport call below.
    const int32_t savedViewport[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    const Rectangle<int> savedGraphicsViewport = g->GetViewport();
    const float savedScale = g->GetScale();

    target->SetColorTexture(0, texture, true);
    context->PushRenderTarget(target);
    context->SetViewport(0, 0, width, height);
    g->SetViewport({0, 0, width, height});
    g->SetScale(1.0f);
    g->Begin();
    if (fit) {
        // Drawn as a root at the texture's size; the layouts are not told about the round trip.
        GUIView* parent = view->mParent;
        // Without a parent, ConvertToGUI adds no ancestor origins, so clip rectangles in Draw
        // match the texture's own coordinates. The pointer is put back after the frame.
        view->mParent = nullptr;
        const Rectangle<float> frame = view->mFrame;
        // Still raises FrameChanged, here and on the way back, so handlers can adapt to the
        // temporary size. Layouts are not invalidated by the swap itself, which also avoids asking
        // for a new frame.
        view->SwapFrameForDrawing({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
        view->Draw(*g);
        view->SwapFrameForDrawing(frame);
        view->mParent = parent;
    } else {
        view->Draw(*g);
    }
    // Must come before the viewport, scale and target are restored, so the batched drawing reaches
    // the texture.
    g->Flush();
    g->SetViewport(savedGraphicsViewport);
    g->SetScale(savedScale);
    context->SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    // Makes the target on top of the stack current again and removes its entry. An empty stack
    // means there is none to return to, and null is set.
    auto& stack = context->GetRenderTargetStack();
    if (stack.empty()) {
        context->SetRenderTarget(nullptr);
    } else {
        context->SetRenderTarget(stack.back());
        stack.pop_back();
    }
    // The target outlives this call, so the texture is detached to keep it from pointing at one
    // the caller may destroy.
    target->SetColorTexture(0, nullptr, false);
}

// --- Factory

class viewViewFactory final : public RegisteredFactory<GUIView, GUIView> {
public:
    viewViewFactory() : RegisteredFactory("view") {}
};
// Constructed during static initialisation, which passes the name "view" to the factory base
// without any explicit call.
static viewViewFactory sViewFactory;

} // namespace v
