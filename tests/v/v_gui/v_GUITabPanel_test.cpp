/*
 * Checks a tab panel and its tab bar without a window, by calling the views' own pointer, scroll
 * and layout methods. The fixture puts the panel in a holder view and records selection and close
 * events, while the visible content views tell which tab is really shown. Layout has to be run by
 * hand before a test reads frames or clicks on a tab. The scrolling fixture adds enough tabs to
 * overflow the bar. It combines a fake clock with explicit animator updates for the sliding row
 * and with DrawContent calls for the repeat of a held button.
 */
#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_base/v_Time.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUIAnimator.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUITabPanel.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITabBar;
using v::GUITabPanel;
using v::GUIView;
using Rect = v::Rectangle<float>;

// A 300 x 200 tab panel at (10, 20) in a holder at the GUI origin, with named content views.
class TabPanelTest : public g2dtest::RecordingTest {
protected:
    TabPanelTest() {
        panel->SetFrame({10, 20, 300, 200});
        // The holder's reference keeps the panel alive after the Release, so the raw pointer is
        // valid for the whole test.
        holder->AddView(panel);
        panel->Release();
        panel->SelectionChanged.AddHandler(
            v::EventHandler<TabPanelTest, v::VoidEventArg>(this, &TabPanelTest::OnChanged));
        panel->TabClose.AddHandler(
            v::EventHandler<TabPanelTest, std::uint64_t>(this, &TabPanelTest::OnClose));
    }
    // The animator is a singleton that outlives the fixture. This body runs before the holder is
    // destroyed, so the update still finds the views alive. In TabScrollTest the fake clock is
    // already gone by then, because members of a derived class are destroyed first.
    ~TabPanelTest() override { v::GUIAnimator::Get().Update(); }

    // The name serves as both tab title and view name, so a test can tell whether the two still
    // belong together after a swap. The returned pointer is borrowed from the panel and lasts as
    // long as the tab holds the view.
    GUIView* Add(const std::string& name) {
        auto* view = new GUIView();
        view->SetName(name);
        panel->AddTab(name, view);
        view->Release();
        return view;
    }
    void AddTabs(int n) {
        for (int i = 0; i < n; ++i)
            Add("t" + std::to_string(i));
    }
    void Layout() {
        // Several passes let changes made during one layout, such as buttons appearing and
        // narrowing the clip view, settle in the next.
        for (int i = 0; i < 4; ++i)
            holder->LayoutIfNeeded();
    }
    // Reads visibility from the content container and not from the selected index, so a selection
    // that fails to switch the content is noticed.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (GUIView* view : panel->GetContentContainer()->GetChildren())
            if (view->IsVisible())
                names.push_back(view->GetName());
        return names;
    }
    // A click (press and release inside) on a tab button, in GUI space.
    void Click(std::size_t index, int button = 0) {
        v::GUITabBarButton* tab = panel->GetTabBar()->GetButton(index);
        // ConvertToGUI is given a point in the space the frame is expressed in, so the frame's x
        // and y are part of it. The handlers are called directly, without a hit test, so the click
        // reaches the tab even if another view covers it.
        const glm::vec2 centre = tab->ConvertToGUI(
            {tab->GetFrame().x + tab->GetFrame().w / 2, tab->GetFrame().y + tab->GetFrame().h / 2});
        tab->OnPointerDown(0, button, centre.x, centre.y);
        tab->OnPointerUp(0, button, centre.x, centre.y);
    }
    bool OnChanged(void* sender, v::VoidEventArg&) {
        EXPECT_EQ(sender, panel);
        // The index and the visible views are captured during the event, which lets a test prove
        // that the content was switched before handlers run. changedShown keeps the latest event's
        // views only.
        changes.push_back(panel->GetSelectedIndex());
        changedShown = Shown();
        return false;
    }
    bool OnClose(void*, std::uint64_t& index) {
        // Closing is merely a request: this handler records the index and removes nothing, so the
        // tab count stays the same.
        closes.push_back(index);
        return false;
    }

    v::RefPtr<GUIView> holder{new GUIView({0, 0, 800, 600}, v::ColorRGBA(0.0f, 0.0f))};
    GUITabPanel* panel = new GUITabPanel();
    std::vector<int> changes;
    std::vector<std::string> changedShown;
    std::vector<std::uint64_t> closes;
};

TEST_F(TabPanelTest, FreshPanelLayout) {
    AddTabs(2);
    Layout();
    GUITabBar* bar = panel->GetTabBar();
    // Adding tabs selects none of them, so no content view is visible until a click or SelectTab.
    EXPECT_EQ(panel->GetSelectedIndex(), -1);
    EXPECT_TRUE(Shown().empty());
    // Frames are relative to the parent, hence 0, 0 for a panel at 10, 20. The bar is 25 high and
    // a gap of 1 follows, so the content starts at 26 and gets 200 - 26 = 174. Tabs have the same
    // gap: 110 + 1 = 111.
    EXPECT_EQ(bar->GetFrame(), Rect(0, 0, 300, 25));
    EXPECT_EQ(bar->GetButton(0)->GetFrame().h, 25.0f);
    EXPECT_EQ(bar->GetButton(0)->GetFrame().w, 110.0f);
    EXPECT_EQ(bar->GetButton(1)->GetFrame().x, 111.0f);
    EXPECT_EQ(panel->GetContentContainer()->GetFrame(), Rect(0, 26, 300, 174));
    EXPECT_TRUE(panel->GetTabView(0)->GetFlag(v::GUIViewFlag::TAB_SCOPE));
    EXPECT_EQ(bar->GetTabTitle(1), "t1");
    // With two tabs, index 2 is one past the end; the getters answer with an empty title and a
    // null view.
    EXPECT_EQ(bar->GetTabTitle(2), "");
    EXPECT_EQ(panel->GetTabView(2), nullptr);
    EXPECT_TRUE(bar->GetButton(0)->GetToggleMode());
    EXPECT_TRUE(bar->GetButton(0)->GetLabel()->GetShadow());
}

TEST_F(TabPanelTest, ClickingSelectsOnceAndTheSelectedTabChangesNothing) {
    AddTabs(3);
    Layout();
    Click(1);
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(changedShown, std::vector<std::string>{"t1"}); // switched before the event
    EXPECT_TRUE(panel->GetTabBar()->GetButton(1)->IsOn());
    // The buttons are in toggle mode, where a second click could switch the tab off. The selected
    // tab has to stay on, and no second event may come.
    Click(1);
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(Shown(), std::vector<std::string>{"t1"});
    Click(2);
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    EXPECT_FALSE(panel->GetTabBar()->GetButton(1)->IsOn());
    EXPECT_EQ(Shown(), std::vector<std::string>{"t2"});
}

TEST_F(TabPanelTest, AMiddleClickAsksToCloseAndSelectsNothing) {
    AddTabs(3);
    Layout();
    // Selecting from code raises no SelectionChanged, which is why the list of changes is still
    // empty at the end.
    panel->SelectTab(0);
    Click(2, 1);
    EXPECT_EQ(closes, std::vector<std::uint64_t>{2});
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(panel->GetSelectedIndex(), 0);
    EXPECT_EQ(panel->GetTabCount(), 3u);
}

TEST_F(TabPanelTest, RemovingTabsKeepsOrMovesTheSelection) {
    // Three tabs t0 to t2 are made for each case; shown lists the content views left visible after
    // the removal.
    struct Case {
        int selected;
        std::size_t removed;
        int expected;
        std::vector<std::string> shown;
    };
    // Removing the selected tab selects the one before it: 2 becomes 1, but 0 becomes -1 and
    // nothing is shown although two tabs remain. Removing an earlier tab shifts the index from 2
    // to 1 with t2 still shown. A later tab or the invalid index 5 changes nothing.
    const std::vector<Case> cases{
        {2, 2, 1, {"t1"}}, {0, 0, -1, {}}, {2, 0, 1, {"t2"}}, {0, 2, 0, {"t0"}}, {1, 5, 1, {"t1"}},
    };
    for (const Case& c : cases) {
        panel->RemoveAllTabs();
        AddTabs(3);
        panel->SelectTab(c.selected);
        panel->RemoveTab(c.removed);
        EXPECT_EQ(panel->GetSelectedIndex(), c.expected) << c.selected << " " << c.removed;
        EXPECT_EQ(panel->GetTabBar()->GetSelected(), c.expected);
        EXPECT_EQ(Shown(), c.shown);
        // A removed tab must take its content view along, or hidden views would pile up in the
        // container.
        EXPECT_EQ(panel->GetContentContainer()->GetChildCount(), panel->GetTabCount());
    }
}

TEST_F(TabPanelTest, ATabButtonKeptPastItsRemovalNoLongerReachesTheBar) {
    AddTabs(2);
    Layout();
    // Holds a reference of its own, so the button survives RemoveTab and its handler lists can
    // still be read.
    const v::RefPtr<v::GUITabBarButton> kept(panel->GetTabBar()->GetButton(1), true);
    ASSERT_EQ(kept->Pressed.CountHandlers(), 1u);
    ASSERT_EQ(kept->CloseRequested.CountHandlers(), 1u);
    panel->RemoveTab(1);
    // A handler left on the button would let a late press act on a tab that the bar no longer has.
    EXPECT_EQ(kept->Pressed.CountHandlers(), 0u);
    EXPECT_EQ(kept->CloseRequested.CountHandlers(), 0u);
    // The tab left keeps its own.
    EXPECT_EQ(panel->GetTabBar()->GetButton(0)->Pressed.CountHandlers(), 1u);
    Click(0);
    EXPECT_EQ(changes, std::vector<int>{0});
}

TEST_F(TabPanelTest, InsertingKeepsTheSameTabSelected) {
    AddTabs(3);
    panel->SelectTab(1);
    auto* view = new GUIView();
    view->SetName("new");
    // Inserting at the selected position pushes t1 from index 1 to 2. The selection follows the
    // tab and not the number, and the new view starts hidden.
    panel->InsertTab(1, "new", view);
    view->Release();
    EXPECT_EQ(panel->GetSelectedIndex(), 2);
    EXPECT_EQ(Shown(), std::vector<std::string>{"t1"});
    EXPECT_FALSE(view->IsVisible());
    auto* last = new GUIView();
    // An index past the end appends: there are four tabs by now, so the new one gets index 4.
    panel->InsertTab(99, "last", last);
    last->Release();
    EXPECT_EQ(panel->GetTabView(4), last);
    EXPECT_EQ(panel->GetSelectedIndex(), 2);
}

TEST_F(TabPanelTest, HiddenTabsShowNoContent) {
    AddTabs(3);
    panel->SelectTab(1);
    // Hiding the selected tab hides its content without showing a neighbour's; making it visible
    // again brings the same content back.
    panel->SetTabVisible(1, false);
    EXPECT_TRUE(Shown().empty());
    panel->SetTabVisible(1, true);
    EXPECT_EQ(Shown(), std::vector<std::string>{"t1"});
    panel->SetTabVisible(2, false);
    // A hidden tab can be selected, but then neither its content nor that of the tab selected
    // before is shown.
    panel->SelectTab(2);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(panel->IsTabVisible(2));
    EXPECT_FALSE(panel->IsTabVisible(7));
}

TEST_F(TabPanelTest, SwappingFollowsTheSelection) {
    AddTabs(3);
    panel->SelectTab(0);
    // Title, content view and pressed state all move with the tab, so the selection goes from 0 to
    // 2 and t0 stays visible.
    panel->SwapTabs(0, 2);
    EXPECT_EQ(panel->GetSelectedIndex(), 2);
    EXPECT_EQ(panel->GetTabView(2)->GetName(), "t0");
    EXPECT_EQ(panel->GetTabBar()->GetTabTitle(2), "t0");
    EXPECT_EQ(panel->GetTabBar()->GetTabTitle(0), "t2");
    EXPECT_TRUE(panel->GetTabBar()->GetButton(2)->IsOn());
    EXPECT_FALSE(panel->GetTabBar()->GetButton(0)->IsOn());
    EXPECT_EQ(Shown(), std::vector<std::string>{"t0"});
    // An index out of range leaves both tabs where they were.
    panel->SwapTabs(1, 5);
    EXPECT_EQ(panel->GetTabView(1)->GetName(), "t1");
}

TEST_F(TabPanelTest, BarOnTheLeftIsVertical) {
    AddTabs(2);
    // On the left the bar is one tab wide, 110, and as high as the panel. The tabs are stacked 30
    // high with a gap of 1, so the second starts at 31, and the content starts at 110 + 1.
    panel->SetTabBarPosition(3);
    Layout();
    GUITabBar* bar = panel->GetTabBar();
    EXPECT_EQ(panel->GetChild(0), bar);
    EXPECT_EQ(bar->GetFrame(), Rect(0, 0, 110, 200));
    EXPECT_EQ(bar->GetButton(1)->GetFrame().y, 31.0f);
    EXPECT_EQ(bar->GetButton(1)->GetFrame().w, 110.0f);
    EXPECT_EQ(panel->GetContentContainer()->GetFrame().x, 111.0f);
    auto* backIcon = static_cast<v::GUIStandardIcon*>(bar->GetBackButton()->FindView("icon"));
    auto* forwardIcon = static_cast<v::GUIStandardIcon*>(bar->GetForwardButton()->FindView("icon"));
    EXPECT_EQ(backIcon->GetType(), v::GUIStandardIcon::TRIANGLE_UP);
    EXPECT_EQ(forwardIcon->GetType(), v::GUIStandardIcon::TRIANGLE_DOWN);
    EXPECT_EQ(backIcon->GetFrame().w, 4.0f);

    // 4 is stored and changes nothing.
    panel->SetTabBarPosition(4);
    // The panel reports 4 while the bar keeps 3, so the two getters may disagree after an unknown
    // position.
    EXPECT_EQ(panel->GetTabBarPosition(), 4);
    EXPECT_EQ(panel->GetChild(0), bar);
    EXPECT_EQ(bar->GetPosition(), 3);
    // Back on top from another side, the bar takes the tab height.
    panel->SetTabBarPosition(0);
    Layout();
    EXPECT_EQ(bar->GetFrame(), Rect(0, 0, 300, 30));
    EXPECT_EQ(backIcon->GetType(), v::GUIStandardIcon::TRIANGLE_LEFT);
    // Position 2 places the bar after the content container in the child order, where the other
    // sides tried here have it first.
    panel->SetTabBarPosition(2);
    EXPECT_EQ(panel->GetChild(1), bar);
}

// --- Scrolling

TEST_F(TabPanelTest, FittingTabsHideTheScrollButtonsAndIgnoreTheWheel) {
    // Two tabs take 110 + 1 + 110 = 221 of the 300 wide bar, so there is nothing to scroll or
    // clip.
    AddTabs(2);
    Layout();
    GUITabBar* bar = panel->GetTabBar();
    EXPECT_FALSE(bar->GetBackButton()->IsVisible());
    EXPECT_FALSE(bar->GetForwardButton()->IsVisible());
    EXPECT_FALSE(bar->GetClipView()->GetFlag(v::GUIViewFlag::CLIP));
    // A step is a share of the distance the row can travel. A fitting row has no such distance, so
    // the position must stay 0 and not be calculated from it.
    bar->OnScroll(0, 0, 0, -1);
    EXPECT_EQ(bar->GetScrollPosition(), 0.0f);
    EXPECT_EQ(bar->GetRowView()->GetFrame().x, 0.0f);
    // Mode 1 shows the buttons over a row that fits, and a step does nothing.
    bar->SetScrollButtonMode(1);
    Layout();
    EXPECT_TRUE(bar->GetBackButton()->IsVisible());
    bar->Scroll(false);
    EXPECT_EQ(bar->GetScrollPosition(), 0.0f);
    bar->Scroll(true);
    EXPECT_EQ(bar->GetScrollPosition(), 0.0f);
    EXPECT_EQ(bar->GetRowView()->GetFrame().x, 0.0f);
}

// Eight tabs overflow the bar here. The scroll position is a fraction from 0 to 1 of the row's
// travel, not a number of pixels.
class TabScrollTest : public TabPanelTest {
protected:
    void SetUp() override {
        TabPanelTest::SetUp();
        // Needed as the target for DrawContent, through which the repeat of a held button
        // advances.
        graphics = std::make_unique<v::Graphics2D>(64, 64, 1024u, 4096u);
        AddTabs(8); // 8 x 110 + 7 = 887 in a 300 wide bar
        Layout();
        bar = panel->GetTabBar();
    }
    // The row's width less the clip view's.
    float Travel() const { return bar->GetRowView()->GetFrame().w - bar->GetClipView()->GetFrame().w; }

    // As a member, the fake clock is in place before SetUp builds the tabs and stays for the whole
    // test.
    testsupport::FakeClock clock;
    std::unique_ptr<v::Graphics2D> graphics;
    GUITabBar* bar = nullptr;
};

TEST_F(TabScrollTest, OverflowingTabsShowBothButtonsWithoutInput) {
    EXPECT_TRUE(bar->GetBackButton()->IsVisible());
    EXPECT_TRUE(bar->GetForwardButton()->IsVisible());
    EXPECT_TRUE(bar->GetClipView()->GetFlag(v::GUIViewFlag::CLIP));
    EXPECT_EQ(bar->GetRowView()->GetFrame().w, 887.0f);
    EXPECT_EQ(bar->GetBackButton()->GetFrame().w, 30.0f);
    // Two buttons of 30 and a gap of 1 beside each leave 238, so the row can travel 887 - 238 =
    // 649.
    EXPECT_EQ(bar->GetClipView()->GetFrame().w, 300.0f - 60.0f - 2.0f);
}

TEST_F(TabScrollTest, EachStepMovesThreeQuartersOfATabAnimated) {
    const float travel = Travel();
    bar->OnScroll(0, 0, 0, -1); // forward
    // Three quarters of 110 is 82.5 pixels, or about 0.127 of the 649 pixel travel. The position
    // takes the new value at once; the row's frame follows only when the animator is updated.
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 110.0f / travel * 0.75f);
    // The row slides at one millisecond per pixel.
    EXPECT_EQ(bar->GetRowView()->GetFrame().x, 0.0f);
    // Half of the 82.5 ms slide: the row is halfway there. The next 100 ms go beyond its end, and
    // the row must stop at -82.5.
    clock.AdvanceMillis(41.25);
    v::GUIAnimator::Get().Update();
    EXPECT_NEAR(bar->GetRowView()->GetFrame().x, -41.25f, 0.01f);
    clock.AdvanceMillis(100);
    v::GUIAnimator::Get().Update();
    EXPECT_NEAR(bar->GetRowView()->GetFrame().x, -82.5f, 0.01f);
    // Far forward clamps at the end, where the last tab meets the clip's end.
    for (int i = 0; i < 10; ++i)
        bar->Scroll(false);
    EXPECT_EQ(bar->GetScrollPosition(), 1.0f);
    // The row still has 649 - 82.5 = 566.5 pixels to go, so 1000 ms are enough to finish the
    // slide.
    clock.AdvanceMillis(1000);
    v::GUIAnimator::Get().Update();
    EXPECT_NEAR(bar->GetRowView()->GetFrame().x, -travel, 0.01f);
    bar->OnScroll(0, 0, 0, 1); // backward
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 1.0f - 110.0f / travel * 0.75f);
}

TEST_F(TabScrollTest, AHeldButtonRepeatsAfter300ThenEvery80Milliseconds) {
    v::GUIButton* forward = bar->GetForwardButton();
    const glm::vec2 at = forward->ConvertToGUI({forward->GetFrame().x + 5, forward->GetFrame().y + 5});
    const float step = 110.0f / Travel() * 0.75f;
    // The clock moves before the draw, since DrawContent compares the current time with the press
    // or the last step. One call makes at most one step in this test, even after a long gap.
    const auto frame = [&](double millis) {
        clock.AdvanceMillis(millis);
        bar->DrawContent(*graphics);
    };
    forward->OnPointerDown(0, 0, at.x, at.y);
    EXPECT_TRUE(forward->IsOn());
    EXPECT_EQ(bar->GetScrollPosition(), 0.0f); // a press alone takes no step
    frame(300);                                // not more than 300 ms since the press
    EXPECT_EQ(bar->GetScrollPosition(), 0.0f);
    frame(1); // past 300 ms: repeating from now on, no step yet
    EXPECT_EQ(bar->GetScrollPosition(), 0.0f);
    frame(1); // the first repeated step
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), step);
    frame(80); // then not before more than 80 ms have passed
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), step);
    // 81 ms after the first repeated step, the first moment that counts as more than 80.
    frame(1);
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 2 * step);
    frame(81);
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 3 * step);
    // The release after repeating takes no extra step.
    forward->OnPointerUp(0, 0, at.x, at.y);
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 3 * step);
    // 500 ms would be long enough to repeat if the button were still taken as held.
    frame(500);
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 3 * step);
    // A quick click takes exactly one step.
    forward->OnPointerDown(0, 0, at.x, at.y);
    frame(10);
    // Released before the delay has passed, so the step comes from the release itself.
    forward->OnPointerUp(0, 0, at.x, at.y);
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 4 * step);
    // The back button steps backward.
    v::GUIButton* back = bar->GetBackButton();
    const glm::vec2 b = back->ConvertToGUI({back->GetFrame().x + 5, back->GetFrame().y + 5});
    back->OnPointerDown(0, 0, b.x, b.y);
    back->OnPointerUp(0, 0, b.x, b.y);
    EXPECT_FLOAT_EQ(bar->GetScrollPosition(), 3 * step);
}

TEST_F(TabScrollTest, ScrollButtonsWinTheHitTestOverTabsBelowThem) {
    // The panel starts at 10, 20 and is 300 wide, so this point is 10 inside its right edge, on
    // the 30 wide forward button. The row runs on beneath it, so the button must be tried before
    // the tabs.
    const glm::vec2 onForward(10 + 300 - 10, 20 + 10);
    EXPECT_EQ(holder->HitTest(onForward, v::GUIViewFlag::TAKES_POINTERS), bar->GetForwardButton());
    EXPECT_EQ(holder->HitTest({10 + 40 + 5, 20 + 10}, v::GUIViewFlag::TAKES_POINTERS), bar->GetButton(0));
    // The panel tries its children first to last and is hit itself elsewhere.
    EXPECT_EQ(holder->HitTest({10 + 150, 20 + 100}, v::GUIViewFlag::COUNT), panel->GetContentContainer());
}

} // namespace
