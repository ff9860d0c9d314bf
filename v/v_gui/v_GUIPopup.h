#pragma once

// The drop-down selector: a box showing the selected item's text with a small arrow at its
// right. A press on it opens a menu of all items below the box; choosing an item other than the
// selected one selects it, marks it in the menu and fires SelectionChanged once. Setters never
// fire the event. A selector without items opens nothing. Main thread only; out-of-range indexes
// clear the selection and nothing fails.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUILabel;
class GUIMenu;
class GUIStandardIcon;

class GUIPopup : public GUIView {
public:
    using Ptr = RefPtr<GUIPopup>;

    /// Empty, nothing selected; the label and the arrow are children, the menu is kept aside.
    GUIPopup();
    ~GUIPopup() override;

    /// Fired, with the selector as sender, when the user chooses another item.
    Event<VoidEventArg> SelectionChanged;

    /// Opens the menu below the selector on the current display's GUI (any pointer button).
    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    /// The menu keeps the selector's width.
    void OnLayout() override;
    /// Scales the menu with the selector, although it is not in the selector's tree.
    void SetScale(float scale) override;

    /// Appends an item; adding does not select.
    void AddItem(const std::string& text, const std::string& name);
    /// Removes every item, clears the selection and the shown text.
    void RemoveAllItems();
    /// Selects an item (-1 or any index out of range: none), moving the mark and the shown text.
    void SetSelectedIndex(int index);
    int GetSelectedIndex() const { return mSelectedIndex; }
    /// Selects the first item with that text (row name); nothing changes when none has it.
    void SelectItemByText(const std::string& text);
    void SelectItemByName(const std::string& name);
    /// The selected item's text (row name); empty when nothing is selected.
    std::string GetSelectedText() const;
    std::string GetSelectedName() const;
    /// The standard icon type marking the selected item in the menu (a check mark by default).
    void SetMarkIconType(int32_t type);
    int32_t GetMarkIconType() const { return mMarkIconType; }
    /// The colour of the shown text and the arrow.
    void SetTextColor(const ColorRGBA& colour);
    const ColorRGBA& GetTextColor() const;
    void SetFontSize(int32_t size);

    GUILabel* GetLabel() const { return mLabel; }
    GUIStandardIcon* GetArrow() const { return mArrow; }
    GUIMenu* GetMenu() const { return const_cast<GUIMenu*>(mMenu.get()); }

private:
    bool OnMenuItemSelected(void* sender, VoidEventArg& arg);

    int mSelectedIndex = -1;
    GUIPart<GUILabel> mLabel;
    GUIPart<GUIStandardIcon> mArrow;
    int32_t mMarkIconType;
    RefPtr<GUIMenu> mMenu;
    /// The menu may outlive the popup in the GUI's popups.
    Subscription mMenuSubscription;
};

} // namespace v
