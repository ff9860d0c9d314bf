// The text area as a user drives it: editing commands and their undo steps, keys, pointer and
// wheel, on a windowless display whose GUI measures with the built-in font.

#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_base/v_Text.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/text/v_CompletionTree.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIScrollPanel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace v {
void PrintTo(const GUITextPosition& p, std::ostream* os) {
    *os << "{" << p.column << ", " << p.line << "}";
}
} // namespace v

namespace {

using v::GUITextArea;
using v::GUITextPosition;
using Rect = v::Rectangle<float>;
constexpr int kBackspace = 259;
constexpr int kRight = 262;
constexpr int kLeft = 263;
constexpr int kDown = 264;
constexpr int kUp = 265;
constexpr int kPageDown = 267;
constexpr int kHome = 268;
constexpr int kEnd = 269;
constexpr int kLeftShift = 340;
// Modifiers are separate bits that can be combined: kCtrl | kShift gives 3. kLeftShift above is
// the key itself, which is pressed and released on the display.
constexpr int kShift = 1;
constexpr int kCtrl = 2;

using AreaDisplay = guitest::WindowlessDisplay<800, 600>;

// What undo must give back: the text, the cursor offset and the selected range.
struct State {
    // The places are offsets into the whole text, not line and column pairs, so a state compares
    // equal however the text is wrapped.
    std::string text;
    std::size_t cursor = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    // The defaulted comparison takes in the four fields, so a right text with a wrong cursor or
    // selection still fails.
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "'" << s.text << "' cursor " << s.cursor << " selection " << s.start << ".." << s.end;
}

// The two ends of the selection go through the area's own conversion from position to offset. With
// nothing selected both equal the cursor, as in the expected state {11, 11, 11} of the auto-indent
// test.
State Snapshot(const GUITextArea& area) {
    const v::GUITextSelection s = area.GetSelection();
    return {area.GetText(), area.GetCursorOffset(), area.GetOffsetFromPos(s.start),
            area.GetOffsetFromPos(s.end)};
}

// One entry for each laid-out line, without its line break. A wrapped paragraph therefore gives
// several entries: "aaaa bbbb cccc" can come back as "aaaa ", "bbbb ", "cccc".
std::vector<std::string> Texts(const GUITextArea& area) {
    std::vector<std::string> texts;
    for (const GUITextArea::Line& line : area.GetLines())
        texts.push_back(line.text);
    return texts;
}

// The handlers share one log, so a test can check the order of different events as well as their
// number. The areas are handed a pointer to this object, so it must be taken off their events
// before it goes out of scope.
struct Counter {
    bool OnChanged(void*, v::VoidEventArg&) {
        log.push_back("changed");
        return false;
    }
    bool OnEnded(void*, v::VoidEventArg&) {
        log.push_back("ended");
        return false;
    }
    // The flag tells the two requests apart: false is logged as "find", true as "replace".
    bool OnSearch(void*, bool& replace) {
        log.push_back(replace ? "replace" : "find");
        return false;
    }
    bool OnClosed(void*, v::VoidEventArg&) {
        log.push_back("closed");
        return false;
    }
    std::vector<std::string> log;
};

class TextAreaEditTest : public g2dtest::RecordingTest {
protected:
    // The base is set up before the display exists and TearDown goes the opposite way, so the
    // display lives wholly inside the base's set-up. The assertion stops a test before it would
    // use a null GUI.
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<AreaDisplay>();
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        // The hovered view is set through the class rather than through this display's GUI, so it
        // is cleared before the display and its views go. A test that clicked could otherwise
        // leave it pointing at a view of the display just destroyed.
        v::GUI::SetHoveredView(nullptr);
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    // The reference that comes with new is given up once the GUI has the view, so the returned
    // pointer is borrowed: it must not be used after RemoveView or after the display is reset. A
    // text without a final line break reads back with one, so "aaaa bbbb cccc" becomes "aaaa bbbb
    // cccc\n".
    GUITextArea* Add(const std::string& text, const Rect& frame = {10, 10, 400, 300}) {
        auto* area = new GUITextArea();
        area->SetFrame(frame);
        area->SetText(text);
        gui->AddView(area);
        area->Release();
        return area;
    }
    // Narrows the area at the top left so that a line holds one four-letter word and its blank:
    // "aaaa bbbb cccc" wraps into three pieces.
    void WrapAfterOneWord(GUITextArea& area) {
        // The width is measured, not fixed, so the wrap follows the font in use. Of the 9 added, 8
        // are the padding of 4 on either side and 1 is room to spare, too little for a further
        // letter. Layout and the pending passes are run by hand so that GetLines shows the wrapped
        // pieces at once, without a render.
        const float word = gui->GetGraphics()->GetTextWidth(area.GetFontSize(), "bbbb ", area.GetFont());
        area.SetFrame({0, 0, word + 9.0f, 200});
        area.OnLayout();
        area.RunPendingPasses(*gui->GetGraphics());
    }
    // The event goes in at the GUI, not at the area, so the area under test must have the focus
    // first. It is a key-down alone; no release follows. The result is the GUI's own answer to the
    // key.
    bool Key(int key, int modifiers = 0) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = v::Display::kKeyDown;
        data.modifiers = modifiers;
        return gui->OnDisplayKey(data);
    }
    // The pointer goes through the display's event, as real input does, with x and y in GUI
    // coordinates. It carries no modifier keys, so a test that needs Shift held must press it on
    // the display.
    void Pointer(int phase, float x, float y, int clickCount = 1) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        p.clickCount = clickCount;
        std::vector<v::Pointer> pointers{p};
        display->PointerEvent.Notify(display.get(), pointers);
    }
    // The click count is given by the caller and does not depend on timing. A double click is
    // played as a click with count 1 followed by one with count 2.
    void Click(float x, float y, int clickCount = 1) {
        Pointer(v::Pointer::DOWN, x, y, clickCount);
        Pointer(v::Pointer::UP, x, y, clickCount);
    }
    // The GUI point of a position, half a character in.
    glm::vec2 PointOf(GUITextArea& area, const GUITextPosition& p) {
        // The line index counts laid-out lines, so in wrapped text it names a piece and not a
        // paragraph. The position must exist, since the index is not checked.
        const std::string& line = area.GetLines()[p.line].text;
        // The x of a column is the measured width of the characters before it. They are cut off by
        // characters and not by bytes, so text with multi-byte characters still gives the right
        // place.
        const float x = gui->GetGraphics()->GetTextWidth(
            area.GetFontSize(), v::UTF8Substring(line, 0, static_cast<int>(p.column)), area.GetFont());
        return {area.GetTextRect().x + x + 0.5f,
                area.GetTextRect().y + (static_cast<float>(p.line) + 0.5f) * area.GetLinePitch()};
    }
    void Render() { gui->Render(); }
    // Undoes every step, checking each state on the way back, then redoes them all.
    void ExpectUndoRedo(GUITextArea& area, const std::vector<State>& states) {
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            area.Undo();
            EXPECT_EQ(Snapshot(area), states[i - 1]) << "undo to step " << i - 1;
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            area.Redo();
            EXPECT_EQ(Snapshot(area).text, states[i].text) << "redo to step " << i;
        }
    }

    // Owns the GUI and, through it, the views. The plain pointer below is borrowed from it and
    // dangles once TearDown has reset the display.
    std::unique_ptr<AreaDisplay> display;
    v::GUI* gui = nullptr;
};

// --- Editing commands and undo

TEST_F(TextAreaEditTest, EveryCommandIsOneUndoStepGivingBackTextCursorAndSelection) {
    // Each row: text, cursor or selection, the command, the text after it, and the number of undo
    // steps it makes. Undo must give back the state before, step by step; redo the text after.
    struct Row {
        const char* name;
        int tabWidth;
        bool autoIndent;
        std::string text;
        // Offsets into the text, not a start and a length. Equal values mean a bare cursor.
        std::size_t start;
        std::size_t end;
        std::function<void(GUITextArea&)> command;
        std::string after;
        // Serves twice: as the expected size of the undo stack after the command, and as the
        // number of Undo and Redo calls that follow.
        std::size_t steps;
        // What undo gives back: 0 text, cursor and selection; 1 text and cursor (a deleted range
        // comes back selected); 2 the text.
        int back = 0;
    };
    // Some rows worked out: "b\tc" at column 1 puts the tab at column 2, so two blanks reach the
    // stop at 4. Smart BackSpace with tab 2 goes back to the stop before the cursor, from 4 to 2
    // or from 3 to 2, but in the midst of the indent it takes one blank. The selection 6..14 ends
    // at column 0 of "d", so that line is not indented. Commands of two steps, such as typing over
    // a selection, record a deletion and an insertion or a split and its indent.
    const Row rows[] = {
        {"type over a selection", 4, false, "abcdef\n", 1, 4, [](GUITextArea& a) { a.InsertText("x"); },
         "axef\n", 2},
        {"letter tab letter at column 1", 4, false, "a\n", 1, 1, [](GUITextArea& a) { a.InsertText("b\tc"); },
         "ab  c\n", 1},
        {"tab stops at 2", 2, false, "a\n", 1, 1, [](GUITextArea& a) { a.InsertTab(); }, "a \n", 1},
        {"multi-line insert", 4, false, "abcd\n", 2, 2, [](GUITextArea& a) { a.InsertText("x\ny"); },
         "abx\nycd\n", 1},
        {"enter splits", 4, false, "abcd\n", 2, 2, [](GUITextArea& a) { a.InsertNewline(); }, "ab\ncd\n", 1},
        {"enter with auto-indent, tab 4", 4, true, "    ab\n", 6, 6,
         [](GUITextArea& a) { a.InsertNewline(); }, "    ab\n    \n", 2},
        {"enter with auto-indent, tab 2", 2, true, "  a  b\n", 3, 3,
         [](GUITextArea& a) { a.InsertNewline(); }, "  a\n  b\n", 2},
        {"enter at column 0 adds no indent", 4, true, "    ab\n", 0, 0,
         [](GUITextArea& a) { a.InsertNewline(); }, "\n    ab\n", 1},
        {"smart backspace, tab 2", 2, true, "    x\n", 4, 4, [](GUITextArea& a) { a.DeleteBackward(); },
         "  x\n", 1, 1},
        {"backspace after three blanks", 2, true, "   x\n", 3, 3, [](GUITextArea& a) { a.DeleteBackward(); },
         "  x\n", 1},
        {"backspace inside the indent", 2, true, "    x\n", 2, 2, [](GUITextArea& a) { a.DeleteBackward(); },
         "   x\n", 1},
        {"smart delete, tab 4", 4, true, "    x\n", 0, 0, [](GUITextArea& a) { a.DeleteForward(); }, "x\n", 1,
         2},
        {"delete at a line end joins", 4, true, "ab\ncd\n", 2, 2, [](GUITextArea& a) { a.DeleteForward(); },
         "abcd\n", 1, 2},
        {"backspace removes an empty line above", 4, false, "a\n\nb\n", 3, 3,
         [](GUITextArea& a) { a.DeleteBackward(); }, "a\nb\n", 1},
        {"delete a selection over lines", 4, false, "abc\ndef\nghi\n", 1, 9,
         [](GUITextArea& a) { a.DeleteBackward(); }, "ahi\n", 1},
        {"delete to line start", 4, false, "abcd\n", 3, 3,
         [](GUITextArea& a) { a.DeleteToBeginningOfLine(false); }, "d\n", 1, 1},
        {"delete to line end", 4, false, "abcd\n", 1, 1, [](GUITextArea& a) { a.DeleteToEndOfLine(false); },
         "a\n", 1, 2},
        {"delete word backward", 4, false, "foo bar\n", 7, 7, [](GUITextArea& a) { a.DeleteWordBackward(); },
         "foo \n", 1, 1},
        {"delete word forward", 4, false, "foo bar\n", 0, 0, [](GUITextArea& a) { a.DeleteWordForward(); },
         " bar\n", 1, 2},
        {"indent lines 1 to 3 of a selection ending at column 0", 4, false, "l0\nabcdef\nb\nc\nd\n", 6, 14,
         [](GUITextArea& a) { a.IncreaseIndent(); }, "l0\n    abcdef\n    b\n    c\nd\n", 1},
        {"indent, tab 2", 2, false, "ab\n", 1, 1, [](GUITextArea& a) { a.IncreaseIndent(); }, "  ab\n", 1},
        {"outdent", 4, false, "    a\n    b\n", 5, 10, [](GUITextArea& a) { a.DecreaseIndent(); }, "a\nb\n",
         1},
        {"outdent to a line start, then undo over the same lines", 4, false, "    a\n    b\n", 2, 10,
         [](GUITextArea& a) { a.DecreaseIndent(); }, "a\nb\n", 1, 2},
        {"toggle comments mixed lines", 4, false, "//a\nb\n", 0, 5, [](GUITextArea& a) { a.ToggleComment(); },
         "////a\n//b\n", 1},
        {"toggle uncomments", 4, false, "//a\n//b\n", 0, 7, [](GUITextArea& a) { a.ToggleComment(); },
         "a\nb\n", 1, 1},
        {"toggle with an empty line comments all", 4, false, "//a\n\n//b\n", 0, 8,
         [](GUITextArea& a) { a.ToggleComment(); }, "////a\n//\n////b\n", 1},
        {"uncomment a doubled prefix once", 4, false, "////a\n", 5, 5,
         [](GUITextArea& a) { a.UncommentLines(); }, "//a\n", 1},
        {"duplicate the cursor line", 4, false, "a\nx = 1\nb\n", 4, 4,
         [](GUITextArea& a) { a.DuplicateLines(); }, "a\nx = 1\nx = 1\nb\n", 2, 2},
    };
    // Each row gets an area of its own, so its undo stack starts empty and the count of steps
    // belongs to this command alone. The area is removed at the end of the row so that areas do
    // not pile up in the GUI.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GUITextArea* area = Add(row.text);
        area->SetTabWidth(row.tabWidth);
        area->SetAutoIndent(row.autoIndent);
        area->SetDuplicateEnabled(true);
        // The call takes a start and a length, hence the subtraction: the row 6, 14 selects 8
        // characters. Tab width and auto-indent are set before this, so the state taken next is
        // the one the command starts from.
        area->SetSelectionRange(row.start, row.end - row.start);
        const State before = Snapshot(*area);
        row.command(*area);
        EXPECT_EQ(area->GetText(), row.after);
        EXPECT_EQ(area->GetUndoStack().GetActions().size(), row.steps);
        const State after = Snapshot(*area);
        for (std::size_t i = 0; i < row.steps; ++i)
            area->Undo();
        const State undone = Snapshot(*area);
        EXPECT_EQ(undone.text, before.text);
        // The checks grow stricter as back gets smaller: the text is compared for each row, the
        // cursor for 0 and 1, the whole state for 0 alone.
        if (row.back < 2) {
            EXPECT_EQ(undone.cursor, before.cursor);
        }
        if (row.back < 1) {
            EXPECT_EQ(undone, before);
        }
        for (std::size_t i = 0; i < row.steps; ++i)
            area->Redo();
        // Redo is held to the text alone. The cursor and selection it leaves are not compared.
        EXPECT_EQ(Snapshot(*area).text, after.text);
        EXPECT_EQ(area->GetUndoStack().GetActions().size(), row.steps) << "replaying records nothing";
        gui->RemoveView(area);
    }
}

TEST_F(TextAreaEditTest, AutoIndentEnterIsTwoUndoSteps) {
    for (int tab : {2, 4}) {
        SCOPED_TRACE(tab);
        GUITextArea* area = Add("    ab  cd\n");
        area->SetTabWidth(tab);
        area->SetAutoIndent(true);
        area->SetCursorOffset(6, false);
        const State start = Snapshot(*area);
        area->InsertNewline();
        // Enter at offset 6 leaves the blanks "  " in front of "cd". The new line starts at offset
        // 7 and its indent of 4 puts the cursor at 11. Had the carried blanks been kept as well,
        // the line would have 6 blanks in place of 4.
        const State split{"    ab\n    cd\n", 11, 11, 11};
        EXPECT_EQ(Snapshot(*area), split) << "the carried blanks give way to the paragraph's indent";
        area->Undo();
        EXPECT_EQ(Snapshot(*area).text, "    ab\n  cd\n") << "first the indentation, blanks given back";
        area->Undo();
        EXPECT_EQ(Snapshot(*area), start);
        area->Redo();
        area->Redo();
        EXPECT_EQ(Snapshot(*area).text, split.text);
        gui->RemoveView(area);
    }
}

// An indent wider than the area is cut into pieces of blanks. A BackSpace at the start of a piece
// removes the blank before the wrap point; redone, it removes that one blank again, not the indent
// level it lands behind (the cursor put back at the end of the blank piece).
TEST_F(TextAreaEditTest, ARedoneBackSpaceAtAWrapPointInTheIndentRemovesOneBlank) {
    const std::string indented = "        x\n";
    // The widths put the wrap point before, at and after the tab stop at 4, and at the last one
    // after the whole indent, with "x" alone on the second piece. At 4 and 8 the place is itself a
    // tab stop, where a smart BackSpace from the end of the blank piece would take four blanks.
    for (std::size_t fit = 3; fit <= 8; ++fit) {
        SCOPED_TRACE(fit);
        GUITextArea* area = Add(indented);
        area->SetTabWidth(4);
        area->SetAutoIndent(true);
        const float space = gui->GetGraphics()->GetTextWidth(area->GetFontSize(), " ", area->GetFont());
        // Room for fit blanks and half of one, inside the padding of 4 either side.
        area->SetFrame({0, 0, (static_cast<float>(fit) + 0.5f) * space + 8.0f, 200});
        area->OnLayout();
        area->RunPendingPasses(*gui->GetGraphics());
        // Checks that the area really wraps inside the blanks. Without that the cursor position
        // below would not be a wrap point and the test would prove nothing.
        ASSERT_EQ(area->GetLines()[0].text, std::string(fit, ' '));
        ASSERT_TRUE(area->GetLines()[0].softBreak);
        area->SetCursorPosition({0, 1}, false);
        area->DeleteBackward();
        // Seven blanks, one fewer than the eight of the start. Removing an indent level would
        // leave four.
        const std::string deleted = "       x\n";
        EXPECT_EQ(area->GetText(), deleted);
        area->Undo();
        EXPECT_EQ(area->GetText(), indented);
        area->Redo();
        EXPECT_EQ(area->GetText(), deleted);
        gui->RemoveView(area);
    }
}

// The end of a wrapped piece and the start of the next are one place: a selection from one to the
// other selects nothing, so typing there records no deletion of nothing, and redo gives back what
// was typed without taking a character more.
TEST_F(TextAreaEditTest, ASelectionAcrossAWrapPointWhoseEndsMeetSelectsNothing) {
    GUITextArea* area = Add("aaaa bbbb cccc");
    WrapAfterOneWord(*area);
    ASSERT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
    area->SetCursorPosition({0, 1}, false);
    // Sets the anchor: the selection runs from the start of the second piece, offset 5, to offset
    // 6.
    area->MoveRightAndModifySelection();
    ASSERT_EQ(area->GetSelectedText(), "b");
    // To the end of the first piece: the anchor stands at the start of the second.
    area->SetCursorPosition({5, 0}, false);
    // Both ends are now offset 5, one written as {5, 0} and the other as {0, 1}. They differ as
    // positions, so a check that compared positions and not places in the text would report a
    // selection.
    EXPECT_FALSE(area->HasSelection());
    EXPECT_EQ(area->GetSelectedText(), "");
    area->InsertText("x");
    const std::string typed = "aaaa xbbbb cccc\n";
    EXPECT_EQ(area->GetText(), typed);
    EXPECT_EQ(area->GetUndoStack().GetActions().size(), 1u) << "one step: the typing alone";
    area->Undo();
    EXPECT_EQ(area->GetText(), "aaaa bbbb cccc\n");
    area->Redo();
    EXPECT_EQ(area->GetText(), typed);
}

TEST_F(TextAreaEditTest, AMultiLineInsertKeepsTheSplitLinesSoftBreak) {
    GUITextArea* area = Add("aaaa bbbb cccc");
    WrapAfterOneWord(*area);
    ASSERT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
    // Column 2 of the second piece is between the two halves of "bbbb ". The line break in the
    // inserted text makes "bb1" end its paragraph, while "2" joins the rest, "bb ", which still
    // runs on into "cccc".
    area->SetCursorPosition({2, 1}, false);
    area->InsertText("1\n2");
    EXPECT_EQ(area->GetLines()[1].text, "bb1");
    EXPECT_FALSE(area->GetLines()[1].softBreak);
    EXPECT_EQ(area->GetLines()[2].text, "2bb ");
    EXPECT_TRUE(area->GetLines()[2].softBreak) << "the last piece continues the paragraph";
    // Reading the text puts a line break after hard ends alone. If the last piece lost its soft
    // break, this would read "2bb \ncccc".
    EXPECT_EQ(area->GetText(), "aaaa bb1\n2bb cccc\n");
    // The cursor stands behind the inserted "2", the first character of the third line.
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{1, 2}));
    area->Undo();
    EXPECT_EQ(area->GetText(), "aaaa bbbb cccc\n");
}

TEST_F(TextAreaEditTest, BlockCommandsKeepTheSelectionAndRefuseWithoutRecording) {
    for (int tab : {2, 4}) {
        SCOPED_TRACE(tab);
        GUITextArea* area = Add("one two\nb\n");
        area->SetTabWidth(tab);
        const auto w = static_cast<std::size_t>(tab);
        // Tab on a selection inside one line indents the line and keeps the same characters.
        area->SetSelectionRange(4, 3);
        gui->SetFocus(area);
        Key(v::Key::TAB);
        // The indent goes in front of the line and not over the selection: Tab with "two" selected
        // must neither replace it nor put blanks inside the line.
        EXPECT_EQ(area->GetText(), std::string(w, ' ') + "one two\nb\n");
        EXPECT_EQ(area->GetSelectedText(), "two");
        area->Undo();
        EXPECT_EQ(area->GetText(), "one two\nb\n");
        EXPECT_EQ(area->GetSelectedText(), "two");
        area->Redo();
        EXPECT_EQ(area->GetSelectedText(), "two");
        // A refused outdent: "b" has no indentation, so nothing changes and nothing is recorded.
        area->SelectAll();
        const std::size_t steps = area->GetUndoStack().GetActions().size();
        Key(v::Key::TAB, kShift);
        // The refusal covers the whole block. The first line does have an indent of w blanks, yet
        // it keeps it because "b" has none to give.
        EXPECT_EQ(area->GetText(), std::string(w, ' ') + "one two\nb\n");
        EXPECT_EQ(area->GetUndoStack().GetActions().size(), steps);
        // Shift+Tab outdents the cursor line without a selection.
        area->Deselect();
        // One character into the word behind the indent. Taking away w blanks must carry the
        // cursor along, from w + 1 to 1.
        area->SetCursorOffset(w + 1, false);
        Key(v::Key::TAB, kShift);
        EXPECT_EQ(area->GetText(), "one two\nb\n");
        EXPECT_EQ(area->GetCursorOffset(), 1u);
        // The focus is dropped while the area is still in the GUI, so the area about to be removed
        // is not the one holding it.
        gui->SetFocus(nullptr);
        gui->RemoveView(area);
    }
}

TEST_F(TextAreaEditTest, WithWrapOnlyParagraphStartsChange) {
    GUITextArea* area = Add("aaaa bbbb cccc\ndd\n");
    WrapAfterOneWord(*area);
    ASSERT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc", "dd"}));
    // A selection from the middle of the paragraph: its first line moves back to the paragraph's.
    area->SetSelection({{1, 1}, {1, 3}, 2});
    // The selection covers the pieces "bbbb " and "cccc" and the line "dd". A prefix on each of
    // those lines would put "//" in the midst of the first paragraph, so it goes to the
    // paragraph's first piece, which the selection does not touch.
    area->CommentLines();
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"//aaaa ", "bbbb ", "cccc", "//dd"}));
    EXPECT_EQ(area->GetText(), "//aaaa bbbb cccc\n//dd\n");
    area->Undo();
    EXPECT_EQ(area->GetText(), "aaaa bbbb cccc\ndd\n");
}

TEST_F(TextAreaEditTest, ExtendingOverTheEndOfAWrappedPieceSelectsNothing) {
    GUITextArea* area = Add("aaaa bbbb cccc\n");
    WrapAfterOneWord(*area);
    ASSERT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
    // The end of the first piece and the start of the second are one place in the text.
    area->SetCursorPosition({5, 0}, true);
    // The step right goes from {5, 0} to {0, 1}: another position, but still offset 5, so no
    // character is passed over and none is selected.
    area->MoveRightAndModifySelection();
    EXPECT_EQ(area->GetCursorOffset(), 5u);
    EXPECT_FALSE(area->HasSelection());
    // So Delete takes the blank before it, and undo and redo give back exactly that.
    area->DeleteBackward();
    // BackSpace at offset 5 takes the character at offset 4, the blank after "aaaa". A selection
    // wrongly seen here would have made it a deletion of nothing.
    EXPECT_EQ(area->GetText(), "aaaabbbb cccc\n");
    area->Undo();
    EXPECT_EQ(area->GetText(), "aaaa bbbb cccc\n");
    area->Redo();
    EXPECT_EQ(area->GetText(), "aaaabbbb cccc\n");
}

TEST_F(TextAreaEditTest, DraggingFromTheEndOfAWrappedPieceToTheStartOfTheNextSelectsNothing) {
    GUITextArea* area = Add("aaaa bbbb cccc\n");
    WrapAfterOneWord(*area);
    ASSERT_EQ(Texts(*area), (std::vector<std::string>{"aaaa ", "bbbb ", "cccc"}));
    // The first height that lies on the second piece.
    float second = 0.0f;
    // Looks for the piece's top by asking the area itself, one unit at a time, so no line height
    // is assumed. The area stands at 0, 0, so points in it and points in the GUI are the same. The
    // bound is the area's height and ends the loop if no second line is found; the assertion after
    // it then fails.
    while (second < 200.0f && area->GetPosFromPoint({1.0f, second}).line == 0)
        second += 1.0f;
    ASSERT_EQ(area->GetPosFromPoint({1.0f, second + 1.0f}).line, 1u);
    // Press behind the first piece's last character, drag to the start of the second.
    area->OnPointerDown(0, 0, area->GetFrame().w - 1.0f, 1.0f);
    ASSERT_EQ(area->GetCursorOffset(), 5u);
    // The pointer methods are called on the area itself. The drag reaches {0, 1}, which is the
    // offset 5 where the press landed.
    area->OnPointerMove(0, 0, 0.0f, second + 1.0f);
    EXPECT_EQ(area->GetCursorOffset(), 5u);
    EXPECT_FALSE(area->HasSelection());
    // Letting go must not bring the selection back either, so it is checked once more after the
    // release.
    area->OnPointerUp(0, 0, 0.0f, second + 1.0f);
    EXPECT_FALSE(area->HasSelection());
    // So Delete takes the blank before the place.
    area->DeleteBackward();
    EXPECT_EQ(area->GetText(), "aaaabbbb cccc\n");
}

TEST_F(TextAreaEditTest, TextEnteringTheAreaIsMendedUTF8) {
    // 0xFF can occur nowhere in valid UTF-8. The length of 2 below counts characters, "a" and the
    // replacement, not the bytes they take.
    GUITextArea* area = Add("a\xFF\nb");
    EXPECT_TRUE(v::IsValidUTF8(area->GetText()));
    EXPECT_EQ(area->GetLines()[0].length, 2u) << "the bad byte is one replacement character";
    area->SetCursorOffset(1, false);
    // 0xC3 opens a two-byte character, but "(" cannot continue one, so the sequence is broken off
    // in the middle. This covers mending on insertion, where the text above covers it in SetText.
    area->InsertText("\xC3(x");
    EXPECT_TRUE(v::IsValidUTF8(area->GetText()));
    // Each line stores its length in characters. It must match the mended text: columns and
    // offsets counted from the bytes as they came in would be off.
    for (const GUITextArea::Line& line : area->GetLines())
        EXPECT_EQ(line.length, v::UTF8Length(line.text));
    area->Undo();
    EXPECT_EQ(area->GetLines()[0].length, 2u);
}

// --- Keys

TEST_F(TextAreaEditTest, VerticalMovesStopAtTheEndsAndKeepTheirX) {
    GUITextArea* area = Add("long line one\nab\nlong line two\n");
    gui->SetFocus(area);
    Render();
    area->SetCursorPosition({8, 0}, false);
    Key(kRight);
    // The step right first brings the cursor to column 9, so Up has somewhere to go from. With no
    // line above, it goes to the start and not to the same column.
    Key(kUp);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{0, 0})) << "Up on the first line: the start";
    area->SetCursorPosition({8, 0}, false);
    // Column 9 is the x that the run of Down keys below has to remember.
    Key(kRight);
    Render();
    Key(kDown);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{2, 1})) << "the short line ends the cursor";
    Render();
    Key(kDown);
    // The cursor stood at column 2 on "ab", yet it comes back to 9: the x is kept from the start
    // of the run, not taken from the short line. The first ten characters of both long lines are
    // the same, so the same x means the same column.
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{9, 2})) << "the run keeps its x";
    Key(kDown);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{13, 2})) << "Down on the last line: the end";
    // A horizontal move starts a new run.
    Key(kLeft);
    // The step left went from 13 to 12, so the next run remembers the x of column 12. The two Up
    // keys pass through "ab" and reach column 12 on the first line, not the 9 of the run before.
    Render();
    Key(kUp);
    Render();
    Key(kUp);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{12, 0}));
    // PageDown moves by the lines drawn; before any draw it moves none.
    GUITextArea* fresh = Add("1\n2\n3\n", {500, 10, 200, 100});
    // This area has not been drawn yet, so it has no count of visible lines to move by. Both
    // directions are tried, each from the end where there would be room to move.
    fresh->PageDown();
    EXPECT_EQ(fresh->GetCursorPosition(), (GUITextPosition{0, 0}));
    fresh->SetCursorPosition({0, 2}, false);
    fresh->PageUp();
    EXPECT_EQ(fresh->GetCursorPosition(), (GUITextPosition{0, 2}));
    fresh->SetCursorPosition({0, 0}, false);
    gui->SetFocus(fresh);
    Render();
    EXPECT_EQ(fresh->GetVisibleLineCount(), 3);
    Key(kPageDown);
    EXPECT_EQ(fresh->GetCursorPosition(), (GUITextPosition{1, 2}));
}

TEST_F(TextAreaEditTest, SmartHomeAndEndToggle) {
    GUITextArea* area = Add("    indented  \nnext\n");
    area->SetSmartHome(true);
    gui->SetFocus(area);
    area->SetCursorPosition({10, 0}, false);
    // The line has 4 blanks, the 8 letters of "indented" and 2 more blanks: the text starts at
    // column 4 and ends at 12, the line at 14. The steps form one run, each starting where the
    // last one ended. Pressed again at 0 or at 14, the key stays there.
    const struct {
        int key;
        std::size_t column;
    } steps[] = {{kHome, 4}, {kHome, 0}, {kHome, 0}, {kEnd, 12}, {kEnd, 14}, {kEnd, 14}, {kHome, 4}};
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(area->GetCursorPosition().column, step.column) << step.key;
    }
    // Right at a line end goes to the start of the next line.
    area->SetCursorPosition({14, 0}, false);
    Key(kRight);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{0, 1}));
}

TEST_F(TextAreaEditTest, WordMovesCrossLines) {
    GUITextArea* area = Add("  word, more\nfoo.\n");
    gui->SetFocus(area);
    // From column 0 the move passes the two leading blanks and stops at 6, in front of the comma.
    Key(kRight, kCtrl);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{6, 0})) << "to the end of the first word";
    area->SetCursorPosition({4, 1}, false);
    // From behind "foo." the move passes the dot and the word in one go. The next one starts at
    // column 0, where there is no word before on the line, so it crosses to the line above.
    Key(kLeft, kCtrl);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{0, 1})) << "to the start of the word before";
    Key(kLeft, kCtrl);
    EXPECT_EQ(area->GetCursorPosition(), (GUITextPosition{12, 0}))
        << "at column 0: the end of the line above";
    // The cursor is at the end of the first line, so the move crosses the line break and goes no
    // further. The selection is that one character.
    Key(kRight, kCtrl | kShift);
    EXPECT_EQ(area->GetSelectedText(), "\n");
}

TEST_F(TextAreaEditTest, SearchAndCommentKeysFollowTheirFlags) {
    GUITextArea* area = Add("a\nb\n");
    Counter counter;
    area->SearchRequested.AddHandler(v::EventHandler<Counter, bool>(&counter, &Counter::OnSearch));
    area->SearchClosed.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnClosed));
    gui->SetFocus(area);
    // The same keys are pressed before and after the flags are set, so the difference comes from
    // the flags. With Ctrl, 70 and Shift asks for a find, 72 for a replace, and 47 toggles the
    // comment of the cursor line.
    Key(70, kCtrl | kShift);
    Key(47, kCtrl);
    Key(v::Key::ESCAPE);
    EXPECT_TRUE(counter.log.empty()) << "both flags off";
    EXPECT_EQ(area->GetText(), "a\nb\n");
    area->SetSearchEnabled(true);
    area->SetCommentToggleEnabled(true);
    Key(70, kCtrl | kShift);
    Key(72, kCtrl);
    Key(v::Key::ESCAPE);
    Key(47, kCtrl);
    EXPECT_EQ(counter.log, (std::vector<std::string>{"find", "replace", "closed"}));
    EXPECT_EQ(area->GetText(), "//a\nb\n");
    Key(70);
    EXPECT_EQ(counter.log.size(), 3u) << "F without Ctrl is no search";
    gui->SetFocus(nullptr);
    // The counter is a local while the area lives on until TearDown, so its handlers are taken off
    // here. Otherwise the area would keep pointers to an object that is gone.
    area->SearchRequested.RemoveHandler(v::EventHandler<Counter, bool>(&counter, &Counter::OnSearch));
    area->SearchClosed.RemoveHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnClosed));
}

TEST_F(TextAreaEditTest, AnOpenCompletionMenuTakesTabEnterAndEscape) {
    GUITextArea* area = Add("pri\n");
    area->SetSearchEnabled(true);
    Counter counter;
    area->SearchClosed.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnClosed));
    gui->SetFocus(area);
    area->SetCursorOffset(3, false);
    EXPECT_EQ(area->GetCompletionPrefix(), "pri");
    v::GUIMenu* menu = area->GetCompletionMenu();
    // No word tree is attached in this test; the rows are put in by hand. That keeps the keys
    // under test apart from how the rows are found.
    const auto open = [&] {
        menu->RemoveAllItems();
        menu->AddItem("print", nullptr, "");
        menu->AddItem("private", nullptr, "");
        menu->SetHighlightedItem(0);
        menu->SetVisible(true);
    };
    open();
    // With the menu open, Down moves the highlight from "print" to "private" and leaves the cursor
    // in the text alone.
    Key(kDown);
    Key(v::Key::TAB);
    EXPECT_EQ(area->GetText(), "private\n") << "Tab accepts and inserts no blanks";
    EXPECT_FALSE(menu->IsVisible());
    open();
    Key(v::Key::ENTER);
    // The word before the cursor was "private" and is replaced as a whole. Accepting does not
    // append to it.
    EXPECT_EQ(area->GetText(), "print\n") << "Enter accepts and breaks no line";
    open();
    Key(v::Key::ESCAPE);
    EXPECT_FALSE(menu->IsVisible());
    // One Escape does both: it hides the menu and reports the search as closed. The second needs
    // the search flag set above.
    EXPECT_EQ(counter.log, std::vector<std::string>{"closed"});
    gui->SetFocus(nullptr);
    area->SearchClosed.RemoveHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnClosed));
}

// --- Pointer, wheel and composition

TEST_F(TextAreaEditTest, ShiftClickExtendsBeyondAndMovesTheNearerEndInside) {
    GUITextArea* area = Add("abcdefghij\n");
    Render();
    area->SetSelectionRange(3, 4); // 3..7
    // Shift is held on the display because the pointer events of this fixture carry no modifiers.
    // It stays down for the four clicks that follow.
    display->OnKeyDown(kLeftShift, kShift);
    glm::vec2 p = PointOf(*area, {9, 0});
    Click(p.x, p.y);
    EXPECT_EQ(area->GetSelectedText(), "defghi") << "beyond: extended";
    // The selection is now 3..9. Column 8 is 1 from the end and 5 from the start, so the end moves
    // and leaves 3..8.
    p = PointOf(*area, {8, 0});
    Click(p.x, p.y);
    EXPECT_EQ(area->GetSelectedText(), "defgh") << "inside, nearer the end: the end moves";
    // In 3..8, column 4 is 1 from the start and 4 from the end, so this time the start moves and
    // leaves 4..8.
    p = PointOf(*area, {4, 0});
    Click(p.x, p.y);
    EXPECT_EQ(area->GetSelectedText(), "efgh") << "inside, nearer the start: the start moves";
    p = PointOf(*area, {1, 0});
    Click(p.x, p.y);
    EXPECT_EQ(area->GetSelectedText(), "bcdefgh") << "before: extended";
    // Shift must be up before the clicks below, or they would extend a selection and not set the
    // cursor.
    display->OnKeyUp(kLeftShift);
    // Double click selects the word, triple click the paragraph.
    area->SetText("foo bar\nnext\n");
    Render();
    p = PointOf(*area, {5, 0});
    Click(p.x, p.y);
    Click(p.x, p.y, 2);
    EXPECT_EQ(area->GetSelectedText(), "bar");
    Click(p.x, p.y, 3);
    // The paragraph is selected without its line break.
    EXPECT_EQ(area->GetSelectedText(), "foo bar");
}

TEST_F(TextAreaEditTest, ACompositionBlocksKeysClicksAndWheelAndRecordsNothing) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    GUITextArea* area = Add(text, {10, 10, 300, 100});
    gui->SetFocus(area);
    Render();
    // Sixty lines do not fit into a height of 100, so the area takes the wheel. This must hold
    // first, or the later check that the wheel does nothing would pass for the wrong reason.
    ASSERT_TRUE(area->GetFlag(v::GUIViewFlag::TAKES_SCROLL));
    area->SetCursorOffset(2, false);
    v::Display::TextEditEventData edit;
    edit.text = "k";
    area->OnTextEdit(edit, 1, 0);
    edit.text = "ka";
    // The second edit replaces the first: "li" + "ka" + "ne 0", and not "likka". The running
    // composition is kept selected.
    area->OnTextEdit(edit, 2, 0);
    EXPECT_EQ(area->GetLines()[0].text, "likane 0");
    EXPECT_EQ(area->GetSelectedText(), "ka");
    EXPECT_EQ(area->GetComposition(), "ka");
    Key(kRight);
    Key(kBackspace);
    const glm::vec2 p = PointOf(*area, {0, 3});
    Click(p.x, p.y);
    gui->OnDisplayScroll({p.x, p.y, 0.0f, -0.1f});
    // Rendered before the scrollbar is read, so a scroll that had got through would show by then.
    Render();
    EXPECT_EQ(area->GetSelectedText(), "ka") << "keys and clicks do nothing";
    EXPECT_EQ(area->GetVerticalScrollbar()->GetPosition(), 0.0f) << "nor does the wheel";
    EXPECT_TRUE(area->GetUndoStack().GetActions().empty());
    // The committed text is recorded; the composition never was.
    gui->OnDisplayText("X");
    edit.text.clear();
    // An edit with empty text ends the composition. "ka" is gone from the line and "X" stands in
    // its place.
    area->OnTextEdit(edit, 0, 0);
    EXPECT_EQ(area->GetLines()[0].text, "liXne 0");
    EXPECT_EQ(area->GetUndoStack().GetActions().size(), 1u);
    // One undo leads straight back to the text from before the composition, so neither "k" nor
    // "ka" left a trace in the history.
    area->Undo();
    EXPECT_EQ(area->GetText(), text);
    // Now the wheel scrolls.
    Render();
    // The same wheel step at the same point as before. It moves the text now, which shows that the
    // composition was what held it back.
    gui->OnDisplayScroll({p.x, p.y, 0.0f, -0.1f});
    Render();
    EXPECT_GT(area->GetVerticalScrollbar()->GetPosition(), 0.0f);
}

// A view behind the area that counts the wheel steps it gets.
class WheelCatcher : public v::GUIView {
public:
    WheelCatcher() { SetFlag(v::GUIViewFlag::TAKES_SCROLL, true); }
    void OnScroll(float, float, float, float) override { ++steps; }
    int steps = 0;
};

TEST_F(TextAreaEditTest, AWheelStepOverFittingTextGoesToTheParent) {
    auto* parent = new WheelCatcher();
    parent->SetFrame({0, 0, 600, 500});
    gui->AddView(parent);
    parent->Release();
    auto* area = new GUITextArea();
    area->SetFrame({10, 10, 300, 200});
    area->SetText("short\n");
    parent->AddView(area);
    area->Release();
    Render();
    // The point lies inside both views: the area covers 10 to 310 across and 10 to 210 down. Its
    // one short line leaves nothing to scroll, so the step passes to the view around it.
    gui->OnDisplayScroll({50.0f, 50.0f, 0.0f, -0.1f});
    EXPECT_EQ(parent->steps, 1);
}

// --- Focus and events

TEST_F(TextAreaEditTest, FocusLossFiresTextChangedAfterAnyEditOrSetText) {
    GUITextArea* area = Add("a");
    Counter counter;
    area->TextChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnChanged));
    area->EditingEnded.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnEnded));
    gui->SetFocus(area);
    // Nothing was typed between gaining and losing the focus; the edit reported here is the
    // SetText inside Add. The change is announced before the end of editing.
    gui->SetFocus(nullptr);
    EXPECT_EQ(counter.log, (std::vector<std::string>{"changed", "ended"})) << "SetText counts as an edit";
    area->TextChanged.RemoveHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnChanged));
    area->EditingEnded.RemoveHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnEnded));
    v::RefPtr<GUITextArea> fresh(new GUITextArea());
    // A new area that was given no text is the other side of the rule: it does not count as
    // edited.
    EXPECT_FALSE(fresh->IsEdited());
}

TEST_F(TextAreaEditTest, CursorBlinksAndTheCurrentLinePulsesFromTheLastInput) {
    testsupport::FakeClock clock;
    GUITextArea* area = Add("abc\n");
    area->SetPulseCurrentLine(true);
    clock.SetMillis(1000);
    gui->SetFocus(area);
    // The key comes at 1000 ms on the fake clock, and the times below are measured from it.
    Key(kRight);
    EXPECT_EQ(area->GetBlinkFactor(), 1.0f);
    EXPECT_EQ(area->GetLinePulseFactor(), 1.0f);
    // 599 ms after the key the cursor is still fully shown. The steady phase ends at 600.
    clock.AdvanceMillis(599);
    EXPECT_EQ(area->GetBlinkFactor(), 1.0f);
    clock.AdvanceMillis(351);
    // 599 + 351 makes 950 ms since the key, 350 past the steady phase, which are the 350000
    // microseconds in the formula. The angle is 1.575, just past a quarter turn, so the cosine is
    // about 0.004 and the factor about 0.333, close to its lowest value of 0.33.
    EXPECT_NEAR(area->GetBlinkFactor(), std::fabs(std::cos(350000.0 * 0.0000045)) * 0.66 + 0.33, 1e-5);
    // The line pulses at a third of the cursor's speed and stays between 0.8 and 1. At the same
    // moment the angle is 0.525 and the factor about 0.973.
    EXPECT_NEAR(area->GetLinePulseFactor(), std::fabs(std::cos(350000.0 * 0.0000015)) * 0.2 + 0.8, 1e-5);
    area->SetPulseCurrentLine(false);
    EXPECT_EQ(area->GetLinePulseFactor(), 1.0f);
    Key(kLeft);
    EXPECT_EQ(area->GetBlinkFactor(), 1.0f) << "a key restarts the steady phase";
    gui->SetFocus(nullptr);
}

} // namespace

namespace {

// --- Completion from a word tree

class TextAreaCompletionTest : public TextAreaEditTest {
protected:
    void SetUp() override {
        TextAreaEditTest::SetUp();
        // Three of the words start with "p" and one each with "l" and "t", so a prefix can match
        // several words, one or none.
        for (const char* word : {"print", "pairs", "pcall", "local", "tostring"})
            tree.Insert(word);
    }
    GUITextArea* AddWithTree(const std::string& text, const Rect& frame = {10, 10, 400, 300}) {
        GUITextArea* area = Add(text, frame);
        area->SetCompletionTree(&tree);
        gui->SetFocus(area);
        // The text must end in a line break; the cursor goes in front of it, where typing
        // continues the last line. "x = p\n" has 6 characters, so the cursor stands at 5, behind
        // the "p".
        area->SetCursorOffset(area->GetText().size() - 1, false);
        return area;
    }
    std::vector<std::string> Rows(GUITextArea& area) {
        std::vector<std::string> rows;
        v::GUIMenu* menu = area.GetCompletionMenu();
        for (int i = 0; i < menu->GetItemCount(); ++i)
            rows.push_back(menu->GetItemText(i));
        return rows;
    }
    void Type(const std::string& text) {
        // Each byte is sent as a text event of its own, so the menu is brought up to date after
        // each letter as it is in real typing. This suits ASCII text; a multi-byte character would
        // be torn apart.
        for (char c : text)
            gui->OnDisplayText(std::string(1, c));
    }

    // The areas are given its address and do not own it. TearDown resets the display, and the
    // areas with it, before the members of the fixture are destroyed.
    v::CompletionTree tree{"Lua"};
};

TEST_F(TextAreaCompletionTest, TypingAPrefixOpensTheMenuAndEnterAcceptsAsTwoUndoSteps) {
    GUITextArea* area = AddWithTree("\n");
    v::GUIMenu* menu = area->GetCompletionMenu();
    Type("p");
    ASSERT_TRUE(menu->IsVisible());
    std::vector<std::string> rows = Rows(*area);
    // Sorted because this test is about which words are offered, not about their order.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"pairs", "pcall", "print"}));
    Type("ri");
    ASSERT_TRUE(menu->IsVisible());
    EXPECT_EQ(Rows(*area), std::vector<std::string>{"print"});
    EXPECT_EQ(menu->GetHighlightedItem(), 0);
    EXPECT_EQ(tree.GetPrefix(), "pri");
    Key(v::Key::ENTER);
    EXPECT_EQ(area->GetText(), "print\n") << "accepted without a line break";
    EXPECT_FALSE(menu->IsVisible());
    // Accepting deletes the prefix and then inserts the whole word, two recorded steps. Undoing
    // the second leaves the line empty; undoing the first brings "pri" back.
    area->Undo();
    EXPECT_EQ(area->GetText(), "\n") << "first undo takes the word back out";
    area->Undo();
    EXPECT_EQ(area->GetText(), "pri\n") << "second undo gives the prefix back";
    EXPECT_FALSE(menu->IsVisible()) << "replaying opens no menu";
    gui->SetFocus(nullptr);
}

TEST_F(TextAreaCompletionTest, TabAcceptsWithoutBlanksAndEscapeHides) {
    GUITextArea* area = AddWithTree("x = p\n");
    v::GUIMenu* menu = area->GetCompletionMenu();
    // The prefix is "pc" and not the whole line, since the blank before it ends the word. It fits
    // "pcall" alone.
    Type("c");
    ASSERT_TRUE(menu->IsVisible());
    Key(v::Key::TAB);
    EXPECT_EQ(area->GetText(), "x = pcall\n");
    EXPECT_FALSE(menu->IsVisible());
    // A whole word typed shows itself first; accepting it changes nothing.
    area->SetText("prin\n");
    area->SetCursorOffset(4, false);
    Type("t");
    ASSERT_TRUE(menu->IsVisible());
    EXPECT_EQ(Rows(*area).front(), "print");
    Key(v::Key::TAB);
    EXPECT_EQ(area->GetText(), "print\n");
    // The blank ends "print", so the new prefix is "t", which "tostring" matches.
    Type(" t");
    ASSERT_TRUE(menu->IsVisible());
    Key(v::Key::ESCAPE);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_EQ(area->GetText(), "print t\n");
    gui->SetFocus(nullptr);
}

TEST_F(TextAreaCompletionTest, NoMenuWithoutATreeWithASelectionOrAfterANonWordCharacter) {
    GUITextArea* area = AddWithTree("\n");
    v::GUIMenu* menu = area->GetCompletionMenu();
    // Most rows pass through a prefix that opens the menu, such as "pri" before the parenthesis,
    // so their last character has to close it again. "P" finds nothing because case counts, and
    // "prints" because no word is that long.
    const struct {
        const char* name;
        const char* typed;
    } rows[] = {{"after a parenthesis", "pri("},
                {"after a blank", "pri "},
                {"after a dot", "pri."},
                {"upper case", "P"},
                {"a longer word", "prints"}};
    for (const auto& row : rows) {
        area->SetText("\n");
        area->SetCursorOffset(0, false);
        Type(row.typed);
        EXPECT_FALSE(menu->IsVisible()) << row.name;
    }
    area->SetText("pri\n");
    area->SetSelectionRange(1, 2);
    // Setting a selection types nothing, so the update is asked for directly. The same is done
    // below without the selection, to show that the selection made the difference.
    area->UpdateCompletionMenu();
    EXPECT_FALSE(menu->IsVisible()) << "with a selection";
    area->Deselect();
    area->SetCursorOffset(3, false);
    area->UpdateCompletionMenu();
    EXPECT_TRUE(menu->IsVisible()) << "the same prefix without a selection";
    area->SetCompletionTree(nullptr);
    EXPECT_FALSE(menu->IsVisible()) << "detaching the tree hides the menu";
    // The text is now "prin", which would find "print" if the tree were still attached.
    Type("n");
    EXPECT_FALSE(menu->IsVisible()) << "without a tree";
    gui->SetFocus(nullptr);
}

TEST_F(TextAreaCompletionTest, FiveWordsOrMoreScrollInAFixedHeight) {
    // With these three, six words start with "p" and two, "pc" and "pcall", with "pc". The two
    // prefixes thus fall on either side of the five rows at which the height becomes fixed.
    for (const char* word : {"pa", "pb", "pc"})
        tree.Insert(word);
    GUITextArea* area = AddWithTree("\n");
    v::GUIMenu* menu = area->GetCompletionMenu();
    Type("pc");
    ASSERT_EQ(Rows(*area).size(), 2u);
    EXPECT_FALSE(menu->GetFixedHeight());
    // Goes back from "pc" to "p". Deleting brings the menu up to date just as typing does.
    area->DeleteBackward();
    ASSERT_EQ(Rows(*area).size(), 6u);
    EXPECT_TRUE(menu->GetFixedHeight());
    // The height is 100 at font size 12 and grows with the font and the area's scale: size 24 at
    // scale 1 would give 200. The number of rows plays no part.
    EXPECT_FLOAT_EQ(menu->GetFrame().h,
                    static_cast<float>(menu->GetFontSize()) / 12.0f * 100.0f * area->GetScale());
    gui->SetFocus(nullptr);
}

TEST_F(TextAreaCompletionTest, TheMenuOpensBelowTheLineOrAboveItNearTheBottom) {
    GUITextArea* area = AddWithTree("\n", {10, 10, 400, 300});
    v::GUIMenu* menu = area->GetCompletionMenu();
    Type("p");
    Render();
    ASSERT_TRUE(menu->IsVisible());
    // The text rectangle is in GUI coordinates but the menu's frame is relative to the area, so
    // the area's own top is taken off before they are compared.
    const float lineTop = area->GetTextRect().y - area->GetFrame().y;
    EXPECT_GE(menu->GetFrame().y, lineTop + area->GetLineHeight()) << "below the first line";

    std::string text;
    // Counts the lines that fit into 280 of the area's 300 and takes one off, so the last line is
    // near the bottom but still in view without scrolling. A pitch of 14 would give 20 - 1 = 19.
    const int lines = static_cast<int>(280.0f / area->GetLinePitch()) - 1;
    for (int i = 0; i < lines; ++i)
        text += "\n";
    area->SetText(text + "\n");
    // The lines before it are empty, one line break each, so the offset of the last line's start
    // equals its index.
    area->SetCursorOffset(static_cast<std::size_t>(lines), false);
    Type("p");
    Render();
    ASSERT_TRUE(menu->IsVisible());
    // The top of the cursor line, counted from the area's top. The menu's lower edge may touch it
    // but must not pass it, or the menu would cover what is being typed.
    const float cursorTop =
        area->GetTextRect().y - area->GetFrame().y + static_cast<float>(lines) * area->GetLinePitch();
    EXPECT_LE(menu->GetFrame().y + menu->GetFrame().h, cursorTop) << "above the last line";
    gui->SetFocus(nullptr);
}

} // namespace
