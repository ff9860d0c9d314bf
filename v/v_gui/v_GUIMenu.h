#pragma once

// The popup menu: a column of item rows inside a scroll panel, shown on the GUI root's popup
// stack. An item has a text, an optional shortcut text on the right, an optional mark on the left
// and an optional submenu opening to the right of its row; separators divide groups. A release on
// an enabled plain item raises ItemSelected and closes every popup. The event carries nothing:
// while its handlers run, the highlighted index names the chosen item. Out-of-range indexes and
// unknown names are ignored by setters and give empty, false, -1 or null in queries; nothing
// fails. Main thread only.

#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIScrollPanel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUILabel;
class GUIStandardIcon;

class GUIMenu : public GUIScrollPanel {
public:
    using Ptr = RefPtr<GUIMenu>;

    /// 150 wide, as tall as its items, rows 25 high in the default font.
    GUIMenu();
    ~GUIMenu() override;

    /// Notified with the menu as sender when a plain item is chosen.
    Event<VoidEventArg> ItemSelected;

    bool IsPopup() const override { return true; }
    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    /// Removes the highlight.
    void OnPointerCancel(uint32_t id, int32_t button, float x, float y) override;

    // --- Building

    /// Appends an item; a non-null submenu (not owned) opens to the right of its row.
    void AddItem(const std::string& text, GUIMenu* submenu, const std::string& name);
    void AddItemWithShortcut(const std::string& text, const std::string& shortcut, const std::string& name);
    void AddSeparator(const std::string& name);
    /// Appends any view to the column; it is not an item.
    void AddItemView(GUIView* view);
    void RemoveAllItems();
    /// Removing the highlighted item removes the highlight; removing one in front of it moves the
    /// highlighted index down one, so it keeps naming the same item.
    void RemoveItemAt(int index);

    // --- Queries

    int GetItemCount() const { return static_cast<int>(mItems.size()); }
    std::string GetItemName(int index) const;
    std::string GetItemText(int index) const;
    std::string GetItemShortcut(int index) const;
    /// The row's property map, where owners keep data per item; null out of range.
    PropertyMap* GetItemProperties(int index) const;
    int IndexOfItem(const std::string& name) const;
    int IndexOfItemWithText(const std::string& text) const;
    bool HasItemWithText(const std::string& text) const { return IndexOfItemWithText(text) >= 0; }
    bool IsItemChecked(int index) const;
    bool IsItemEnabled(int index) const;
    bool IsItemVisible(int index) const;
    /// The row view of an item (also of a separator), or null.
    GUIView* GetItemRow(int index) const;
    /// The enabled non-separator item at y (from the menu's top), or -1.
    int ItemIndexAtY(float y) const;

    // --- Changing items

    void SetItemText(int index, const std::string& text);
    void SetItemShortcut(int index, const std::string& text);
    void SetItemName(int index, const std::string& name);
    /// The mark shown is the icon type when on (8 is a check mark), none when off.
    void SetItemChecked(int index, bool on, int32_t iconType);
    void SetItemEnabled(int index, bool enabled);
    void SetItemEnabledByName(const std::string& name, bool enabled);
    void SetItemVisible(const std::string& name, bool visible);
    void SetItemVisibleAt(int index, bool visible);
    /// Highlights an item (-1: none) and, with fixed height on, scrolls it into view.
    void SetHighlightedItem(int index);
    int GetHighlightedItem() const { return mHighlighted; }

    // --- Menu-wide settings

    void SetItemHeight(float height);
    float GetItemHeight() const { return mItemHeight; }
    void SetFont(int32_t font);
    int32_t GetFont() const { return mFont; }
    /// Shortcut texts take size - 2; rows become size / the default size x 25 high.
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return mFontSize; }
    void SetTextColor(const ColorRGBA& colour);
    void SetDisabledTextColor(const ColorRGBA& colour);
    void SetSeparatorColor(const ColorRGBA& colour);
    /// On: the menu keeps the height it is given and scrolls its items; off: as tall as its items.
    void SetFixedHeight(bool fixed);
    bool GetFixedHeight() const { return mFixedHeight; }
    GUIView* GetItemColumn() const { return mColumn; }
    const ColorRGBA& GetTextColor() const { return mTextColor; }
    const ColorRGBA& GetHighlightTextColor() const { return mHighlightTextColor; }
    const ColorRGBA& GetHighlightBackground() const { return mHighlightBackground; }

private:
    struct Item {
        bool enabled = true;
        bool hasSubmenu = false;
        bool separator = false;
        GUIPart<GUIView> row;
        GUIPart<GUIStandardIcon> check;
        GUIPart<GUILabel> label;
        GUIPart<GUILabel> shortcut;
        GUIPart<GUIStandardIcon> arrow;
        /// Not owned: the caller keeps the submenu, which may die first.
        GUIViewLink<GUIMenu> submenu;
    };

    const Item* ItemAt(int index) const;
    Item* ItemAt(int index);
    void RemoveHighlight();
    void PlainRow(const Item& item);
    void Track(float x, float y);
    void ShowSubmenu(const Item& item);
    void ApplyTextColor(const Item& item, const ColorRGBA& colour);

    GUIPart<GUIView> mColumn;
    bool mFixedHeight = false;
    int mHighlighted = -1;
    float mItemHeight = 25.0f;
    float mSeparatorHeight = 1.0f;
    int32_t mFont;
    int32_t mFontSize;
    std::vector<Item> mItems;
    ColorRGBA mHighlightBackground;
    ColorRGBA mHighlightTextColor;
    ColorRGBA mTextColor;
    ColorRGBA mDisabledTextColor;
    ColorRGBA mSeparatorColor;
};

} // namespace v
