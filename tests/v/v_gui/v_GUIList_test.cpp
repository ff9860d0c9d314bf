/*
 * Drives a list inside a windowless display by handing pointer and key events straight to it, then
 * checks its frames, its selection and a log of the events it sent. ListTest builds an empty list
 * of 300 x 200, and its handlers write the log, so one comparison covers both the order and the
 * number of events. ScrolledListTest adds 300 rows to test sorting and scrolling when only some
 * rows have views. Layout has to run after a change before frames or row views are read, which is
 * why the helpers call LayoutIfNeeded. Other tests put small probe views into the list to see what
 * is drawn and how it is clipped.
 */
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_GUIWidgets_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIList.h>
#include <v_gui/v_GUIListModelSorter.h>
#include <v_gui/v_GUIScrollPanel.h>
#include <v_gui/v_GUIStandardIcon.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using v::GUIList;
using v::GUIView;
using Log = std::vector<std::string>;

using ListDisplay = guitest::WindowlessDisplay<400, 300>;

class ListTest : public widgettest::DrawingTest {
public:
    // The index is read from the list while the event is being sent, so the log also proves that
    // the selection was updated before its handlers ran.
    bool OnSelection(void*, v::VoidEventArg&) {
        log.push_back("selection " + std::to_string(list->GetSelectedIndex()));
        return false;
    }
    bool OnActivated(void*, v::VoidEventArg&) {
        log.push_back("activated " + std::to_string(list->GetSelectedIndex()));
        return false;
    }
    // Returns false, yet OnKey still reports true for a key that arrives here, as the key test
    // shows.
    bool OnKeyPressed(void*, v::Display::KeyEventData& key) {
        log.push_back("key " + std::to_string(key.key) + " " + std::to_string(key.action));
        return false;
    }

protected:
    void SetUp() override {
        widgettest::DrawingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        list = new GUIList();
        gui->AddView(list);
        // The GUI holds the list from here on, so the raw pointer is good as long as the display
        // and its GUI are.
        list->Release();
        // The list sits at the origin, so the pointer positions in the tests count from its own
        // top left corner.
        list->SetFrame({0, 0, 300, 200});
        list->SelectionChanged.AddHandler(
            v::EventHandler<ListTest, v::VoidEventArg>(this, &ListTest::OnSelection));
        list->RowActivated.AddHandler(
            v::EventHandler<ListTest, v::VoidEventArg>(this, &ListTest::OnActivated));
        list->KeyPressed.AddHandler(
            v::EventHandler<ListTest, v::Display::KeyEventData>(this, &ListTest::OnKeyPressed));
    }
    void TearDown() override {
        // The hovered view is set on the class and not on one GUI, so it would otherwise carry
        // over from this test into the next.
        v::GUI::SetHoveredView(nullptr);
        widgettest::DrawingTest::TearDown();
    }
    // Each row also stores its name as a property. RowName reads it back, which lets a test follow
    // a row after sorting has moved it.
    void Fill(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            list->AddRow({name, "x"}, {{"name", name}});
        list->LayoutIfNeeded();
    }
    // Sends a single event. A press is not followed by a release unless the test sends one with
    // Pointer::UP.
    void Press(float x, float y, int clicks = 1, int phase = v::Pointer::DOWN) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        p.clickCount = clicks;
        list->OnPointers({p});
    }
    bool Key(int key, int action) {
        v::Display::KeyEventData k;
        k.key = key;
        k.action = action;
        return list->OnKey(k);
    }
    std::string RowName(std::size_t i) const {
        return list->GetRowProperties(i).at("name").convert<std::string>();
    }
    // Raises the title button's Pressed event directly, so no pointer position is needed. The
    // column must exist, since neither the lookup nor the cast is checked.
    void ClickTitle(std::size_t column) {
        auto* button = static_cast<v::GUIButton*>(list->GetColumn(column)->FindView("button"));
        bool released = false;
        button->Pressed.Notify(button, released);
    }
    v::GUIStandardIcon* Indicator(std::size_t column) const {
        return static_cast<v::GUIStandardIcon*>(
            list->GetColumn(column)->FindView("button")->FindView("icon"));
    }

    ListDisplay display;
    v::GUI* gui = nullptr;
    GUIList* list = nullptr;
    Log log;
};

// The header is 25 high and a gap of 1 puts the scroll panel at 26. Rows are 22 high with a gap of
// 1, so row i starts at i x 23 inside the rows view. Indexes past the end give null, empty texts
// or empty properties, and setting the width of a column that does not exist does nothing.
TEST_F(ListTest, NewListAndItsGeometry) {
    EXPECT_EQ(list->GetColumnCount(), 0u);
    EXPECT_EQ(list->GetRowCount(), 0u);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(list->GetRowHeight(), 22.0f);
    list->AddColumn("Name", true);
    list->AddColumn("Value", false);
    Fill({"a", "b"});
    EXPECT_EQ(list->GetHeader()->GetFrame().h, 25.0f);
    EXPECT_EQ(list->GetScrollPanel()->GetFrame().y, 26.0f);
    EXPECT_EQ(list->GetRow(1)->GetFrame().h, 22.0f);
    EXPECT_EQ(list->GetRow(1)->GetFrame().y, 23.0f);
    EXPECT_EQ(list->GetRow(0)->GetChild(1)->GetFrame().w, 100.0f);
    EXPECT_EQ(list->GetRow(5), nullptr);

    // A row with fewer cells shows empty labels; cells follow a column's width.
    list->AddRow({}, {});
    list->LayoutIfNeeded();
    EXPECT_EQ(list->GetRowTexts(2), std::vector<std::string>{});
    EXPECT_EQ(list->GetRowTexts(9), std::vector<std::string>{});
    EXPECT_TRUE(list->GetRowProperties(9).empty());
    EXPECT_EQ(static_cast<v::GUILabel*>(list->GetRow(2)->GetChild(1))->GetText(), "");
    // The row was added without texts, but it still gets one label for each of the two columns.
    EXPECT_EQ(list->GetRow(2)->GetChildCount(), 2u);
    list->SetColumnWidth(1, 70);
    list->SetColumnWidth(9, 70);
    EXPECT_EQ(list->GetRow(2)->GetChild(1)->GetFrame().w, 70.0f);

    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    ASSERT_TRUE(factories.count("list"));
    v::GUIView* made = factories.at("list")->Create();
    EXPECT_NE(dynamic_cast<GUIList*>(made), nullptr);
    // Create hands over a reference and this view is never added to a parent, so the test has to
    // release it.
    made->Release();
}

TEST_F(ListTest, PointerSelectsClearsAndActivates) {
    list->AddColumn("Name", true);
    Fill({"a", "b", "c", "d"});
    // Rows start at y 26, so 75 is 49 into them. Row 2 covers 46 to 68 and is the one hit.
    Press(10, 25 + 50);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_TRUE(list->GetRow(2)->GetFlag(v::GUIViewFlag::OUTLINE));
    // The row is already selected, so the second click adds only an activation to the log and no
    // further selection.
    Press(10, 25 + 50, 2);
    // Below the last row: the selection is cleared once.
    Press(10, 25 + 4 * 23 + 5);
    Press(10, 25 + 4 * 23 + 5);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_FALSE(list->GetRow(2)->GetFlag(v::GUIViewFlag::OUTLINE));
    // A double click: the first selects, the second activates.
    Press(10, 30);
    Press(10, 30, 2);
    EXPECT_EQ(log, (Log{"selection 2", "activated 2", "selection -1", "selection 0", "activated 0"}));
}

// Key 264 moves down and 265 up. Down selects row 0 when nothing is selected, up then stays at 0,
// and a second down past row 1 stays there. Moves that change nothing are not logged. The arrow
// keys never reach KeyPressed, while key 65 is passed on for both of its actions.
TEST_F(ListTest, KeysMoveTheSelectionWithoutWrapping) {
    list->AddColumn("Name", true);
    Fill({"a", "b"});
    EXPECT_TRUE(Key(265, 2)) << "Up with no selection does nothing";
    EXPECT_TRUE(Key(264, 2));
    EXPECT_TRUE(Key(265, 2));
    EXPECT_TRUE(Key(264, 0)) << "a release does nothing";
    EXPECT_TRUE(Key(264, 2));
    EXPECT_TRUE(Key(264, 2));
    EXPECT_TRUE(Key(65, 2));
    EXPECT_TRUE(Key(65, 0));
    EXPECT_EQ(log, (Log{"selection 0", "selection 1", "key 65 2", "key 65 0"}));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

TEST_F(ListTest, DraggingAColumnGapKeepsAtLeast50) {
    list->AddColumn("Name", true);
    list->AddColumn("Value", true);
    Fill({"a"});
    // Column 0 ends at x 100 in the header.
    Press(103, 10);
    EXPECT_EQ(list->GetResizeColumn(), 0);
    Press(123, 10, 1, v::Pointer::MOVE);
    EXPECT_EQ(list->GetColumn(0)->GetFrame().w, 120.0f);
    EXPECT_EQ(list->GetRow(0)->GetChild(0)->GetFrame().w, 120.0f);
    Press(-200, 10, 1, v::Pointer::MOVE);
    EXPECT_EQ(list->GetColumn(0)->GetFrame().w, 50.0f);
    EXPECT_EQ(list->GetRow(0)->GetChild(0)->GetFrame().w, 50.0f);
    Press(-200, 10, 1, v::Pointer::UP);
    EXPECT_EQ(list->GetResizeColumn(), -1);
    Press(30, 10);
    EXPECT_EQ(list->GetResizeColumn(), -1) << "away from a gap";
}

TEST_F(ListTest, SortingKeepsTheSelectedRowAndFollowsTitleClicks) {
    list->AddColumn("Name", true);
    list->AddColumn("Fixed", false);
    list->SetSorter(new v::GUIListModelSorterText());
    Fill({"d10", "a", "d2", "b"});
    // Selecting from code sends no event. The log checked below therefore holds only the entry
    // made when sorting moves the selected row.
    list->SetSelectedIndex(0);
    list->SetSortingEnabled(true);
    EXPECT_EQ(RowName(0), "a");
    EXPECT_EQ(RowName(3), "d10");
    // Numbers in the names compare by value, so the order is a, b, d2, d10, and the selected d10
    // goes from index 0 to 3. The outline has to move with it.
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_TRUE(list->GetRow(3)->GetFlag(v::GUIViewFlag::OUTLINE));
    EXPECT_FALSE(list->GetRow(0)->GetFlag(v::GUIViewFlag::OUTLINE));
    EXPECT_EQ(log, (Log{"selection 3"}));
    EXPECT_TRUE(Indicator(0)->IsVisible());
    EXPECT_EQ(Indicator(0)->GetType(), v::GUIStandardIcon::TRIANGLE_UP);

    // The same title again reverses the order.
    ClickTitle(0);
    EXPECT_FALSE(list->IsAscending());
    EXPECT_EQ(RowName(0), "d10");
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(Indicator(0)->GetType(), v::GUIStandardIcon::TRIANGLE_DOWN);
    // A column that does not sort changes nothing.
    ClickTitle(1);
    EXPECT_EQ(list->GetSortColumn(), 0u);
    EXPECT_FALSE(Indicator(1)->IsVisible());

    // Clear reports the lost selection once and empties the rows.
    log.clear();
    list->Clear();
    list->Clear();
    EXPECT_EQ(log, (Log{"selection -1"}));
    EXPECT_EQ(list->GetRowCount(), 0u);
}

} // namespace

namespace {

// A cell that counts how often it is drawn.
class CountingCell : public v::GUIView {
public:
    // Keeps a reference to the caller's counter, so the counter must exist whenever the cell is
    // drawn.
    explicit CountingCell(int& draws) : mDraws(draws) {}
    void DrawContent(v::Graphics2D& /*g*/) override { ++mDraws; }

private:
    int& mDraws;
};

// Notes the clip in force while it draws.
class ClipProbe : public v::GUIView {
public:
    void DrawContent(v::Graphics2D& g) override {
        clipped = g.IsClipEnabled();
        clip = g.GetClipRect();
    }
    // Stays false if the probe is never drawn, so a test that expects true also proves that
    // drawing reached it.
    bool clipped = false;
    v::Rectangle<int> clip;
};

TEST_F(ListTest, ColumnsWiderThanTheListAreCutAtItsEdge) {
    for (const char* title : {"A", "B", "C", "D", "E"})
        list->AddColumn(title, true);
    auto* probe = new ClipProbe();
    probe->SetFrame({0, 0, 10, 10});
    list->GetColumn(4)->AddView(probe);
    probe->Release();
    Fill({"a", "b"});
    // Runs layout several times, so that work which one pass leaves for the next is done as well.
    for (int pass = 0; pass < 4; ++pass)
        list->LayoutIfNeeded();
    // Five columns of 100 need more than the list's 300. Unless the header is really wider, there
    // is nothing to cut and the checks below would show little.
    ASSERT_GT(list->GetHeader()->GetFrame().w, list->GetFrame().w);
    Record([&](v::Graphics2D& gr) { list->Draw(gr); });
    // The last title lies past the list's right edge: what of it is drawn is cut there, as the rows are.
    EXPECT_TRUE(probe->clipped);
    EXPECT_LE(probe->clip.x + probe->clip.w, 300);
}

TEST_F(ListTest, OnlyTheRowsInViewAreDrawn) {
    list->AddColumn("Name", true);
    for (int i = 0; i < 500; ++i)
        list->AddRow({"row" + std::to_string(i)}, {});
    for (int pass = 0; pass < 4; ++pass)
        list->LayoutIfNeeded();
    // Row views are made for the rows in view and a few either side, not for all 500.
    const std::size_t made = list->GetRowViewCount();
    EXPECT_GE(made, 8u);
    // At most nine rows can be in view; the rest of the limit is the margin above and below plus
    // one.
    EXPECT_LE(made, 9 + 2 * GUIList::kMarginRows + 1);
    // Each row view made gets a cell that counts its draws.
    int draws = 0;
    // Rows without a view come back as null and are skipped. With one column a row view has a
    // single label, so a second child means that it already has its counter. This keeps a reused
    // view from getting two and being counted twice.
    const auto countDraws = [&] {
        for (std::size_t i = 0; i < list->GetRowCount(); ++i) {
            GUIView* row = list->GetRow(i);
            if (row == nullptr || row->GetChildCount() > 1)
                continue;
            auto* cell = new CountingCell(draws);
            row->AddView(cell);
            cell->Release();
        }
    };
    countDraws();
    Record([&](v::Graphics2D& gr) { list->Draw(gr); });
    // 200 high: the header, the gap and the scroll panel's 174 units show at most nine rows of 23.
    EXPECT_GE(draws, 7);
    EXPECT_LE(draws, 9);
    // Scrolled to the end, as few rows are drawn, none of them the first, by the same row views.
    draws = 0;
    list->GetScrollPanel()->GetVerticalScrollbar()->SetPosition(1.0f);
    // Moving the scrollbar is not enough by itself: the panel has to take over the new position,
    // and the layout passes then assign the row views.
    list->GetScrollPanel()->UpdateScrollbars();
    for (int pass = 0; pass < 4; ++pass)
        list->LayoutIfNeeded();
    // 500 rows are 11500 high, so at the end the rows view lies more than 11000 above the panel's
    // top.
    ASSERT_LT(list->GetRowsView()->GetFrame().y, -1000.0f);
    EXPECT_EQ(list->GetRow(0), nullptr);
    ASSERT_NE(list->GetRow(499), nullptr);
    // The same number of views at the end as at the top shows that scrolling reuses them.
    EXPECT_EQ(list->GetRowViewCount(), made);
    countDraws();
    Record([&](v::Graphics2D& gr) { list->Draw(gr); });
    EXPECT_GE(draws, 7);
    EXPECT_LE(draws, 9);
}

// The texts each row view shows, by the row it shows, checked against the list's data.
class ScrolledListTest : public ListTest {
protected:
    static constexpr int kRows = 300;

    void SetUp() override {
        ListTest::SetUp();
        list->AddColumn("Name", true);
        list->AddColumn("Index", false);
        list->SetSorter(new v::GUIListModelSorterText());
        // Names out of order: name k is "n" followed by (k * 7) mod 300.
        for (int k = 0; k < kRows; ++k) {
            // 7 and 300 have no common factor, so each number from 0 to 299 appears exactly once:
            // k = 1 gives n7 and k = 43 gives n1. Once sorted by value, row i must therefore show
            // "n" followed by i.
            const std::string name = "n" + std::to_string((k * 7) % kRows);
            list->AddRow({name, std::to_string(k)}, {{"name", name}});
        }
        Settle();
    }
    void Settle() {
        for (int pass = 0; pass < 4; ++pass)
            list->LayoutIfNeeded();
    }
    // Takes a position from 0 at the top to 1 at the end, and settles the layout so that the row
    // views can be read at once.
    void ScrollTo(float position) {
        list->GetScrollPanel()->GetVerticalScrollbar()->SetPosition(position);
        list->GetScrollPanel()->UpdateScrollbars();
        Settle();
    }
    // The rows whose views lie in the visible part, each checked to show its own row's texts.
    std::vector<std::size_t> ShownRows() {
        // Scrolling moves the rows view upwards, so its negated y is the first visible position in
        // row coordinates.
        const float top = -list->GetRowsView()->GetFrame().y;
        const float bottom = top + list->GetScrollPanel()->GetContainer()->GetFrame().h;
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < list->GetRowCount(); ++i) {
            GUIView* row = list->GetRow(i);
            if (row == nullptr)
                continue;
            // These checks cover the margin rows as well, although only rows overlapping the
            // visible part are returned. They are EXPECT and not ASSERT because a fatal assertion
            // cannot be used in a function that returns a value.
            EXPECT_TRUE(row->IsVisible()) << i;
            EXPECT_EQ(row->GetFrame().y, static_cast<float>(i) * 23.0f) << i;
            for (std::size_t c = 0; c < 2; ++c)
                EXPECT_EQ(static_cast<v::GUILabel*>(row->GetChild(c))->GetText(), list->GetRowTexts(i).at(c))
                    << i;
            // The comparisons are strict, so a row that only touches an edge is not counted as
            // shown.
            if (row->GetFrame().y + row->GetFrame().h > top && row->GetFrame().y < bottom)
                shown.push_back(i);
        }
        return shown;
    }
};

TEST_F(ScrolledListTest, TheRowsInViewShowTheirTextsAfterASortAndAfterScrolling) {
    list->SetSortingEnabled(true);
    Settle();
    for (int k = 0; k < kRows; ++k)
        ASSERT_EQ(list->GetRowTexts(static_cast<std::size_t>(k)).at(0), "n" + std::to_string(k)) << k;
    // The panel shows 174 units. Row 7 starts at 161 and is partly in view, while row 8 would
    // start at 184.
    EXPECT_EQ(ShownRows(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Halfway down: the rows there, showing the sorted texts.
    ScrollTo(0.5f);
    const std::size_t made = list->GetRowViewCount();
    EXPECT_LE(made, 9 + 2 * GUIList::kMarginRows + 1);
    std::vector<std::size_t> shown = ShownRows();
    ASSERT_FALSE(shown.empty());
    // Halfway is about (6900 - 174) / 2 = 3363 units down, which is near row 146, and the view
    // ends near row 153. The limits leave some room around that.
    EXPECT_GT(shown.front(), 140u);
    EXPECT_LT(shown.back(), 160u);
    EXPECT_EQ(shown.back() - shown.front() + 1, shown.size()) << "no gap among the rows in view";
    EXPECT_EQ(static_cast<v::GUILabel*>(list->GetRow(shown.front())->GetChild(0))->GetText(),
              "n" + std::to_string(shown.front()));

    // Reversed where it stands: the same places show the rows from the other end.
    ClickTitle(0);
    Settle();
    // Reversing the order must not scroll the list. Only the texts change: place 146, for
    // instance, goes from n146 to n153.
    EXPECT_EQ(ShownRows(), shown);
    EXPECT_EQ(static_cast<v::GUILabel*>(list->GetRow(shown.front())->GetChild(0))->GetText(),
              "n" + std::to_string(kRows - 1 - static_cast<int>(shown.front())));

    // At the end, and back at the top: the views are reused, never more of them made.
    ScrollTo(1.0f);
    shown = ShownRows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), static_cast<std::size_t>(kRows - 1));
    // The order is still descending here, so the last row shows the lowest name.
    EXPECT_EQ(static_cast<v::GUILabel*>(list->GetRow(shown.back())->GetChild(0))->GetText(), "n0");
    ScrollTo(0.0f);
    EXPECT_EQ(ShownRows().front(), 0u);
    EXPECT_EQ(list->GetRowViewCount(), made);
}

TEST_F(ScrolledListTest, AClickAndADoubleClickOnARowScrolledIntoViewSelectAndActivateIt) {
    list->SetSortingEnabled(true);
    Settle();
    GUIView* row = list->ScrollToRow(250);
    ASSERT_NE(row, nullptr);
    Settle();
    // Row views are reused, so this makes sure the returned one still stands for row 250 after the
    // layout has settled.
    ASSERT_EQ(list->GetRow(250), row);
    const v::Rectangle<float>& frame = row->GetFrame();
    // The point is given in the same coordinates as the row's frame, 10 units in and at half
    // height, and is converted to those the pointer events use.
    const glm::vec2 at = row->ConvertToGUI({frame.x + 10.0f, frame.y + frame.h / 2.0f});
    // The point has to lie below the header and inside the list, or the press would reach
    // something other than the row.
    ASSERT_GT(at.y, 26.0f);
    ASSERT_LT(at.y, 200.0f);
    Press(at.x, at.y);
    Press(at.x, at.y, 2);
    EXPECT_EQ(log, (Log{"selection 250", "activated 250"}));
    EXPECT_EQ(RowName(250), "n250");
    EXPECT_TRUE(row->GetFlag(v::GUIViewFlag::OUTLINE));
    // Out of range: no row, no scroll.
    EXPECT_EQ(list->ScrollToRow(kRows), nullptr);
}

} // namespace

namespace {

TEST_F(ListTest, TheHeaderShowsTheResizeCursorWhileHovered) {
    // The header has no display passed to it, so the one whose cursor it changes has to be made
    // current first.
    v::Display::SetCurrent(&display);
    // Only the difference matters: hovering adds one cursor and leaving takes it away, whatever
    // was on the stack before.
    const std::size_t before = display.GetCursorStackSize();
    list->GetHeader()->OnHoverBegin();
    EXPECT_EQ(display.GetCursorKind(), 7);
    EXPECT_EQ(display.GetCursorStackSize(), before + 1);
    list->GetHeader()->OnHoverEnd();
    EXPECT_EQ(display.GetCursorStackSize(), before);
    // Clears the current display before the fixture destroys it. The checks above do not end the
    // test on failure, so this line is still reached.
    v::Display::SetCurrent(nullptr);
}

} // namespace
