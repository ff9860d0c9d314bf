/*
 * Stacks collapsible panels and lets the user open, close and reorder them. The panels are the
 * children of one container view, so a panel's index is its child index; inside a panel, the
 * header and content are found by the names "header" and "content". A header turns pointer events
 * into a click, which comes back through OnHeaderClicked to SetPanelOpen, or a drag, which calls
 * DragPanel as the pointer moves and reports once on release. Whether a panel is open is read from
 * its header's icon, not from its content.
 */
#include "v_gui/v_GUIPanelList.h"

#include "v_base/v_Factory.h"
#include "v_base/v_Time.h"
#include "v_gui/v_GUIAnimator.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr float kHeaderHeight = 25.0f;
constexpr float kIndentPerDepth = 12.0f;
constexpr float kHeaderLeftPadding = 7.0f;
constexpr float kDragThreshold = 10.0f;

GUIStandardIcon* MakeIcon(GUIView* header, const char* name, int32_t type, float w, float h) {
    auto& icon = header->Add<GUIStandardIcon>(type);
    icon.SetName(name);
    icon.SetForegroundColor(GUIStyle::Get().GetColor("panelList.header.icon"));
    icon.SetSize(w, h);
    return &icon;
}

// Changes a view's visibility only when it differs.
void ShowIfChanged(GUIView* view, bool visible) {
    if (view->IsVisible() != visible)
        view->SetFlag(GUIViewFlag::VISIBLE, visible);
}

} // namespace

// --- GUIPanelHeader

GUIPanelHeader::GUIPanelHeader(GUIPanelList* list, const std::string& title) : mList(list) {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    SetFlag(GUIViewFlag::SHADING, true);
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("panelList.header.background"));
    SetHoverColor(style.GetColor("panelList.header.hover"));
    auto* layout = new GUILayoutHorizontal();
    layout->SetPadding({0.0f, 0.0f, kHeaderLeftPadding, 0.0f});
    layout->SetSpacing(5.0f, 0.0f);
    layout->SetDefaultAlignment({GUIAlign::START, GUIAlign::CENTER});
    SetLayout(layout);
    mClosedIcon = MakeIcon(this, "iconClosed", GUIStandardIcon::TRIANGLE_RIGHT, 3.0f, 4.0f);
    mClosedIcon->SetMargins(0.0f, 0.0f, 0.0f, 1.0f);
    mOpenIcon = MakeIcon(this, "iconOpen", GUIStandardIcon::TRIANGLE_DOWN, 4.0f, 3.0f);
    mOpenIcon->SetVisible(false);
    mIcon = MakeIcon(this, "iconIcon", 0, 5.0f, 5.0f);
    mIcon->SetVisible(false);
    mIcon->SetMargins(0.0f, 0.0f, 2.0f, 0.0f);
    mLabel = &Add<GUILabel>();
    mLabel->SetName("label");
    mLabel->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mLabel->SetShadow(true);
    mLabel->SetForegroundColor(style.GetColor("panelList.header.text"));
    mLabel->SetFontSize(GUIDefaultFontSize);
    mLabel->SetText(title);
    mLabel->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
}

GUIPanelHeader::~GUIPanelHeader() = default;

// The visible triangle is the only record of the open state, so exactly one of the two must show.
// This changes the header alone; SetPanelOpen also shows or hides the content.
void GUIPanelHeader::SetOpen(bool open) {
    mClosedIcon->SetVisible(!open);
    ShowIfChanged(mOpenIcon, open);
    InvalidateLayouts();
}

bool GUIPanelHeader::IsOpen() const {
    return mOpenIcon->IsVisible();
}

void GUIPanelHeader::SetTitle(const std::string& title) {
    mLabel->SetText(title);
}

const std::string& GUIPanelHeader::GetTitle() const {
    return mLabel->GetText();
}

void GUIPanelHeader::SetTitleColor(const ColorRGBA& colour) {
    mLabel->SetForegroundColor(colour);
}

const ColorRGBA& GUIPanelHeader::GetTitleColor() const {
    return mLabel->GetForegroundColor();
}

void GUIPanelHeader::SetIconColor(const ColorRGBA& colour) {
    for (GUIStandardIcon* icon : {mClosedIcon, mOpenIcon, mIcon})
        icon->SetForegroundColor(colour);
}

const ColorRGBA& GUIPanelHeader::GetIconColor() const {
    return mClosedIcon->GetForegroundColor();
}

void GUIPanelHeader::SetIcon(int32_t type) {
    mIcon->SetType(type);
    if (mIcon->IsVisible() != (type != 0)) {
        mIcon->SetFlag(GUIViewFlag::VISIBLE, type != 0);
        InvalidateLayouts();
    }
}

void GUIPanelHeader::OnPointerDown(uint32_t, int32_t, float x, float y) {
    mPressPosition = {x, y};
    GUIPanelList* list = mList.Get();
    // The starting index is kept because a drag may reorder several times, while only the whole
    // move is reported.
    mPressIndex = list != nullptr ? list->IndexOfPanel(GetParent()) : -1;
}

void GUIPanelHeader::OnPointerMove(uint32_t, int32_t, float /*x*/, float y) {
    GUIPanelList* list = mList.Get();
    if (list == nullptr || !list->IsReorderable())
        return;
    if (!mDragging) {
        // After a press at y 100, a move to 110 changes nothing and one to 111 starts the drag.
        // That move only starts it; reordering begins with the next one.
        if (std::fabs(y - mPressPosition.y) > kDragThreshold) {
            SetEnabled(false);
            mDragging = true;
        }
        return;
    }
    list->DragPanel(GetParent(), y);
}

void GUIPanelHeader::OnPointerUp(uint32_t, int32_t, float x, float y) {
    // Handlers notified below may remove this panel; this reference keeps the header alive until
    // the method ends.
    const Ptr self(this, true);
    if (mDragging) {
        SetEnabled(true);
        mDragging = false;
        GUIPanelList* list = mList.Get();
        const int index = list != nullptr ? list->IndexOfPanel(GetParent()) : -1;
        // One event covers the whole drag: a panel taken from 0 to 2 in two swaps reports {0, 2},
        // and one brought back to its start reports nothing.
        if (index != mPressIndex && list != nullptr) {
            std::pair<int, int> move{mPressIndex, index};
            list->PanelMoved.Notify(list, move);
        }
        return;
    }
    const glm::vec2 p = ConvertFromGUI({x, y});
    const Rectangle<float>& f = GetFrame();
    // A click needs the release to land inside the header, edges included, so sliding off before
    // letting go cancels it.
    if (p.x >= f.x && p.x <= f.x + f.w && p.y >= f.y && p.y <= f.y + f.h) {
        VoidEventArg arg;
        Clicked.Notify(this, arg);
    }
}

// --- GUIPanelList

GUIPanelList::GUIPanelList(uint32_t nestingDepth) : mNestingDepth(nestingDepth) {
    SetFlag(GUIViewFlag::TAB_SCOPE, true);
    SetBackgroundColor(GUIStyle::Get().GetColor("panelList.background"));
    auto* layout = new GUILayoutHorizontal();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    SetLayout(layout);
    mContainer = &Add<GUIView>();
    mContainer->SetName("container");
    mContainer->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    auto* containerLayout = new GUILayoutVertical();
    containerLayout->SetSpacing(0.0f, 1.0f);
    containerLayout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    mContainer->SetLayout(containerLayout);
}

GUIPanelList::~GUIPanelList() = default;

// The container's height wraps its panels, so a change to them can affect the list's own layout
// too.
void GUIPanelList::InvalidateAround() {
    mContainer->InvalidateLayouts();
    InvalidateLayouts();
}

void GUIPanelList::InsertPanel(std::size_t index, const std::string& title, GUIView* content) {
    // Built before it is linked at its place, and kept counted until then.
    RefPtr<GUIView> panel(new GUIView());
    panel->SetSizing(GUISizing::DEFAULT, GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new GUILayoutVertical();
    layout->SetSpacing(0.0f, 1.0f);
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    panel->SetLayout(layout);

    auto* header = &panel->Add<GUIPanelHeader>(this, title);
    // Replaces the left padding the header gave itself: at depth 2 it becomes 2 * 12 + 7 = 31. The
    // cast relies on the layout installed by the header's constructor.
    static_cast<GUILayout*>(header->GetLayout())
        ->SetPadding(
            {0.0f, 0.0f, static_cast<float>(mNestingDepth) * kIndentPerDepth + kHeaderLeftPadding, 0.0f});
    header->SetHeight(kHeaderHeight);
    // A panel without content counts as closed. The content's visibility is only read here, so the
    // caller picks the initial state before inserting.
    const bool open = content != nullptr && content->IsVisible();
    header->mClosedIcon->SetVisible(!open);
    header->mOpenIcon->SetVisible(open);
    header->Clicked.AddHandler(
        GUIViewEventHandler<GUIPanelList, VoidEventArg>(this, &GUIPanelList::OnHeaderClicked));
    header->SetName("header");
    if (content != nullptr) {
        // The other methods find the content by this name, whatever it was called before.
        content->SetName("content");
        panel->AddView(content);
    }
    mContainer->InsertView(index, panel.get());
    InvalidateLayouts();
}

void GUIPanelList::AddPanel(const std::string& title, GUIView* content) {
    InsertPanel(GetPanelCount(), title, content);
}

void GUIPanelList::RemovePanel(std::size_t index) {
    if (index >= GetPanelCount())
        return;
    mContainer->RemoveViewAt(index);
    InvalidateAround();
}

void GUIPanelList::RemoveAllPanels() {
    mContainer->RemoveAllViews();
    InvalidateAround();
}

void GUIPanelList::SetPanelVisible(std::size_t index, bool visible) {
    GUIView* panel = GetPanel(index);
    if (panel == nullptr)
        return;
    ShowIfChanged(panel, visible);
    mContainer->InvalidateLayouts();
}

// The triangles switch at once even when the height is animated, so IsPanelOpen gives the
// requested state while the panel is still moving. Animation needs both the argument and
// mAnimated; otherwise the content changes immediately.
void GUIPanelList::SetPanelOpen(std::size_t index, bool open, bool animate) {
    GUIView* panel = GetPanel(index);
    if (panel == nullptr)
        return;
    // An opening or closing still under way ends first: its panel is held at a fixed, clipped
    // height until its completion, which would later show or hide the content as it was asked to
    // and give back the sizing it found. Read now, that sizing would be the animation's fixed one.
    GUIAnimator::FinishAnimation(panel);
    auto* header = dynamic_cast<GUIPanelHeader*>(panel->FindView("header"));
    GUIView* content = panel->FindView("content");
    if (header != nullptr) {
        header->mClosedIcon->SetVisible(!open);
        header->mOpenIcon->SetVisible(open);
    }
    if (content != nullptr) {
        if (!animate || !mAnimated) {
            content->SetVisible(open);
        } else {
            const Rectangle<float> panelFrame = panel->GetFrame();
            const GUISizing sizing = panel->GetSizing();
            const Rectangle<float> contentFrame = content->GetFrame();
            const float h = header != nullptr ? header->GetFrame().h : 0.0f;
            const float full = h + contentFrame.h;
            // With a header of 25 and content of 200, opening runs from 25 to 225 and closing from
            // 225 to 25.
            const float from = open ? h : full;
            const float to = open ? full : h;
            // A fixed height keeps the layout from resizing the panel while the animator drives
            // it. The original sizing was copied above for the completion to put back.
            panel->SetSizing(sizing.widthMode, GUISizing::FIXED, 1.0f, 1.0f);
            // The content can be taller than the panel during the run, so the overflow has to be
            // clipped.
            panel->SetFlag(GUIViewFlag::CLIP, true);
            // Needed for closing as well, so that the content stays in view until the completion
            // hides it.
            content->SetVisible(true);
            GUIAnimator::Animation animation;
            animation.start = GetMillis();
            // Taller content takes slightly longer: a height of 200 gives 200 / 25 + 50 = 58.
            animation.duration = contentFrame.h / 25.0f + 50.0f;
            animation.origin = {panelFrame.x, panelFrame.y, panelFrame.w, from};
            animation.target = {panelFrame.x, panelFrame.y, panelFrame.w, to};
            animation.easing = &GUIAnimator::Linear;
            // The panel and the content are held until the completion has run.
            GUIView::Ptr heldPanel(panel, true);
            GUIView::Ptr heldContent(content, true);
            animation.completion = [heldPanel, heldContent, panelFrame, sizing, contentFrame,
                                    open]() mutable {
                // This is the frame from before the animation, not its target. Restoring the
                // sizing next hands the height back to the layout.
                heldPanel->SetFrame(panelFrame);
                heldPanel->SetSizing(sizing.widthMode, sizing.heightMode, sizing.widthWeight,
                                     sizing.heightWeight);
                heldPanel->SetFlag(GUIViewFlag::CLIP, false);
                // The next animation reads the content's height from this frame, so it must not
                // keep a value from the run.
                heldContent->SetFrame(contentFrame);
                heldContent->SetVisible(open);
                heldContent->InvalidateLayouts();
            };
            GUIAnimator::Get().Animate(panel, animation);
        }
    }
    mContainer->InvalidateLayouts();
    InvalidateLayouts();
    if (GetParent() != nullptr)
        GetParent()->InvalidateLayouts();
}

// An index out of range reads as closed, so this asks to open it, and SetPanelOpen returns on
// finding no panel.
void GUIPanelList::TogglePanel(std::size_t index, bool animate) {
    SetPanelOpen(index, !IsPanelOpen(index), animate);
}

void GUIPanelList::SetPanelTitle(std::size_t index, const std::string& title) {
    if (GUIPanelHeader* header = GetPanelHeader(index))
        header->SetTitle(title);
}

void GUIPanelList::SetPanelIcon(std::size_t index, int32_t type) {
    if (GUIPanelHeader* header = GetPanelHeader(index))
        header->SetIcon(type);
}

void GUIPanelList::SetPanelContent(std::size_t index, GUIView* content) {
    GUIView* panel = GetPanel(index);
    if (panel == nullptr || content == nullptr)
        return;
    // The old view goes first so that "content" names a single view in the panel; with two, a
    // lookup could return the wrong one.
    if (GUIView* old = panel->FindView("content"))
        panel->RemoveView(old);
    content->SetName("content");
    panel->AddView(content);
    if (GUIPanelHeader* header = GetPanelHeader(index)) {
        header->mClosedIcon->SetVisible(!content->IsVisible());
        header->mOpenIcon->SetVisible(content->IsVisible());
    }
}

GUIView* GUIPanelList::GetPanel(std::size_t index) const {
    return mContainer->GetChild(index);
}

GUIPanelHeader* GUIPanelList::GetPanelHeader(std::size_t index) const {
    GUIView* panel = GetPanel(index);
    return panel != nullptr ? dynamic_cast<GUIPanelHeader*>(panel->FindView("header")) : nullptr;
}

GUIView* GUIPanelList::GetPanelContent(std::size_t index) const {
    GUIView* panel = GetPanel(index);
    return panel != nullptr ? panel->FindView("content") : nullptr;
}

bool GUIPanelList::IsPanelOpen(std::size_t index) const {
    GUIPanelHeader* header = GetPanelHeader(index);
    return header != nullptr && header->IsOpen();
}

std::size_t GUIPanelList::GetPanelCount() const {
    return mContainer->GetChildCount();
}

int GUIPanelList::IndexOfPanel(const GUIView* panel) const {
    return panel != nullptr ? mContainer->IndexOfView(panel) : -1;
}

int GUIPanelList::IndexOfPanelWithTitle(const std::string& title) const {
    for (std::size_t i = 0; i < GetPanelCount(); ++i) {
        GUIPanelHeader* header = GetPanelHeader(i);
        if (header != nullptr && header->GetTitle() == title)
            return static_cast<int>(i);
    }
    return -1;
}

int GUIPanelList::IndexOfPanelWithContentName(const std::string& name) const {
    for (std::size_t i = 0; i < GetPanelCount(); ++i) {
        GUIView* content = GetPanelContent(i);
        if (content != nullptr && content->GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool GUIPanelList::OnHeaderClicked(void* sender, VoidEventArg& /*arg*/) {
    for (std::size_t i = 0; i < GetPanelCount(); ++i) {
        // The header is looked up afresh on each click because its index shifts as panels are
        // inserted, removed or dragged.
        if (GetPanel(i)->FindView("header") != sender)
            continue;
        // A PanelToggled handler may drop the list; this reference keeps it alive until the
        // notification returns. The index is stored before notifying so that handlers can read it
        // with GetLastToggled.
        const Ptr self(this, true);
        SetPanelOpen(i, !IsPanelOpen(i), mAnimated);
        mLastToggled = i;
        VoidEventArg arg;
        PanelToggled.Notify(this, arg);
        return false;
    }
    return false;
}

void GUIPanelList::DragPanel(GUIView* panel, float pointerY) {
    const int k = IndexOfPanel(panel);
    if (k < 0)
        return;
    // Brings the pointer from GUI space to a height within the list; beyond either end it counts
    // as being at that edge.
    const float y = std::clamp(ConvertFromGUI({0.0f, pointerY}).y - GetFrame().y, 0.0f, GetFrame().h);
    const Rectangle<float>& p = panel->GetFrame();
    const float grip = kHeaderHeight * GetScale();
    std::vector<GUIView*> order = mContainer->GetChildren();
    for (std::size_t j = 0; j < order.size(); ++j) {
        if (static_cast<int>(j) == k)
            continue;
        const Rectangle<float>& q = order[j]->GetFrame();
        // Moving up needs the pointer above the dragged panel and above the bottom of the other's
        // header, not of its whole body. Say a closed panel at 0 to 25 is dragged to 30 and swaps
        // with an open one at 26 to 226: it lands at 201 to 226 and the other at 0 to 200. The
        // pointer is now above the dragged panel, but 0 + 25 > 30 fails, so the next move doesn't
        // swap them back.
        const bool above = static_cast<int>(j) < k && p.y > y && q.y + grip > y;
        // Moving down needs the pointer past the dragged panel's bottom and the other's top.
        const bool below = static_cast<int>(j) > k && y > p.y + p.h && y > q.y;
        if (above || below) {
            std::swap(order[j], order[static_cast<std::size_t>(k)]);
            mContainer->ReorderViews(order);
            InvalidateAround();
            // After the swap k no longer marks the dragged panel, so the step ends here and later
            // moves carry it further.
            return;
        }
    }
}

class panelListViewFactory final : public RegisteredFactory<GUIView, GUIPanelList> {
public:
    panelListViewFactory() : RegisteredFactory("panelList") {}
};
// Constructed during static initialisation, which is when the name "panelList" is passed to
// RegisteredFactory.
static panelListViewFactory sPanelListFactory;

} // namespace v
