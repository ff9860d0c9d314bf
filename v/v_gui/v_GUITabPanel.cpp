/*
 * Implements a scrollable strip of tab buttons and a panel that joins it to a stack of content
 * views. A tab is known by its index: the button at a place in the bar's row belongs to the
 * content child at the same place, so adding, removing and swapping must change both lists. A
 * click travels from the button through the bar's TabSelected to the panel, which shows the
 * matching view; a middle click is only reported as TabClose. Bar and panel each keep a selected
 * index, and SelectTab brings the two together. Scrolling is held as a fraction of the overflow,
 * which UpdateScroll turns into an animated row offset.
 */
#include "v_gui/v_GUITabPanel.h"

#include "v_base/v_Factory.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_gui/v_GUIAnimator.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

// Both times are in microseconds, like GetMicros: a held scroll button waits 300 ms, then repeats
// every 80 ms at most.
constexpr double kRepeatDelayMicros = 300000.0;
constexpr double kRepeatIntervalMicros = 80000.0;
constexpr int kMiddleButton = 1;

// Edges included.
bool Contains(const Rectangle<float>& r, const glm::vec2& p) {
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

// A void pointer carries no type, so it is read as the button type first; the compiler then makes
// the conversion to the base view.
GUIView* AsView(void* sender) {
    return static_cast<GUIButton*>(sender);
}

// Exchanges two children of a view; both indexes are in range and differ.
void SwapChildren(GUIView& parent, std::size_t a, std::size_t b) {
    // The higher index is removed first so that the lower one stays valid, and filled last so that
    // it is in range again. Swapping 1 and 3 in A B C D leaves A C, then A D C, then A D C B. The
    // two counted pointers keep the children alive while they have no parent.
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    GUIView::Ptr first(parent.GetChild(lo), true);
    GUIView::Ptr second(parent.GetChild(hi), true);
    parent.RemoveViewAt(hi);
    parent.RemoveViewAt(lo);
    parent.InsertView(lo, second.get());
    parent.InsertView(hi, first.get());
    parent.InvalidateLayouts();
}

// The new layout is returned uncounted; callers hand it straight to SetLayout.
GUILayout* Linear(bool vertical, const GUISizing& defaults) {
    GUILayout* layout = vertical ? static_cast<GUILayout*>(new GUILayoutVertical())
                                 : static_cast<GUILayout*>(new GUILayoutHorizontal());
    layout->SetSpacing(1.0f, 1.0f);
    layout->SetDefaultSizing(defaults);
    return layout;
}

} // namespace

// --- Buttons

GUITabBarButton::GUITabBarButton() = default;

// A middle release reaches the base as a cancel, so it ends the press without passing for a click.
// The notification comes last because a handler may remove this very tab.
void GUITabBarButton::OnPointerUp(uint32_t id, int32_t button, float x, float y) {
    if (button != kMiddleButton) {
        GUIButton::OnPointerUp(id, button, x, y);
        return;
    }
    GUIButton::OnPointerCancel(id, button, x, y);
    CloseRequested.Notify(this, VoidEventArg());
}

// --- Tab bar

GUITabBar::GUITabBar() : mRepeatTime(GetMicros()) {
    // Copied into members because tabs are added later and take their colours from here, not from
    // the style table.
    GUIStyle& style = GUIStyle::Get();
    mBackgroundOff = style.GetColor("tabPanel.header.background.off");
    mBackgroundOn = style.GetColor("tabPanel.header.background.on");
    mTextOff = style.GetColor("tabPanel.header.text.off");
    mTextOn = style.GetColor("tabPanel.header.text.on");

    SetFlag(GUIViewFlag::TAKES_SCROLL, true);
    SetLayout(Linear(false, {GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f}));

    // Scroll buttons start hidden; UpdateScroll decides when they show. Back button, clip view and
    // forward button are added in that order, which places the tabs between the two.
    const auto makeScrollButton = [this](int32_t iconType, int32_t align, GUIPart<GUIStandardIcon>& icon) {
        auto& button = Add<GUIButton>();
        button.SetVisible(false);
        button.SetWidth(30.0f);
        button.SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
        button.SetAlignment(align, GUIAlign::CENTER);
        icon = &button.Add<GUIStandardIcon>(iconType);
        icon->SetName("icon");
        icon->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
        icon->SetSize(3.0f, 4.0f);
        mSubscriptions += button.Pressed.Connect(this, &GUITabBar::OnScrollButton);
        return &button;
    };
    mBack = makeScrollButton(GUIStandardIcon::TRIANGLE_LEFT, GUIAlign::START, mBackIcon);

    mClip = &Add<GUIView>();
    mClip->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    auto* clipLayout = new GUILayoutStack();
    clipLayout->SetDefaultAlignment({GUIAlign::DEFAULT, GUIAlign::DEFAULT});
    clipLayout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
    mClip->SetLayout(clipLayout);

    mForward = makeScrollButton(GUIStandardIcon::TRIANGLE_RIGHT, GUIAlign::END, mForwardIcon);

    mRow = &mClip->Add<GUIView>();
    // WRAP lets the row grow as long as its tabs need, beyond the clip view around it; that excess
    // is what gets scrolled.
    mRow->SetSizing(GUISizing::WRAP, GUISizing::FILL, 1.0f, 1.0f);
    mRow->SetLayout(Linear(false, {GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f}));
    // Connected last, when the parts that UpdateScroll reads exist.
    mSubscriptions += mRow->FrameChanged.Connect(this, &GUITabBar::OnRowFrameChanged);
}

GUITabBar::~GUITabBar() = default;

// The scroll buttons are asked before the ordinary search, so they win over tabs reaching under
// them. They take the point in the bar's coordinates, while the base call gets the unconverted
// one.
GUIView* GUITabBar::HitTest(const glm::vec2& point, int flag) {
    if (!IsVisible() || !IsEnabled())
        return nullptr;
    const glm::vec2 local = ConvertToLocal(point);
    if (GUIView* hit = mBack->HitTest(local, flag))
        return hit;
    if (GUIView* hit = mForward->HitTest(local, flag))
        return hit;
    return GUIView::HitTest(point, flag);
}

// Only the sign of dy counts; one event makes one Scroll step, however large the movement.
void GUITabBar::OnScroll(float /*x*/, float /*y*/, float /*dx*/, float dy) {
    Scroll(dy > 0.0f);
}

// A new bar size can change both the need for scroll buttons and the row's offset.
void GUITabBar::OnLayout() {
    UpdateScroll();
}

bool GUITabBar::OnRowFrameChanged(void* /*sender*/, VoidEventArg& /*arg*/) {
    UpdateScroll();
    return false;
}

// Repeats scrolling while a scroll button is held. The first frame past the delay only sets
// mRepeating; the next one scrolls, as mRepeatTime still holds the press, and later steps count
// from the last.
void GUITabBar::DrawContent(Graphics2D& /*g*/) {
    if (!mHeld)
        return;
    const double now = GetMicros();
    // The repeat follows the clock: the next look is due when the delay or the interval ends.
    const double next = mRepeatTime + (mRepeating ? kRepeatIntervalMicros : kRepeatDelayMicros);
    // The added millisecond takes the redraw past the strict comparisons below: 200 ms after the
    // press, it asks for 101 ms.
    RequestRedrawWithin(std::max(0.0, next - now) / 1000.0 + 1.0);
    if (!mRepeating) {
        if (now - mRepeatTime > kRepeatDelayMicros)
            mRepeating = true;
        return;
    }
    if (now - mRepeatTime <= kRepeatIntervalMicros)
        return;
    mRepeatTime = now;
    if (mBack->IsOn()) {
        Scroll(true);
    } else if (mForward->IsOn()) {
        Scroll(false);
    } else {
        // Neither button is on any more, so the hold has ended without a release event, and the
        // redraw requests stop with it.
        mHeld = false;
        mRepeating = false;
    }
}

// A short click scrolls on release. After a repeat the release only ends it, so no extra step
// follows.
bool GUITabBar::OnScrollButton(void* sender, bool& pressed) {
    mRepeatTime = GetMicros();
    mHeld = pressed;
    if (pressed)
        return false;
    if (mRepeating)
        mRepeating = false;
    else
        Scroll(AsView(sender) == mBack);
    return true;
}

// One step moves the row by three quarters of a tab, expressed as a fraction of the overflow. With
// tabs of 100, a row of 600 and a clip of 400, the overflow is 200 and the step 0.375, or 75
// units; the position runs 0, 0.375, 0.75, 1.
void GUITabBar::Scroll(bool backward) {
    const bool vertical = IsVertical();
    const float e = vertical ? mTabHeight : mTabWidth;
    const float difference =
        vertical ? mRow->GetFrame().h - mClip->GetFrame().h : mRow->GetFrame().w - mClip->GetFrame().w;
    // A row that fits has nowhere to scroll (the scroll buttons may still be shown in mode 1).
    if (difference <= 0.0f)
        return;
    const float step = e / difference * 0.75f;
    mScrollPosition = std::min(1.0f, std::max(0.0f, mScrollPosition + (backward ? -step : step)));
    UpdateScroll();
}

void GUITabBar::UpdateScroll() {
    const bool vertical = IsVertical();
    const Rectangle<float>& row = mRow->GetFrame();
    const float R = vertical ? row.h : row.w;
    const float C = vertical ? mClip->GetFrame().h : mClip->GetFrame().w;
    const float own = vertical ? GetFrame().h : GetFrame().w;
    // Mode 0 shows the buttons on demand, 1 shows them always, other values never. The row is
    // compared with the whole bar and not with the clip, which shrinks when the buttons appear;
    // the answer would then depend on whether they are showing already.
    const bool show = mScrollButtonMode == 0 ? R > own : mScrollButtonMode == 1;
    mBack->SetVisible(show);
    mForward->SetVisible(show);
    mClip->SetFlag(GUIViewFlag::CLIP, show);
    if (!show)
        mScrollPosition = 0.0f;
    // The row moves towards negative coordinates: an overflow of 200 at position 0.375 gives -75.
    const float target = -(R - C) * mScrollPosition;
    const float current = vertical ? row.y : row.x;
    if (current == target)
        return;
    // Each step of a running slide changes the row's frame and comes back here: the slide to
    // the same place goes on rather than being replaced, which would jump to its end.
    GUIAnimator& animator = GUIAnimator::Get();
    if (animator.IsAnimating(mRow) && target == mSlideTarget)
        return;
    // Recorded before the slide starts, because the frame changes it causes come back here and are
    // compared with it.
    mSlideTarget = target;
    GUIAnimator::Animation animation;
    animation.start = GetMillis();
    // A duration equal to the distance gives each slide the same speed, whatever its length.
    animation.duration = std::fabs(target - current);
    animation.origin = row;
    animation.target = row;
    (vertical ? animation.target.y : animation.target.x) = target;
    animation.easing = &GUIAnimator::Linear;
    animator.Animate(mRow, animation);
}

// Gives a new tab the bar's current colours, so it matches tabs recoloured earlier.
void GUITabBar::ApplyColors(GUITabBarButton& button) const {
    button.SetBackgroundOff(mBackgroundOff);
    button.UpdateColors();
    button.SetBackgroundOn(mBackgroundOn);
    button.UpdateColors();
    button.SetForegroundColor(mTextOff);
    button.UpdateColors();
    button.SetForegroundOn(mTextOn);
    button.UpdateColors();
}

// Does not shift mSelected. Whoever inserts at or before the selected tab must select it again at
// its new index, as GUITabPanel::InsertTab does.
void GUITabBar::AddButton(std::size_t index, const std::string& title) {
    // Sized before it is linked, at a place of the row: kept counted until then.
    RefPtr<GUITabBarButton> button(new GUITabBarButton());
    button->SetToggleMode(true);
    button->GetLabel()->SetShadow(true);
    button->SetSize(mTabWidth, mTabHeight);
    button->GetLabel()->SetText(title);
    ApplyColors(*button);
    mTabSubscriptions[button.get()] =
        Subscriptions(button->Pressed.Connect(this, &GUITabBar::OnTabPressed),
                      button->CloseRequested.Connect(this, &GUITabBar::OnTabClose));
    mRow->InsertView(index, button.get());
}

void GUITabBar::AddTab(const std::string& title) {
    AddButton(GetCount(), title);
}

std::size_t GUITabBar::GetCount() const {
    return mRow->GetChildCount();
}

// The cast relies on the row holding nothing but tab buttons, so no other kind of view may be
// added to it. Callers take null to mean that there is no such tab.
GUITabBarButton* GUITabBar::GetButton(std::size_t index) const {
    return static_cast<GUITabBarButton*>(mRow->GetChild(index));
}

const std::vector<GUIView*>& GUITabBar::GetButtons() const {
    return mRow->GetChildren();
}

std::string GUITabBar::GetTabTitle(std::size_t index) const {
    GUITabBarButton* button = GetButton(index);
    return button != nullptr ? button->GetLabel()->GetText() : std::string();
}

bool GUITabBar::IsTabVisible(std::size_t index) const {
    GUITabBarButton* button = GetButton(index);
    return button != nullptr && button->IsVisible();
}

void GUITabBar::SetTabVisible(std::size_t index, bool visible) {
    if (GUITabBarButton* button = GetButton(index))
        button->SetVisible(visible);
}

// Fires no event; a negative index leaves no tab selected. The old button goes off before the new
// one goes on, so selecting the same index again ends with it on.
void GUITabBar::SetSelected(int index) {
    if (mSelected >= 0)
        if (GUITabBarButton* old = GetButton(static_cast<std::size_t>(mSelected)))
            old->SetOn(false);
    mSelected = index;
    if (index >= 0)
        if (GUITabBarButton* button = GetButton(static_cast<std::size_t>(index)))
            button->SetOn(true);
}

// Keeps mSelected on the same tab: with 3 selected, removing 1 makes it 2, and removing 3 itself
// makes it -1. The subscriptions are keyed by the button's address and must be erased along with
// it.
void GUITabBar::RemoveTab(std::size_t index) {
    GUITabBarButton* button = GetButton(index);
    if (button == nullptr)
        return;
    const int i = static_cast<int>(index);
    if (i == mSelected) {
        button->SetOn(false);
        mSelected = -1;
    } else if (i < mSelected) {
        --mSelected;
    }
    mTabSubscriptions.erase(button);
    mRow->RemoveViewAt(index);
}

// Clearing the selection first and removing from the end leaves RemoveTab no index to correct.
void GUITabBar::RemoveAllTabs() {
    mSelected = -1;
    while (GetCount() != 0)
        RemoveTab(GetCount() - 1);
}

void GUITabBar::SwapTabs(std::size_t a, std::size_t b) {
    const std::size_t n = GetCount();
    if (a == b || a >= n || b >= n)
        return;
    // The on state travels with the button, so only the stored index has to follow.
    SwapChildren(*mRow, a, b);
    if (mSelected == static_cast<int>(a))
        mSelected = static_cast<int>(b);
    else if (mSelected == static_cast<int>(b))
        mSelected = static_cast<int>(a);
}

void GUITabBar::SetTabWidth(float width) {
    if (width == mTabWidth)
        return;
    mTabWidth = width;
    for (GUIView* button : mRow->GetChildren())
        button->SetWidth(width);
}

void GUITabBar::SetTabHeight(float height) {
    if (height == mTabHeight)
        return;
    mTabHeight = height;
    for (GUIView* button : mRow->GetChildren())
        button->SetHeight(height);
}

// The four colour setters work alike: an equal colour returns early, otherwise it is stored for
// future tabs and pushed to the existing ones.
void GUITabBar::SetBackgroundOffColor(const ColorRGBA& colour) {
    if (colour == mBackgroundOff)
        return;
    mBackgroundOff = colour;
    for (GUIView* view : mRow->GetChildren()) {
        auto* button = static_cast<GUITabBarButton*>(view);
        button->SetBackgroundOff(colour);
        button->UpdateColors();
    }
}

void GUITabBar::SetBackgroundOnColor(const ColorRGBA& colour) {
    if (colour == mBackgroundOn)
        return;
    mBackgroundOn = colour;
    for (GUIView* view : mRow->GetChildren()) {
        auto* button = static_cast<GUITabBarButton*>(view);
        button->SetBackgroundOn(colour);
        button->UpdateColors();
    }
}

void GUITabBar::SetTextOffColor(const ColorRGBA& colour) {
    if (colour == mTextOff)
        return;
    mTextOff = colour;
    for (GUIView* view : mRow->GetChildren()) {
        auto* button = static_cast<GUITabBarButton*>(view);
        button->SetForegroundColor(colour);
        button->UpdateColors();
    }
}

void GUITabBar::SetTextOnColor(const ColorRGBA& colour) {
    if (colour == mTextOn)
        return;
    mTextOn = colour;
    for (GUIView* view : mRow->GetChildren()) {
        auto* button = static_cast<GUITabBarButton*>(view);
        button->SetForegroundOn(colour);
        button->UpdateColors();
    }
}

void GUITabBar::SetScrollButtonMode(int mode) {
    if (mode == mScrollButtonMode)
        return;
    mScrollButtonMode = mode;
    UpdateScroll();
}

// Turns the bar between row and column. Tabs wrap along the bar and fill across it, so sizings,
// layouts, arrow directions and icon proportions change together.
void GUITabBar::SetPosition(int position) {
    if (position == mPosition)
        return;
    mPosition = position;
    const bool vertical = IsVertical();
    if (!vertical) {
        SetLayout(Linear(false, {GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f}));
        mRow->SetSizing(GUISizing::WRAP, GUISizing::FILL, 1.0f, 1.0f);
        for (GUIButton* button : {mBack, mForward}) {
            button->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
            button->SetWidth(mTabHeight);
        }
        mBackIcon->SetType(GUIStandardIcon::TRIANGLE_LEFT);
        mForwardIcon->SetType(GUIStandardIcon::TRIANGLE_RIGHT);
        mBackIcon->SetSize(3.0f, 4.0f);
        mForwardIcon->SetSize(3.0f, 4.0f);
    } else {
        SetLayout(Linear(true, {GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f}));
        mRow->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
        for (GUIButton* button : {mBack, mForward}) {
            button->SetSizing(GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f);
            button->SetHeight(mTabHeight);
        }
        mBackIcon->SetType(GUIStandardIcon::TRIANGLE_UP);
        mForwardIcon->SetType(GUIStandardIcon::TRIANGLE_DOWN);
        mBackIcon->SetSize(4.0f, 3.0f);
        mForwardIcon->SetSize(4.0f, 3.0f);
    }
    if (position >= 0 && position <= 3)
        mRow->SetLayout(vertical ? Linear(true, {GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f})
                                 : Linear(false, {GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f}));
    // The scroll position is a fraction, so it carries over to the new axis; only the offset has
    // to be worked out again.
    UpdateScroll();
}

// Acts on release. The tabs are toggle buttons, so SetSelected also runs for a tab already
// selected, to put its button back on. The event fires in that case too; the panel filters it.
bool GUITabBar::OnTabPressed(void* sender, bool& pressed) {
    if (pressed)
        return true;
    const int index = mRow->IndexOfView(AsView(sender));
    if (index >= 0) {
        SetSelected(index);
        std::uint64_t payload = static_cast<std::uint64_t>(index);
        TabSelected.Notify(this, payload);
    }
    return true;
}

// Only reports the index; the tab stays until someone calls RemoveTab.
bool GUITabBar::OnTabClose(void* sender, VoidEventArg& /*arg*/) {
    const int index = mRow->IndexOfView(AsView(sender));
    if (index >= 0) {
        std::uint64_t payload = static_cast<std::uint64_t>(index);
        TabClose.Notify(this, payload);
    }
    return true;
}

// --- Tab panel

GUITabPanel::GUITabPanel() {
    SetLayout(Linear(true, {GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f}));

    mBar = &Add<GUITabBar>();
    mBar->SetFlag(GUIViewFlag::USER_17, false);
    mBar->SetHeight(25.0f);

    mContent = &Add<GUIView>();
    mContent->SetFlag(GUIViewFlag::USER_17, false);
    mContent->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    mContent->SetBackgroundColor(GUIStyle::Get().GetColor("tabPanel.content.background"));
    // Each content view fills the whole area, one over the other, so SelectTab switches pages by
    // visibility alone.
    auto* stack = new GUILayoutStack();
    stack->SetDefaultSizing({GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
    mContent->SetLayout(stack);

    mSubscriptions = Subscriptions(mBar->TabSelected.Connect(this, &GUITabPanel::OnTabSelected),
                                   mBar->TabClose.Connect(this, &GUITabPanel::OnTabClose));
}

GUITabPanel::~GUITabPanel() = default;

// Children are asked in list order and the first hit wins, even outside the panel's own frame. The
// panel answers for itself last, if the point is in its frame and it has the wanted flag; COUNT
// asks for no flag.
GUIView* GUITabPanel::HitTest(const glm::vec2& point, int flag) {
    if (!IsVisible() || !IsEnabled())
        return nullptr;
    const glm::vec2 local = ConvertToLocal(point);
    for (GUIView* child : GetChildren()) {
        if (GUIView* hit = child->HitTest(local, flag))
            return hit;
    }
    if (Contains(GetFrame(), point) && (flag == GUIViewFlag::COUNT || GetFlag(flag)))
        return this;
    return nullptr;
}

std::size_t GUITabPanel::GetTabCount() const {
    return mBar->GetCount();
}

// A null view is refused before the bar changes, which keeps buttons and views paired. The view
// starts hidden, and adding a tab does not select it.
void GUITabPanel::AddTab(const std::string& title, GUIView* view) {
    if (view == nullptr)
        return;
    mBar->AddTab(title);
    view->SetFlag(GUIViewFlag::TAB_SCOPE, true);
    view->SetVisible(false);
    mContent->AddView(view);
}

void GUITabPanel::InsertTab(std::size_t index, const std::string& title, GUIView* view) {
    if (view == nullptr)
        return;
    if (index >= GetTabCount()) {
        AddTab(title, view);
        return;
    }
    mBar->AddButton(index, title);
    view->SetFlag(GUIViewFlag::TAB_SCOPE, true);
    view->SetVisible(false);
    mContent->InsertView(index, view);
    // The selected view has moved up one place: with 2 selected, inserting at 1 selects 3, the
    // same view as before.
    if (mSelected >= 0 && static_cast<int>(index) <= mSelected)
        SelectTab(mSelected + 1);
}

void GUITabPanel::RemoveTab(std::size_t index) {
    if (index >= GetTabCount())
        return;
    mBar->RemoveTab(index);
    mContent->RemoveViewAt(index);
    // With 2 selected, removing 0 selects 1, which is the same view; removing 2 also selects 1,
    // now the tab before it. Removing 0 while it is selected gives -1, no selection.
    if (mSelected >= 0 && mSelected >= static_cast<int>(index))
        SelectTab(mSelected - 1);
}

void GUITabPanel::RemoveAllTabs() {
    mSelected = -1;
    mBar->RemoveAllTabs();
    mContent->RemoveAllViews();
}

// Shows one view and hides the previous one without firing SelectionChanged. The old index is
// checked against the count because RemoveTab may call this when that index is already past the
// end.
void GUITabPanel::SelectTab(int index) {
    const int n = static_cast<int>(GetTabCount());
    if (mSelected >= 0 && mSelected < n)
        mContent->GetChild(static_cast<std::size_t>(mSelected))->SetVisible(false);
    mSelected = index;
    mBar->SetSelected(index);
    if (index >= 0 && index < n && mBar->IsTabVisible(static_cast<std::size_t>(index)))
        mContent->GetChild(static_cast<std::size_t>(index))->SetVisible(true);
}

GUIView* GUITabPanel::GetTabView(std::size_t index) const {
    return index < GetTabCount() ? mContent->GetChild(index) : nullptr;
}

void GUITabPanel::SetTabTitle(std::size_t index, const std::string& title) {
    if (GUITabBarButton* button = mBar->GetButton(index))
        button->GetLabel()->SetText(title);
}

bool GUITabPanel::IsTabVisible(std::size_t index) const {
    return mBar->IsTabVisible(index);
}

// Hiding the selected tab leaves it selected with an empty content area; showing it again brings
// its view back.
void GUITabPanel::SetTabVisible(std::size_t index, bool visible) {
    if (index >= GetTabCount())
        return;
    mBar->SetTabVisible(index, visible);
    if (static_cast<int>(index) == mSelected)
        mContent->GetChild(index)->SetVisible(visible);
}

// The selection follows the moved view: SelectTab hides the view now at the old index and shows
// the one at the new index.
void GUITabPanel::SwapTabs(std::size_t a, std::size_t b) {
    const std::size_t n = GetTabCount();
    if (a == b || a >= n || b >= n)
        return;
    mBar->SwapTabs(a, b);
    SwapChildren(*mContent, a, b);
    if (mSelected == static_cast<int>(a))
        SelectTab(static_cast<int>(b));
    else if (mSelected == static_cast<int>(b))
        SelectTab(static_cast<int>(a));
}

void GUITabPanel::SetTabBarPosition(int position) {
    if (position == mBarPosition)
        return;
    mBarPosition = position;
    if (position < 0 || position > 3)
        return;
    const bool vertical = position == 1 || position == 3;
    // The panel stacks its parts across the bar's direction: a vertical bar sits beside the
    // content, a horizontal one above or below it.
    SetLayout(Linear(!vertical, GUISizing{}));
    mBar->SetPosition(position);
    if (vertical) {
        mBar->SetWidth(mBar->GetTabWidth());
        mBar->SetSizing(GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f);
    } else {
        mBar->SetHeight(mBar->GetTabHeight());
        mBar->SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
    }
    // Keeps the bar alive between its removal and its return to the child list.
    GUIView::Ptr bar(mBar, true);
    RemoveView(mBar);
    // As first child the bar comes before the content (positions 0 and 3), as last child after it
    // (1 and 2).
    if (position == 0 || position == 3)
        AddViewFirst(mBar);
    else
        AddView(mBar);
}

// SelectionChanged fires only when a click picks another tab; direct calls of SelectTab stay
// silent.
bool GUITabPanel::OnTabSelected(void* /*sender*/, std::uint64_t& index) {
    if (static_cast<int>(index) != mSelected) {
        SelectTab(static_cast<int>(index));
        SelectionChanged.Notify(this, VoidEventArg());
    }
    return true;
}

bool GUITabPanel::OnTabClose(void* /*sender*/, std::uint64_t& index) {
    TabClose.Notify(this, index);
    return true;
}

// The static instance ties the name "tabPanel" to this class for creation through the factory, so
// renaming it breaks lookups by that name.
class tabPanelViewFactory final : public RegisteredFactory<GUIView, GUITabPanel> {
public:
    tabPanelViewFactory() : RegisteredFactory("tabPanel") {}
};
static tabPanelViewFactory sTabPanelFactory;

} // namespace v
