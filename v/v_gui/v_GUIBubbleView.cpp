/*
 * Handles the selection, dragging and deletion requests of a list of label children, whose order
 * is the order of the bubbles. A press picks the bubble and may start a drag; each move then takes
 * the dragged child out and inserts it at its new place, with mSelected following it. The release
 * ends the drag and reports the total move, or opens the menu. While a drag runs, the bubble is
 * disabled and held by mDragged, and EndDrag undoes both. DrawChildren paints it at the pointer,
 * apart from its place in the layout.
 */
#include "v_gui/v_GUIBubbleView.h"

#include "v_base/v_Factory.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIStyle.h"

#include <Poco/Exception.h>

#include <algorithm>

namespace v {

namespace {

constexpr ColorRGBA kSelectedColour(1.0f, 1.0f, 0.0f, 1.0f);

// The colour a bubble returns to when it stops being selected.
ColorRGBA RestingColour(const GUIView* bubble) {
    // AddBubble and SetBubbleColor store the colour under "bg", since the background itself is
    // overwritten by the selection colour. The type is tested first because a property can hold
    // other types.
    const auto it = bubble->Properties.find("bg");
    if (it != bubble->Properties.end() && it->second.type() == typeid(ColorRGBA))
        return it->second.extract<ColorRGBA>();
    return GUILightGray;
}

} // namespace

GUIBubbleView::GUIBubbleView() {
    SetBackgroundColor(GUIStyle::Get().GetColor("textArea.background"));
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetSizing(GUISizing::FIXED, GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new GUILayoutRows();
    layout->SetDefaultSizing({GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f});
    layout->SetPadding({3.0f, 3.0f, 3.0f, 3.0f});
    layout->SetSpacing(4.0f, 4.0f);
    SetLayout(layout);
    mMenu = new GUIMenu();
    mMenu->SetWidth(125.0f);
    // The disabled first item works as a heading; OK is the item that can be chosen.
    mMenu->AddItem("Delete...", nullptr, "");
    mMenu->SetItemEnabled(0, false);
    mMenu->AddSeparator("");
    mMenu->AddItem("OK", nullptr, "");
    // A menu still shown stays with the GUI's popups until they close: the subscription ends with
    // the view.
    mMenuSubscription = mMenu->ItemSelected.Connect(this, &GUIBubbleView::OnMenuItemSelected);
}

GUIBubbleView::~GUIBubbleView() = default;

// --- Bubbles

GUILabel* GUIBubbleView::GetBubble(int index) const {
    // Stopped here because the cast to size_t would turn a negative index into a huge one.
    if (index < 0)
        return nullptr;
    return dynamic_cast<GUILabel*>(GetChild(static_cast<std::size_t>(index)));
}

void GUIBubbleView::AddBubble(const std::string& text) {
    // Set up before it is linked: the view may be scaled.
    AddBuilt<GUILabel>([&](GUILabel& bubble) {
        bubble.SetPadding({0.0f, 0.0f, 7.0f, 7.0f});
        bubble.SetAutoWidth(true);
        bubble.SetWidth(5.0f);
        bubble.SetHeight(mBubbleHeight);
        bubble.SetBackgroundColor(GUILightGray);
        bubble.Properties["bg"] = GUILightGray;
        bubble.SetForegroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
        bubble.SetFlag(GUIViewFlag::SHADING, true);
        bubble.SetFlag(GUIViewFlag::ROUNDED, true);
        bubble.SetText(text);
    });
}

void GUIBubbleView::SetBubbles(const std::vector<std::string>& texts) {
    // Surplus bubbles go from the end, so the remaining indexes stay valid. Going from five
    // bubbles to three texts removes the last two and rewrites the first three, which keep their
    // colours.
    while (GetChildCount() > texts.size())
        RemoveViewAt(GetChildCount() - 1);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (GUILabel* bubble = GetBubble(static_cast<int>(i)))
            bubble->SetText(texts[i]);
        else
            AddBubble(texts[i]);
    }
    // The selection must name a bubble or none.
    if (mSelected >= static_cast<int>(GetChildCount())) {
        // A selection of 4 with three bubbles left is cleared, while 2 stays. The drag ends too,
        // as mSelected follows the dragged bubble and that one may just have been removed.
        EndDrag();
        mSelected = -1;
    }
}

std::vector<std::string> GUIBubbleView::GetBubbles() const {
    std::vector<std::string> texts;
    for (GUIView* child : GetChildren()) {
        auto* bubble = dynamic_cast<GUILabel*>(child);
        texts.push_back(bubble != nullptr ? bubble->GetText() : std::string());
    }
    return texts;
}

void GUIBubbleView::RemoveAllBubbles() {
    // Comes before the removal so that mDragged does not keep holding a bubble that has left the
    // view.
    EndDrag();
    RemoveAllViews();
    mSelected = -1;
}

void GUIBubbleView::SetBubbleText(int index, const std::string& text) {
    if (GUILabel* bubble = GetBubble(index))
        bubble->SetText(text);
}

void GUIBubbleView::SetBubbleColor(int index, const ColorRGBA& colour) {
    if (GUILabel* bubble = GetBubble(index)) {
        bubble->SetBackgroundColor(colour);
        bubble->Properties["bg"] = colour;
    }
}

void GUIBubbleView::SetBubbleTextColor(int index, const ColorRGBA& colour) {
    if (GUILabel* bubble = GetBubble(index))
        bubble->SetForegroundColor(colour);
}

void GUIBubbleView::SetBubbleHeight(float height) {
    if (height == mBubbleHeight)
        return;
    mBubbleHeight = height;
    for (GUIView* child : GetChildren())
        child->SetHeight(height);
}

void GUIBubbleView::SetSelectedIndex(int index) {
    // The count is cast to int so that -1 compares as negative and gets through to clear the
    // selection; compared as unsigned it would be larger than the count.
    if (index >= static_cast<int>(GetChildCount()))
        return;
    // The old bubble is restored before the new one is coloured, so selecting the same index again
    // leaves it in the selection colour.
    if (mSelected >= 0) {
        if (GUIView* old = GetChild(static_cast<std::size_t>(mSelected)))
            old->SetBackgroundColor(RestingColour(old));
    }
    mSelected = index;
    if (index >= 0)
        GetChild(static_cast<std::size_t>(index))->SetBackgroundColor(kSelectedColour);
}

glm::vec2 GUIBubbleView::GetDragPosition() const {
    if (mDragged == nullptr)
        return {0.0f, 0.0f};
    // The pointer less the grab offset, clamped to the view. With a view 200 wide, a bubble 50
    // wide, the pointer at 190 and a grab of 10, x would be 180 and is held at 150. The inner max
    // yields 0 when the bubble is wider than the view.
    const Rectangle<float>& view = GetFrame();
    const Rectangle<float>& bubble = mDragged->GetFrame();
    return {std::min(std::max(0.0f, view.w - bubble.w), std::max(0.0f, mPointer.x - mGrab.x)),
            std::min(std::max(0.0f, view.h - bubble.h), std::max(0.0f, mPointer.y - mGrab.y))};
}

// --- Pointer and keys

void GUIBubbleView::OnPointerDown(uint32_t, int32_t button, float x, float y) {
    const glm::vec2 p = ConvertFromGUI({x, y});
    GUIView* hit = HitTest(p, 0);
    int index = -1;
    if (hit != nullptr && hit != this)
        index = IndexOfView(hit);
    if (index >= 0 && button == Pointer::LEFT && mReorderable && mDragged == nullptr) {
        // The counted reference keeps the bubble alive while OnPointerMove has it out of the child
        // list.
        mDragged = GUIView::Ptr(GetChild(static_cast<std::size_t>(index)), true);
        // Disabled so that the hit test in OnPointerMove, which asks for enabled views, passes
        // over the bubble being dragged.
        mDragged->SetEnabled(false);
        mDragStart = index;
        // Frames of children are relative to this view, so its own origin is subtracted. mGrab is
        // then the pointer's offset inside the bubble and stays fixed for the whole drag.
        mPointer = {p.x - GetFrame().x, p.y - GetFrame().y};
        mGrab = {mPointer.x - mDragged->GetFrame().x, mPointer.y - mDragged->GetFrame().y};
    }
    if (index != mSelected) {
        const Ptr self(this, true);
        SetSelectedIndex(index);
        VoidEventArg arg;
        SelectionChanged.Notify(this, arg);
    }
}

void GUIBubbleView::OnPointerMove(uint32_t, int32_t, float x, float y) {
    if (mDragged == nullptr)
        return;
    const glm::vec2 p = ConvertFromGUI({x, y});
    mPointer = {p.x - GetFrame().x, p.y - GetFrame().y};
    const glm::vec2 e = GetDragPosition();
    const Rectangle<float>& dragged = mDragged->GetFrame();
    // The target is sought under the centre of the bubble as drawn, not under the pointer.
    const glm::vec2 centre{e.x + dragged.w * 0.5f, e.y + dragged.h * 0.5f};
    GUIView* target = HitTest({centre.x + GetFrame().x, centre.y + GetFrame().y}, GUIViewFlag::ENABLED);
    if (target == this || (target != nullptr && target->GetParent() != this))
        target = nullptr;
    // In a gap, or past the end of a row, the row at the centre's height decides: its last bubble
    // starting at or left of the centre, or its first if none does. With bubbles at x 0, 60 and
    // 120 and the centre at 100, the one at 60 is taken.
    if (target == nullptr) {
        for (GUIView* child : GetChildren()) {
            if (child == mDragged.get())
                continue;
            const Rectangle<float>& f = child->GetFrame();
            if (f.y <= centre.y && centre.y <= f.y + f.h && (target == nullptr || f.x <= centre.x))
                target = child;
        }
    }
    if (target == nullptr)
        return;
    const int t = IndexOfView(mDragged.get());
    const int r = IndexOfView(target);
    const float u = target->GetFrame().x + target->GetFrame().w * 0.5f;
    // The leading edge must cross the target's middle before the two change places. For a target
    // at x 60, width 40, the middle is 80: a bubble 30 wide coming from the left at x 55 reaches
    // 85 and goes after it, while one coming from the right at x 75 goes before it.
    const bool after = t < r ? e.x + dragged.w > u : e.x >= u;
    GUIView* bubble = mDragged.get();
    RemoveView(bubble);
    // The target's index is read again because the removal shifts it when the dragged bubble stood
    // before it. Moving bubble 0 after bubble 2 finds the target at 1 and inserts at 2.
    const int insertAt = std::max(0, IndexOfView(target) + (after ? 1 : 0));
    InsertView(static_cast<std::size_t>(insertAt), bubble);
    // The moved bubble keeps its selection colour; the index follows it.
    mSelected = IndexOfView(bubble);
}

bool GUIBubbleView::EndDrag() {
    if (mDragged == nullptr)
        return false;
    GUIView::Ptr bubble = mDragged;
    // Cleared before the bubble is enabled, so code reacting to that already sees no drag.
    mDragged = nullptr;
    bubble->SetEnabled(true);
    return true;
}

void GUIBubbleView::OnPointerUp(uint32_t, int32_t button, float, float) {
    const Ptr self(this, true);
    if (EndDrag()) {
        // The children were reordered during the drag, so handlers find the new order in place. A
        // bubble brought back to its starting index reports nothing.
        if (mDragStart != mSelected) {
            std::pair<int, int> move{mDragStart, mSelected};
            BubbleMoved.Notify(this, move);
            VoidEventArg arg;
            SelectionChanged.Notify(this, arg);
        }
        return;
    }
    // The press has already set the selection, so a secondary click on empty space has cleared it
    // and opens no menu.
    if (button == Pointer::RIGHT && mSelected >= 0) {
        GUI* gui = GetGUI();
        GUIView* bubble = GetChild(static_cast<std::size_t>(mSelected));
        if (gui == nullptr || bubble == nullptr)
            return;
        const Rectangle<float>& f = GetFrame();
        const Rectangle<float>& b = bubble->GetFrame();
        // The bubble's frame is relative to this view and the view's to its parent, so the two are
        // added before converting.
        const glm::vec2 origin = ConvertToGUI({f.x + b.x, f.y + b.y});
        gui->ShowPopup(mMenu.get(), this, {origin.x, origin.y, b.w, b.h}, 1, false);
    }
}

void GUIBubbleView::OnPointerCancel(uint32_t, int32_t, float, float) {
    // The bubble stays where the drag had brought it, and no event is fired.
    EndDrag();
}

bool GUIBubbleView::OnKey(const Display::KeyEventData& key) {
    if (key.action != Display::kKeyUp || (key.key != Key::DELETE && key.key != Key::BACKSPACE) ||
        mSelected < 0)
        return false;
    const Ptr self(this, true);
    EndDrag();
    // Handlers receive a copy, so one that writes to its argument leaves mSelected as it is.
    int index = mSelected;
    DeleteRequested.Notify(this, index);
    return true;
}

bool GUIBubbleView::OnMenuItemSelected(void* /*sender*/, VoidEventArg& /*arg*/) {
    // Does not ask which item was chosen, as OK is the one enabled entry. Another item in the menu
    // would need telling apart here.
    if (mSelected >= 0) {
        const Ptr self(this, true);
        int index = mSelected;
        DeleteRequested.Notify(this, index);
    }
    return true;
}

// --- Drawing

void GUIBubbleView::DrawChildren(Graphics2D& g) {
    if (mDragged == nullptr) {
        GUIView::DrawChildren(g);
        return;
    }
    const Ptr self(this, true);
    const Rectangle<float>& f = GetFrame();
    g.PushTranslation();
    g.Translate({f.x, f.y});
    for (GUIView* child : GetChildren()) {
        if (child != mDragged.get())
            child->Draw(g);
    }
    // Drawn after the others so that it lies on top. Draw places the bubble at its own frame, so
    // the shift is just the difference: a frame at x 60 and a drag position of 75 give 15.
    const glm::vec2 e = GetDragPosition();
    g.Translate({e.x - mDragged->GetFrame().x, e.y - mDragged->GetFrame().y});
    // Enabled for this one draw so that it is painted as an enabled view, then disabled again for
    // the hit test.
    mDragged->SetEnabled(true);
    mDragged->Draw(g);
    mDragged->SetEnabled(false);
    g.PopTranslation();
}

class bubbleViewViewFactory final : public RegisteredFactory<GUIView, GUIBubbleView> {
public:
    bubbleViewViewFactory() : RegisteredFactory("bubbleView") {}
};
static bubbleViewViewFactory sBubbleViewFactory;

} // namespace v
