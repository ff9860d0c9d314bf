// The find-and-replace bar driving a text area, on a windowless display.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_display/v_Display.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextAreaSearchView.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_settings/v_Notification.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextArea;
using v::GUITextAreaSearchView;
constexpr int kF3 = 292;
constexpr int kShift = 1;
constexpr int kCtrl = 2;

// Puts an area and its search bar into the GUI of a windowless 800 by 600 display. Keys and text
// go in through the GUI, pointers through the display's event. The raw pointers are good until
// TearDown resets the display.
class SearchViewTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<guitest::WindowlessDisplay<800, 600>>();
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
        area = new GUITextArea();
        area->SetFrame({10, 10, 500, 300});
        area->SetSearchEnabled(true);
        gui->AddView(area);
        // AddView took a reference of its own. Giving up the one from new leaves the view to the
        // GUI, and the raw pointer stays usable while the GUI holds it.
        area->Release();
        bar = new GUITextAreaSearchView(area);
        bar->SetFrame({10, 320, 500, 52});
        gui->AddView(bar);
        bar->Release();
        // Keys go to the focused view, so the shortcuts in the tests start from the area.
        gui->SetFocus(area);
    }
    void TearDown() override {
        // Focus and hover are cleared while the views still exist. The hovered view is set through
        // a static call, so it could otherwise outlast this display.
        gui->SetFocus(nullptr);
        v::GUI::SetHoveredView(nullptr);
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    void Key(int key, int modifiers = 0) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = v::Display::kKeyDown;
        data.modifiers = modifiers;
        gui->OnDisplayKey(data);
    }
    void Type(const std::string& text) {
        // Sends one text event per byte, so the text must be ASCII. A field that searches while it
        // is typed in runs one search per letter.
        for (char c : text)
            gui->OnDisplayText(std::string(1, c));
    }
    void Pointer(int phase, const glm::vec2& p) {
        v::Pointer pointer;
        pointer.phase = phase;
        pointer.x = p.x;
        pointer.y = p.y;
        pointer.clickCount = 1;
        std::vector<v::Pointer> pointers{pointer};
        display->PointerEvent.Notify(display.get(), pointers);
    }
    static glm::vec2 Centre(const v::GUIView* view) {
        const auto& f = view->GetFrame();
        return view->ConvertToGUI({f.x + f.w / 2.0f, f.y + f.h / 2.0f});
    }
    // Presses a view and lets go of it somewhere else.
    void Press(const v::GUIView* view) {
        // Rendering comes first because a bar or row shown by the last key may not have its place
        // yet, and Centre reads the frame.
        gui->Render();
        Pointer(v::Pointer::DOWN, Centre(view));
        // This point lies inside the display but outside the area and the bar, which end at x 510
        // and y 372, so a button that waited for a release over itself would not act.
        Pointer(v::Pointer::UP, {790.0f, 590.0f});
    }
    void Click(const v::GUIView* view) {
        gui->Render();
        Pointer(v::Pointer::DOWN, Centre(view));
        Pointer(v::Pointer::UP, Centre(view));
    }
    // Turns the line and column of the selection's start into an offset, the unit GetMatches uses.
    std::size_t SelectionStart() const { return area->GetOffsetFromPos(area->GetSelection().start); }

    std::unique_ptr<guitest::WindowlessDisplay<800, 600>> display;
    v::GUI* gui = nullptr;
    GUITextArea* area = nullptr;
    GUITextAreaSearchView* bar = nullptr;
};

TEST_F(SearchViewTest, CtrlFTakesTheSelectionAndEnterAndF3CycleThroughTheMatches) {
    area->SetText("one two one two\n");
    // "two" stands at 4 and 12. Selecting 4 to 7 leaves the cursor at 7, behind the first of them.
    area->SetSelectionRange(4, 3);
    EXPECT_FALSE(bar->IsVisible());
    Key(v::Key::F, kCtrl);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_FALSE(bar->GetReplaceRow()->IsVisible());
    EXPECT_EQ(bar->GetSearchField()->GetText(), "two");
    EXPECT_EQ(bar->GetSearchField()->GetSelectedText(), "two");
    EXPECT_EQ(gui->GetFocusedView(), bar->GetSearchField());
    EXPECT_TRUE(area->GetMatches().empty()) << "no search yet";
    EXPECT_EQ(area->GetSearchText(), "two");
    // The cursor was at 7: the first match at or after it, then wrapping.
    Key(v::Key::ENTER);
    EXPECT_EQ(SelectionStart(), 12u);
    EXPECT_EQ(area->GetSelectedText(), "two");
    Key(v::Key::ENTER);
    EXPECT_EQ(SelectionStart(), 4u) << "Enter on the last match selects the first";
    Key(kF3);
    EXPECT_EQ(SelectionStart(), 12u);
    Key(kF3, kShift);
    EXPECT_EQ(SelectionStart(), 4u);
    Key(kF3, kShift);
    EXPECT_EQ(SelectionStart(), 12u) << "back from the first wraps to the last";
    Press(bar->GetPreviousButton());
    EXPECT_EQ(SelectionStart(), 4u) << "the button acts on its press";
    Press(bar->GetNextButton());
    EXPECT_EQ(SelectionStart(), 12u);
}

TEST_F(SearchViewTest, CtrlHShowsTheReplaceRowAndEscapeGivesTheFocusBack) {
    area->SetText("abc\n");
    Key(v::Key::H, kCtrl);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_TRUE(bar->GetReplaceRow()->IsVisible());
    EXPECT_EQ(gui->GetFocusedView(), bar->GetSearchField());
    // Ctrl+F typed in the field reaches the area: the bar stays, without the replace row.
    Key(v::Key::F, kCtrl);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FALSE(bar->GetReplaceRow()->IsVisible());
    Key(v::Key::ESCAPE);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(gui->GetFocusedView(), area);
    // Escape in the replace field as well; and the close button.
    Key(v::Key::H, kCtrl);
    EXPECT_TRUE(bar->IsVisible());
    // The focus moves to the replace field, so this Escape arrives through a different field than
    // the one before.
    gui->SetFocus(bar->GetReplaceField());
    EXPECT_EQ(gui->GetFocusedView(), bar->GetReplaceField());
    Key(v::Key::ESCAPE);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(gui->GetFocusedView(), area);
    Key(v::Key::F, kCtrl);
    Press(bar->GetCloseButton());
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(gui->GetFocusedView(), area);
}

TEST_F(SearchViewTest, TypingSearchesAtOnceFromWhereTheFieldTookTheFocus) {
    area->SetText("xa ab abc\n");
    // With the cursor at 3, "a" matches at 1, 3 and 6 and the one at 3 is taken. Selecting it
    // moves the cursor to 4; a search for "ab" from there would land on 6, so the starting place
    // has to be kept. "abc" then moves on to 6.
    area->SetCursorOffset(3, false);
    Key(v::Key::F, kCtrl);
    Type("a");
    EXPECT_EQ(area->GetSearchText(), "a");
    EXPECT_EQ(SelectionStart(), 3u);
    Type("b");
    EXPECT_EQ(area->GetSearchText(), "ab");
    EXPECT_EQ(SelectionStart(), 3u) << "the refinement starts from the same place";
    Type("c");
    EXPECT_EQ(SelectionStart(), 6u);
    Type("d");
    EXPECT_TRUE(area->GetMatches().empty());
}

TEST_F(SearchViewTest, MatchCaseSearchesAgainAtOnce) {
    area->SetText("Ab ab\n");
    Key(v::Key::F, kCtrl);
    Click(bar->GetMatchCaseCheckbox());
    EXPECT_TRUE(area->GetMatchCase());
    EXPECT_TRUE(area->GetMatches().empty()) << "an empty field searches nothing";
    Click(bar->GetMatchCaseCheckbox());
    EXPECT_FALSE(area->GetMatchCase());
    // The click went to the checkbox, so the field is given the focus again before typing.
    gui->SetFocus(bar->GetSearchField());
    Type("ab");
    // "Ab" at 0 and "ab" at 3 both match while case is ignored. Turning the option on leaves the
    // one at 3 and selects it without another key.
    EXPECT_EQ(area->GetMatches().size(), 2u);
    Click(bar->GetMatchCaseCheckbox());
    ASSERT_TRUE(area->GetMatchCase());
    EXPECT_EQ(area->GetMatches(), std::vector<std::size_t>{3});
    EXPECT_EQ(SelectionStart(), 3u);
}

TEST_F(SearchViewTest, ReplaceReplacesTheCurrentMatchAndSelectsTheNext) {
    area->SetText("aXbXcX\n");
    Key(v::Key::H, kCtrl);
    // The matches are at 1, 3 and 5, and typing has already selected the first, which is the one
    // Replace works on.
    Type("X");
    gui->SetFocus(bar->GetReplaceField());
    Type("--");
    EXPECT_EQ(area->GetText(), "aXbXcX\n") << "typing a replacement replaces nothing";
    Press(bar->GetReplaceButton());
    EXPECT_EQ(area->GetText(), "a--bXcX\n");
    // "--" is one character longer than "X", so the next match moves from 3 to 4.
    EXPECT_EQ(SelectionStart(), 4u);
    EXPECT_EQ(area->GetSelectedText(), "X");
    gui->SetFocus(bar->GetReplaceField());
    Key(v::Key::ENTER);
    EXPECT_EQ(area->GetText(), "a--b--cX\n") << "Enter in the replace field replaces";
    // An empty replacement deletes the match.
    bar->GetReplaceField()->SelectAll();
    // The field is emptied by its own methods, with no key sent through the GUI; the remaining "X"
    // is then replaced by nothing.
    bar->GetReplaceField()->DeleteBackward();
    Press(bar->GetReplaceButton());
    EXPECT_EQ(area->GetText(), "a--b--c\n");
    // Leaving a field by clicking into the area runs nothing.
    gui->SetFocus(bar->GetReplaceField());
    Type("Y");
    Click(area);
    EXPECT_EQ(area->GetText(), "a--b--c\n");
}

TEST_F(SearchViewTest, ReplaceAllAfterAnEditAndOverOverlappingMatches) {
    area->SetText("aaa\n");
    Key(v::Key::H, kCtrl);
    Type("aa");
    gui->SetFocus(bar->GetReplaceField());
    Type("X");
    Press(bar->GetReplaceAllButton());
    // The matches at 0 and 1 overlap. Replacing the first uses up the "a" that the second starts
    // with, so the second is dropped and the last "a" stays.
    EXPECT_EQ(area->GetText(), "Xa\n");

    area->SetText("a.a.a\n");
    gui->SetFocus(bar->GetSearchField());
    bar->GetSearchField()->SelectAll();
    Type("a");
    ASSERT_EQ(area->GetMatches().size(), 3u);
    // An edit of the area drops the matches; Replace All finds them again.
    area->Deselect();
    // Offset 5 is the end of "a.a.a". The selection is dropped before this, since inserted text
    // would replace it.
    area->SetCursorOffset(5, false);
    area->InsertText(".a");
    Press(bar->GetReplaceAllButton());
    // The added "a" is replaced along with the three found before the edit. The replace field
    // still holds "X" from the first half.
    EXPECT_EQ(area->GetText(), "X.X.X.X\n");
}

// Edit > Delete in the search field runs no search: Replace All still replaces what the field
// shows, not the matches of the text it held before.
TEST_F(SearchViewTest, ReplaceAllReplacesTheTextTheSearchFieldShows) {
    area->SetText("foo fo foo\n");
    Key(v::Key::H, kCtrl);
    Type("foo");
    ASSERT_EQ(area->GetMatches().size(), 2u);
    // Selects the last "o" in the field. The notification goes to the focused view, here the
    // search field, and leaves "fo" in it.
    bar->GetSearchField()->SetSelectionRange(2, 1);
    EXPECT_TRUE(gui->OnNotification(v::DeleteNotification()));
    ASSERT_EQ(bar->GetSearchField()->GetText(), "fo");
    gui->SetFocus(bar->GetReplaceField());
    Type("X");
    Press(bar->GetReplaceAllButton());
    // Replacing "fo" at 0, 4 and 7 gives this; the old matches of "foo" would have given "X fo X".
    EXPECT_EQ(area->GetText(), "Xo X Xo\n");

    // A search field emptied so replaces nothing, whatever was found before.
    gui->SetFocus(bar->GetSearchField());
    bar->GetSearchField()->SelectAll();
    Type("x");
    // Case is ignored, so "x" finds the three capitals at 0, 3 and 5 that the replacement left.
    ASSERT_EQ(area->GetMatches().size(), 3u);
    bar->GetSearchField()->SelectAll();
    EXPECT_TRUE(gui->OnNotification(v::DeleteNotification()));
    ASSERT_EQ(bar->GetSearchField()->GetText(), "");
    gui->SetFocus(bar->GetReplaceField());
    bar->GetReplaceField()->SelectAll();
    // The new replacement differs from the text already there, so stale matches would show up as
    // "Y" in the area.
    Type("Y");
    Press(bar->GetReplaceAllButton());
    EXPECT_EQ(area->GetText(), "Xo X Xo\n");
}

} // namespace
