/*
 * Builds a popup menu from a scroll panel with one column view, a row view per item or separator,
 * and the vector mItems, which refers to the parts of those rows. Pointer presses and moves go
 * through Track, which turns y into an item index, moves the highlight and opens submenus; a
 * release then acts on the highlighted index. Items are addressed by their position in mItems, so
 * adding or removing a row has to keep mItems, the column and mHighlighted in step. Menu-wide
 * setters store a value for items added later and also apply it to the existing rows.
 */
#include "v_gui/v_GUIMenu.h"

#include "v_base/v_Factory.h"
#include "v_display/v_Display.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

namespace v {

namespace {

const ColorRGBA kTransparent(0.0f, 0.0f, 0.0f, 0.0f);

// Takes the colour by value, so HalfAlpha(mTextColor) leaves the member as it is.
ColorRGBA HalfAlpha(ColorRGBA c) {
    c.a *= 0.5f;
    return c;
}

// Null without a current display, so callers test the result before use.
GUI* CurrentGUI() {
    Display* display = Display::GetCurrent();
    return display != nullptr ? display->GetGUI() : nullptr;
}

} // namespace

GUIMenu::GUIMenu() : mFont(GUIDefaultFont), mFontSize(GUIDefaultFontSize) {
    // The colours are copied into members once; items built or recoloured later read the members,
    // not the style.
    GUIStyle& style = GUIStyle::Get();
    mHighlightBackground = style.GetColor("menu.item.background.on");
    mHighlightTextColor = style.GetColor("menu.item.text.on");
    mTextColor = style.GetColor("menu.item.text.off");
    mDisabledTextColor = style.GetColor("menu.item.text.disabled");
    mSeparatorColor = style.GetColor("menu.item.separator");

    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetBackgroundColor(style.GetColor("menu.background"));
    SetFlag(GUIViewFlag::ROUNDED, true);
    SetFlag(GUIViewFlag::SHADING, true);
    SetFlag(GUIViewFlag::OUTLINE, true);
    SetOutlineColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    SetScrollbarPolicy(0, 2);
    // The menu and its container both wrap in height, so the items determine how tall the menu is.
    // SetFixedHeight(false) restores this same pair.
    SetSizing(GUISizing::DEFAULT, GUISizing::WRAP, 1.0f, 1.0f);
    GetContainer()->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    SetWidth(150.0f);

    // Handed to the scroll panel, which keeps it.
    RefPtr<GUIView> column(new GUIView());
    mColumn = column.get();
    mColumn->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new GUILayoutVertical();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    mColumn->SetLayout(layout);
    SetContentView(mColumn);
}

GUIMenu::~GUIMenu() = default;

// --- Building

void GUIMenu::AddItem(const std::string& text, GUIMenu* submenu, const std::string& name) {
    Item item;
    // Kept apart from the link because the submenu may die first. The item then still counts as
    // one with a submenu, and a release on it does not raise ItemSelected.
    item.hasSubmenu = submenu != nullptr;
    item.submenu = submenu;

    // The row and its parts are measured before the row is linked: the menu may be scaled.
    mColumn->AddBuilt<GUIView>([&](GUIView& row) {
        row.SetName(name);
        auto* layout = new GUILayoutHorizontal();
        layout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
        row.SetLayout(layout);
        row.SetHeight(mItemHeight);
        row.SetBackgroundColor(kTransparent);
        row.SetFlag(GUIViewFlag::HOVER_TRACKING, true);
        row.SetHoverColor(mHighlightBackground);
        item.row = &row;

        // The mark view exists even while unchecked. SetItemChecked changes just its type, so the
        // label does not shift when a mark appears.
        auto& check = row.Add<GUIStandardIcon>(GUIStandardIcon::NONE);
        check.SetName("dot");
        check.SetWidth(5.0f);
        check.SetMargins(10.0f, 10.0f, 7.0f, 5.0f);
        check.SetForegroundColor(mTextColor);
        item.check = &check;

        auto& label = row.Add<GUILabel>();
        label.SetName("label");
        label.SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
        label.SetBackgroundColor(kTransparent);
        label.SetForegroundColor(mTextColor);
        label.SetFont(mFont);
        label.SetFontSize(mFontSize);
        label.SetText(text);
        item.label = &label;

        auto& shortcut = row.Add<GUILabel>();
        shortcut.SetName("shortcut");
        shortcut.SetSizing(GUISizing::DEFAULT, GUISizing::DEFAULT, 1.0f, 1.0f);
        shortcut.SetAutoWidth(true);
        shortcut.SetWidth(5.0f);
        shortcut.SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
        shortcut.SetPadding({0.0f, 0.0f, 2.0f, 4.0f});
        shortcut.SetBackgroundColor(kTransparent);
        shortcut.SetForegroundColor(HalfAlpha(mTextColor));
        shortcut.SetFont(mFont);
        shortcut.SetFontSize(mFontSize - 2);
        item.shortcut = &shortcut;

        // Created for plain items too, but hidden, so that recolouring code can use the arrow of a
        // non-separator item without a null test.
        auto& arrow = row.Add<GUIStandardIcon>(item.hasSubmenu ? GUIStandardIcon::TRIANGLE_RIGHT
                                                               : GUIStandardIcon::NONE);
        arrow.SetName("arrow");
        arrow.SetWidth(4.0f);
        arrow.SetMargins(10.0f, 10.0f, 7.0f, 7.0f);
        arrow.SetForegroundColor(mTextColor);
        arrow.SetVisible(item.hasSubmenu);
        item.arrow = &arrow;
        // Pushed last because the vector receives a copy: a handle set after this would be missing
        // from mItems.
        mItems.push_back(item);
    });
}

void GUIMenu::AddItemWithShortcut(const std::string& text, const std::string& shortcut,
                                  const std::string& name) {
    AddItem(text, nullptr, name);
    // AddItem appends, so the last entry is the item just made.
    mItems.back().shortcut->SetText(shortcut);
}

void GUIMenu::AddSeparator(const std::string& name) {
    // A separator gets a row and nothing else. Its label, shortcut, check and arrow stay null,
    // which is why code that touches those parts tests for a separator or a null label first.
    Item item;
    item.separator = true;
    mColumn->AddBuilt<GUIView>([&](GUIView& row) {
        row.SetName(name);
        row.SetHeight(mSeparatorHeight);
        row.SetBackgroundColor(mSeparatorColor);
        item.row = &row;
        mItems.push_back(item);
    });
}

void GUIMenu::AddItemView(GUIView* view) {
    // The view gets no entry in mItems, so it has no index and RemoveAllItems leaves it in the
    // column.
    if (view != nullptr)
        mColumn->AddView(view);
}

void GUIMenu::RemoveAllItems() {
    // Has to come first, while mHighlighted still names an existing row whose colours can be put
    // back.
    RemoveHighlight();
    while (!mItems.empty()) {
        // The row is read out before its entry is popped, and the entry goes before the view, so
        // mItems does not list a row that the column has already dropped.
        GUIView* row = mItems.back().row;
        mItems.pop_back();
        mColumn->RemoveView(row);
    }
}

void GUIMenu::RemoveItemAt(int index) {
    // With no highlight, an index of -1 also matches here; that is harmless, and the range check
    // below then returns.
    if (index == mHighlighted)
        RemoveHighlight();
    if (ItemAt(index) == nullptr)
        return;
    GUIView* row = mItems[static_cast<std::size_t>(index)].row;
    // With item 4 highlighted, removing item 1 moves the highlighted item to position 3. If the
    // removed item was itself highlighted, mHighlighted is already -1 and stays so.
    mItems.erase(mItems.begin() + index);
    mColumn->RemoveView(row);
    // The highlight keeps naming the same item.
    if (mHighlighted > index)
        --mHighlighted;
}

// --- Queries

const GUIMenu::Item* GUIMenu::ItemAt(int index) const {
    // The range check that the index-based getters and setters rely on. The size is cast to int so
    // that a negative index is not compared as a huge unsigned number. The returned pointer holds
    // only until mItems gains or loses an entry.
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return nullptr;
    return &mItems[static_cast<std::size_t>(index)];
}

GUIMenu::Item* GUIMenu::ItemAt(int index) {
    // Casting const away is valid because this overload runs on a non-const menu, whose items are
    // not const either.
    return const_cast<Item*>(static_cast<const GUIMenu*>(this)->ItemAt(index));
}

std::string GUIMenu::GetItemName(int index) const {
    const Item* item = ItemAt(index);
    return item != nullptr ? item->row->GetName() : std::string();
}

std::string GUIMenu::GetItemText(int index) const {
    const Item* item = ItemAt(index);
    return item != nullptr && !item->separator ? item->label->GetText() : std::string();
}

std::string GUIMenu::GetItemShortcut(int index) const {
    const Item* item = ItemAt(index);
    return item != nullptr && !item->separator ? item->shortcut->GetText() : std::string();
}

GUIView::PropertyMap* GUIMenu::GetItemProperties(int index) const {
    const Item* item = ItemAt(index);
    // The pointer leads into the row view itself, so it must not be kept past the removal of the
    // item.
    return item != nullptr ? &item->row->Properties : nullptr;
}

int GUIMenu::IndexOfItem(const std::string& name) const {
    // Returns the first match when names repeat. Separators take part, since their names are
    // stored on the row as well.
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i].row->GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

int GUIMenu::IndexOfItemWithText(const std::string& text) const {
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        // The separator test must come first, as a separator has no label to read.
        if (!mItems[i].separator && mItems[i].label->GetText() == text)
            return static_cast<int>(i);
    }
    return -1;
}

bool GUIMenu::IsItemChecked(int index) const {
    const Item* item = ItemAt(index);
    // The checked state is not stored separately but read from the mark, so an item checked with
    // the icon type NONE reports as unchecked.
    return item != nullptr && !item->separator && item->check->GetType() != GUIStandardIcon::NONE;
}

bool GUIMenu::IsItemEnabled(int index) const {
    const Item* item = ItemAt(index);
    return item != nullptr && !item->separator && item->enabled;
}

bool GUIMenu::IsItemVisible(int index) const {
    const Item* item = ItemAt(index);
    return item != nullptr && item->row->IsVisible();
}

GUIView* GUIMenu::GetItemRow(int index) const {
    const Item* item = ItemAt(index);
    return item != nullptr ? item->row.Get() : nullptr;
}

int GUIMenu::ItemIndexAtY(float y) const {
    // a runs down the lower edges of the visible rows, starting from the column's top, which moves
    // with scrolling. For rows of 25, a separator of 1 and another row of 25 the edges are 25, 26
    // and 51, so y = 30 finds index 2. With the column at -25 they are 0, 1 and 26, and y = 10
    // finds index 2.
    float a = mColumn->GetFrame().y;
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        const Item& item = mItems[i];
        if (!item.row->IsVisible())
            continue;
        a += item.row->GetFrame().h;
        if (y < a)
            return item.enabled && !item.separator ? static_cast<int>(i) : -1;
    }
    return -1;
}

// --- Changing items

void GUIMenu::SetItemText(int index, const std::string& text) {
    Item* item = ItemAt(index);
    if (item != nullptr && !item->separator)
        item->label->SetText(text);
}

void GUIMenu::SetItemShortcut(int index, const std::string& text) {
    Item* item = ItemAt(index);
    if (item != nullptr && !item->separator)
        item->shortcut->SetText(text);
}

void GUIMenu::SetItemName(int index, const std::string& name) {
    Item* item = ItemAt(index);
    if (item != nullptr)
        item->row->SetName(name);
}

void GUIMenu::SetItemChecked(int index, bool on, int32_t iconType) {
    Item* item = ItemAt(index);
    if (item != nullptr && !item->separator)
        item->check->SetType(on ? iconType : GUIStandardIcon::NONE);
}

void GUIMenu::SetItemEnabled(int index, bool enabled) {
    Item* item = ItemAt(index);
    if (item == nullptr)
        return;
    // OnPointerUp does not test the enabled flag, so an item being disabled must give up the
    // highlight or a release could still choose it. This also has to precede the recolouring
    // below, because RemoveHighlight sets the label to the normal text colour.
    if (!enabled && index == mHighlighted)
        RemoveHighlight();
    if (item->separator)
        return;
    item->enabled = enabled;
    item->row->SetFlag(GUIViewFlag::HOVER_TRACKING, enabled);
    const ColorRGBA& c = enabled ? mTextColor : mDisabledTextColor;
    item->label->SetForegroundColor(c);
    item->shortcut->SetForegroundColor(HalfAlpha(c));
    item->check->SetForegroundColor(c);
    item->arrow->SetForegroundColor(c);
}

void GUIMenu::SetItemEnabledByName(const std::string& name, bool enabled) {
    const int index = IndexOfItem(name);
    if (index >= 0)
        SetItemEnabled(index, enabled);
}

void GUIMenu::SetItemVisible(const std::string& name, bool visible) {
    // An unknown name gives -1, which SetItemVisibleAt ignores.
    SetItemVisibleAt(IndexOfItem(name), visible);
}

void GUIMenu::SetItemVisibleAt(int index, bool visible) {
    Item* item = ItemAt(index);
    if (item == nullptr)
        return;
    // A hidden row cannot be hit by the pointer, so it must not stay highlighted and be chosen by
    // the next release.
    if (!visible && index == mHighlighted)
        RemoveHighlight();
    item->row->SetVisible(visible);
}

void GUIMenu::PlainRow(const Item& item) {
    // Undoes the two changes made by SetHighlightedItem and leaves mHighlighted alone, which
    // OnPointerUp depends on.
    item.row->SetBackgroundColor(kTransparent);
    if (item.label != nullptr)
        item.label->SetForegroundColor(mTextColor);
}

void GUIMenu::RemoveHighlight() {
    if (const Item* item = ItemAt(mHighlighted))
        PlainRow(*item);
    mHighlighted = -1;
}

void GUIMenu::SetHighlightedItem(int index) {
    // A negative index passes this test and clears the highlight; one past the end is ignored and
    // the old highlight stays.
    if (index == mHighlighted || index >= static_cast<int>(mItems.size()))
        return;
    if (const Item* old = ItemAt(mHighlighted))
        PlainRow(*old);
    mHighlighted = index;
    if (index < 0)
        return;
    const Item& item = mItems[static_cast<std::size_t>(index)];
    item.row->SetBackgroundColor(mHighlightBackground);
    if (item.label != nullptr)
        item.label->SetForegroundColor(mHighlightTextColor);

    GUIScrollbar* bar = GetVerticalScrollbar();
    if (!mFixedHeight || !bar->IsVisible())
        return;
    // The part of the column that does not fit, used to turn a distance into a fraction for the
    // scrollbar. A column of 400 in a container of 100 gives 300.
    const float travel = mColumn->GetFrame().h - GetContainer()->GetFrame().h;
    if (travel <= 0.0f)
        return;
    // Row edges relative to the menu's top, with the scroll offset included through the column's
    // y. Given a travel of 300 and a menu height of 100, a row from 110 to 135 gives a step of 35
    // / 300, about 0.117, and a row starting at -30 gives -0.1.
    const float t = mColumn->GetFrame().y + item.row->GetFrame().y;
    const float b = t + item.row->GetFrame().h;
    const float menuHeight = GetFrame().h;
    float step = 0.0f;
    if (t < 0.0f)
        step = t / travel;
    else if (b > menuHeight)
        step = (b - menuHeight) / travel;
    if (step == 0.0f)
        return;
    bar->SetPosition(bar->GetPosition() + step);
    UpdateScrollbars();
}

// --- Menu-wide settings

void GUIMenu::SetItemHeight(float height) {
    if (height == mItemHeight)
        return;
    mItemHeight = height;
    for (const Item& item : mItems) {
        if (!item.separator)
            item.row->SetHeight(height);
    }
}

void GUIMenu::SetFont(int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    for (const Item& item : mItems) {
        if (item.separator)
            continue;
        item.label->SetFont(font);
        item.shortcut->SetFont(font);
    }
}

void GUIMenu::SetFontSize(int32_t size) {
    if (size == mFontSize)
        return;
    mFontSize = size;
    for (const Item& item : mItems) {
        if (item.separator)
            continue;
        item.label->SetFontSize(size);
        item.shortcut->SetFontSize(size - 2);
    }
    // One and a half times the default size gives rows 37.5 high. This replaces a height set
    // through SetItemHeight, so a custom height has to be set after the font size.
    const float height = static_cast<float>(size) / static_cast<float>(GUIDefaultFontSize) * 25.0f;
    if (height != mItemHeight) {
        mItemHeight = height;
        for (const Item& item : mItems) {
            if (!item.separator)
                item.row->SetHeight(height);
        }
    }
}

void GUIMenu::ApplyTextColor(const Item& item, const ColorRGBA& colour) {
    // Uses the parts without null tests, so the item must not be a separator; both callers filter
    // those out.
    item.check->SetForegroundColor(colour);
    item.label->SetForegroundColor(colour);
    item.shortcut->SetForegroundColor(colour);
    item.arrow->SetForegroundColor(colour);
}

void GUIMenu::SetTextColor(const ColorRGBA& colour) {
    if (colour == mTextColor)
        return;
    mTextColor = colour;
    for (const Item& item : mItems) {
        // Disabled items are passed over here and keep the colour that SetDisabledTextColor
        // manages.
        if (!item.separator && item.enabled)
            ApplyTextColor(item, colour);
    }
}

void GUIMenu::SetDisabledTextColor(const ColorRGBA& colour) {
    if (colour == mDisabledTextColor)
        return;
    mDisabledTextColor = colour;
    for (const Item& item : mItems) {
        if (!item.separator && !item.enabled)
            ApplyTextColor(item, colour);
    }
}

void GUIMenu::SetSeparatorColor(const ColorRGBA& colour) {
    if (colour == mSeparatorColor)
        return;
    mSeparatorColor = colour;
    for (const Item& item : mItems) {
        if (item.separator)
            item.row->SetBackgroundColor(colour);
    }
}

void GUIMenu::SetFixedHeight(bool fixed) {
    if (fixed == mFixedHeight)
        return;
    mFixedHeight = fixed;
    if (fixed) {
        // The two sizings change together: with a fixed menu height the container fills the menu
        // instead of growing with the column, which leaves an overflow to scroll.
        SetSizing(GUISizing::DEFAULT, GUISizing::FIXED, 1.0f, 1.0f);
        GetContainer()->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    } else {
        SetSizing(GUISizing::DEFAULT, GUISizing::WRAP, 1.0f, 1.0f);
        GetContainer()->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    }
    LayoutIfNeeded();
}

// --- Pointer

void GUIMenu::ShowSubmenu(const Item& item) {
    // Does nothing without a GUI or once the submenu has died.
    GUI* gui = CurrentGUI();
    GUIMenu* submenu = item.submenu.Get();
    if (gui == nullptr || submenu == nullptr)
        return;
    const glm::vec2 origin = ConvertToGUI({GetFrame().x, GetFrame().y + item.row->GetFrame().y});
    gui->ShowPopup(submenu, this, {origin.x, origin.y, GetFrame().w, mItemHeight}, 0, false);
}

void GUIMenu::Track(float x, float y) {
    const float local = ConvertFromGUI({x, y}).y - GetFrame().y;
    // Over a separator or a disabled item the lookup gives -1, which clears the highlight, so a
    // release there chooses nothing.
    SetHighlightedItem(ItemIndexAtY(local));
    const Item* item = ItemAt(mHighlighted);
    if (item != nullptr && item->hasSubmenu)
        ShowSubmenu(*item);
}

void GUIMenu::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    // Press and move are handled alike, so the pointer can go down on one item, slide to another
    // and choose that one on release.
    Track(x, y);
}

void GUIMenu::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    Track(x, y);
}

void GUIMenu::OnPointerUp(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {
    // The release position is not looked at; the item highlighted by the last press or move is the
    // one that counts.
    const Item* item = ItemAt(mHighlighted);
    if (item == nullptr)
        return;
    if (item->hasSubmenu) {
        ShowSubmenu(*item);
        return;
    }
    // Closing the popups may release the last reference to this menu.
    Ptr self(this, true);
    // Restores the colours but keeps mHighlighted, so handlers can ask which item was chosen. The
    // item pointer must not be used after the notification, since a handler may add or remove
    // items.
    PlainRow(*item);
    ItemSelected.Notify(this, VoidEventArg());
    if (GUI* gui = CurrentGUI())
        gui->ClosePopups();
}

void GUIMenu::OnPointerCancel(uint32_t /*id*/, int32_t /*button*/, float /*x*/, float /*y*/) {
    // With the highlight gone, a release that follows without another press or move chooses
    // nothing.
    RemoveHighlight();
}

class menuViewFactory final : public RegisteredFactory<GUIView, GUIMenu> {
public:
    menuViewFactory() : RegisteredFactory("menu") {}
};
// Constructed during static initialisation, which hands the name "menu" to RegisteredFactory for
// GUIMenu.
static menuViewFactory sMenuFactory;

} // namespace v
