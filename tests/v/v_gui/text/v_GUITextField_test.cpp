#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_app/v_App.h>
#include <v_base/v_Factory.h>
#include <v_base/v_Text.h>
#include <v_base/v_Time.h>
#include <v_display/v_Display.h>
#include <v_display/v_Redraw.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_settings/v_Notification.h>
#include <v_settings/v_NotificationQueue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUITextField;
using v::GUIViewFlag;
using Rect = v::Rectangle<float>;
constexpr int kFieldBackspace = 259;
constexpr int kFieldDelete = 261;
constexpr int kFieldRight = 262;
constexpr int kFieldLeft = 263;
constexpr int kFieldDown = 264;
constexpr int kFieldUp = 265;
constexpr int kFieldHome = 268;
constexpr int kFieldEnd = 269;
constexpr int kFieldLeftShift = 340;
// Modifiers are bits and combine with |, so Ctrl with Shift is 2 | 1 = 3. They travel inside a key
// event, whereas kFieldLeftShift above is a key of its own, pressed on the display when a click
// needs Shift held.
constexpr int kFieldShift = 1;
constexpr int kFieldCtrl = 2;
constexpr int kFieldSuper = 8;

using FieldDisplay = guitest::WindowlessDisplay<800, 600>;

// Counts a field's three events.
struct EventCounter {
    // Each handler is built from this object's address, so a counter has to stay where it is while
    // it is registered.
    explicit EventCounter(GUITextField& field) : mField(field) {
        field.TextChanged.AddHandler(
            v::EventHandler<EventCounter, v::VoidEventArg>(this, &EventCounter::OnChanged));
        field.EditingBegan.AddHandler(
            v::EventHandler<EventCounter, v::VoidEventArg>(this, &EventCounter::OnBegan));
        field.EditingEnded.AddHandler(
            v::EventHandler<EventCounter, v::VoidEventArg>(this, &EventCounter::OnEnded));
    }
    // The field outlives the counter: the GUI unfocuses it when it goes.
    ~EventCounter() {
        // Removal takes a newly built handler with the same object and method as the one added, so
        // these three calls must mirror the constructor's. One left behind would be called on a
        // destroyed counter when the field loses focus later.
        mField.TextChanged.RemoveHandler(
            v::EventHandler<EventCounter, v::VoidEventArg>(this, &EventCounter::OnChanged));
        mField.EditingBegan.RemoveHandler(
            v::EventHandler<EventCounter, v::VoidEventArg>(this, &EventCounter::OnBegan));
        mField.EditingEnded.RemoveHandler(
            v::EventHandler<EventCounter, v::VoidEventArg>(this, &EventCounter::OnEnded));
    }
    bool OnChanged(void*, v::VoidEventArg&) {
        log.push_back("changed");
        return false;
    }
    bool OnBegan(void*, v::VoidEventArg&) {
        log.push_back("began");
        return false;
    }
    bool OnEnded(void*, v::VoidEventArg&) {
        log.push_back("ended");
        return false;
    }
    // One list for the three events, so comparing it checks order as well as number: a change
    // reported after the end fails just as a missing one does.
    std::vector<std::string> log;
    GUITextField& mField;
};

using Log = std::vector<std::string>;

// Fixture that owns the display and offers short ways to add a field and feed it input. GoogleTest
// builds a new one for each test, so no field, focus or selection carries over through its
// members.
class TextFieldTest : public g2dtest::RecordingTest {
protected:
    // The base is set up before the display and torn down after it, so the display lives wholly
    // inside the recording set-up. A failed assertion here keeps the test body from running, which
    // lets the helpers use gui without a check.
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<FieldDisplay>();
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        // The hovered view is static and would outlast this display, so it is cleared while the
        // views still exist. Otherwise it could point at a destroyed field when the next test
        // starts.
        v::GUI::SetHoveredView(nullptr);
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    // A field in the parent (the GUI by default); the tree holds the only reference.
    GUITextField* Add(const Rect& frame, const std::string& text = std::string(),
                      v::GUIView* parent = nullptr) {
        auto* field = new GUITextField();
        field->SetFrame(frame);
        field->SetText(text);
        (parent != nullptr ? parent : gui)->AddView(field);
        // Drops the creator's reference once the parent has taken its own; released before
        // AddView, the field would have no owner left. The returned pointer is borrowed and stays
        // good while the field is in the tree.
        field->Release();
        return field;
    }
    // Enters at the GUI and not at the field, so the focused view gets the key and Tab can move
    // the focus. The result says whether the key was handled, not whether it changed anything. A
    // press is sent without a matching release unless the caller asks for one.
    bool Key(int key, int modifiers = 0, int action = v::Display::kKeyDown) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = action;
        data.modifiers = modifiers;
        return gui->OnDisplayKey(data);
    }
    // Sends one pointer through the display's event, the same way in as real input. The click
    // count is given by the caller and not worked out from timing. There is no modifier here: a
    // test that needs Shift presses it on the display first.
    void Pointer(int phase, float x, float y, int clickCount = 1) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        p.clickCount = clickCount;
        std::vector<v::Pointer> pointers{p};
        display->PointerEvent.Notify(display.get(), pointers);
    }
    void Render() { gui->Render(); }
    // Measures with the field's own font and size, so expected pointer positions follow the font
    // in use and not fixed pixel numbers.
    float Width(const GUITextField& field, const std::string& text) {
        return gui->GetGraphics()->GetTextWidth(field.GetFontSize(), text, field.GetFont());
    }

    // Owns the GUI that the raw pointer below refers to; that pointer must not be used once the
    // display is reset.
    std::unique_ptr<FieldDisplay> display;
    v::GUI* gui = nullptr;
};

} // namespace

namespace v {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of the
// selection type and not in the unnamed one. A failed comparison then prints, for example, {1,0 -
// 3,0 dir 2}.
void PrintTo(const GUITextSelection& s, std::ostream* os) {
    *os << "{" << s.start.column << "," << s.start.line << " - " << s.end.column << "," << s.end.line
        << " dir " << s.direction << "}";
}
} // namespace v

namespace {

v::GUITextSelection Sel(std::size_t start, std::size_t end, int direction) {
    return v::GUITextSelection{{start, 0}, {end, 0}, direction};
}

TEST(GUITextField, DefaultsAndFactory) {
    v::RefPtr<GUITextField> field(new GUITextField());
    EXPECT_TRUE(field->IsEditable());
    EXPECT_TRUE(field->GetSelectAllOnFocus());
    EXPECT_EQ(field->GetTextAlignment(), (v::GUIAlign{1, 2}));
    // The padding is 4 at the sides and 2 above and below, so 92 by 6 is what remains of a default
    // frame of 100 by 10.
    EXPECT_EQ(field->GetTextRect(), Rect(4, 2, 92, 6));
    for (int bit : {GUIViewFlag::SHADING, GUIViewFlag::SHADING_REVERSED, GUIViewFlag::TAKES_POINTERS,
                    GUIViewFlag::HOVER_TRACKING, GUIViewFlag::FOCUSABLE, GUIViewFlag::KEYBOARD_FOCUS})
        EXPECT_TRUE(field->GetFlag(bit)) << bit;
    EXPECT_FALSE(field->WantsTab());

    v::GUIView* made = v::FactoryRegistry<v::GUIView>::Create("textField");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<GUITextField*>(made), nullptr);
    EXPECT_EQ(v::FactoryRegistry<v::GUIView>::GetName(typeid(GUITextField)), "textField");
    // Create hands its caller a reference, and no smart pointer holds it here, so it is released
    // by hand.
    made->Release();
}

// Two fields share a tab scope and a third lies outside it. Tab has to cycle inside the scope in
// both directions and never reach the third.
TEST_F(TextFieldTest, TabMovesBetweenTwoFieldsOfAScopeAndWraps) {
    v::GUIView* scope = new v::GUIView();
    scope->SetFrame({0, 0, 400, 400});
    scope->SetFlag(GUIViewFlag::TAB_SCOPE, true);
    gui->AddView(scope);
    scope->Release();
    GUITextField* one = Add({0, 0, 100, 20}, "one", scope);
    GUITextField* two = Add({0, 30, 100, 20}, "two", scope);
    GUITextField* outside = Add({500, 0, 100, 20}, "outside");
    EventCounter oneEvents(*one);
    EventCounter twoEvents(*two);

    gui->SetFocus(one);
    // Each step starts from the focus the previous one left. From the first field, Tab goes to two
    // and then wraps to one; Shift+Tab wraps backwards to two and then returns to one.
    const struct {
        int modifiers;
        GUITextField* expected;
    } steps[] = {{0, two}, {0, one}, {kFieldShift, two}, {kFieldShift, one}};
    for (const auto& step : steps) {
        EXPECT_TRUE(Key(v::Key::TAB, step.modifiers));
        EXPECT_EQ(gui->GetFocusedView(), step.expected);
        EXPECT_EQ(step.expected->GetSelectedText(), step.expected->GetText()) << "focus selects all";
    }
    EXPECT_FALSE(outside->IsFocused());
    EXPECT_EQ(one->GetText(), "one") << "Tab is never typed";
    // The first "began" comes from SetFocus above and the rest from the four Tab steps. No
    // "changed" appears because moving through a field without editing it commits nothing.
    EXPECT_EQ(oneEvents.log, (Log{"began", "ended", "began", "ended", "began"}));
    EXPECT_EQ(twoEvents.log, (Log{"began", "ended", "began", "ended"}));
}

// Collects the clipboard notifications the GUI posts to the application.
struct FieldClipboardCollector {
    // Runs when the queue is dispatched, not when the GUI posts, so the list stays empty until
    // then.
    void On(v::ClipboardNotification* n) { texts.push_back(n->GetText()); }
    std::vector<std::string> texts;
};

// Sends copy, paste and cut to the GUI, which passes them to the focused field. Copied text comes
// back as a notification posted to the application's queue, where the collector picks it up.
TEST_F(TextFieldTest, ClipboardCommandsOnTheFocusedField) {
    v::App app;
    v::NotificationQueue queue;
    app.SetNotificationQueue(&queue);
    FieldClipboardCollector collector;
    queue.AddHandler(v::NotificationHandler<FieldClipboardCollector, v::ClipboardNotification>(
        &collector, &FieldClipboardCollector::On));
    GUITextField* field = Add({0, 0, 200, 20}, "hello world");
    gui->SetFocus(field);

    // The arguments are a start and a length, not two ends: 6 and 5 cover "world".
    field->SetSelectionRange(6, 5);
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::COPY)));
    // Paste replaces the selection; a field holds one line, so line breaks become blanks.
    EXPECT_TRUE(
        gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::PASTE, "there\r\nyou")));
    // The carriage return and the line feed each become a blank, hence the two between "there" and
    // "you". The cursor ends behind the pasted text: 6 + 5 + 2 + 3 = 16.
    EXPECT_EQ(field->GetText(), "hello there  you");
    EXPECT_EQ(field->GetCursorOffset(), 16u);
    // Cut on a read-only field only copies.
    field->SetEditable(false);
    field->SetSelectionRange(0, 5);
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::CUT)));
    EXPECT_EQ(field->GetText(), "hello there  you");
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::PASTE, "x")));
    EXPECT_EQ(field->GetText(), "hello there  you") << "a read-only field takes no paste";
    field->SetEditable(true);
    // The read-only cut and paste left the selection of 0 to 5 in place, so the same command now
    // removes "hello".
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::CUT)));
    EXPECT_EQ(field->GetText(), " there  you");
    // Delivers what was posted so far, in order: "world" from the copy, "hello" from the read-only
    // cut and "hello" again from the real one. The pastes post nothing.
    queue.Dispatch();
    EXPECT_EQ(collector.texts, (std::vector<std::string>{"world", "hello", "hello"}));
    // Locals are destroyed in reverse order, so the queue goes before the application that points
    // to it. Detaching it here keeps the application from holding a dead pointer.
    app.SetNotificationQueue(nullptr);
}

TEST_F(TextFieldTest, FocusSelectsAllAndTypingReplacesItInTwoUndoSteps) {
    GUITextField* field = Add({0, 0, 200, 20}, "hello");
    gui->SetFocus(field);
    EXPECT_EQ(field->GetSelection(), Sel(0, 5, 2));
    gui->OnDisplayText("x");
    EXPECT_EQ(field->GetText(), "x");
    // Typing over a selection records a deletion and then an insertion. The first undo therefore
    // leaves an empty text, and the second brings "hello" back.
    EXPECT_EQ(field->GetUndoStack().GetActions().size(), 2u);
    EXPECT_TRUE(field->IsEdited());

    field->Undo();
    EXPECT_EQ(field->GetText(), "");
    field->Undo();
    EXPECT_EQ(field->GetText(), "hello");
    EXPECT_EQ(field->GetSelectedText(), "hello") << "the replaced text comes back selected";
    field->Redo();
    field->Redo();
    EXPECT_EQ(field->GetText(), "x");
    EXPECT_EQ(field->GetCursorOffset(), 1u);
    EXPECT_EQ(field->GetUndoStack().GetActions().size(), 2u) << "replaying records nothing";

    // Without select-all the focus leaves the cursor where it was.
    GUITextField* plain = Add({0, 30, 200, 20}, "abc");
    plain->SetSelectAllOnFocus(false);
    gui->SetFocus(plain);
    EXPECT_FALSE(plain->HasSelection());
    gui->OnDisplayText("x");
    // SetText left the cursor at 0, and focus did not move it, so the "x" lands in front. With no
    // selection to delete first, this is a single undo step.
    EXPECT_EQ(plain->GetText(), "xabc");
    EXPECT_EQ(plain->GetUndoStack().GetActions().size(), 1u);
    // Undo and redo do nothing on a read-only field.
    plain->SetEditable(false);
    plain->Undo();
    EXPECT_EQ(plain->GetText(), "xabc");
}

TEST_F(TextFieldTest, EnterCommitsOnceAndFocusLossAddsNoSecondChange) {
    GUITextField* field = Add({0, 0, 200, 20}, "a");
    EventCounter events(*field);
    gui->SetFocus(field);
    gui->OnDisplayText("b");
    EXPECT_TRUE(Key(v::Key::ENTER));
    EXPECT_TRUE(Key(v::Key::ENTER));
    EXPECT_TRUE(Key(335)) << "keypad Enter";
    // Committing compares the text with the one remembered at focus. The first Enter finds "a"
    // against "b", raises the event and remembers "b"; the two later ones and the focus loss find
    // no difference.
    EXPECT_EQ(field->GetTextAtFocus(), "b");
    gui->SetFocus(nullptr);
    EXPECT_EQ(events.log, (Log{"began", "changed", "ended"}));

    // An edit left without Enter is committed by the focus loss, before EditingEnded.
    events.log.clear();
    gui->SetFocus(field);
    gui->OnDisplayText("c");
    gui->SetFocus(nullptr);
    EXPECT_EQ(events.log, (Log{"began", "changed", "ended"}));
    // Typing back the committed text changes nothing.
    events.log.clear();
    // The remembered text is now "c". Focus selects it, "d" replaces it, Backspace empties the
    // field and "c" is typed again, so the commit finds equal texts although several edits took
    // place.
    gui->SetFocus(field);
    gui->OnDisplayText("d");
    Key(kFieldBackspace);
    gui->OnDisplayText("c");
    EXPECT_TRUE(Key(v::Key::ENTER));
    gui->SetFocus(nullptr);
    EXPECT_EQ(events.log, (Log{"began", "ended"}));
}

TEST_F(TextFieldTest, SetTextOfTheSameTextOnlyClearsUndo) {
    GUITextField* field = Add({0, 0, 200, 20}, "abc");
    EventCounter events(*field);
    field->SetCursorOffset(3, false);
    field->InsertText("d");
    field->SetSelectionRange(1, 2);
    ASSERT_EQ(field->GetUndoStack().GetActions().size(), 1u);

    // The text is already "abcd" after the insertion, so this call empties the undo stack and
    // touches nothing else. A different text, as set below, also moves the cursor to 0 and drops
    // the selection.
    field->SetText("abcd");
    EXPECT_TRUE(field->GetUndoStack().GetActions().empty());
    EXPECT_EQ(field->GetSelection(), Sel(1, 3, 1)) << "cursor and selection stay";

    field->InsertText("x");
    field->SetText("new text");
    EXPECT_TRUE(field->GetUndoStack().GetActions().empty());
    EXPECT_EQ(field->GetText(), "new text");
    // SetText also renews the remembered text, so a later commit does not report the program's own
    // change as an edit by the user.
    EXPECT_EQ(field->GetTextAtFocus(), "new text");
    EXPECT_EQ(field->GetSelection(), Sel(0, 0, 0));
    EXPECT_EQ(field->GetLength(), 8u);
    // Neither SetText nor InsertText raises an event by itself; TextChanged waits for a commit, by
    // Enter or by loss of focus, and this field was never focused.
    EXPECT_TRUE(events.log.empty());
    // Commands work before the field is ever drawn.
    field->MoveToEndOfLine(false);
    EXPECT_EQ(field->GetCursorOffset(), 8u);
}

TEST_F(TextFieldTest, BackspaceAndDeleteRecordOneStepEachAndNothingAtTheEnds) {
    // The last character takes two bytes but one column, so the text has length 3 and a deletion
    // by bytes would leave half a character behind.
    GUITextField* field = Add({0, 0, 200, 20}, "ab\xC3\xA9");
    field->SetSelectAllOnFocus(false);
    gui->SetFocus(field);
    Key(kFieldBackspace);
    EXPECT_EQ(field->GetText(), "ab\xC3\xA9");
    EXPECT_TRUE(field->GetUndoStack().GetActions().empty()) << "Backspace at 0 records nothing";
    EXPECT_FALSE(field->IsEdited());
    Key(kFieldEnd);
    Key(kFieldDelete);
    EXPECT_TRUE(field->GetUndoStack().GetActions().empty()) << "Delete at the end records nothing";

    // One code point at a time, each one undo step.
    Key(kFieldBackspace);
    EXPECT_EQ(field->GetText(), "ab");
    Key(kFieldHome);
    Key(kFieldDelete);
    EXPECT_EQ(field->GetText(), "b");
    EXPECT_EQ(field->GetCursorOffset(), 0u);
    EXPECT_EQ(field->GetUndoStack().GetActions().size(), 2u);
    field->Undo();
    EXPECT_EQ(field->GetText(), "ab");
    field->Undo();
    EXPECT_EQ(field->GetText(), "ab\xC3\xA9");
    EXPECT_EQ(field->GetCursorOffset(), 3u);
    // A selection goes in one step.
    field->SetSelectionRange(0, 2);
    Key(kFieldDelete);
    EXPECT_EQ(field->GetText(), "\xC3\xA9");
    // Recording a new edit discards the two steps undone above, so the stack holds one action and
    // not three.
    EXPECT_EQ(field->GetUndoStack().GetActions().size(), 1u);
}

// Runs each edit, one undo and one redo on a fresh field without a GUI, and checks text and
// selection after every replay.
TEST_F(TextFieldTest, UndoReplaysInsertionsAndDeletionsThroughTheField) {
    struct Row {
        const char* name;
        std::string text;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*edit)(GUITextField&);
        std::string edited;
        std::string undone;
        // Undo restores the selection from before the edit, with its direction; redo leaves the
        // cursor where the edit left it. Three characters inserted at 5 give 5 after undo and 5 +
        // 3 = 8 after redo.
        v::GUITextSelection afterUndo;
        v::GUITextSelection afterRedo;
    };
    const Row rows[] = {
        {"'abc' inserted at 5", "0123456789",
         [](GUITextField& f) {
             f.SetCursorOffset(5, false);
             f.InsertText("abc");
         },
         "01234abc56789", "0123456789", Sel(5, 5, 0), Sel(8, 8, 0)},
        {"'x' removed by Backspace at 9", "012345678xab",
         [](GUITextField& f) {
             f.SetCursorOffset(10, false);
             f.DeleteBackward();
         },
         "012345678ab", "012345678xab", Sel(10, 10, 0), Sel(9, 9, 0)},
        {"a 4-character selection at 2", "01abcdgh",
         [](GUITextField& f) {
             f.SetSelectionRange(2, 4);
             f.DeleteBackward();
         },
         "01gh", "01abcdgh", Sel(2, 6, 1), Sel(2, 2, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUITextField> field(new GUITextField());
        field->SetText(row.text);
        row.edit(*field);
        EXPECT_EQ(field->GetText(), row.edited);
        field->Undo();
        EXPECT_EQ(field->GetText(), row.undone);
        EXPECT_EQ(field->GetSelection(), row.afterUndo);
        field->Redo();
        EXPECT_EQ(field->GetText(), row.edited);
        EXPECT_EQ(field->GetSelection(), row.afterRedo);
        // Replaying goes through the field's own text changes, so this guards against undo or redo
        // recording itself as a new edit.
        EXPECT_EQ(field->GetUndoStack().GetActions().size(), 1u);
    }
}

// Sets a cursor and an anchor for each row, presses one key and compares the whole selection, so a
// row does not depend on the one before.
TEST_F(TextFieldTest, ArrowHomeAndEndKeysWithAndWithoutShift) {
    struct Row {
        const char* name;
        std::size_t cursor;
        std::size_t anchor; // == cursor: no selection
        int key;
        int modifiers;
        v::GUITextSelection expected;
    };
    // Without Shift, an arrow on a selection goes to its edge and not one column on from the
    // cursor: cursor 1 and anchor 4 give 4 for Right, not 2. With Shift the anchor stays and the
    // cursor may cross it: cursor 1 and anchor 3 give 3 to 5 for End. Moving back onto the anchor
    // leaves direction 0.
    const Row rows[] = {
        {"Right", 2, 2, kFieldRight, 0, Sel(3, 3, 0)},
        {"Right at the end", 5, 5, kFieldRight, 0, Sel(5, 5, 0)},
        {"Right collapses to the end", 1, 4, kFieldRight, 0, Sel(4, 4, 0)},
        {"Left", 2, 2, kFieldLeft, 0, Sel(1, 1, 0)},
        {"Left at 0", 0, 0, kFieldLeft, 0, Sel(0, 0, 0)},
        {"Left collapses to the start", 4, 1, kFieldLeft, 0, Sel(1, 1, 0)},
        {"Home", 3, 3, kFieldHome, 0, Sel(0, 0, 0)},
        {"End", 1, 3, kFieldEnd, 0, Sel(5, 5, 0)},
        {"Up goes to the start", 3, 3, kFieldUp, 0, Sel(0, 0, 0)},
        {"Down goes to the end", 3, 3, kFieldDown, 0, Sel(5, 5, 0)},
        {"Ctrl+Down goes to the end", 3, 3, kFieldDown, 2, Sel(5, 5, 0)},
        {"Shift+Right", 2, 2, kFieldRight, kFieldShift, Sel(2, 3, 2)},
        {"Shift+Right at the end", 5, 5, kFieldRight, kFieldShift, Sel(5, 5, 0)},
        {"Shift+Left", 2, 2, kFieldLeft, kFieldShift, Sel(1, 2, 1)},
        {"Shift+Left back onto the anchor", 3, 2, kFieldLeft, kFieldShift, Sel(2, 2, 0)},
        {"Shift+Home", 3, 3, kFieldHome, kFieldShift, Sel(0, 3, 1)},
        {"Shift+End keeps the anchor", 1, 3, kFieldEnd, kFieldShift, Sel(3, 5, 2)},
        {"Shift+Up", 3, 3, kFieldUp, kFieldShift, Sel(0, 3, 1)},
        {"Shift+Down", 3, 3, kFieldDown, kFieldShift, Sel(3, 5, 2)},
    };
    GUITextField* field = Add({0, 0, 200, 20}, "hello");
    field->SetSelectAllOnFocus(false);
    gui->SetFocus(field);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the smaller column first and keeps the cursor's side in the direction. Equal
        // columns take the second branch and make an empty range, which the rows treat as a plain
        // cursor.
        field->SetSelection(row.anchor < row.cursor ? Sel(row.anchor, row.cursor, 2)
                                                    : Sel(row.cursor, row.anchor, 1));
        EXPECT_TRUE(Key(row.key, row.modifiers));
        EXPECT_EQ(field->GetSelection(), row.expected);
    }
    // Releases do nothing; every key is reported handled.
    field->SetCursorOffset(2, false);
    EXPECT_TRUE(Key(kFieldRight, 0, v::Display::kKeyUp));
    // A letter key is handled but types nothing, since characters arrive separately through
    // OnDisplayText.
    EXPECT_TRUE(Key('A'));
    EXPECT_EQ(field->GetCursorOffset(), 2u);
    EXPECT_EQ(field->GetText(), "hello");
}

// Feeds the selection calls columns past the end, reversed ends and odd directions. The stored
// selection has to stay in order and within the length of the text.
TEST_F(TextFieldTest, SelectionQueriesClampIntoTheText) {
    v::RefPtr<GUITextField> field(new GUITextField());
    field->SetText("h\xC3\xA9llo");
    field->SelectAll();
    EXPECT_EQ(field->GetSelection(), Sel(0, 5, 2));
    EXPECT_EQ(field->GetSelectedText(), "h\xC3\xA9llo");
    // The end would be 1 + 100 and is cut to the length, 5. In the next range the start, 9, is cut
    // to 5 as well, which leaves nothing selected and direction 0.
    field->SetSelectionRange(1, 100);
    EXPECT_EQ(field->GetSelection(), Sel(1, 5, 1));
    EXPECT_EQ(field->GetSelectedText(), "\xC3\xA9llo");
    field->SetSelectionRange(9, 2);
    EXPECT_EQ(field->GetSelection(), Sel(5, 5, 0));
    EXPECT_FALSE(field->HasSelection());
    // Reversed ends are swapped while the direction is kept, so the cursor still counts as being
    // at the end.
    field->SetSelection(Sel(4, 1, 2));
    EXPECT_EQ(field->GetSelection(), Sel(1, 4, 2));
    field->SetSelection(Sel(0, 3, 7));
    EXPECT_EQ(field->GetSelection(), Sel(1, 4, 2)) << "an unknown direction changes nothing";
    // Direction 0 does not fit a range that holds text, so it becomes 1, with the cursor at the
    // start; the end, 99, is cut to 5.
    field->SetSelection(Sel(2, 99, 0));
    EXPECT_EQ(field->GetSelection(), Sel(2, 5, 1));
    field->SetCursorOffset(99, false);
    EXPECT_EQ(field->GetCursorOffset(), 5u);
    field->Deselect();
    EXPECT_EQ(field->GetSelectedText(), "");
    // An empty text has nothing to select.
    field->SetText("");
    field->SelectAll();
    EXPECT_FALSE(field->HasSelection());
    // Bad bytes are replaced so that every column is a code point.
    field->SetText("a\xFF"
                   "b");
    EXPECT_TRUE(v::IsValidUTF8(field->GetText()));
    // Both lengths count code points. If they differed, columns would no longer match characters
    // and later edits could cut one apart.
    EXPECT_EQ(field->GetLength(), v::UTF8Length(field->GetText()));
}

// Presses, drags and clicks at positions computed from the measured text, with and without Shift,
// and then again with centred text.
TEST_F(TextFieldTest, PointerPlacesTheCursorAndDragsASelection) {
    GUITextField* field = Add({10, 10, 300, 20}, "abcdef");
    field->SetSelectAllOnFocus(false);
    Render();
    const float left = field->GetTextRect().x;
    const float y = 20.0f;
    // Gives the x of the gap before a column, half a pixel further right so that rounding cannot
    // fall to the column before. at(2) is the left edge plus the width of "ab" plus 0.5.
    const auto at = [&](int column) {
        return left + Width(*field, std::string("abcdef").substr(0, static_cast<std::size_t>(column))) + 0.5f;
    };
    Pointer(v::Pointer::DOWN, at(2), y);
    EXPECT_EQ(gui->GetFocusedView(), field);
    EXPECT_EQ(field->GetSelection(), Sel(2, 2, 0));
    // The press at 2 is the anchor for the whole drag. Dragging to 1 crosses it, so the direction
    // turns from 2 to 1 and the range becomes 1 to 2.
    Pointer(v::Pointer::MOVE, at(5), y);
    EXPECT_EQ(field->GetSelection(), Sel(2, 5, 2));
    Pointer(v::Pointer::MOVE, at(1), y);
    EXPECT_EQ(field->GetSelection(), Sel(1, 2, 1));
    // This x lies beyond the field, which ends at 310, yet the drag goes on and the column stops
    // at the length, 6.
    Pointer(v::Pointer::MOVE, 500.0f, y);
    EXPECT_EQ(field->GetSelection(), Sel(2, 6, 2)) << "past the end";
    Pointer(v::Pointer::UP, 500.0f, y);
    // A plain click collapses the selection.
    Pointer(v::Pointer::DOWN, at(3), y);
    Pointer(v::Pointer::UP, at(3), y);
    EXPECT_EQ(field->GetSelection(), Sel(3, 3, 0));
    // Shift+click extends from the cursor, then keeps the end farther from the click.
    display->OnKeyDown(kFieldLeftShift, kFieldShift);
    Pointer(v::Pointer::DOWN, at(5), y);
    Pointer(v::Pointer::UP, at(5), y);
    EXPECT_EQ(field->GetSelection(), Sel(3, 5, 2));
    // The range is 3 to 5 and the click is at 1. The end is 4 columns away and the start 2, so the
    // end becomes the anchor and the range grows to 1 to 5.
    Pointer(v::Pointer::DOWN, at(1), y);
    Pointer(v::Pointer::UP, at(1), y);
    EXPECT_EQ(field->GetSelection(), Sel(1, 5, 1));
    // Now the click at 4 is 3 columns from the start and 1 from the end, so the start becomes the
    // anchor.
    Pointer(v::Pointer::DOWN, at(4), y);
    Pointer(v::Pointer::UP, at(4), y);
    EXPECT_EQ(field->GetSelection(), Sel(1, 4, 2)) << "nearer the end: the start stays";
    // Shift must be up again, or the click on the centred text would extend the selection and not
    // place a cursor.
    display->OnKeyUp(kFieldLeftShift);

    // Centred text: the alignment shift counts.
    field->SetTextAlignment({2, 2});
    Render();
    // Centring puts half of the free width in front of the text, and the pointer has to be moved
    // right by as much to hit the same column.
    const float shift = (field->GetTextRect().w - field->GetTextWidth()) / 2.0f;
    Pointer(v::Pointer::DOWN, at(4) + shift, y);
    Pointer(v::Pointer::UP, at(4) + shift, y);
    EXPECT_EQ(field->GetSelection(), Sel(4, 4, 0));
}

TEST_F(TextFieldTest, LongTextScrollsTheCursorToTheEdgeAndReturnsOnFocusLoss) {
    const std::string text = "a rather long text that cannot fit into the narrow field";
    GUITextField* field = Add({0, 0, 80, 20}, text);
    field->SetSelectAllOnFocus(false);
    Render();
    // The scrolling checks below mean nothing unless the text is wider than the room it has, so
    // the test stops here if it fits.
    ASSERT_GT(field->GetTextWidth(), field->GetTextRect().w);
    gui->SetFocus(field);
    Key(kFieldEnd);
    Render();
    const float rectWidth = field->GetTextRect().w;
    // The cursor's x is measured from the start of the text; adding the scroll offset gives its
    // place inside the visible rectangle. The offset is negative when the text has moved left.
    EXPECT_NEAR(field->GetCursorX() + field->GetTextOffset().x, rectWidth, 1.0f)
        << "cursor at the right edge";
    EXPECT_LT(field->GetTextOffset().x, 0.0f);
    // Moving left inside the visible part does not scroll.
    const float scrolled = field->GetTextOffset().x;
    Key(kFieldLeft);
    Render();
    // Exact equality is intended: the offset may change only when the cursor would leave the
    // visible part, and one step left from the right edge does not do that.
    EXPECT_EQ(field->GetTextOffset().x, scrolled);
    // Home brings the start back to the left edge.
    Key(kFieldHome);
    Render();
    EXPECT_EQ(field->GetTextOffset().x, 0.0f);
    Key(kFieldEnd);
    Render();
    ASSERT_LT(field->GetTextOffset().x, 0.0f);
    gui->SetFocus(nullptr);
    Render();
    // Losing focus puts the cursor back to 0, and with it the view, so a long text does not stay
    // scrolled to its middle or end.
    EXPECT_EQ(field->GetCursorOffset(), 0u);
    EXPECT_EQ(field->GetTextOffset().x, 0.0f) << "shown from its start";
    // Unfocused, end alignment shows the end.
    field->SetTextAlignment({3, 2});
    Render();
    // The text is wider than the rectangle, so this difference is negative and pushes the start
    // out of view on the left.
    EXPECT_FLOAT_EQ(field->GetTextOffset().x, rectWidth - field->GetTextWidth());
}

TEST_F(TextFieldTest, ScaleResizesFontAndPadding) {
    GUITextField* field = Add({0, 0, 100, 20}, "abc");
    field->SetScale(2.0f);
    EXPECT_EQ(field->GetFontSize(), 24);
    // The frame scales along with the padding: 200 by 40 less 8 at each side and 4 above and below
    // leaves 184 by 32. The font follows too, from 12 to 24, and to 18 at a scale of 1.5.
    EXPECT_EQ(field->GetTextRect(), Rect(8, 4, 184, 32));
    Render();
    // Taken at scale 2 and compared after the change to 1.5; line metrics kept from the earlier
    // scale would make the two equal.
    const float lineHeight = field->GetLineHeight();
    field->SetScale(1.5f);
    EXPECT_EQ(field->GetFontSize(), 18);
    Render();
    EXPECT_LT(field->GetLineHeight(), lineHeight) << "metrics measured again";
}

// The cursor is steady for 600 ms after an input and then pulses. The fake clock lets the test
// stand exactly on either side of that limit.
TEST_F(TextFieldTest, CursorBlinksFromTheLastInput) {
    testsupport::FakeClock clock;
    GUITextField* field = Add({0, 0, 100, 20}, "abc");
    clock.SetMillis(1000);
    gui->SetFocus(field);
    Key(kFieldRight);
    EXPECT_EQ(field->GetBlinkFactor(), 1.0f);
    clock.AdvanceMillis(599);
    EXPECT_EQ(field->GetBlinkFactor(), 1.0f);
    clock.AdvanceMillis(1);
    // The pulse starts at its highest value, 0.66 + 0.33 = 0.99, so there is a small step down
    // from the steady 1.
    EXPECT_NEAR(field->GetBlinkFactor(), 0.99f, 1e-5f);
    clock.AdvanceMillis(349);
    // The phase counts microseconds since the steady time ended: 948 + 1 - 600 = 349 ms, or
    // 349000. The cosine of about 1.5705 is close to 0, so the factor is near its lowest value,
    // 0.33.
    EXPECT_NEAR(field->GetBlinkFactor(), std::fabs(std::cos(349000.0 * 0.0000045)) * 0.66 + 0.33, 1e-5);
    Key(kFieldLeft);
    EXPECT_EQ(field->GetBlinkFactor(), 1.0f) << "a key restarts the steady phase";
}

// Checks when the next frame is wanted, not what it shows. An idle field must not ask for frames,
// and an edited one asks no earlier than its cursor changes.
TEST_F(TextFieldTest, AnEditedFieldAsksForTheFramesOfItsCaret) {
    testsupport::FakeClock clock;
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    GUITextField* field = Add({0, 0, 100, 20}, "abc");
    // Draws the field after every frame asked for until now was taken.
    const auto draw = [&] {
        // Emptying the schedule first means that whatever is due afterwards was asked for by the
        // Render that follows.
        while (schedule.TakeFrame(v::GetMillis())) {
        }
        Render();
    };
    clock.SetMillis(1000);
    draw();
    EXPECT_FALSE(schedule.IsDue(1900.0)) << "a field not being edited does not animate";

    gui->SetFocus(field);
    Key(kFieldRight);
    draw();
    // Steady until 600 ms after the key, then a step of the pulse at a time.
    EXPECT_FALSE(schedule.IsDue(1599.0));
    EXPECT_TRUE(schedule.IsDue(1600.0));
    clock.SetMillis(1700);
    draw();
    // 700 ms after the key the pulse is running, so the next frame is wanted one animation step
    // after this draw and not earlier.
    EXPECT_FALSE(schedule.IsDue(1700.0 + v::RedrawSchedule::kAnimationStepMillis - 1.0));
    EXPECT_TRUE(schedule.IsDue(1700.0 + v::RedrawSchedule::kAnimationStepMillis));
    // The schedule is shared by the whole program; without the reset, frames asked for here could
    // still be pending in a later test.
    schedule.Reset();
}

// The vertices drawn in one colour (to a byte).
std::size_t VerticesOfColour(const std::vector<g2dtest::DrawRecord>& draws, const v::ColorRGBA& colour) {
    // Compares a recorded byte with a channel between 0 and 1 and allows a difference of 1 for
    // rounding: 0.3 becomes 76.5, rounds to 77, and so 76 to 78 match.
    const auto near = [](std::uint8_t byte, float c) {
        return std::abs(int(byte) - int(std::lround(c * 255.0f))) <= 1;
    };
    std::size_t count = 0;
    for (const auto& d : draws) {
        for (const auto& vertex : d.DrawnVertices()) {
            // The four channels must match together, so the same colour at another alpha is not
            // counted. That is what tells the selection's faint white from the solid white of the
            // outline.
            if (near(vertex.r, colour.r) && near(vertex.g, colour.g) && near(vertex.b, colour.b) &&
                near(vertex.a, colour.a))
                ++count;
        }
    }
    return count;
}

TEST_F(TextFieldTest, DrawsOutlineSelectionAndCursorOnlyWhileEditing) {
    testsupport::FakeClock clock;
    GUITextField* field = Add({0, 0, 200, 20}, "abc");
    // Background and shading are taken out so that their vertices do not mix with the colours
    // counted below.
    field->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f));
    field->SetFlag(GUIViewFlag::SHADING, false);
    const v::ColorRGBA selection(1.0f, 1.0f, 1.0f, 0.3f);
    const v::ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    // The context keeps adding to its list of draws, so it is emptied before each Render that is
    // to be counted alone.
    mContext->draws.clear();
    Render();
    EXPECT_EQ(VerticesOfColour(mContext->draws, selection), 0u);
    // White may already be drawn without focus, so the outline and cursor are shown by an increase
    // over this count and not by a count above zero.
    const std::size_t unfocusedWhite = VerticesOfColour(mContext->draws, white);

    gui->SetFocus(field);
    mContext->draws.clear();
    Render();
    EXPECT_GT(VerticesOfColour(mContext->draws, selection), 0u) << "the selected text";
    EXPECT_GT(VerticesOfColour(mContext->draws, white), unfocusedWhite) << "outline and cursor";

    // Dimmed cursor after the steady phase.
    field->Deselect();
    clock.AdvanceMillis(950);
    // 950 ms is well into the pulse, with a factor near 0.33. The cursor's colour is white times
    // this factor in all four channels, alpha included, so it can no longer be confused with solid
    // white.
    const float blink = field->GetBlinkFactor();
    ASSERT_LT(blink, 0.9f);
    mContext->draws.clear();
    Render();
    EXPECT_GT(VerticesOfColour(mContext->draws, v::ColorRGBA(blink, blink, blink, blink)), 0u);
}

TEST_F(TextFieldTest, PlaceholderShowsFadedWhileUnfocusedAndEmpty) {
    GUITextField* field = Add({0, 0, 200, 20});
    field->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f));
    field->SetFlag(GUIViewFlag::SHADING, false);
    field->SetPlaceholder("Name");
    const v::ColorRGBA faded(1.0f, 1.0f, 1.0f, 1.0f / 3.0f);
    mContext->draws.clear();
    Render();
    EXPECT_GT(VerticesOfColour(mContext->draws, faded), 0u);
    gui->SetFocus(field);
    mContext->draws.clear();
    Render();
    EXPECT_EQ(VerticesOfColour(mContext->draws, faded), 0u) << "not while focused";
    // Focus is taken away again before the last check, so that the text alone can be what hides
    // the placeholder.
    gui->SetFocus(nullptr);
    field->SetText("x");
    mContext->draws.clear();
    Render();
    EXPECT_EQ(VerticesOfColour(mContext->draws, faded), 0u) << "not over a text";
}

TEST_F(TextFieldTest, HoverShowsTheIBeam) {
    GUITextField* field = Add({0, 0, 100, 20}, "abc");
    // The hover calls take no display, so the one under test is made current for the cursor change
    // to be read from it.
    v::Display::SetCurrent(display.get());
    field->OnHoverBegin();
    EXPECT_EQ(display->GetCursorKind(), 3);
    field->OnHoverEnd();
    EXPECT_EQ(display->GetCursorKind(), 1);
}

TEST_F(TextFieldTest, CtrlMovesAndDeletesByWords) {
    GUITextField* field = Add({0, 0, 300, 20}, "foo_1, bar.baz");
    field->SetSelectAllOnFocus(false);
    gui->SetFocus(field);
    // Each step goes on from the text and selection of the last. Going right stops at the end of a
    // word: 0 to 5, where "_" and "1" count as part of it, then past ", " to 10. Going left stops
    // at the start of one: 14 to 11, then to 7, with "." as a break.
    const struct {
        int key;
        int modifiers;
        std::string text;
        v::GUITextSelection selection;
    } steps[] = {
        {kFieldBackspace, kFieldCtrl, "foo_1, bar.baz", Sel(0, 0, 0)}, // at column 0: nothing
        {kFieldRight, kFieldCtrl, "foo_1, bar.baz", Sel(5, 5, 0)},
        {kFieldRight, kFieldCtrl, "foo_1, bar.baz", Sel(10, 10, 0)},
        {kFieldRight, kFieldCtrl | kFieldShift, "foo_1, bar.baz", Sel(10, 14, 2)},
        {kFieldLeft, kFieldCtrl, "foo_1, bar.baz", Sel(11, 11, 0)},
        {kFieldLeft, kFieldCtrl | kFieldShift, "foo_1, bar.baz", Sel(7, 11, 1)},
        {kFieldRight, 0, "foo_1, bar.baz", Sel(11, 11, 0)},
        {kFieldBackspace, kFieldCtrl, "foo_1, baz", Sel(7, 7, 0)},
        {kFieldDelete, kFieldCtrl, "foo_1, ", Sel(7, 7, 0)},
        {kFieldDelete, kFieldCtrl, "foo_1, ", Sel(7, 7, 0)}, // at the end: nothing
        {kFieldLeft, kFieldCtrl, "foo_1, ", Sel(0, 0, 0)},
        {kFieldLeft, kFieldCtrl, "foo_1, ", Sel(0, 0, 0)}, // no word before: the start
        {kFieldRight, kFieldCtrl, "foo_1, ", Sel(5, 5, 0)},
        {kFieldRight, kFieldCtrl, "foo_1, ", Sel(7, 7, 0)}, // no word after: the end
    };
    for (const auto& step : steps) {
        // Built before the key is sent, so a failure names the text the step started from.
        SCOPED_TRACE(testing::Message() << "key " << step.key << " after " << field->GetText());
        Key(step.key, step.modifiers);
        EXPECT_EQ(field->GetText(), step.text);
        EXPECT_EQ(field->GetSelection(), step.selection);
    }
    // Two word deletions, two undo steps; nothing recorded at the ends.
    EXPECT_EQ(field->GetUndoStack().GetActions().size(), 2u);
    field->Undo();
    field->Undo();
    EXPECT_EQ(field->GetText(), "foo_1, bar.baz");
}

TEST_F(TextFieldTest, SuperShiftUpAndDownExtendToTheEnds) {
    GUITextField* field = Add({0, 0, 300, 20}, "abcdef");
    field->SetSelectAllOnFocus(false);
    gui->SetFocus(field);
    field->SetCursorOffset(2, false);
    // The anchor stays at 2 through all four moves, so going to the other end swaps the selected
    // side and does not select the whole text.
    Key(kFieldDown, kFieldSuper | kFieldShift);
    EXPECT_EQ(field->GetSelection(), Sel(2, 6, 2)) << "to the end, as Shift+End";
    Key(kFieldUp, kFieldSuper | kFieldShift);
    EXPECT_EQ(field->GetSelection(), Sel(0, 2, 1)) << "to the start, as Shift+Home";
    field->MoveToEndOfDocumentAndModifySelection();
    EXPECT_EQ(field->GetSelection(), Sel(2, 6, 2));
    field->MoveToBeginningOfDocumentAndModifySelection();
    EXPECT_EQ(field->GetSelection(), Sel(0, 2, 1));
}

TEST_F(TextFieldTest, DoubleClickSelectsTheWordTripleClickAll) {
    GUITextField* field = Add({10, 10, 300, 20}, "foo bar baz");
    field->SetSelectAllOnFocus(false);
    Render();
    // Just behind "foo ba" is column 6, inside "bar", which runs from 4 to 7. A double click there
    // must find both ends of the word, not just the part after the pointer.
    const float x = field->GetTextRect().x + Width(*field, "foo ba") + 0.5f;
    Pointer(v::Pointer::DOWN, x, 20.0f);
    Pointer(v::Pointer::UP, x, 20.0f);
    EXPECT_FALSE(field->HasSelection());
    Pointer(v::Pointer::DOWN, x, 20.0f, 2);
    Pointer(v::Pointer::UP, x, 20.0f, 2);
    EXPECT_EQ(field->GetSelection(), Sel(4, 7, 2));
    Pointer(v::Pointer::DOWN, x, 20.0f, 3);
    Pointer(v::Pointer::UP, x, 20.0f, 3);
    EXPECT_EQ(field->GetSelection(), Sel(0, 11, 2));
    // The Select command next to a blank takes the blank.
    field->SetCursorOffset(3, false);
    // The cursor at 3 touches "foo" on its left and the blank on its right, and the character on
    // the right decides.
    field->Select();
    EXPECT_EQ(field->GetSelectedText(), " ");
}

TEST_F(TextFieldTest, CompositionStandsSelectedAndLeavesNoUndoStep) {
    GUITextField* field = Add({0, 0, 300, 20}, "ab");
    field->SetSelectAllOnFocus(false);
    gui->SetFocus(field);
    field->SetCursorOffset(1, false);
    v::Display::TextEditEventData edit;
    edit.text = "k";
    field->OnTextEdit(edit, 1, 0);
    // Each update replaces the whole composition and is not added to it: "k" gives way to "ka", so
    // the text is "akab" and not "akkab".
    edit.text = "ka";
    field->OnTextEdit(edit, 2, 0);
    EXPECT_EQ(field->GetText(), "akab");
    EXPECT_EQ(field->GetSelection(), Sel(1, 3, 2));
    EXPECT_EQ(field->GetComposition(), "ka");
    EXPECT_TRUE(Key(kFieldLeft)) << "keys do nothing while composing";
    EXPECT_EQ(field->GetSelection(), Sel(1, 3, 2));
    field->Undo();
    EXPECT_EQ(field->GetText(), "akab") << "nor does undo";
    // Composed text is provisional, so it is kept out of the undo stack until it is committed.
    EXPECT_TRUE(field->GetUndoStack().GetActions().empty());
    // The committed text replaces the composition, then the composition ends.
    gui->OnDisplayText("\xE3\x81\x8B");
    // An empty update ends the composition. It arrives after the committed text and must not take
    // that text away again.
    edit.text.clear();
    field->OnTextEdit(edit, 0, 0);
    // The literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ(field->GetText(), "a\xE3\x81\x8B"
                                "b");
    // Replacing the composition records just the insertion, unlike typing over an ordinary
    // selection, which records a deletion as well.
    EXPECT_EQ(field->GetUndoStack().GetActions().size(), 1u);
    field->Undo();
    EXPECT_EQ(field->GetText(), "ab") << "undo takes back only the committed text";
}

TEST_F(TextFieldTest, InvalidUTF8IsMendedOnTheWayIn) {
    GUITextField* field = Add({0, 0, 300, 20}, "a\xFF");
    EXPECT_TRUE(v::IsValidUTF8(field->GetText()));
    // The bad byte is replaced by one code point and not dropped, so the length is 2 and the
    // cursor can be placed behind it.
    EXPECT_EQ(field->GetLength(), 2u);
    field->SetCursorOffset(2, false);
    // A lead byte followed by a plain character: the sequence is broken off, so InsertText has to
    // mend it just as SetText does.
    field->InsertText("\xC3(");
    EXPECT_TRUE(v::IsValidUTF8(field->GetText()));
    EXPECT_EQ(field->GetLength(), v::UTF8Length(field->GetText()));
    field->MoveWordLeft();
    // Moving by words walks the mended text by columns; from the end it has to arrive at 0 and not
    // stop inside a replaced character.
    EXPECT_EQ(field->GetCursorOffset(), 0u);
}

} // namespace
