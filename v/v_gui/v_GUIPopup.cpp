/*
 * Shows the selected item's text beside an arrow and opens a menu of choices when pressed. The
 * menu holds the items, and mSelectedIndex is an index into it, or -1 for none; SetSelectedIndex
 * changes index, label and check mark together. A choice in the menu comes back through
 * OnMenuItemSelected, the one place that raises SelectionChanged, so selecting from code is
 * silent. The menu is not added as a child view, so width, font size and scale are passed on to it
 * explicitly.
 */
#include "v_gui/v_GUIPopup.h"

#include "v_base/v_Factory.h"
#include "v_display/v_Display.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

namespace v {

GUIPopup::GUIPopup() : mMarkIconType(GUIStandardIcon::CHECK) {
    SetFrame({0.0f, 0.0f, 100.0f, 10.0f});
    SetFlag(GUIViewFlag::SHADING, true);
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    auto* layout = new GUILayoutHorizontal();
    layout->SetDefaultAlignment({GUIAlign::DEFAULT, GUIAlign::CENTER});
    layout->SetPadding({0.0f, 0.0f, 0.0f, 4.0f});
    layout->SetSpacing(4.0f, 0.0f);
    SetLayout(layout);
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("popup.background"));

    mLabel = &Add<GUILabel>();
    mLabel->SetName("label");
    mLabel->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    mLabel->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mLabel->SetForegroundColor(style.GetColor("popup.text"));
    mLabel->SetFontSize(GUIDefaultFontSize);

    mArrow = &Add<GUIStandardIcon>(GUIStandardIcon::TRIANGLE_DOWN);
    mArrow->SetName("arrow");
    mArrow->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
    mArrow->SetSize(4.0f, 3.0f);
    // Read after the label's colour is set, so both start alike; SetTextColor keeps them so.
    mArrow->SetForegroundColor(mLabel->GetForegroundColor());

    mMenu = new GUIMenu();
    mMenu->SetFontSize(GUIDefaultFontSize);
    mMenuSubscription = mMenu->ItemSelected.Connect(this, &GUIPopup::OnMenuItemSelected);
    mMenu->SetWidth(GetFrame().w);
}

GUIPopup::~GUIPopup() = default;

void GUIPopup::AddItem(const std::string& text, const std::string& name) {
    mMenu->AddItemWithShortcut(text, std::string(), name);
}

void GUIPopup::RemoveAllItems() {
    mMenu->RemoveAllItems();
    // Reset directly, since SetSelectedIndex would try to uncheck an item the menu no longer has.
    mSelectedIndex = -1;
    mLabel->SetText(std::string());
}

void GUIPopup::SetSelectedIndex(int index) {
    // Anything out of range means no selection: with three items, 3 becomes -1, which leaves the
    // label empty.
    if (index < 0 || index >= mMenu->GetItemCount())
        index = -1;
    // The old mark is cleared before the new one is set, so selecting the same index again still
    // ends with it checked.
    if (mSelectedIndex >= 0) {
        mMenu->SetItemChecked(mSelectedIndex, false, mMarkIconType);
        mLabel->SetText(std::string());
    }
    mSelectedIndex = index;
    if (index >= 0) {
        mMenu->SetItemChecked(index, true, mMarkIconType);
        mLabel->SetText(mMenu->GetItemText(index));
    }
}

// The first match is taken when texts repeat; with no match the selection stays as it was.
void GUIPopup::SelectItemByText(const std::string& text) {
    for (int i = 0; i < mMenu->GetItemCount(); ++i) {
        if (mMenu->GetItemText(i) == text) {
            SetSelectedIndex(i);
            return;
        }
    }
}

void GUIPopup::SelectItemByName(const std::string& name) {
    for (int i = 0; i < mMenu->GetItemCount(); ++i) {
        if (mMenu->GetItemName(i) == name) {
            SetSelectedIndex(i);
            return;
        }
    }
}

std::string GUIPopup::GetSelectedText() const {
    return mSelectedIndex >= 0 ? mMenu->GetItemText(mSelectedIndex) : std::string();
}

std::string GUIPopup::GetSelectedName() const {
    return mSelectedIndex >= 0 ? mMenu->GetItemName(mSelectedIndex) : std::string();
}

void GUIPopup::SetMarkIconType(int32_t type) {
    if (type == mMarkIconType)
        return;
    mMarkIconType = type;
    // Only the selected item carries a mark, so it alone needs the new icon.
    if (mSelectedIndex >= 0)
        mMenu->SetItemChecked(mSelectedIndex, true, mMarkIconType);
}

void GUIPopup::SetTextColor(const ColorRGBA& colour) {
    mLabel->SetForegroundColor(colour);
    mArrow->SetForegroundColor(colour);
}

const ColorRGBA& GUIPopup::GetTextColor() const {
    return mLabel->GetForegroundColor();
}

void GUIPopup::SetFontSize(int32_t size) {
    mLabel->SetFontSize(size);
    mMenu->SetFontSize(size);
}

void GUIPopup::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {
    if (mMenu->GetItemCount() == 0)
        return;
    const Rectangle<float>& f = GetFrame();
    mMenu->SetWidth(f.w);
    Display* display = Display::GetCurrent();
    GUI* gui = display != nullptr ? display->GetGUI() : nullptr;
    if (gui == nullptr)
        return;
    const glm::vec2 origin = ConvertToGUI({f.x, f.y});
    gui->ShowPopup(mMenu.get(), this, {origin.x, origin.y, f.w, f.h}, 1, false);
}

void GUIPopup::OnLayout() {
    mMenu->SetWidth(GetFrame().w);
}

void GUIPopup::SetScale(float scale) {
    GUIView::SetScale(scale);
    mMenu->SetScale(scale);
}

bool GUIPopup::OnMenuItemSelected(void* sender, VoidEventArg& /*arg*/) {
    if (sender != mMenu.get())
        return false;
    const int chosen = mMenu->GetHighlightedItem();
    // Picking the item already selected raises no event. Otherwise the selection is updated before
    // handlers run, so they read the new text and name.
    if (chosen != mSelectedIndex) {
        SetSelectedIndex(chosen);
        SelectionChanged.Notify(this);
    }
    return true;
}

class popupViewFactory final : public RegisteredFactory<GUIView, GUIPopup> {
public:
    popupViewFactory() : RegisteredFactory("popup") {}
};
static popupViewFactory sPopupFactory;

} // namespace v
