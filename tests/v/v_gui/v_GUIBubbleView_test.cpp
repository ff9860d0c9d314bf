/*
 * Exercises a row of text bubbles through selection, drag reordering, delete requests and
 * replacement of the texts. The fixture writes the view's three events into one log as text, so a
 * test checks their order as well as their number. Pointer samples go through the GUI and are
 * followed by a layout, while keys are handed straight to the view. The view changes the order
 * itself during a drag, but for deletion it only asks its listener.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIBubbleView.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIMenu.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using v::GUIBubbleView;
using Log = std::vector<std::string>;

using BubbleDisplay = guitest::WindowlessDisplay<400, 300>;

class BubbleViewTest : public g2dtest::RecordingTest {
public:
    bool OnSelection(void*, v::VoidEventArg&) {
        // The event carries no index, so the log records what the view answers at the moment of
        // the event.
        log.push_back("selection " + std::to_string(view->GetSelectedIndex()));
        return false;
    }
    bool OnDelete(void*, int& index) {
        log.push_back("delete " + std::to_string(index));
        return false;
    }
    bool OnMoved(void*, std::pair<int, int>& move) {
        log.push_back("moved " + std::to_string(move.first) + " " + std::to_string(move.second));
        return false;
    }

protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        view = new GUIBubbleView();
        gui->AddView(view);
        view->Release();
        view->SetFrame({0, 0, 300, 100});
        view->SelectionChanged.AddHandler(
            v::EventHandler<BubbleViewTest, v::VoidEventArg>(this, &BubbleViewTest::OnSelection));
        view->DeleteRequested.AddHandler(
            v::EventHandler<BubbleViewTest, int>(this, &BubbleViewTest::OnDelete));
        view->BubbleMoved.AddHandler(
            v::EventHandler<BubbleViewTest, std::pair<int, int>>(this, &BubbleViewTest::OnMoved));
        // Bubbles 40 wide at x 3, 47 and 91, y 3, 20 high.
        view->SetBubbles({"a", "b", "c"});
        for (int i = 0; i < 3; ++i) {
            // Fixed widths keep the positions independent of how wide the texts are drawn: each
            // bubble starts 40 + 4 after the one before.
            view->GetBubble(i)->SetAutoWidth(false);
            view->GetBubble(i)->SetWidth(40);
        }
        view->LayoutIfNeeded();
    }
    void TearDown() override {
        v::GUI::SetHoveredView(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    void Send(int phase, float x, float y, int button = v::Pointer::LEFT) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        p.button = button;
        gui->DeliverPointer(p);
        // A drag can reorder the bubbles, so they are laid out again before the next sample is
        // tested against their places.
        view->LayoutIfNeeded();
    }
    bool Key(int key, int action) {
        v::Display::KeyEventData k;
        k.key = key;
        k.action = action;
        // Goes past the GUI, so no keyboard focus is needed; the result tells whether the view
        // used the key.
        return view->OnKey(k);
    }
    std::string Order() const {
        std::string out;
        for (const std::string& t : view->GetBubbles())
            out += t;
        return out;
    }

    BubbleDisplay display;
    v::GUI* gui = nullptr;
    GUIBubbleView* view = nullptr;
    Log log;
};

TEST_F(BubbleViewTest, PressesSelectAndClearWithTheirColours) {
    EXPECT_EQ(view->GetBubble(0)->GetFrame(), (v::Rectangle<float>{3, 3, 40, 20}));
    Send(v::Pointer::DOWN, 10, 10);
    Send(v::Pointer::UP, 10, 10);
    // The second click on the selected bubble must fire nothing, which is why the log below holds
    // a single "selection 0" before the clearing.
    Send(v::Pointer::DOWN, 10, 10);
    Send(v::Pointer::UP, 10, 10);
    EXPECT_EQ(view->GetBubble(0)->GetBackgroundColor(), v::ColorRGBA(1, 1, 0, 1));
    // Between bubbles: cleared, and the bubble gets its own colour back.
    view->SetBubbleColor(0, v::ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(view->GetBubble(0)->GetBackgroundColor(), v::ColorRGBA(0, 0, 1, 1));
    view->SetSelectedIndex(0);
    // The first bubble ends at 43 and the second starts at 47, so 45 hits neither.
    Send(v::Pointer::DOWN, 45, 10);
    Send(v::Pointer::UP, 45, 10);
    EXPECT_EQ(view->GetBubble(0)->GetBackgroundColor(), v::ColorRGBA(0, 0, 1, 1));
    // Without reordering a drag only selects.
    Send(v::Pointer::DOWN, 10, 10);
    Send(v::Pointer::MOVE, 120, 10);
    Send(v::Pointer::UP, 120, 10);
    EXPECT_EQ(Order(), "abc");
    EXPECT_EQ(log, (Log{"selection 0", "selection -1", "selection 0"}));

    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    ASSERT_TRUE(factories.count("bubbleView"));
    v::GUIView* made = factories.at("bubbleView")->Create();
    EXPECT_NE(dynamic_cast<GUIBubbleView*>(made), nullptr);
    made->Release();
}

TEST_F(BubbleViewTest, DraggingReordersAndReportsOnRelease) {
    view->SetReorderable(true);
    Send(v::Pointer::DOWN, 10, 10);
    EXPECT_TRUE(view->IsDragging());
    // The bubble was grabbed 7 to the right of its left edge, so at pointer x 85 that edge is at
    // 78, far enough along for "a" to pass both others.
    Send(v::Pointer::MOVE, 40, 10);
    Send(v::Pointer::MOVE, 85, 10);
    EXPECT_EQ(Order(), "bca");
    EXPECT_EQ(view->GetSelectedIndex(), 2);
    // However far the pointer goes, the bubble stays inside the view.
    Send(v::Pointer::MOVE, 5000, 5000);
    // The view's height fits its one row: 3 + 20 + 3.
    EXPECT_EQ(view->GetFrame().h, 26.0f);
    // The limits are the view's size less the bubble's: 300 - 40 = 260 and 26 - 20 = 6.
    EXPECT_EQ(view->GetDragPosition(), (glm::vec2{260, 6}));
    Send(v::Pointer::MOVE, 85, 10);
    Send(v::Pointer::UP, 85, 10);
    EXPECT_FALSE(view->IsDragging());
    EXPECT_TRUE(view->GetBubble(2)->IsEnabled());
    // The index was already 2 during the drag, yet the move and the new selection are reported
    // only at the release, the move first and as one step from 0 to 2.
    EXPECT_EQ(log, (Log{"selection 0", "moved 0 2", "selection 2"}));

    // There and back again: no report.
    log.clear();
    Send(v::Pointer::DOWN, 100, 10);
    Send(v::Pointer::MOVE, 60, 10);
    EXPECT_EQ(Order(), "bac");
    Send(v::Pointer::MOVE, 100, 10);
    EXPECT_EQ(Order(), "bca");
    Send(v::Pointer::UP, 100, 10);
    // The bubble was already selected and ends at the index where the drag began, so neither a
    // selection nor a move is logged.
    EXPECT_EQ(log, (Log{}));
}

TEST_F(BubbleViewTest, DeleteActsOnReleaseAndSetBubblesKeepsTheSelectionValid) {
    EXPECT_FALSE(Key(261, 0)) << "no selection";
    view->SetSelectedIndex(2);
    EXPECT_FALSE(Key(261, 2)) << "a press does nothing";
    EXPECT_TRUE(Key(261, 0));
    // The first request removed nothing, so the selection still stands and the second key code
    // asks for the same index.
    EXPECT_TRUE(Key(259, 0));
    EXPECT_EQ(log, (Log{"delete 2", "delete 2"}));

    // A secondary release with a selection opens the menu below the bubble; "OK" asks for deletion.
    log.clear();
    Send(v::Pointer::DOWN, 100, 10, v::Pointer::RIGHT);
    Send(v::Pointer::UP, 100, 10, v::Pointer::RIGHT);
    EXPECT_EQ(view->GetSelectedIndex(), 2);
    ASSERT_NE(view->GetMenu()->GetParent(), nullptr) << "shown as a popup";
    // Fires the menu's event directly in place of a click on its item.
    view->GetMenu()->ItemSelected.Notify(view->GetMenu());
    EXPECT_EQ(log, (Log{"delete 2"}));
    gui->ClosePopups();

    view->SetBubbles({"x", "y"});
    EXPECT_EQ(Order(), "xy");
    // Index 2 no longer exists among two bubbles, so the selection is dropped.
    EXPECT_EQ(view->GetSelectedIndex(), -1);
    view->SetSelectedIndex(5);
    EXPECT_EQ(view->GetSelectedIndex(), -1) << "past the last bubble is ignored";
    view->SetSelectedIndex(1);
    view->SetBubbles({"p", "q", "r"});
    // The selection is kept by index and not by text: 1 was "y" and is now "q".
    EXPECT_EQ(view->GetSelectedIndex(), 1);
    EXPECT_EQ(Order(), "pqr");
}

} // namespace
