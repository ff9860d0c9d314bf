/*
 * Checks that the undo actions for inserting and deleting text take an edit back and make it
 * again, and that a read-only text view keeps its text. The actions are first run against a small
 * in-memory responder, then against the real field and area through a subclass that logs the calls
 * reaching the view. A further table makes edits through the views themselves and walks their own
 * undo stacks to the empty text and forward again. The last test sends clipboard notifications
 * through a GUI with a focused view and collects what comes out of the application's queue.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_app/v_App.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/text/v_GUITextResponder.h>
#include <v_gui/v_GUI.h>
#include <v_settings/v_Notification.h>
#include <v_settings/v_NotificationQueue.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A one-byte-per-character responder with a cursor and a selection, enough to replay the undo
// actions through the command slots.
class ByteResponder : public v::GUITextResponder {
public:
    explicit ByteResponder(const std::string& text) : text(text) {}
    std::string GetText() const override { return text; }
    // A live selection is replaced: DeleteBackward removes it and leaves the cursor at its start,
    // so the insertion lands there. The cursor ends behind the new text.
    void InsertText(const std::string& s) override {
        if (length != 0)
            DeleteBackward();
        text.insert(cursor, s);
        cursor += s.size();
    }
    // With a selection, exactly that range goes; otherwise the one byte before the cursor. At
    // offset 0 without a selection nothing happens, which keeps the unsigned cursor from wrapping.
    void DeleteBackward() override {
        if (length != 0) {
            text.erase(start, length);
            cursor = start;
            length = 0;
        } else if (cursor > 0) {
            text.erase(cursor - 1, 1);
            --cursor;
        }
    }
    std::size_t GetCursorOffset() const override { return cursor; }
    // Moves the cursor only, held to the end of the text. The selection stays, so an insertion
    // made next would still replace it.
    void SetCursorOffset(std::size_t offset, bool) override { cursor = std::min(offset, text.size()); }
    void Deselect() override { length = 0; }
    bool HasSelection() const override { return length != 0; }
    // Both values are clamped, start first, so that the subtraction cannot go below zero and the
    // range stays inside the text. The cursor goes to the start of the selection, not its end.
    void SetSelectionRange(std::size_t offset, std::size_t count) override {
        start = std::min(offset, text.size());
        length = std::min(count, text.size() - start);
        cursor = start;
    }
    std::string GetSelectedText() const override { return text.substr(start, length); }

    std::string text;
    std::size_t cursor = 0;
    // Means something only while length is not 0; Deselect leaves the old value here.
    std::size_t start = 0;
    std::size_t length = 0;
};

TEST(GUITextUndo, InsertTextUndoSelectsAndDeletesRedoInsertsAgain) {
    v::RefPtr<ByteResponder> r(new ByteResponder("01234abc56789"));
    // The action describes an edit the text already holds: "abc" at offset 5, 3 bytes long. That
    // is why Undo comes first. It leaves the cursor at 5, and Redo moves it to 5 + 3 = 8.
    v::GUITextUndoInsertText action(r.get(), "abc", 5, 3);
    EXPECT_TRUE(action.Undo());
    EXPECT_EQ(r->text, "0123456789");
    EXPECT_EQ(r->cursor, 5u);
    EXPECT_TRUE(action.Redo());
    EXPECT_EQ(r->text, "01234abc56789");
    EXPECT_EQ(r->cursor, 8u);
    EXPECT_FALSE(r->HasSelection());
}

TEST(GUITextUndo, DeleteBackwardUndoRestoresAndReselects) {
    struct Row {
        const char* name;
        std::string after;    // the text after the deletion
        std::string deleted;  // what was deleted
        std::size_t offset;   // where it began
        std::size_t selected; // selection length, 0 for one character before the cursor
        std::string before;
        // Without a selection the cursor ends behind the restored byte, 9 + 1 = 10. With one it is
        // 2, since reselecting puts this responder's cursor at the start of the range.
        std::size_t undoCursor;
        std::string undoSelection;
    };
    const Row rows[] = {
        {"one character", "012345678abc", "x", 9, 0, "012345678xabc", 10, ""},
        {"a four-character selection", "01ghij", "abcd", 2, 4, "01abcdghij", 2, "abcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<ByteResponder> r(new ByteResponder(row.after));
        v::GUITextUndoDeleteBackward action(r.get(), row.deleted, row.offset, row.selected);
        EXPECT_TRUE(action.Undo());
        EXPECT_EQ(r->text, row.before);
        EXPECT_EQ(r->cursor, row.undoCursor);
        EXPECT_EQ(r->HasSelection() ? r->GetSelectedText() : std::string(), row.undoSelection);
        EXPECT_TRUE(action.Redo());
        EXPECT_EQ(r->text, row.after);
        // Redo ends at the offset in both cases: one byte deleted from cursor 10 leaves 9, and
        // deleting the selection 2+4 leaves 2.
        EXPECT_EQ(r->cursor, row.offset);
    }
}

// A real view that logs the commands the undo actions call, in order.
template <class View>
class Spy : public View {
public:
    // Each override logs before it forwards, so a call the view makes to another of these virtual
    // methods would also appear, after the one that caused it. The expected lists therefore rule
    // out such extra calls.
    void InsertText(const std::string& text) override {
        calls.push_back("insert " + text);
        View::InsertText(text);
    }
    void DeleteBackward() override {
        calls.push_back("delete");
        View::DeleteBackward();
    }
    // The scroll flag is passed on but not logged, so the tables say nothing about it.
    void SetCursorOffset(std::size_t offset, bool scroll) override {
        calls.push_back("cursor " + std::to_string(offset));
        View::SetCursorOffset(offset, scroll);
    }
    void SetSelectionRange(std::size_t offset, std::size_t length) override {
        calls.push_back("select " + std::to_string(offset) + "+" + std::to_string(length));
        View::SetSelectionRange(offset, length);
    }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The two undo actions replayed through the field and the area alike.
template <class View>
void ReplayTable() {
    const struct {
        const char* name;
        bool insert; // else a backward deletion
        std::string after;
        std::string text;
        std::size_t offset;
        // The inserted length for an insertion; for a deletion the length of the selection, 0 when
        // a single character before the cursor went.
        std::size_t length;
        std::string before;
        Calls undoCalls;
        std::string undoSelected;
        Calls redoCalls;
    } rows[] = {
        {"insert abc at 5", true, "01234abc56789", "abc", 5, 3, "0123456789", Calls{"select 5+3", "delete"},
         "", Calls{"cursor 5", "insert abc"}},
        {"backspace of x at 9", false, "012345678abc", "x", 9, 0, "012345678xabc",
         Calls{"cursor 9", "insert x"}, "", Calls{"cursor 10", "delete"}},
        {"a 4-character selection at 2", false, "01ghij", "abcd", 2, 4, "01abcdghij",
         Calls{"cursor 2", "insert abcd", "select 2+4"}, "abcd", Calls{"select 2+4", "delete"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<Spy<View>> view(new Spy<View>());
        view->SetText(row.after);
        // The log is cleared before each half, which drops whatever SetText or the undo wrote to
        // it. Texts are compared over the expected length only, because the area's text has a line
        // break at its end.
        const auto replay = [&](v::UndoableAction& action) {
            view->calls.clear();
            EXPECT_TRUE(action.Undo());
            EXPECT_EQ(view->calls, row.undoCalls);
            EXPECT_EQ(view->GetText().substr(0, row.before.size()), row.before);
            EXPECT_EQ(view->GetSelectedText(), row.undoSelected);
            view->calls.clear();
            EXPECT_TRUE(action.Redo());
            EXPECT_EQ(view->calls, row.redoCalls);
            EXPECT_EQ(view->GetText().substr(0, row.after.size()), row.after);
            EXPECT_FALSE(view->HasSelection());
        };
        // The action works on the view's raw pointer, so it is built and replayed while the view's
        // reference is held.
        if (row.insert) {
            v::GUITextUndoInsertText action(view.get(), row.text, row.offset, row.length);
            replay(action);
        } else {
            v::GUITextUndoDeleteBackward action(view.get(), row.text, row.offset, row.length);
            replay(action);
        }
    }
}

TEST(GUITextUndo, ReplaysThroughTheFieldAndTheArea) {
    {
        SCOPED_TRACE("field");
        ReplayTable<v::GUITextField>();
    }
    {
        SCOPED_TRACE("area");
        ReplayTable<v::GUITextArea>();
    }
}

// A user's edits taken back step by step and made again: every undo step changes the text, undo
// gives back the empty text, and redo gives back each text on the way exactly. A cursor moved back
// onto the anchor of its selection (SetCursorPosition keeps the selection) selects nothing, so
// typing or deleting there removes no selection and records no deletion of nothing.
template <class View>
void ExactHistoryTable() {
    const struct {
        const char* name;
        // Makes the edits on an empty view, whose own undo stack records them.
        std::function<void(View&)> edit;
        std::string after;
    } rows[] = {
        {"abc, Shift+Left, back onto the anchor, x",
         [](View& v) {
             for (const char* c : {"a", "b", "c"})
                 v.InsertText(c);
             v.MoveLeftAndModifySelection();
             // The anchor is 3 and Shift+Left took the cursor to 2; going back to 3 leaves an
             // empty range, so x is appended to give "abcx".
             v.SetCursorOffset(3, false);
             v.InsertText("x");
         },
         "abcx"},
        {"abcd, Shift+Left twice, back onto the anchor, BackSpace",
         [](View& v) {
             v.InsertText("abcd");
             v.MoveLeftAndModifySelection();
             v.MoveLeftAndModifySelection();
             v.SetCursorOffset(4, false);
             // Cursor and anchor are both at 4, so only "d" goes and "abc" remains.
             v.DeleteBackward();
         },
         "abc"},
        {"ab, Shift+Right at the end, BackSpace",
         [](View& v) {
             v.InsertText("ab");
             v.MoveLeftAndModifySelection();
             v.MoveRightAndModifySelection();
             v.DeleteBackward();
         },
         "a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<View> view(new View());
        // The area ends its text with a line break, the field holds the line alone.
        const std::string empty = view->GetText();
        row.edit(*view);
        EXPECT_FALSE(view->HasSelection());
        std::vector<std::string> texts{view->GetText()};
        EXPECT_EQ(texts.back(), row.after + empty);
        // Read from the stack rather than written in the table, so the test does not depend on how
        // many typed letters share one step.
        const std::size_t steps = view->GetUndoStack().GetActions().size();
        for (std::size_t i = 0; i < steps; ++i) {
            view->Undo();
            texts.push_back(view->GetText());
            EXPECT_NE(texts.back(), texts[texts.size() - 2]) << "undo step " << i << " changes nothing";
        }
        EXPECT_EQ(texts.back(), empty);
        // texts[0] is the final text and texts[i] the one after i undos, so redo reads the list
        // backwards. With two steps, the first redo must give texts[1] and the second texts[0].
        for (std::size_t i = 0; i < steps; ++i) {
            view->Redo();
            EXPECT_EQ(view->GetText(), texts[steps - 1 - i]) << "redo step " << i;
        }
    }
}

TEST(GUITextUndo, RedoGivesBackEveryStepExactlyInTheFieldAndTheArea) {
    {
        SCOPED_TRACE("field");
        ExactHistoryTable<v::GUITextField>();
    }
    {
        SCOPED_TRACE("area");
        ExactHistoryTable<v::GUITextArea>();
    }
}

// Collects the clipboard notifications the GUI posts to the application.
struct ClipboardCollector {
    void On(v::ClipboardNotification* n) { texts.push_back(n->GetText()); }
    std::vector<std::string> texts;
};

class ReadOnlyResponderTest : public g2dtest::RecordingTest {};

TEST_F(ReadOnlyResponderTest, CutOnlyCopiesAndPasteInsertsNothing) {
    auto display = std::make_unique<guitest::WindowlessDisplay<400, 300>>();
    v::GUI* gui = display->GetGUI();
    v::App app;
    v::NotificationQueue queue;
    // The queue is a local declared after the application, so it is destroyed first; the test
    // detaches it again before the end.
    app.SetNotificationQueue(&queue);
    ClipboardCollector collector;
    queue.AddHandler(v::NotificationHandler<ClipboardCollector, v::ClipboardNotification>(
        &collector, &ClipboardCollector::On));
    const std::vector<v::GUITextResponder*> views{new v::GUITextField(), new v::GUITextArea()};
    for (v::GUITextResponder* view : views) {
        view->SetFrame({0, 0, 200, 100});
        gui->AddView(view);
        // Gives up the reference from new. The view is still used below, so the GUI has to hold
        // one of its own.
        view->Release();
        view->SetText("hello");
        gui->SetFocus(view);
        view->SetEditable(false);
        // Selects the first four of five letters, so the copied text "hell" can be told from the
        // whole "hello".
        view->SetSelectionRange(0, 4);
        // The notification counts as handled even though a read-only view removes nothing.
        EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::CUT)));
        EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::PASTE, "x")));
        // Typed input goes straight to the view, a separate way in from the clipboard, and must be
        // refused too.
        view->OnTextInput("y");
        EXPECT_EQ(view->GetText().substr(0, 5), "hello");
        gui->SetFocus(nullptr);
    }
    // Nothing reaches the collector until the queue is dispatched, so both copies, one for each
    // view, arrive here in the order they were posted.
    queue.Dispatch();
    EXPECT_EQ(collector.texts, (std::vector<std::string>{"hell", "hell"}));
    app.SetNotificationQueue(nullptr);
    // Locals die in reverse order, which would leave the display, declared first, until after the
    // application and the queue. Resetting it here ends it while both still exist.
    display.reset();
}

} // namespace
