/*
 * The tests drive a popup selector that sits in a panel, and the menu it opens as a popup of the
 * GUI. One path sets the selection in code and must update label, check mark and menu silently.
 * The other goes through pointer events, from a press on the selector to a click on a menu row,
 * and must notify once when the choice differs. The fixture's handler records the selected index
 * at each notification in changes, so an empty list proves silence. The menu has no parent view,
 * so the selector itself has to pass on width, scale and font size.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_display/v_Pointer.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIPopup.h>
#include <v_gui/v_GUIStandardIcon.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PopupDisplay : public v::Display {
public:
    PopupDisplay(int w, int h) : v::Display(w, h, nullptr) {}
    // Nothing is drawn here, so the display does without a render context and the tests need no
    // window.
    void CreateRenderContext() override {}
};

// A selector of "Red", "Green", "Blue" at (200, 100) inside a panel at (50, 40) of the GUI.
class PopupTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<PopupDisplay>(800, 600);
        v::Display::SetCurrent(display.get());
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
        panel = new v::GUIView({50, 40, 500, 400}, v::ColorRGBA(0, 0, 0, 1));
        gui->AddView(panel);
        panel->Release();
        // The RefPtr takes over the reference from new, so no Release follows as it does for the
        // panel. The fixture can thus still reach the selector during TearDown.
        popup = v::RefPtr<v::GUIPopup>(new v::GUIPopup());
        // The position is relative to the panel: 50 + 150 = 200 and 40 + 60 = 100. In the GUI the
        // selector covers x 200 to 320 and y 100 to 120.
        popup->SetFrame({150, 60, 120, 20});
        popup->AddItem("Red", "red");
        popup->AddItem("Green", "green");
        popup->AddItem("Blue", "blue");
        popup->SelectionChanged.AddHandler(
            v::EventHandler<PopupTest, v::VoidEventArg>(this, &PopupTest::Changed));
        panel->AddView(popup.get());
    }
    void TearDown() override {
        // The order matters: an open menu is closed while the selector and the GUI still exist,
        // and the display, which owns the GUI, goes last. RemoveHandler finds the handler by
        // equality, so a newly built one with the same object and method is enough.
        gui->ClosePopups();
        popup->SelectionChanged.RemoveHandler(
            v::EventHandler<PopupTest, v::VoidEventArg>(this, &PopupTest::Changed));
        popup.reset();
        v::GUI::SetHoveredView(nullptr);
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    void Pointer(int phase, float x, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
    }
    void Click(float x, float y) {
        Pointer(v::Pointer::DOWN, x, y);
        Pointer(v::Pointer::UP, x, y);
    }
    // Opens the menu with a click on the selector and chooses the item's row.
    void Choose(int index) {
        Click(260, 110);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_EQ(gui->GetPopups().size(), 1u);
        v::GUIMenu* menu = popup->GetMenu();
        menu->LayoutIfNeeded();
        const v::Rectangle<float>& f = menu->GetFrame();
        // Aims at the middle of the row: for index 2 that is 2.5 item heights below the menu's
        // top.
        Click(f.x + 40, f.y + menu->GetItemHeight() * (static_cast<float>(index) + 0.5f));
    }
    std::vector<bool> Checks() const {
        // Reads the marks from the menu's rows rather than from the selected index, so the two can
        // be checked against each other.
        std::vector<bool> checks;
        for (int i = 0; i < popup->GetMenu()->GetItemCount(); ++i)
            checks.push_back(popup->GetMenu()->IsItemChecked(i));
        return checks;
    }

public:
    bool Changed(void* sender, v::VoidEventArg&) {
        EXPECT_EQ(sender, popup.get());
        changes.push_back(popup->GetSelectedIndex());
        return false;
    }

protected:
    std::unique_ptr<PopupDisplay> display;
    v::GUI* gui = nullptr;
    v::GUIView* panel = nullptr;
    v::RefPtr<v::GUIPopup> popup;
    std::vector<int> changes;
};

TEST_F(PopupTest, SelectingByIndexTextAndNameMovesTheMarkAndNeverNotifies) {
    EXPECT_EQ(popup->GetSelectedIndex(), -1);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));

    popup->SetSelectedIndex(1);
    EXPECT_EQ(popup->GetLabel()->GetText(), "Green");
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(popup->GetSelectedText(), "Green");
    EXPECT_EQ(popup->GetSelectedName(), "green");

    popup->SelectItemByName("blue");
    EXPECT_EQ(popup->GetSelectedIndex(), 2);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    popup->SelectItemByText("Red");
    EXPECT_EQ(popup->GetSelectedIndex(), 0);
    popup->SelectItemByText("Purple"); // unknown: nothing changes
    popup->SelectItemByName("purple");
    EXPECT_EQ(popup->GetSelectedIndex(), 0);
    EXPECT_EQ(popup->GetLabel()->GetText(), "Red");

    // Out of range clears the selection, the mark and the text.
    for (int index : {5, 3, -2}) {
        // Each round starts from a real selection, so there is something to clear. With three
        // items, 3 is the first index past the end.
        popup->SetSelectedIndex(1);
        popup->SetSelectedIndex(index);
        EXPECT_EQ(popup->GetSelectedIndex(), -1) << index;
        EXPECT_EQ(popup->GetLabel()->GetText(), "") << index;
        EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false})) << index;
        EXPECT_EQ(popup->GetSelectedText(), "");
        EXPECT_EQ(popup->GetSelectedName(), "");
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(PopupTest, TheMarkIconTypeIsAppliedToTheSelectedItem) {
    // The item is selected before the icon type is set, so the type has to reach a mark that is
    // already shown.
    popup->SetSelectedIndex(2);
    popup->SetMarkIconType(v::GUIStandardIcon::CIRCLE_FILLED);
    auto* dot = static_cast<v::GUIStandardIcon*>(popup->GetMenu()->GetItemRow(2)->FindView("dot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->GetType(), v::GUIStandardIcon::CIRCLE_FILLED);
    // Moving the selection sets the old row's icon to NONE and keeps the view, so dot can still be
    // read.
    popup->SetSelectedIndex(0);
    EXPECT_EQ(dot->GetType(), v::GUIStandardIcon::NONE);
}

TEST_F(PopupTest, APressOpensTheMenuBelowTheSelectorAtItsWidth) {
    // The press alone must open the menu. It lands off the selector's corner, so the frame below
    // shows that the menu is placed by the selector and not by the pointer.
    Pointer(v::Pointer::DOWN, 210, 105);
    const std::vector<v::GUIView*> popups = gui->GetPopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], popup->GetMenu());
    const v::Rectangle<float>& f = popup->GetMenu()->GetFrame();
    EXPECT_EQ(f.x, 200.0f);
    // The selector's top at 100 plus its height of 20.
    EXPECT_EQ(f.y, 120.0f);
    EXPECT_EQ(f.w, 120.0f);
    Pointer(v::Pointer::UP, 210, 105);
}

TEST_F(PopupTest, ChoosingAnotherItemNotifiesOnceAndTheSelectedOneNotAtAll) {
    popup->SetSelectedIndex(0);
    // Choosing the item already selected still closes the menu, but changes nothing and so reports
    // nothing.
    Choose(0);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(gui->GetPopups().empty());
    EXPECT_EQ(popup->GetSelectedIndex(), 0);

    Choose(2);
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(popup->GetLabel()->GetText(), "Blue");
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(gui->GetPopups().empty());
}

TEST_F(PopupTest, ASelectorWithoutItemsOpensNothing) {
    // A selection is made first so that removing the items has an index and a label to clear.
    popup->SetSelectedIndex(1);
    popup->RemoveAllItems();
    EXPECT_EQ(popup->GetSelectedIndex(), -1);
    EXPECT_EQ(popup->GetLabel()->GetText(), "");
    Click(260, 110);
    EXPECT_TRUE(gui->GetPopups().empty());
}

TEST_F(PopupTest, TheMenuFollowsTheSelectorsWidthAtLayout) {
    popup->SetWidth(180);
    // The panel is laid out first, then the selector, whose own layout hands the new width to the
    // menu. The menu is not in the panel's tree.
    panel->LayoutIfNeeded();
    popup->LayoutIfNeeded();
    EXPECT_EQ(popup->GetMenu()->GetFrame().w, 180.0f);
}

TEST_F(PopupTest, ScaleAndFontSizeReachTheMenuOutsideTheTree) {
    popup->SetFontSize(18);
    EXPECT_EQ(popup->GetMenu()->GetFontSize(), 18);
    EXPECT_EQ(popup->GetMenu()->GetItemHeight(), 37.5f);
    popup->SetScale(2.0f);
    EXPECT_EQ(popup->GetMenu()->GetScale(), 2.0f);
    EXPECT_EQ(popup->GetMenu()->GetParent(), nullptr);
    popup->SetTextColor(v::ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(popup->GetTextColor(), v::ColorRGBA(1, 0, 0, 1));
    // The text colour also goes to the arrow, so both parts of the selector match.
    EXPECT_EQ(popup->GetArrow()->GetForegroundColor(), v::ColorRGBA(1, 0, 0, 1));
}

TEST_F(PopupTest, TheFactoryMakesASelector) {
    // The RefPtr takes over the reference that Create returns, so nothing has to be released by
    // hand.
    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("popup"));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_NE(dynamic_cast<v::GUIPopup*>(made.get()), nullptr);
}

} // namespace
