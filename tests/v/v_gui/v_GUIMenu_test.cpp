/*
 * Runs popup menus and the menu bar against an 800 by 600 GUI that has no window. Tests build
 * menus, show them as popups or hang them under a bar, then send pointer phases through the GUI's
 * routing and compare highlights, frames, open popups and chosen item names. Chosen items come
 * back through a handler that appends to a list in the fixture. The expected positions come from
 * 25 high rows and 1 high separators, so a layout has to run before coordinates mean anything, and
 * bar titles need a draw before that.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_display/v_Display.h>
#include <v_display/v_Pointer.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIDefaults.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIMenubar.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUIMenu;
using v::GUIView;
using Rect = v::Rectangle<float>;

// The empty CreateRenderContext override keeps this display from making a context, so a test gets
// a GUI of a given size and nothing else.
class MenuDisplay : public v::Display {
public:
    MenuDisplay(int w, int h) : v::Display(w, h, nullptr) {}
    void CreateRenderContext() override {}
};

// A display with its GUI, made current, and pointers delivered through the GUI's routing.
class MenuTest : public g2dtest::RecordingTest {
protected:
    // The base fixture goes first, and the display is made current before any test builds a view.
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<MenuDisplay>(800, 600);
        v::Display::SetCurrent(display.get());
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        // Popups are closed and the static hovered view is cleared while the display still exists.
        // After the reset the gui pointer dangles, so nothing may go through it below that line.
        gui->ClosePopups();
        v::GUI::SetHoveredView(nullptr);
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    // Coordinates are in GUI space. Going through DeliverPointer leaves the choice of the
    // receiving view to the GUI, so popups, submenus and the bar compete for the event as they do
    // in use.
    void Pointer(int phase, float x, float y, int button = 0) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        p.button = button;
        gui->DeliverPointer(p);
    }
    // A menu with "Open" (Ctrl+O), "Save", a separator, "Disabled" (disabled) and "Quit".
    v::RefPtr<GUIMenu> MakeMenu() {
        // Separators count as items, so the indices are Open 0, Save 1, sep 2, Disabled 3 and Quit
        // 4. Shown in full the menu is 4 * 25 + 1 = 101 high; the coordinates in the tests rely on
        // this order.
        v::RefPtr<GUIMenu> menu(new GUIMenu());
        menu->AddItemWithShortcut("Open", "Ctrl+O", "open");
        menu->AddItem("Save", nullptr, "save");
        menu->AddSeparator("sep");
        menu->AddItem("Disabled", nullptr, "disabled");
        menu->SetItemEnabled(3, false);
        menu->AddItem("Quit", nullptr, "quit");
        menu->ItemSelected.AddHandler(v::EventHandler<MenuTest, v::VoidEventArg>(this, &MenuTest::Chosen));
        return menu;
    }

public:
    // Public because test bodies are subclasses, and C++ doesn't let them form a pointer to a
    // protected member through the base's name. It finds the chosen item by the highlighted index,
    // which must therefore still be set while the handler runs, even though the row's highlight
    // colour is already gone.
    bool Chosen(void* sender, v::VoidEventArg&) {
        auto* menu = static_cast<GUIMenu*>(sender);
        chosen.push_back(menu->GetItemName(menu->GetHighlightedItem()));
        // The row no longer shows the highlight while the handler runs.
        EXPECT_EQ(menu->GetItemRow(menu->GetHighlightedItem())->GetBackgroundColor().a, 0.0f);
        return false;
    }

protected:
    // Shows the menu at (100, 50) in GUI space; rows are 25 high from y 50.
    void Show(GUIMenu* menu) {
        // The anchor spans y 25 to 50, so a menu placed below it has its top left corner at (100,
        // 50). The asserts pin this down since later pointer positions are computed from it; a
        // failure there leaves this helper but not the calling test.
        gui->ShowPopup(menu, nullptr, {100, 25, 10, 25}, 1, false);
        menu->LayoutIfNeeded();
        ASSERT_EQ(menu->GetFrame().x, 100.0f);
        ASSERT_EQ(menu->GetFrame().y, 50.0f);
    }

    std::unique_ptr<MenuDisplay> display;
    // Borrowed from display and valid as long as that lives.
    v::GUI* gui = nullptr;
    // Names in the order they were chosen. Tests compare the whole list, so an item reported twice
    // fails as well.
    std::vector<std::string> chosen;
};

TEST_F(MenuTest, ItemsAndTheirQueries) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    EXPECT_EQ(menu->GetItemCount(), 5);
    EXPECT_EQ(menu->GetItemText(0), "Open");
    EXPECT_EQ(menu->GetItemShortcut(0), "Ctrl+O");
    EXPECT_EQ(menu->GetItemText(2), "");
    EXPECT_EQ(menu->GetItemName(2), "sep");
    // Indices outside 0..4 give an empty string or null instead of failing.
    EXPECT_EQ(menu->GetItemText(9), "");
    EXPECT_EQ(menu->GetItemName(-1), "");
    EXPECT_EQ(menu->GetItemProperties(7), nullptr);
    EXPECT_EQ(menu->IndexOfItem("sep"), 2);
    EXPECT_EQ(menu->IndexOfItem("nope"), -1);
    EXPECT_EQ(menu->IndexOfItemWithText("Quit"), 4);
    // The separator's text is empty too, yet a search for empty text must not match it.
    EXPECT_FALSE(menu->HasItemWithText(""));
    EXPECT_FALSE(menu->IsItemEnabled(2));
    EXPECT_FALSE(menu->IsItemEnabled(3));
    EXPECT_TRUE(menu->IsItemEnabled(4));

    menu->SetItemChecked(1, true, 8);
    menu->SetItemChecked(2, true, 8); // a separator has no mark
    EXPECT_TRUE(menu->IsItemChecked(1));
    EXPECT_FALSE(menu->IsItemChecked(2));
    menu->SetItemChecked(1, false, 8);
    EXPECT_FALSE(menu->IsItemChecked(1));

    (*menu->GetItemProperties(4))["id"] = 42;
    // A value written through GetItemProperties shows up in the row's own Properties, so the
    // pointer refers to the live map and not to a copy.
    EXPECT_EQ(menu->GetItemRow(4)->Properties.at("id").convert<int>(), 42);
    menu->SetItemName(2, "line");
    EXPECT_EQ(menu->IndexOfItem("line"), 2);
}

TEST_F(MenuTest, FontSizeScalesRowsAndShortcuts) {
    // The figures below hold for a default size of 12: a row at size 18 is 25 * 18 / 12 = 37.5
    // high.
    ASSERT_EQ(v::GUIDefaultFontSize, 12);
    v::RefPtr<GUIMenu> menu = MakeMenu();
    EXPECT_EQ(menu->GetItemRow(0)->GetFrame().h, 25.0f);
    menu->SetFontSize(18);
    EXPECT_EQ(menu->GetItemHeight(), 37.5f);
    EXPECT_EQ(menu->GetItemRow(0)->GetFrame().h, 37.5f);
    EXPECT_EQ(menu->GetItemRow(2)->GetFrame().h, 1.0f); // separators keep theirs
    auto* label = static_cast<v::GUILabel*>(menu->GetItemRow(0)->FindView("label"));
    auto* shortcut = static_cast<v::GUILabel*>(menu->GetItemRow(0)->FindView("shortcut"));
    EXPECT_EQ(label->GetFontSize(), 18);
    EXPECT_EQ(shortcut->GetFontSize(), 16);
}

TEST_F(MenuTest, TextColoursReachItemsButNeverSeparators) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    // A separator's line is its row's background, with no child views. The colour is taken before
    // the changes so that it can be compared afterwards.
    const v::ColorRGBA separator = menu->GetItemRow(2)->GetBackgroundColor();
    const v::ColorRGBA red(1, 0, 0, 1);
    const v::ColorRGBA blue(0, 0, 1, 1);
    menu->SetTextColor(red);
    menu->SetDisabledTextColor(blue);
    EXPECT_EQ(menu->GetItemRow(0)->FindView("label")->GetForegroundColor(), red);
    // Setting the text colour gives the shortcut full alpha, unlike enabling an item, which is
    // checked at the end.
    EXPECT_EQ(menu->GetItemRow(0)->FindView("shortcut")->GetForegroundColor(), red);
    EXPECT_EQ(menu->GetItemRow(0)->FindView("dot")->GetForegroundColor(), red);
    EXPECT_EQ(menu->GetItemRow(3)->FindView("label")->GetForegroundColor(), blue);
    EXPECT_EQ(menu->GetItemRow(2)->GetBackgroundColor(), separator);
    EXPECT_EQ(menu->GetItemRow(2)->GetChildCount(), 0u);
    // Enabling again takes the text colour, the shortcut at half alpha.
    menu->SetItemEnabled(3, true);
    EXPECT_EQ(menu->GetItemRow(3)->FindView("label")->GetForegroundColor(), red);
    EXPECT_EQ(menu->GetItemRow(3)->FindView("shortcut")->GetForegroundColor(), v::ColorRGBA(1, 0, 0, 0.5f));
}

TEST_F(MenuTest, RemovingItemsKeepsTheHighlightOnTheSameItem) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    menu->SetHighlightedItem(4);
    // Quit moves from index 4 to 3, and the highlight has to move with it.
    menu->RemoveItemAt(0);
    EXPECT_EQ(menu->GetHighlightedItem(), 3);
    EXPECT_EQ(menu->GetItemName(menu->GetHighlightedItem()), "quit");
    menu->RemoveItemAt(3); // the highlighted one
    EXPECT_EQ(menu->GetHighlightedItem(), -1);
    EXPECT_EQ(menu->GetItemCount(), 3);
    // Removing the last item in front of a highlighted last one never leaves it past the end.
    menu->SetHighlightedItem(2);
    // Save, sep and Disabled are left, with Disabled highlighted at 2. Taking out the separator
    // moves it to 1, the new last index.
    menu->RemoveItemAt(1);
    EXPECT_EQ(menu->GetHighlightedItem(), 1);
    menu->SetHighlightedItem(0);
    // Row 1 loses its colour only if the shifted index still named the row that was painted.
    EXPECT_EQ(menu->GetItemRow(1)->GetBackgroundColor().a, 0.0f);
    // An index past the end is ignored.
    menu->RemoveItemAt(7);
    menu->RemoveAllItems();
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_EQ(menu->GetHighlightedItem(), -1);
}

TEST_F(MenuTest, DisablingOrHidingTheHighlightedItemRemovesTheHighlight) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    menu->SetHighlightedItem(1);
    menu->SetItemEnabledByName("save", false);
    // The highlight goes to no item at all; it doesn't jump to a neighbour.
    EXPECT_EQ(menu->GetHighlightedItem(), -1);
    menu->SetHighlightedItem(4);
    menu->SetItemVisible("quit", false);
    EXPECT_EQ(menu->GetHighlightedItem(), -1);
    EXPECT_FALSE(menu->IsItemVisible(4));
}

TEST_F(MenuTest, HiddenItemsAreSkippedOnScreenAndStillCounted) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    menu->LayoutIfNeeded();
    // Rows span 0..25 Open, 25..50 Save, 50..51 separator, 51..76 Disabled and 76..101 Quit.
    // Places that can't be chosen give -1, just like those past the end.
    EXPECT_EQ(menu->ItemIndexAtY(10), 0);
    EXPECT_EQ(menu->ItemIndexAtY(30), 1);
    EXPECT_EQ(menu->ItemIndexAtY(50.5f), -1); // the separator
    EXPECT_EQ(menu->ItemIndexAtY(60), -1);    // the disabled item
    EXPECT_EQ(menu->ItemIndexAtY(80), 4);
    EXPECT_EQ(menu->ItemIndexAtY(200), -1);
    menu->SetItemVisibleAt(0, false);
    menu->LayoutIfNeeded();
    // Save has moved up into 0..25 but keeps index 1, because hidden items still take up an index.
    EXPECT_EQ(menu->ItemIndexAtY(10), 1);
    EXPECT_EQ(menu->GetFrame().h, 25.0f + 1 + 25 + 25);
}

TEST_F(MenuTest, PressMoveReleaseChoosesAndClosesEveryPopup) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    Show(menu.get());
    // With the menu's top at 50, Open covers y 50..75 and Save 75..100.
    Pointer(v::Pointer::DOWN, 150, 60); // Open
    EXPECT_EQ(menu->GetHighlightedItem(), 0);
    EXPECT_EQ(menu->GetItemRow(0)->GetBackgroundColor(), menu->GetHighlightBackground());
    Pointer(v::Pointer::MOVE, 150, 85); // Save
    EXPECT_EQ(menu->GetHighlightedItem(), 1);
    EXPECT_EQ(menu->GetItemRow(0)->GetBackgroundColor().a, 0.0f);
    Pointer(v::Pointer::UP, 150, 85);
    EXPECT_EQ(chosen, std::vector<std::string>{"save"});
    EXPECT_TRUE(gui->GetPopups().empty());
    // The index outlasts the closing of the popup, so the chosen item can still be asked for
    // afterwards.
    EXPECT_EQ(menu->GetHighlightedItem(), 1);
}

TEST_F(MenuTest, ReleasesOnSeparatorsDisabledItemsOrEmptyMenusChooseNothing) {
    v::RefPtr<GUIMenu> menu = MakeMenu();
    Show(menu.get());
    // The separator covers 100..101 and the disabled row 101..126.
    for (float y : {100.5f, 110.0f}) { // separator, disabled
        Pointer(v::Pointer::DOWN, 150, y);
        EXPECT_EQ(menu->GetHighlightedItem(), -1);
        Pointer(v::Pointer::UP, 150, y);
    }
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(gui->GetPopups().size(), 1u);

    gui->ClosePopups();
    v::RefPtr<GUIMenu> empty(new GUIMenu());
    gui->ShowPopup(empty.get(), nullptr, {0, 0, 0, 0}, 1, false);
    // Called directly, so the result doesn't depend on routing finding a menu without rows.
    empty->OnPointerDown(0, 0, 5, 5);
    EXPECT_EQ(empty->GetHighlightedItem(), -1);
    empty->OnPointerUp(0, 0, 5, 5);
    EXPECT_EQ(gui->GetPopups().size(), 1u);
}

TEST_F(MenuTest, SubmenusOpenToTheRightAndStayOpenOnRelease) {
    v::RefPtr<GUIMenu> sub(new GUIMenu());
    sub->AddItem("Deep", nullptr, "deep");
    sub->ItemSelected.AddHandler(v::EventHandler<MenuTest, v::VoidEventArg>(this, &MenuTest::Chosen));
    v::RefPtr<GUIMenu> menu = MakeMenu();
    menu->AddItem("More", sub.get(), "more");
    EXPECT_TRUE(menu->GetItemRow(5)->FindView("arrow")->IsVisible());
    EXPECT_FALSE(menu->GetItemRow(0)->FindView("arrow")->IsVisible());
    Show(menu.get());
    // More is item 5, its top at 50 + 101 = 151; the 12 aims near the middle of the row.
    const float moreY = 50 + 25 * 4 + 1 + 12;
    Pointer(v::Pointer::DOWN, 150, moreY);
    ASSERT_EQ(gui->GetPopups().size(), 2u);
    // The parent's left edge at 100 plus its width of 150.
    EXPECT_EQ(sub->GetFrame().x, 250.0f);
    EXPECT_EQ(sub->GetFrame().y, 50.0f + 25 * 4 + 1);
    // A release on an item that has a submenu chooses nothing and leaves both popups open.
    Pointer(v::Pointer::UP, 150, moreY);
    EXPECT_EQ(gui->GetPopups().size(), 2u);
    EXPECT_TRUE(chosen.empty());
    // Moving back into the parent closes the submenu; into it and releasing chooses.
    Pointer(v::Pointer::DOWN, 150, 60);
    EXPECT_EQ(gui->GetPopups().size(), 1u);
    Pointer(v::Pointer::MOVE, 150, moreY);
    // Still the same press: x 260 is 10 inside the submenu, which the move before reopened.
    Pointer(v::Pointer::MOVE, 260, moreY);
    Pointer(v::Pointer::UP, 260, moreY);
    EXPECT_EQ(chosen, std::vector<std::string>{"deep"});
    EXPECT_TRUE(gui->GetPopups().empty());
}

TEST_F(MenuTest, AMenuTallerThanTheGUIScrollsItsItems) {
    v::RefPtr<GUIMenu> menu(new GUIMenu());
    for (int i = 0; i < 40; ++i)
        menu->AddItem("Item " + std::to_string(i), nullptr, "i" + std::to_string(i));
    menu->LayoutIfNeeded();
    ASSERT_EQ(menu->GetFrame().h, 1000.0f);
    gui->ShowPopup(menu.get(), nullptr, {0, 0, 0, 0}, 2, false);
    // 40 rows need 1000 but the GUI has 600, so showing the menu fixes its height and the items
    // scroll.
    EXPECT_TRUE(menu->GetFixedHeight());
    for (int i = 0; i < 3; ++i)
        menu->LayoutIfNeeded();
    EXPECT_EQ(menu->GetFrame(), Rect(0, 0, 150, 600));
    EXPECT_TRUE(menu->GetVerticalScrollbar()->IsVisible());
    EXPECT_EQ(menu->GetItemColumn()->GetFrame().h, 1000.0f);

    // Row 30 spans 750..775: highlighting it scrolls just far enough to show its bottom edge.
    menu->SetHighlightedItem(30);
    // The row's bottom at 775 less the visible 600 gives an offset of 175.
    EXPECT_EQ(menu->GetItemColumn()->GetFrame().y, -175.0f);
    menu->SetHighlightedItem(20); // already in view
    // Row 20 covers 500..525, inside the visible 175..775, so the column stays put.
    EXPECT_EQ(menu->GetItemColumn()->GetFrame().y, -175.0f);
    menu->SetHighlightedItem(2); // above: its top comes to the top
    EXPECT_EQ(menu->GetItemColumn()->GetFrame().y, -50.0f);
    // The pointer finds rows of the scrolled column.
    EXPECT_EQ(menu->ItemIndexAtY(10), 2);

    // A shorter menu kept at a fixed height whose items overflow fits its items again.
    gui->ClosePopups();
    v::RefPtr<GUIMenu> kept(new GUIMenu());
    for (int i = 0; i < 10; ++i)
        kept->AddItem("Item " + std::to_string(i), nullptr, "i" + std::to_string(i));
    kept->SetFixedHeight(true);
    // Ten rows need 250, so a height of 100 overflows. As 250 fits into the GUI, showing the menu
    // drops the fixed height.
    kept->SetHeight(100);
    for (int i = 0; i < 3; ++i)
        kept->LayoutIfNeeded();
    ASSERT_TRUE(kept->NeedsVerticalScroll());
    gui->ShowPopup(kept.get(), nullptr, {0, 0, 0, 0}, 2, false);
    EXPECT_FALSE(kept->GetFixedHeight());
    for (int i = 0; i < 3; ++i)
        kept->LayoutIfNeeded();
    EXPECT_EQ(kept->GetFrame().h, 250.0f);
    EXPECT_FALSE(kept->GetVerticalScrollbar()->IsVisible());
}

// --- Menu bar

class MenubarTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The bar sits inside a holder that is itself offset, at (30 + 40, 10 + 5) = (70, 15) in
        // GUI space. Code that mixes up parent and GUI coordinates then gives wrong menu
        // positions.
        holder = new GUIView({30, 10, 600, 100}, v::ColorRGBA(0.0f, 0.0f));
        gui->AddView(holder);
        holder->Release();
        bar = new v::GUIMenubar();
        bar->SetPosition({40, 5});
        bar->SetWidth(500);
        holder->AddView(bar);
        bar->Release();
        file = MakeMenu();
        edit = MakeMenu();
        bar->AddMenu("File", file.get());
        bar->AddMenu("Edit", edit.get());
        // Titles take their width at their first draw.
        gui->Render();
        // Lays the titles out again with the widths that the draw has just given them.
        bar->LayoutIfNeeded();
    }
    // The left edge of a title in GUI space; 70 is the bar's own x there.
    float TitleX(std::size_t i) const { return 70 + bar->GetTitle(i)->GetFrame().x; }
    float TitleW(std::size_t i) const { return bar->GetTitle(i)->GetFrame().w; }

    // Both are released after being added, so these pointers borrow from the view tree and end
    // with the display.
    GUIView* holder = nullptr;
    v::GUIMenubar* bar = nullptr;
    // Members go after TearDown has run, so the menus outlive the display and its bar. Both hold
    // the same item names, so a chosen name alone doesn't tell which menu it came from.
    v::RefPtr<GUIMenu> file;
    v::RefPtr<GUIMenu> edit;
};

TEST_F(MenubarTest, TitlesAreTheirTextPlus40LeftToRight) {
    EXPECT_EQ(bar->GetFrame().h, 25.0f);
    const float w0 = bar->GetTitle(0)->GetTextWidth();
    ASSERT_GT(w0, 0.0f);
    EXPECT_EQ(TitleW(0), w0 + 40);
    EXPECT_EQ(TitleW(1), bar->GetTitle(1)->GetTextWidth() + 40);
    EXPECT_EQ(bar->GetTitle(0)->GetFrame().x, 0.0f);
    EXPECT_EQ(bar->GetTitle(1)->GetFrame().x, TitleW(0));
    EXPECT_EQ(bar->TitleIndexAtX(0), 0);
    EXPECT_EQ(bar->TitleIndexAtX(TitleW(0) + 1), 1);
    // Past the last title there is no index, even though the bar itself is 500 wide.
    EXPECT_EQ(bar->TitleIndexAtX(TitleW(0) + TitleW(1) + 1), -1);
}

TEST_F(MenubarTest, APressOpensTheMenuRightBelowItsTitle) {
    // The bar covers y 15..40, so 25 is inside it.
    Pointer(v::Pointer::DOWN, TitleX(1) + 5, 25);
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], edit.get());
    // The bar sits at x 70 in GUI space, not at its parent's left.
    EXPECT_EQ(edit->GetFrame().x, TitleX(1));
    EXPECT_EQ(edit->GetFrame().y, 15.0f + 25.0f);
}

TEST_F(MenubarTest, DraggingAcrossTitlesSwitchesMenusAndReleaseOnAnItemChooses) {
    Pointer(v::Pointer::DOWN, TitleX(0) + 5, 25);
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], file.get());
    Pointer(v::Pointer::MOVE, TitleX(1) + 5, 25);
    // The count stays at one: the new menu replaces the old one and doesn't stack on it.
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], edit.get());
    Pointer(v::Pointer::MOVE, TitleX(0) + 5, 25);
    EXPECT_EQ(gui->GetPopups()[0], file.get());
    // Into the menu: the second row, then release.
    Pointer(v::Pointer::MOVE, TitleX(0) + 20, 40 + 25 + 12);
    // The menu starts at y 40, so 77 falls into its second row, 65..90.
    EXPECT_EQ(file->GetHighlightedItem(), 1);
    Pointer(v::Pointer::UP, TitleX(0) + 20, 40 + 25 + 12);
    EXPECT_EQ(chosen, std::vector<std::string>{"save"});
    EXPECT_TRUE(gui->GetPopups().empty());
}

TEST_F(MenubarTest, PointersOffTheTitlesDoNothing) {
    Pointer(v::Pointer::DOWN, TitleX(0) + 5, 25);
    Pointer(v::Pointer::UP, TitleX(0) + 5, 25);
    // A release on the title itself keeps the menu open.
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    // A press in the bar right of the last title opens nothing and closes nothing.
    bar->OnPointerDown(0, 0, 500, 25);
    EXPECT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], file.get());

    v::RefPtr<v::GUIMenubar> empty(new v::GUIMenubar());
    gui->AddView(empty.get());
    // A bar without titles must cope with a press and leave the other bar's menu open.
    empty->OnPointerDown(0, 0, 5, 5);
    EXPECT_EQ(gui->GetPopups()[0], file.get());
    gui->RemoveView(empty.get());
}

} // namespace
