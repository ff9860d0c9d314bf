/*
 * Checks how raw window reports become display state and events, without a real window. A test
 * sets held keys, cursor place and clock in a FakeSource, then calls the DisplayInput methods as a
 * window system would. Key table and cursor position change at once, while nearly all events go
 * into the queue and reach the Recorder at Flush. So tests look for silence before the flush and
 * for content and order after it. The source has to be set before the report that reads it.
 * Further tests cover the display's cursor stack, focus, frame and GUI hooks.
 */
#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_display/v_DisplayInput.h"
#include "v_display/v_Redraw.h"
#include "v_gui/v_GUI.h"

#include "v/v_display/v_Display_testutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
// These are GLFW's action codes and its Num Lock bit, as its callbacks pass them. The display's
// own key events differ: there a press has action 2, as a repeat does.
constexpr int kGLFWPress = 1;
constexpr int kGLFWRelease = 0;
constexpr int kGLFWRepeat = 2;
constexpr int kNumLock = 0x20;

// A display without a window: it records the cursor kinds it applies.
class TestDisplay : public v::Display {
public:
    // The size of 640 by 480 is what the frame tests start from. The queue is the application's,
    // so Flush delivers this display's events.
    explicit TestDisplay(v::EventQueue* queue) : v::Display(640, 480, queue) {}
    void CreateRenderContext() override {}
    // Notes the kind in force after the change, so a pop records the kind it uncovers and not the
    // one it removed.
    void ApplyCursor() override { applied.push_back(GetCursorKind()); }
    // Sets the flag directly, which lets a test send full-screen moves and sizes without a window
    // that could enter that mode.
    void SetFullscreenFlag(bool on) { mFullscreen = on; }
    std::vector<int> applied;
};

// The window system as the test sets it.
class FakeSource : public v::DisplayInput::Source {
public:
    // Held keys are set by the test and do not follow from OnKey. Modifiers such as Shift and Ctrl
    // come from here, so a test adds them to the set before the report.
    bool IsKeyPressed(int key) override { return keys.count(key) != 0; }
    void GetCursorPosition(double& x, double& y) override {
        x = cursorX;
        y = cursorY;
    }
    // The clock stands still until a test moves it, which makes the intervals between clicks and
    // taps exact.
    double GetTime() override { return time; }

    std::set<int> keys;
    double cursorX = 0.0;
    double cursorY = 0.0;
    double time = 100.0;
};

// Everything a display raises, as delivered.
struct Recorder {
    // Shortcuts are not registered here, because they have one event per key combination; tests
    // that need them add OnShortcut themselves. The handlers hold this object's address, so it
    // must stay in place while events can arrive.
    explicit Recorder(v::Display& display) {
        display.KeyEvent.AddHandler(
            v::EventHandler<Recorder, v::Display::KeyEventData>(this, &Recorder::OnKey));
        display.TextEvent.AddHandler(v::EventHandler<Recorder, std::string>(this, &Recorder::OnText));
        display.PointerEvent.AddHandler(
            v::EventHandler<Recorder, std::vector<v::Pointer>>(this, &Recorder::OnPointers));
        display.ScrollEvent.AddHandler(
            v::EventHandler<Recorder, v::Display::ScrollEventData>(this, &Recorder::OnScroll));
        display.DropEvent.AddHandler(
            v::EventHandler<Recorder, std::vector<std::string>>(this, &Recorder::OnDrop));
        display.FocusEvent.AddHandler(v::EventHandler<Recorder, bool>(this, &Recorder::OnFocus));
        display.ResizeEvent.AddHandler(
            v::EventHandler<Recorder, v::Display::ResizeEventData>(this, &Recorder::OnResize));
    }
    bool OnKey(void*, v::Display::KeyEventData& e) {
        keys.push_back(e);
        // A release gets the suffix " up"; a press and a repeat both have a nonzero action and so
        // share one label, such as "key65".
        order.push_back("key" + std::to_string(e.key) + (e.action == 0 ? " up" : ""));
        return false;
    }
    bool OnText(void*, std::string& t) {
        texts.push_back(t);
        order.push_back(t);
        return false;
    }
    bool OnPointers(void*, std::vector<v::Pointer>& p) {
        pointers.push_back(p);
        // Labels a batch by its first sample. Whatever is not a press is labelled "up", movement
        // included, so the order list suits tests that send presses and releases without motion
        // between them.
        order.push_back(p.empty() ? "pointers" : (p[0].phase == v::Pointer::DOWN ? "down" : "up"));
        return false;
    }
    bool OnScroll(void*, v::Display::ScrollEventData& s) {
        scrolls.push_back(s);
        order.push_back("scroll");
        return false;
    }
    bool OnDrop(void*, std::vector<std::string>& d) {
        drops.push_back(d);
        order.push_back("drop");
        return false;
    }
    bool OnFocus(void*, bool& f) {
        // Focus and resize events are kept out of the order list.
        focus.push_back(f);
        return false;
    }
    bool OnResize(void*, v::Display::ResizeEventData& r) {
        resizes.push_back(r);
        return false;
    }
    bool OnShortcut(void*, v::Shortcut& s) {
        // The word identifies the key combination as a single number, which is enough to tell
        // shortcuts apart.
        shortcuts.push_back(s.GetWord());
        order.push_back("shortcut" + std::to_string(s.GetWord()));
        return false;
    }

    std::vector<v::Display::KeyEventData> keys;
    std::vector<std::string> texts;
    // Keys, texts, shortcuts, pointers, scrolls and drops together, as delivered.
    std::vector<std::string> order;
    std::vector<std::vector<v::Pointer>> pointers;
    std::vector<v::Display::ScrollEventData> scrolls;
    std::vector<std::vector<std::string>> drops;
    std::vector<bool> focus;
    std::vector<v::Display::ResizeEventData> resizes;
    std::vector<unsigned> shortcuts;
};

class DisplayInputTest : public displaytest::AppFixture {
protected:
    void SetUp() override {
        displaytest::AppFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The display comes first, because the input and the recorder are both built on a
        // reference to it.
        display = std::make_unique<TestDisplay>(mApp->GetEventQueue());
        auto fake = std::make_unique<FakeSource>();
        // The plain pointer is taken before ownership moves into the input. It is valid for as
        // long as the input exists.
        source = fake.get();
        input = std::make_unique<v::DisplayInput>(*display, std::move(fake));
        recorder = std::make_unique<Recorder>(*display);
    }
    void TearDown() override {
        // The reverse of the set-up: the input and the recorder go before the display they refer
        // to. Resetting the input also destroys the source.
        input.reset();
        recorder.reset();
        display.reset();
    }
    // A mouse-button report at a time and place.
    void Click(int glfwButton, int action, double time, double x, double y) {
        // Time and place have to be set first, because the button report reads them from the
        // source. Once motion has been reported, the place it left is used instead and x and y
        // have no effect.
        source->time = time;
        source->cursorX = x;
        source->cursorY = y;
        input->OnMouseButton(glfwButton, action);
    }
    const v::Pointer& LastPointer() const { return recorder->pointers.back().back(); }

    std::unique_ptr<TestDisplay> display;
    FakeSource* source = nullptr;
    std::unique_ptr<v::DisplayInput> input;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(DisplayInputTest, KeysUpdateTheTableAtOnceAndRaiseQueuedEvents) {
    // The reports below pass 0 as modifiers, so the 1 expected in the press event can come only
    // from Shift being held in the source.
    source->keys = {v::Key::LEFT_SHIFT};
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    input->OnKey(v::Key::A, 38, kGLFWRepeat, 0);
    // The table follows at once; the events wait for the flush.
    EXPECT_EQ(display->IsKeyDown(v::Key::A), 2);
    EXPECT_TRUE(recorder->keys.empty());
    input->OnKey(v::Key::A, 38, kGLFWRelease, 0);
    EXPECT_EQ(display->IsKeyDown(v::Key::A), 0);
    Flush();
    ASSERT_EQ(recorder->keys.size(), 3u);
    // Press and repeat both arrive with action 2, which is also the value the key table holds for
    // a key that is down.
    EXPECT_EQ(recorder->keys[0].action, 2);
    EXPECT_EQ(recorder->keys[0].modifiers, 1);
    EXPECT_EQ(recorder->keys[1].action, 2);
    // A release carries no modifiers even while Shift is held.
    EXPECT_EQ(recorder->keys[2].key, v::Key::A);
    EXPECT_EQ(recorder->keys[2].action, 0);
    EXPECT_EQ(recorder->keys[2].modifiers, 0);
    // Events keep the order of their reports, so the time of the first may not exceed that of the
    // last.
    EXPECT_LE(recorder->keys[0].time, recorder->keys[2].time);

    // Scan code 0: the modifiers follow, nothing else happens.
    recorder->keys.clear();
    // Held Ctrl gives modifier value 2. It is read even though the rest of the report is ignored.
    source->keys = {v::Key::RIGHT_CONTROL};
    input->OnKey(v::Key::A, 0, kGLFWPress, 0);
    EXPECT_EQ(input->GetModifiers(), 2);
    EXPECT_EQ(display->IsKeyDown(v::Key::A), 0);
    // Unknown keys and the Menu key are dropped; out-of-range reads are up.
    input->OnKey(-1, 10, kGLFWPress, 0);
    input->OnKey(348, 10, kGLFWPress, 0);
    Flush();
    EXPECT_TRUE(recorder->keys.empty());
    EXPECT_EQ(display->IsKeyDown(-1), 0);
    EXPECT_EQ(display->IsKeyDown(348), 0);
    EXPECT_EQ(display->IsKeyDown(100000), 0);

    // Key states survive until their release or a reset.
    input->OnKey(v::Key::S, 39, kGLFWPress, 0);
    // Clears the state of S although no release was reported.
    display->ResetKeys();
    EXPECT_EQ(display->IsKeyDown(v::Key::S), 0);
}

TEST_F(DisplayInputTest, KeypadKeysAreRemappedWithoutNumLock) {
    struct Case {
        int key;
        bool numLock;
        int expected;
    };
    // Without Num Lock the keypad digits and the decimal key turn into navigation keys, for
    // example 328 into 265. Keys 320, 325 and 331 have no such counterpart here and stay as they
    // are, as do 328 and 330 with Num Lock on and the letter A.
    const Case cases[] = {
        {328, false, 265}, {328, true, 328},  {320, false, 320},
        {325, false, 325}, {321, false, 269}, {322, false, 264},
        {323, false, 267}, {324, false, 263}, {326, false, 262},
        {327, false, 268}, {329, false, 266}, {330, false, 261},
        {330, true, 330},  {331, false, 331}, {v::Key::A, false, v::Key::A},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v::DisplayInput::RemapKeypadKey(c.key, c.numLock), c.expected) << c.key;
    }
    // Through a report: keypad 8 with Num Lock off arrives as Up, with Num Lock on as itself.
    input->OnKey(328, 80, kGLFWPress, 0);
    // Num Lock is taken from the modifiers of the report, unlike Shift and Ctrl, which are read
    // from the source.
    input->OnKey(328, 80, kGLFWPress, kNumLock);
    Flush();
    ASSERT_EQ(recorder->keys.size(), 2u);
    EXPECT_EQ(recorder->keys[0].key, 265);
    EXPECT_EQ(recorder->keys[1].key, 328);
    // The table is filed under the remapped key, so code asking for Up sees it down after a press
    // on keypad 8.
    EXPECT_EQ(display->IsKeyDown(265), 2);
}

TEST_F(DisplayInputTest, ShortcutsNeedCtrlAltCmdOrAFunctionKey) {
    using Handler = v::EventHandler<Recorder, v::Shortcut>;
    const Handler handler(recorder.get(), &Recorder::OnShortcut);
    const v::Shortcut ctrlS(true, false, false, v::Key::S);
    const v::Shortcut f5(false, false, false, v::Key::F5);
    const v::Shortcut shiftA(false, false, true, v::Key::A);
    const v::Shortcut plainS(false, false, false, v::Key::S);
    ASSERT_EQ(ctrlS.GetWord(), 1330u);
    // All four are registered, including the two that must not fire. Their silence below is then
    // due to the rule and not to a missing handler.
    for (const v::Shortcut& s : {ctrlS, f5, shiftA, plainS}) {
        display->AddShortcutHandler(s, handler);
    }
    // Adding an equal handler a second time has no effect; the count stays at one, so a press
    // would not be delivered twice.
    display->AddShortcutHandler(ctrlS, handler);
    ASSERT_NE(display->GetShortcutEvent(ctrlS), nullptr);
    EXPECT_EQ(display->GetShortcutEvent(ctrlS)->CountHandlers(), 1u);

    // Four presses follow: Ctrl+S, plain S, F5 and Shift+A. Ctrl+S and F5 get through, while a
    // letter alone or with Shift counts as typing.
    source->keys = {v::Key::RIGHT_CONTROL};
    input->OnKey(v::Key::S, 39, kGLFWPress, 0);
    source->keys = {};
    input->OnKey(v::Key::S, 39, kGLFWPress, 0);
    input->OnKey(v::Key::F5, 71, kGLFWPress, 0);
    source->keys = {v::Key::LEFT_SHIFT};
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    // Shortcuts are queued like keys, so none has arrived before the flush.
    EXPECT_TRUE(recorder->shortcuts.empty());
    Flush();
    EXPECT_EQ(recorder->shortcuts, (std::vector<unsigned>{1330u, f5.GetWord()}));

    // Removing the last handler deletes the word's event; removing again is harmless.
    display->RemoveShortcutHandler(ctrlS, handler);
    EXPECT_EQ(display->GetShortcutEvent(ctrlS), nullptr);
    // The event for this word no longer exists at this point, so the call has to cope with finding
    // nothing.
    display->RemoveShortcutHandler(ctrlS, handler);
    source->keys = {v::Key::RIGHT_CONTROL};
    recorder->shortcuts.clear();
    input->OnKey(v::Key::S, 39, kGLFWPress, 0);
    Flush();
    EXPECT_TRUE(recorder->shortcuts.empty());
}

// A shortcut handler that unregisters itself while its event delivers.
struct SelfRemover {
    v::Display* display = nullptr;
    v::Shortcut shortcut;
    int calls = 0;
    bool OnShortcut(void*, v::Shortcut&) {
        // Counted before the removal, so the call that unregisters the handler is included.
        ++calls;
        // Handlers are matched by object and method, so a newly built equal one finds the
        // registration made in the test.
        display->RemoveShortcutHandler(
            shortcut, v::EventHandler<SelfRemover, v::Shortcut>(this, &SelfRemover::OnShortcut));
        return false;
    }
};

TEST_F(DisplayInputTest, AShortcutHandlerMayRemoveItselfDuringDelivery) {
    SelfRemover remover{display.get(), v::Shortcut(true, false, false, v::Key::S)};
    display->AddShortcutHandler(
        remover.shortcut, v::EventHandler<SelfRemover, v::Shortcut>(&remover, &SelfRemover::OnShortcut));
    source->keys = {v::Key::RIGHT_CONTROL};
    // Both reports are queued while the handler is still registered. The first delivery removes it
    // and deletes the event, so the second must find nobody to call, and the count ends at one.
    input->OnKey(v::Key::S, 39, kGLFWPress, 0);
    input->OnKey(v::Key::S, 39, kGLFWRepeat, 0);
    Flush();
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(display->GetShortcutEvent(remover.shortcut), nullptr);
    // A press made after the removal shows that the handler stays gone, not just for the flush in
    // which it left.
    input->OnKey(v::Key::S, 39, kGLFWPress, 0);
    Flush();
    EXPECT_EQ(remover.calls, 1);
}

// Characters typed between key presses in one frame (fast typing, a slow frame, automation) are
// delivered between them, as typed, not all before or after every key.
TEST_F(DisplayInputTest, KeysAndCharactersOfOneFrameArriveInTheOrderTyped) {
    // GLFW's code for Backspace.
    constexpr int kBackspace = 259;
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    input->OnCharacter('a');
    input->OnKey(v::Key::A, 38, kGLFWRelease, 0);
    input->OnCharacter('b');
    input->OnKey(kBackspace, 22, kGLFWPress, 0);
    input->OnCharacter('c');
    // The repeat is recorded under the same label as the press, so "key259" is expected twice,
    // with "c" between.
    input->OnKey(kBackspace, 22, kGLFWRepeat, 0);
    EXPECT_TRUE(recorder->order.empty()) << "both wait for the flush";
    Flush();
    EXPECT_EQ(recorder->order,
              (std::vector<std::string>{"key65", "a", "key65 up", "b", "key259", "c", "key259"}));
    // The separate text list shows that nothing was lost or joined: three characters give three
    // events.
    EXPECT_EQ(recorder->texts, (std::vector<std::string>{"a", "b", "c"}));
}

// A shortcut typed between characters in one frame reaches its handlers between them: Ctrl+A
// typed after "a" and before "x" selects before the "x" arrives, not after the frame's input.
TEST_F(DisplayInputTest, ShortcutsOfOneFrameArriveBetweenTheKeysAndCharactersTypedAroundThem) {
    const v::Shortcut ctrlA(true, false, false, v::Key::A);
    display->AddShortcutHandler(
        ctrlA, v::EventHandler<Recorder, v::Shortcut>(recorder.get(), &Recorder::OnShortcut));
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    input->OnCharacter('a');
    // Ctrl is held for the second press only. The first and third A are plain keys and raise no
    // shortcut, although the same handler is registered throughout.
    source->keys = {v::Key::RIGHT_CONTROL};
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    source->keys = {};
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    input->OnCharacter('x');
    EXPECT_TRUE(recorder->order.empty()) << "all of it waits for the flush";
    Flush();
    const std::string shortcut = "shortcut" + std::to_string(ctrlA.GetWord());
    // The shortcut follows the key event of its own press and comes before the key typed next.
    EXPECT_EQ(recorder->order, (std::vector<std::string>{"key65", "a", "key65", shortcut, "key65", "x"}));
}

// A click, typing, a scroll, a drop and another click reported in one turn of the loop reach the
// handlers in that order: the second click must not overtake the keys typed before it.
TEST_F(DisplayInputTest, ClicksKeysScrollsAndDropsOfOneTurnArriveInTheOrderReported) {
    input->OnMouseButton(0, kGLFWPress);
    input->OnMouseButton(0, kGLFWRelease);
    input->OnKey(v::Key::A, 38, kGLFWPress, 0);
    input->OnCharacter('a');
    input->OnScroll(0.0, 1.0);
    const char* paths[] = {"/tmp/one.tosc"};
    input->OnDrop(1, paths);
    // The second click wraps around the release of A, so the expected order ends with "down",
    // "key65 up", "up". Queues kept apart by kind of event would not give this result.
    input->OnMouseButton(0, kGLFWPress);
    input->OnKey(v::Key::A, 38, kGLFWRelease, 0);
    input->OnMouseButton(0, kGLFWRelease);
    EXPECT_TRUE(recorder->order.empty()) << "everything waits for the flush";
    Flush();
    EXPECT_EQ(recorder->order, (std::vector<std::string>{"down", "up", "key65", "a", "scroll", "drop", "down",
                                                         "key65 up", "up"}));
}

TEST_F(DisplayInputTest, CharactersArriveAsUTF8) {
    // The cases cover one to four bytes. U+00E9 is 11101001 in binary; its top two bits go into
    // the first byte and its low six into the second, which gives C3 A9.
    EXPECT_EQ(v::DisplayInput::EncodeUTF8('a'), "a");
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0xE9), "\xC3\xA9");
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0x1F600), "\xF0\x9F\x98\x80");
    // U+10FFFF is the last code point Unicode has. One more, a surrogate such as D800, or a value
    // far out of range yields an empty string.
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0x10FFFF), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0x110000), "");
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0xD800), "");
    EXPECT_EQ(v::DisplayInput::EncodeUTF8(0xFFFFFFFFu), "");

    source->keys = {342}; // Alt: characters typed with it are text too
    input->OnCharacter(0xE9);
    // This code and the surrogate after it cannot be encoded, and they raise no event at all
    // instead of an empty text. That leaves two texts out of four reports.
    input->OnCharacter(0x110000);
    input->OnCharacter(0xDFFF);
    input->OnCharacter('x');
    Flush();
    EXPECT_EQ(recorder->texts, (std::vector<std::string>{"\xC3\xA9", "x"}));
    // Characters update the modifiers as well; held Alt gives 4.
    EXPECT_EQ(input->GetModifiers(), 4);
}

TEST_F(DisplayInputTest, ClickCountsFollowTimeAndDistance) {
    // The first five fields are the report, the last three the expected event.
    struct Step {
        int glfwButton;
        int action;
        double time;
        double x;
        double y;
        int button;
        int phase;
        int count;
    };
    // Times are the window system's clock in seconds.
    const Step steps[] = {
        {0, kGLFWPress, 10.0, 5, 5, 0, 1, 1},     {0, kGLFWRelease, 10.05, 5, 5, 0, 3, 1},
        {0, kGLFWPress, 10.3, 6, 6, 0, 1, 2},     {0, kGLFWRelease, 10.35, 6, 6, 0, 3, 2},
        {0, kGLFWPress, 10.9, 6, 6, 0, 1, 1},     {0, kGLFWRelease, 10.95, 6, 6, 0, 3, 1},
        {0, kGLFWPress, 11.1, 10, 6, 0, 1, 1},    {0, kGLFWRelease, 11.15, 10, 6, 0, 3, 1},
        {1, kGLFWPress, 11.3, 10, 6, 2, 1, 2},    {1, kGLFWRelease, 11.35, 10, 6, 2, 3, 2},
        {2, kGLFWPress, 20.0, 10, 6, 1, 1, 1},    {2, kGLFWRelease, 20.0005, 10, 6, 1, 3, 1},
        {0, kGLFWPress, 20.0008, 10, 6, 0, 1, 1},
    };
    source->keys = {v::Key::LEFT_SHIFT};
    for (const Step& s : steps) {
        Click(s.glfwButton, s.action, s.time, s.x, s.y);
    }
    // Buttons above the third are ignored.
    Click(3, kGLFWPress, 30.0, 0, 0);
    Flush();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(recorder->pointers.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        ASSERT_EQ(recorder->pointers[i].size(), 1u);
        const v::Pointer& p = recorder->pointers[i][0];
        EXPECT_EQ(p.id, 0) << i;
        // GLFW has right as 1 and middle as 2; the display's pointers swap them, so GLFW's 1 is
        // expected as 2 and its 2 as 1.
        EXPECT_EQ(p.button, steps[i].button) << i;
        EXPECT_EQ(p.phase, steps[i].phase) << i;
        EXPECT_EQ(p.clickCount, steps[i].count) << i;
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(steps[i].x)) << i;
        EXPECT_EQ(p.modifiers, 1) << i;
    }
}

TEST_F(DisplayInputTest, APressMakesTheDisplayCurrentAndMotionReportsEveryPressedButton) {
    v::Display::SetCurrent(nullptr);
    source->time = 50.0;
    // No button is down yet, so this motion raises no pointer event and is missing from the count
    // of three below.
    input->OnCursorPosition(3, 4);
    EXPECT_FLOAT_EQ(display->GetCursorX(), 3.0f);
    EXPECT_FLOAT_EQ(display->GetCursorY(), 4.0f);
    Click(0, kGLFWPress, 50.0, 3, 4);
    // The press sets the current display before any flush.
    EXPECT_EQ(v::Display::GetCurrent(), display.get());
    Click(1, kGLFWPress, 50.1, 3, 4);
    // Ctrl is held now, but motion does not read the source again, so its samples keep the value 0
    // from the last press.
    source->keys = {v::Key::RIGHT_CONTROL};
    input->OnCursorPosition(20, 30);
    Flush();
    ASSERT_EQ(recorder->pointers.size(), 3u);
    const std::vector<v::Pointer>& moved = recorder->pointers[2];
    // One report makes a single batch with one sample for each button held, the left before the
    // right.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].button, 0);
    EXPECT_EQ(moved[1].button, 2);
    for (const v::Pointer& p : moved) {
        EXPECT_EQ(p.phase, 2);
        // Motion samples carry a click count of 1, although the right press came 0.1 s after the
        // left at the same place.
        EXPECT_EQ(p.clickCount, 1);
        EXPECT_FLOAT_EQ(p.x, 20.0f);
        EXPECT_FLOAT_EQ(p.y, 30.0f);
        // Motion reuses the modifiers of the latest report that read them.
        EXPECT_EQ(p.modifiers, 0);
    }
    // With every button up, motion only moves the cursor position.
    Click(0, kGLFWRelease, 51.0, 20, 30);
    Click(1, kGLFWRelease, 51.1, 20, 30);
    EXPECT_TRUE(input->GetPressedButtons().none());
    // Drops the three batches already checked. The two releases are still queued, so the two
    // batches expected after the flush are theirs and the motion has added none.
    recorder->pointers.clear();
    input->OnCursorPosition(40, 50);
    Flush();
    ASSERT_EQ(recorder->pointers.size(), 2u);
    EXPECT_FLOAT_EQ(display->GetCursorX(), 40.0f);
}

// Motion with no button down is a hover: the cursor-move event is raised at once, no pointer
// event follows and no frame is asked for; motion with a button down is a drag, whose frame is.
TEST_F(DisplayInputTest, AHoverRaisesTheCursorMoveAtOnceAndAsksForNoFrameADragDoes) {
    std::vector<std::pair<float, float>> moves;
    v::Subscription subscription =
        display->CursorMoveEvent.Connect([&](void*, v::Display::CursorMoveEventData& move) {
            moves.emplace_back(move.x, move.y);
            return false;
        });
    // The schedule is shared, so frames asked for earlier could still be waiting in it.
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    double now = v::GetMillis();
    // Moves the test's clock a second ahead and takes frames until none is left, so that a later
    // IsDue shows only what was asked for since.
    const auto settle = [&] {
        now += 1000.0;
        while (schedule.TakeFrame(now)) {
        }
    };
    settle();
    input->OnCursorPosition(10, 20);
    // Checked without a flush: this event does not go through the queue.
    EXPECT_EQ(moves, (std::vector<std::pair<float, float>>{{10.0f, 20.0f}}));
    EXPECT_FLOAT_EQ(display->GetCursorX(), 10.0f);
    EXPECT_FALSE(schedule.IsDue(now));
    Flush();
    EXPECT_TRUE(recorder->pointers.empty());

    Click(0, kGLFWPress, 30.0, 10, 20);
    Flush();
    // The press has asked for a frame of its own. It has to be taken first, or it would hide
    // whether the drag asks for one.
    settle();
    moves.clear();
    input->OnCursorPosition(15, 25);
    // The drag does not raise the immediate cursor event; it goes through the queue as a pointer
    // move instead.
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(schedule.IsDue(now));
    Flush();
    ASSERT_EQ(recorder->pointers.size(), 2u);
    EXPECT_EQ(recorder->pointers[1].front().phase, v::Pointer::MOVE);
}

// A program busy drawing handles a press late, when the cursor has moved on: the press and the
// release are placed where the motion reported before them left the cursor, so a drag starts
// where the button went down and ends where it came up.
TEST_F(DisplayInputTest, PressAndReleaseTakeThePlaceOfTheMotionBeforeThem) {
    // Before any motion the source's place is all there is.
    Click(0, kGLFWPress, 10.0, 7, 8);
    Click(0, kGLFWRelease, 10.1, 7, 8);
    input->OnCursorPosition(100, 200);
    // The source already says 160, 240, but the last motion was to 100, 200, and that is where the
    // press is expected.
    Click(0, kGLFWPress, 20.0, 160, 240);
    input->OnCursorPosition(130, 220);
    // The same rule for a release: the event is placed at 130, 220, not at the source's 900, 650.
    Click(0, kGLFWRelease, 20.5, 900, 650);
    Flush();
    // Five batches, because the first motion came with no button down and raised none.
    ASSERT_EQ(recorder->pointers.size(), 5u);
    const struct {
        int phase;
        float x, y;
    } expected[] = {{1, 7, 8}, {3, 7, 8}, {1, 100, 200}, {2, 130, 220}, {3, 130, 220}};
    for (size_t i = 0; i < recorder->pointers.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(recorder->pointers[i].size(), 1u);
        const v::Pointer& p = recorder->pointers[i].front();
        EXPECT_EQ(p.phase, expected[i].phase);
        EXPECT_FLOAT_EQ(p.x, expected[i].x);
        EXPECT_FLOAT_EQ(p.y, expected[i].y);
    }
}

TEST_F(DisplayInputTest, TouchesReportMovementAndDoubleTapsOnRelease) {
    source->time = 70.0;
    // Touch 7 moves to 104 and then reports the same place again; the second move arrives as phase
    // 0, stationary, instead of phase 2.
    input->OnTouch(7, v::DisplayInput::TOUCH_DOWN, 100, 100);
    input->OnTouch(7, v::DisplayInput::TOUCH_MOVE, 104, 100);
    input->OnTouch(7, v::DisplayInput::TOUCH_MOVE, 104, 100);
    input->OnTouch(7, v::DisplayInput::TOUCH_UP, 104, 100);
    source->time = 70.3;
    // This tap ends 0.3 s after the last one, 6 units across and 4 down from it. That is near
    // enough for a double tap, but just the release carries count 2; the touch-down still says 1.
    input->OnTouch(8, v::DisplayInput::TOUCH_DOWN, 110, 104);
    input->OnTouch(8, v::DisplayInput::TOUCH_UP, 110, 104);
    // Far from the last tap: no double tap; a move of an unknown touch compares with 0, 0.
    source->time = 70.5;
    input->OnTouch(9, v::DisplayInput::TOUCH_DOWN, 200, 200);
    input->OnTouch(9, v::DisplayInput::TOUCH_UP, 200, 200);
    // Touch 10 never went down. Its move to 0, 0 equals the place assumed for unknown touches, so
    // it counts as stationary.
    input->OnTouch(10, v::DisplayInput::TOUCH_MOVE, 0, 0);
    input->OnTouch(10, 2, 0, 0); // not an action of the touch interface
    Flush();
    struct Expected {
        int id;
        int phase;
        int count;
    };
    const Expected expected[] = {{7, 1, 1}, {7, 2, 1}, {7, 0, 1}, {7, 3, 1}, {8, 1, 1},
                                 {8, 3, 2}, {9, 1, 1}, {9, 3, 1}, {10, 0, 1}};
    // Ten touch reports give nine events, as the one with action 2 is dropped.
    ASSERT_EQ(recorder->pointers.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const v::Pointer& p = recorder->pointers[i][0];
        EXPECT_EQ(p.id, expected[i].id) << i;
        EXPECT_EQ(p.phase, expected[i].phase) << i;
        EXPECT_EQ(p.clickCount, expected[i].count) << i;
        EXPECT_EQ(p.button, 0) << i;
    }
}

TEST_F(DisplayInputTest, ScrollAndDropEventsArriveAtTheFlushScrollsWhereTheMotionLeftTheCursor) {
    source->cursorX = 30;
    source->cursorY = 40;
    // No motion has been reported yet, so this step takes its place from the source, 30, 40.
    input->OnScroll(0.0, 1.0);
    // Once motion is reported, a wheel step handled late takes the place that motion left, as a
    // press does, not where the cursor has moved on to meanwhile.
    input->OnCursorPosition(60, 70);
    source->cursorX = 600;
    source->cursorY = 700;
    input->OnScroll(-2.0, 0.0);
    // The null entry is left out, so a count of 3 yields two paths. The bytes of the non-ASCII
    // name pass through unchanged.
    const char* paths[] = {"/tmp/b.sndr", nullptr, "/tmp/\xC3\xA4.sondrell"};
    input->OnDrop(3, paths);
    // A drop of nothing still raises an event, with an empty list, and the null array is not read.
    input->OnDrop(0, nullptr);
    EXPECT_TRUE(recorder->scrolls.empty());
    EXPECT_TRUE(recorder->drops.empty());
    Flush();
    ASSERT_EQ(recorder->scrolls.size(), 2u);
    EXPECT_FLOAT_EQ(recorder->scrolls[0].x, 30.0f);
    EXPECT_FLOAT_EQ(recorder->scrolls[0].y, 40.0f);
    EXPECT_FLOAT_EQ(recorder->scrolls[0].dx, 0.0f);
    // Wheel steps are scaled by 0.1: a step of 1 becomes 0.1 and one of -2 becomes -0.2.
    EXPECT_FLOAT_EQ(recorder->scrolls[0].dy, 0.1f);
    EXPECT_FLOAT_EQ(recorder->scrolls[1].dx, -0.2f);
    EXPECT_FLOAT_EQ(recorder->scrolls[1].x, 60.0f);
    EXPECT_FLOAT_EQ(recorder->scrolls[1].y, 70.0f);
    ASSERT_EQ(recorder->drops.size(), 2u);
    EXPECT_EQ(recorder->drops[0], (std::vector<std::string>{"/tmp/b.sndr", "/tmp/\xC3\xA4.sondrell"}));
    EXPECT_TRUE(recorder->drops[1].empty());
}

TEST_F(DisplayInputTest, CursorStackAndFocusLoss) {
    EXPECT_EQ(display->GetCursorKind(), 1);
    display->PopCursor(); // empty: nothing applied
    EXPECT_TRUE(display->applied.empty());
    display->PushCursor(3);
    display->PushCursor(7);
    display->PopCursor();
    // Two pushes and a pop each apply a kind. The pop applies 3, which it uncovers, and not 7.
    EXPECT_EQ(display->applied, (std::vector<int>{3, 7, 3}));
    EXPECT_EQ(display->GetCursorKind(), 3);
    display->PushCursor(0);

    display->OnFocusChanged(true);
    // A repeated report of the same state raises no event, so the two gains and two losses in this
    // test are delivered as one of each.
    display->OnFocusChanged(true);
    // Cleared so that the next check sees only what the focus loss applies. The stack holds 3 and
    // 0 at this point.
    display->applied.clear();
    display->OnFocusChanged(false);
    // Both kinds popped, each pop applied, the default arrow left.
    EXPECT_EQ(display->applied, (std::vector<int>{3, 1}));
    EXPECT_EQ(display->GetCursorKind(), 1);
    EXPECT_EQ(display->GetCursorStackSize(), 0u);
    EXPECT_FALSE(display->IsFocused());
    display->OnFocusChanged(false);
    Flush();
    EXPECT_EQ(recorder->focus, (std::vector<bool>{true, false}));
}

TEST_F(DisplayInputTest, FrameTrackingKeepsTheWindowedFrameOutsideFullScreen) {
    EXPECT_EQ(display->GetX(), 100);
    EXPECT_EQ(display->GetWidth(), 640);
    // Outside full screen a move or resize changes both the actual and the windowed frame. Once
    // the flag is set, only the actual one follows.
    display->OnMoved(10, 20);
    display->OnResized(800, 600);
    display->SetFullscreenFlag(true);
    display->OnMoved(0, 0);
    display->OnResized(1280, 1024);
    EXPECT_EQ(display->GetX(), 0);
    EXPECT_EQ(display->GetWidth(), 1280);
    EXPECT_EQ(display->GetWindowedX(), 10);
    EXPECT_EQ(display->GetWindowedY(), 20);
    EXPECT_EQ(display->GetWindowedWidth(), 800);
    EXPECT_EQ(display->GetWindowedHeight(), 600);
    Flush();
    // Moves raise the resize event too, so two moves and two resizes give four. Each carries the
    // frame as it stood at its report: entry 1 has x 10 and width 800, although the frame has
    // changed since.
    ASSERT_EQ(recorder->resizes.size(), 4u);
    EXPECT_EQ(recorder->resizes[1].x, 10);
    EXPECT_EQ(recorder->resizes[1].width, 800);
    EXPECT_EQ(recorder->resizes[3].height, 1024);
}

TEST_F(DisplayInputTest, TheGUIMakesItsDisplayCurrentWhenPointersArrive) {
    v::GUI* gui = display->GetGUI();
    ASSERT_NE(gui, nullptr);
    // The GUI is made at the first request and the same one is returned afterwards.
    EXPECT_EQ(display->GetGUI(), gui);
    EXPECT_EQ(gui->GetDisplay(), display.get());
    TestDisplay other(mApp->GetEventQueue());
    v::Display::SetCurrent(&other);
    // The pointers are queued, so the other display remains current until the flush hands them to
    // the GUI.
    display->OnPointers(std::vector<v::Pointer>{v::Pointer{}});
    EXPECT_EQ(v::Display::GetCurrent(), &other);
    Flush();
    EXPECT_EQ(v::Display::GetCurrent(), display.get());
}

// The display makes, resets and releases its GUI
// only through the hooks the toolkit installs, here counting ones.
struct HookCounts {
    // The hooks below capture nothing, so they count through a global of this type, which the test
    // resets before use.
    int made = 0;
    int focusLost = 0;
    int released = 0;
};
HookCounts gHookCounts;
// Only the address of this byte is used, as a GUI pointer to recognise. There is no GUI behind it,
// so neither the display nor the hooks may look inside.
char gFakeGUI;

TEST_F(DisplayInputTest, TheDisplayMakesResetsAndReleasesItsGUIThroughTheHooks) {
    // The hooks are shared by all displays, so the installed ones are kept here and put back at
    // the end for the tests that follow.
    const v::Display::GUIHooks saved = v::Display::GetGUIHooks();
    v::Display::SetGUIHooks(v::Display::GUIHooks{});
    {
        TestDisplay bare(mApp->GetEventQueue());
        EXPECT_EQ(bare.GetGUI(), nullptr) << "no hooks, no GUI";
        // With no GUI and no hooks, gaining and losing the focus must still work.
        bare.OnFocusChanged(true);
        bare.OnFocusChanged(false);
    }
    gHookCounts = HookCounts{};
    v::Display::GUIHooks hooks;
    hooks.make = [](v::Display*) {
        ++gHookCounts.made;
        return reinterpret_cast<v::GUI*>(&gFakeGUI);
    };
    hooks.focusLost = [](v::GUI* gui) {
        EXPECT_EQ(gui, reinterpret_cast<v::GUI*>(&gFakeGUI));
        ++gHookCounts.focusLost;
    };
    hooks.release = [](v::GUI* gui) {
        EXPECT_EQ(gui, reinterpret_cast<v::GUI*>(&gFakeGUI));
        ++gHookCounts.released;
    };
    v::Display::SetGUIHooks(hooks);
    {
        // Lives in a scope of its own, so that its destruction and the release it causes can be
        // checked while the counting hooks are still installed.
        TestDisplay other(mApp->GetEventQueue());
        v::GUI* gui = other.GetGUI();
        EXPECT_EQ(gui, reinterpret_cast<v::GUI*>(&gFakeGUI));
        EXPECT_EQ(other.GetGUI(), gui);
        // Two requests, one GUI made.
        EXPECT_EQ(gHookCounts.made, 1);
        other.OnFocusChanged(true);
        EXPECT_EQ(gHookCounts.focusLost, 0);
        other.OnFocusChanged(false);
        // The focus is already gone, so this second report does not reach the hook and the count
        // stays at one.
        other.OnFocusChanged(false);
        EXPECT_EQ(gHookCounts.focusLost, 1);
        EXPECT_EQ(gHookCounts.released, 0);
    }
    // Destroying the display releases its GUI once. The fixture's own display adds nothing, since
    // this test never asks it for a GUI.
    EXPECT_EQ(gHookCounts.released, 1);
    v::Display::SetGUIHooks(saved);
}

} // namespace
