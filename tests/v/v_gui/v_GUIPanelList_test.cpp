/*
 * The tests send pointer events through the GUI of a 400 x 600 windowless display into one panel
 * list and check what it does with them. They cover the open state, the closing animation, the
 * line between a click and a drag, and reordering. The fixture's two handlers copy what the list
 * reports into toggled and moves, which the tests compare with the expected sequence. Pointer
 * positions come from the panels' current frames, so a layout has to run after a change before the
 * next position is read. Animation tests replace the clock, so time passes only where they set it.
 */
#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIAnimator.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIPanelList.h>
#include <v_gui/v_GUIStandardIcon.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using v::GUIPanelList;
using Moves = std::vector<std::pair<int, int>>;

using PanelDisplay = guitest::WindowlessDisplay<400, 600>;

class PanelListTest : public g2dtest::RecordingTest {
public:
    bool OnToggled(void*, v::VoidEventArg&) {
        // The event carries no data, so the index is read from the list while the event is being
        // delivered.
        toggled.push_back(static_cast<int>(list->GetLastToggled()));
        return false;
    }
    bool OnMoved(void*, std::pair<int, int>& move) {
        moves.push_back(move);
        return false;
    }

protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        list = new GUIPanelList();
        gui->AddView(list);
        // Gives up the reference from new; the view tree keeps the list alive from here, and the
        // raw pointer is only borrowed.
        list->Release();
        list->SetFrame({0, 0, 300, 600});
        list->PanelToggled.AddHandler(
            v::EventHandler<PanelListTest, v::VoidEventArg>(this, &PanelListTest::OnToggled));
        list->PanelMoved.AddHandler(
            v::EventHandler<PanelListTest, std::pair<int, int>>(this, &PanelListTest::OnMoved));
    }
    void TearDown() override {
        // The hovered view is static, while the display is a member that is destroyed only after
        // TearDown. Clearing it here keeps a view of this test from staying hovered in the next
        // one.
        v::GUI::SetHoveredView(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    // Panels named p0, p1, ... with content of the given height, open.
    void Fill(int count, float contentHeight) {
        for (int i = 0; i < count; ++i) {
            auto* content = new v::GUIView();
            content->SetName("p" + std::to_string(i));
            content->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1, 1);
            content->SetHeight(contentHeight);
            list->AddPanel("title " + std::to_string(i), content);
            content->Release();
        }
        // Gives the panels their frames, which HeaderY needs for the pointer positions.
        list->LayoutIfNeeded();
    }
    void Send(int phase, float x, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
    }
    // The order of the panels by their content names.
    std::string Order() const {
        // Cuts the six characters of "title " from each header's title, so "title 0" to "title 4"
        // read "01234". A title shorter than six characters would make substr throw.
        std::string out;
        for (std::size_t i = 0; i < list->GetPanelCount(); ++i)
            out += list->GetPanelHeader(i)->GetTitle().substr(6);
        return out;
    }
    // Ten units below the panel's top lies inside its header, which is 25 high. The list sits at
    // the GUI's origin, so the panel's y serves as the pointer's y. The index means the panel that
    // stands there now, so after a reorder the same index gives another panel.
    float HeaderY(std::size_t i) const { return list->GetPanel(i)->GetFrame().y + 10.0f; }
    // A press and release on the panel's header.
    void Click(std::size_t i) {
        Send(v::Pointer::DOWN, 50, HeaderY(i));
        Send(v::Pointer::UP, 50, HeaderY(i));
    }

    PanelDisplay display;
    v::GUI* gui = nullptr;
    GUIPanelList* list = nullptr;
    std::vector<int> toggled;
    Moves moves;
};

TEST_F(PanelListTest, InsertingOpenStateDepthAndIndexOperations) {
    // A panel takes its first open state from its content's visibility: this one starts closed,
    // the visible one from Fill starts open.
    auto* hidden = new v::GUIView();
    hidden->SetVisible(false);
    list->AddPanel("closed", hidden);
    hidden->Release();
    Fill(1, 40);
    EXPECT_FALSE(list->IsPanelOpen(0));
    EXPECT_TRUE(list->IsPanelOpen(1));
    EXPECT_EQ(list->GetPanelHeader(1)->GetFrame().h, 25.0f);

    GUIPanelList nested(2);
    nested.AddPanel("x", nullptr);
    EXPECT_EQ(static_cast<v::GUILayout*>(nested.GetPanelHeader(0)->GetLayout())->GetPadding().left, 31.0f);

    // Index operations at the count do nothing; an insert there appends.
    const std::size_t n = list->GetPanelCount();
    list->RemovePanel(n);
    list->SetPanelOpen(n, true, false);
    list->SetPanelVisible(n, false);
    list->SetPanelTitle(n, "t");
    list->SetPanelIcon(n, 3);
    EXPECT_EQ(list->GetPanelHeader(n), nullptr);
    EXPECT_EQ(list->GetPanelContent(n), nullptr);
    EXPECT_FALSE(list->IsPanelOpen(n));
    EXPECT_EQ(list->GetPanelCount(), n);
    // Two panels exist here, so n is 2 and the new panel becomes the third. A panel without
    // content is accepted.
    list->InsertPanel(n, "appended", nullptr);
    EXPECT_EQ(list->IndexOfPanelWithTitle("appended"), static_cast<int>(n));

    // Icons, titles and lookups.
    list->SetPanelIcon(0, 3);
    EXPECT_TRUE(list->GetPanelHeader(0)->GetIcon()->IsVisible());
    // Type 0 hides the icon view but leaves it in the header, so GetIcon can still be asked.
    list->SetPanelIcon(0, 0);
    EXPECT_FALSE(list->GetPanelHeader(0)->GetIcon()->IsVisible());
    // The titles are now "closed", "title 0", "title 0", so the search has two matches and must
    // give index 1.
    list->SetPanelTitle(2, "title 0");
    EXPECT_EQ(list->IndexOfPanelWithTitle("title 0"), 1) << "the first of equal titles";
    // Content views are named "content" when they join a panel.
    EXPECT_EQ(list->IndexOfPanelWithContentName("content"), 0);
    EXPECT_EQ(list->IndexOfPanelWithContentName("p0"), -1);

    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    ASSERT_TRUE(factories.count("panelList"));
    // Create hands over a reference, which the Release at the end gives back.
    v::GUIView* made = factories.at("panelList")->Create();
    ASSERT_NE(dynamic_cast<GUIPanelList*>(made), nullptr);
    EXPECT_EQ(static_cast<GUIPanelList*>(made)->GetNestingDepth(), 0u);
    made->Release();
}

TEST_F(PanelListTest, ClosingAnimatesThenRestoresTheSizing) {
    // The clock has to be replaced before the click, since the animation takes its start time from
    // it. Started at 0 and lasting 60 ms, it is half done at 30.
    testsupport::FakeClock clock;
    Fill(2, 250);
    const v::GUISizing before = list->GetPanel(0)->GetSizing();
    Send(v::Pointer::DOWN, 50, HeaderY(0));
    Send(v::Pointer::UP, 50, HeaderY(0));
    EXPECT_EQ(toggled, (std::vector<int>{0}));
    EXPECT_FALSE(list->IsPanelOpen(0));
    EXPECT_TRUE(list->IsPanelOpen(1)) << "other panels stay open";
    v::GUIView* panel = list->GetPanel(0);
    EXPECT_TRUE(list->GetPanelContent(0)->IsVisible()) << "shown while animating";
    // The content stays visible while its panel shrinks, so the panel has to cut off what no
    // longer fits.
    EXPECT_TRUE(panel->GetFlag(v::GUIViewFlag::CLIP));
    ASSERT_TRUE(v::GUIAnimator::Get().IsAnimating(panel));
    clock.SetMillis(30);
    v::GUIAnimator::Get().Update();
    // Only the content's share shrinks, the header keeps its 25: 25 + 250 x 0.5 = 150.
    EXPECT_FLOAT_EQ(panel->GetFrame().h, 25.0f + 250.0f * 0.5f);
    clock.SetMillis(59);
    v::GUIAnimator::Get().Update();
    EXPECT_TRUE(v::GUIAnimator::Get().IsAnimating(panel)) << "60 ms in all";
    clock.SetMillis(61);
    v::GUIAnimator::Get().Update();
    EXPECT_FALSE(v::GUIAnimator::Get().IsAnimating(panel));
    // The animation works with a fixed sizing of its own. Its end has to give back the old sizing,
    // drop the clipping and only then leave the content hidden.
    EXPECT_EQ(panel->GetSizing(), before);
    EXPECT_FALSE(panel->GetFlag(v::GUIViewFlag::CLIP));
    EXPECT_FALSE(list->GetPanelContent(0)->IsVisible());

    // Without animation a click shows the content at once.
    list->SetAnimated(false);
    list->LayoutIfNeeded();
    Send(v::Pointer::DOWN, 50, HeaderY(0));
    Send(v::Pointer::UP, 50, HeaderY(0));
    EXPECT_TRUE(list->GetPanelContent(0)->IsVisible());
    EXPECT_FALSE(v::GUIAnimator::Get().IsAnimating(panel));
}

// A click's opening or closing still under way when the panel was toggled back: a second animation
// took the first one's fixed sizing as the one to give back, and a change without animation was
// undone by the first one's completion, which showed or hid the content as the click had asked.
TEST_F(PanelListTest, AToggleWhileAnAnimationRunsEndsItFirst) {
    // The open field is both the state before the click and the one expected at the end: the click
    // inverts it and toggle turns it back.
    struct Case {
        const char* name;
        std::function<void()> toggle;
        bool open;
    };
    const Case cases[] = {
        {"a second click", [&] { Click(0); }, true},
        {"opened without animation", [&] { list->SetPanelOpen(0, true, false); }, true},
        {"closed again without animation", [&] { list->SetPanelOpen(0, false, false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeClock clock;
        list->RemoveAllPanels();
        Fill(2, 250);
        v::GUIView* panel = list->GetPanel(0);
        const v::GUISizing before = panel->GetSizing();
        // The second panel is never toggled, so its height is the one the first must have when
        // open.
        const float openHeight = list->GetPanel(1)->GetFrame().h;
        list->SetPanelOpen(0, c.open, false);
        list->LayoutIfNeeded();
        // The click animates; the toggle back comes before the animation's first frame.
        Click(0);
        ASSERT_TRUE(v::GUIAnimator::Get().IsAnimating(panel));
        c.toggle();
        // Far beyond the 60 ms, so a first animation that had not been ended would complete in
        // this update and show its effect in the checks below.
        clock.SetMillis(1000);
        v::GUIAnimator::Get().Update();
        list->LayoutIfNeeded();
        EXPECT_FALSE(v::GUIAnimator::Get().IsAnimating(panel));
        EXPECT_EQ(list->IsPanelOpen(0), c.open);
        EXPECT_EQ(list->GetPanelContent(0)->IsVisible(), c.open);
        EXPECT_EQ(panel->GetSizing(), before);
        EXPECT_FALSE(panel->GetFlag(v::GUIViewFlag::CLIP));
        EXPECT_FLOAT_EQ(panel->GetFrame().h, c.open ? openHeight : 25.0f);
    }
}

TEST_F(PanelListTest, TenUnitsIsAClickElevenADrag) {
    list->SetAnimated(false);
    list->SetReorderable(true);
    Fill(2, 40);
    const float y = HeaderY(0);
    Send(v::Pointer::DOWN, 50, y);
    // Exactly 10 units still count as a click; the second press moves 11 and becomes a drag.
    Send(v::Pointer::MOVE, 50, y + 10);
    EXPECT_FALSE(list->GetPanelHeader(0)->IsDragging());
    Send(v::Pointer::MOVE, 50, y);
    Send(v::Pointer::UP, 50, y);
    EXPECT_EQ(toggled, (std::vector<int>{0}));
    list->LayoutIfNeeded();
    Send(v::Pointer::DOWN, 50, y);
    Send(v::Pointer::MOVE, 50, y + 11);
    EXPECT_TRUE(list->GetPanelHeader(0)->IsDragging());
    EXPECT_FALSE(list->GetPanelHeader(0)->IsEnabled());
    // The release is back where the press was, which shows that a drag once begun stays a drag
    // whatever the release point.
    Send(v::Pointer::UP, 50, y);
    EXPECT_EQ(toggled, (std::vector<int>{0})) << "a drag is no click";
    EXPECT_TRUE(list->GetPanelHeader(0)->IsEnabled());

    // With reordering off a move never starts a drag.
    list->SetReorderable(false);
    Send(v::Pointer::DOWN, 50, y);
    Send(v::Pointer::MOVE, 50, y + 100);
    EXPECT_FALSE(list->GetPanelHeader(0)->IsDragging());
    Send(v::Pointer::UP, 50, y + 100);
    // This covers the 11 unit drag above as well: it changed no order, so it reported nothing.
    EXPECT_TRUE(moves.empty());
}

TEST_F(PanelListTest, DraggingReordersAndReportsTheMove) {
    list->SetAnimated(false);
    list->SetReorderable(true);
    Fill(5, 40);
    // The third panel over the header of the second.
    const float start = HeaderY(2);
    Send(v::Pointer::DOWN, 50, start);
    // More than 10 units, so the drag begins. The pointer is now 10 above the panel's top, over
    // the content of the second panel and not its header, so nothing swaps yet.
    Send(v::Pointer::MOVE, 50, start - 20);
    Send(v::Pointer::MOVE, 50, HeaderY(1) + 5);
    EXPECT_EQ(Order(), "02134");
    list->LayoutIfNeeded();
    // After the layout the dragged panel itself lies at index 1, so the same spot is over its own
    // header and must not swap back.
    Send(v::Pointer::MOVE, 50, HeaderY(1) + 5);
    EXPECT_EQ(Order(), "02134") << "one swap only";
    Send(v::Pointer::UP, 50, HeaderY(1));
    // The pair holds the index at the press and the index at the release.
    EXPECT_EQ(moves, (Moves{{2, 1}}));

    // Up and back down within one drag: no report.
    moves.clear();
    Send(v::Pointer::DOWN, 50, HeaderY(2));
    Send(v::Pointer::MOVE, 50, HeaderY(2) - 20);
    Send(v::Pointer::MOVE, 50, HeaderY(1) + 5);
    EXPECT_EQ(Order(), "01234");
    // Without this layout HeaderY(2) would still give the place from before the swap.
    list->LayoutIfNeeded();
    Send(v::Pointer::MOVE, 50, HeaderY(2) + 5);
    EXPECT_EQ(Order(), "02134");
    list->LayoutIfNeeded();
    Send(v::Pointer::UP, 50, HeaderY(2));
    // The panel left index 2 and came back to it, so start and end are equal although two swaps
    // took place.
    EXPECT_TRUE(moves.empty());

    // The fifth panel flung to the very top swaps with the first.
    Send(v::Pointer::DOWN, 50, HeaderY(4));
    Send(v::Pointer::MOVE, 50, HeaderY(4) - 20);
    Send(v::Pointer::MOVE, 50, -100);
    // The two panels trade places and those between stay: 02134 becomes 42130. Moving the panel in
    // at the top would have given 40213.
    EXPECT_EQ(Order(), "42130");
    Send(v::Pointer::UP, 50, -100);
    EXPECT_EQ(moves, (Moves{{4, 0}}));
}

} // namespace
