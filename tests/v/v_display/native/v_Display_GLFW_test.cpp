/*
 * Exercises displays that own real GLFW windows, from their default frame to the events they
 * raise. The fixture registers the GL3 render device, creates displays through the factory and
 * destroys them before that device is released. Input reaches a display in two ways: a test calls
 * the callbacks the display installed on its window, or xdotool sends events through the X server.
 * State such as the size or the key table can change at once, while events wait in the
 * application's queue until an update delivers them to a Recorder. Changes that go through the
 * window system are therefore awaited by pumping updates.
 */
#include "TestSupport.h"

#include "v_display/native/v_Display_GLFW.h"
#include "v_display/v_Display.h"
#include "v_gui/v_GUI.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include "v/v_display/v_Display_testutil.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Exception.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: the X11 headers define short macro names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

// The callback the display installed for one kind of report, left in place, so a test can report
// as the window system would.
template <typename Callback>
Callback Installed(GLFWwindow* window, Callback (*set)(GLFWwindow*, Callback)) {
    // GLFW has no getter for callbacks; its setters return the one they replace. So null is
    // swapped in to learn the callback and the result is put straight back. No events are polled
    // between the two calls, so no report is lost.
    const Callback installed = set(window, nullptr);
    set(window, installed);
    // This is null when the display installed nothing for this kind of report, which is why the
    // tests assert on the result before they call it.
    return installed;
}

// Everything a display raises, as delivered at the queue flush.
struct Recorder {
    // Each handler carries the recorder's address and nothing here unregisters it, so the recorder
    // must stay in place for as long as its display can deliver events.
    explicit Recorder(v::Display& display) {
        display.KeyEvent.AddHandler(
            v::EventHandler<Recorder, v::Display::KeyEventData>(this, &Recorder::OnKey));
        display.PointerEvent.AddHandler(
            v::EventHandler<Recorder, std::vector<v::Pointer>>(this, &Recorder::OnPointers));
        display.DropEvent.AddHandler(
            v::EventHandler<Recorder, std::vector<std::string>>(this, &Recorder::OnDrop));
        display.FocusEvent.AddHandler(v::EventHandler<Recorder, bool>(this, &Recorder::OnFocus));
        display.ResizeEvent.AddHandler(
            v::EventHandler<Recorder, v::Display::ResizeEventData>(this, &Recorder::OnResize));
        display.CloseEvent.AddHandler(v::EventHandler<Recorder, v::VoidEventArg>(this, &Recorder::OnClose));
        display.TextEvent.AddHandler(v::EventHandler<Recorder, std::string>(this, &Recorder::OnText));
        display.ScrollEvent.AddHandler(
            v::EventHandler<Recorder, v::Display::ScrollEventData>(this, &Recorder::OnScroll));
    }
    bool OnScroll(void*, v::Display::ScrollEventData& s) {
        // Like the other handlers, this copies the delivered data, so a test can inspect it long
        // after the delivery has ended.
        scrolls.push_back(s);
        return false;
    }
    bool OnKey(void*, v::Display::KeyEventData& e) {
        keys.push_back(e);
        return false;
    }
    bool OnPointers(void*, std::vector<v::Pointer>& p) {
        pointers.push_back(p);
        return false;
    }
    bool OnDrop(void*, std::vector<std::string>& d) {
        drops.push_back(d);
        return false;
    }
    bool OnFocus(void*, bool& f) {
        focus.push_back(f);
        return false;
    }
    bool OnResize(void*, v::Display::ResizeEventData& r) {
        resizes.push_back(r);
        return false;
    }
    bool OnClose(void*, v::VoidEventArg&) {
        // The close event carries no data to keep, so a count is enough to tell one delivery from
        // two.
        ++closes;
        return false;
    }
    bool OnText(void*, std::string& t) {
        texts.push_back(t);
        return false;
    }
    std::vector<v::Display::KeyEventData> keys;
    // One entry per event; the inner list is the batch of samples that event carried.
    std::vector<std::vector<v::Pointer>> pointers;
    std::vector<std::vector<std::string>> drops;
    std::vector<bool> focus;
    std::vector<v::Display::ResizeEventData> resizes;
    std::vector<std::string> texts;
    std::vector<v::Display::ScrollEventData> scrolls;
    int closes = 0;
};

using displaytest::XDoTool;

// A monitor's area includes its left and top edges and excludes its right and bottom ones, so
// neighbouring monitors never both claim a point.
TEST(PdrDisplay, FindsTheMonitorThatHoldsAPoint) {
    const std::vector<v::PdrDisplay::MonitorArea> areas = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        int x, y, index;
    };
    // The first area spans x 0 to 1919 and the second x 1920 to 3199, so 1919 gives index 0 and
    // 1920 gives index 1. The second is only 1024 high: (2000, 1024) lies just below it and gives
    // -1, although the first monitor reaches further down.
    const Case cases[] = {{960, 540, 0},  {1919, 1079, 0},  {1920, 0, 1}, {3199, 1023, 1},
                          {3200, 10, -1}, {2000, 1024, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(v::PdrDisplay::FindMonitorAt(areas, c.x, c.y), c.index) << c.x << "," << c.y;
    }
    // Without monitors there is no match, and a null context has no window; both are answered with
    // a value rather than a failure.
    EXPECT_EQ(v::PdrDisplay::FindMonitorAt({}, 0, 0), -1);
    EXPECT_EQ(v::PdrDisplay::GetContextWindow(nullptr), nullptr);
}

// Displays with real windows of the GL3 back end (Mesa's software renderer under Xvfb).
class PdrDisplayTest : public displaytest::AppFixture {
protected:
    static void SetUpTestSuite() {
        // This static function hides the one of the base class, so the base version has to be
        // called by name.
        displaytest::AppFixture::SetUpTestSuite();
        // The preference has to be in place before the first display is created, since Make relies
        // on getting a PdrDisplay.
        v::RenderDevice::PreferredRenderDevices = {"GL3"};
    }
    void SetUp() override {
        displaytest::AppFixture::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the
        // registration below would still run in an environment the base has already ruled out.
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    }
    void TearDown() override {
        // The displays go first, so that no window or render context of theirs is left when the
        // default render device is released.
        displays.clear();
        v::RenderDevice::ReleaseDefaultRenderDevice();
    }
    // The fixture owns the display; the returned pointer is valid until the display is popped from
    // the list or the test is torn down. Creating more displays may move the owning pointers in
    // the vector but not the displays, so earlier results stay valid.
    v::PdrDisplay* Make(int width, int height) {
        // The static cast checks nothing. It depends on the GL3 preference set for the suite,
        // which makes the factory return this type.
        displays.emplace_back(
            static_cast<v::PdrDisplay*>(v::Display::Create(width, height, mApp->GetEventQueue())));
        return static_cast<v::PdrDisplay*>(displays.back().get());
    }
    // Runs main-loop updates (window events, then the queue flush) until the condition
    // holds; a failure naming what was waited for when it never does.
    ::testing::AssertionResult PumpUntil(const std::function<bool()>& condition,
                                         const std::string& what = "the condition") {
        return testsupport::RepeatUntil([&] { mApp->Update(); }, condition, what);
    }
    // Kept in creation order, so popping the last entry destroys the newest display.
    std::vector<std::unique_ptr<v::Display>> displays;
};

TEST_F(PdrDisplayTest, NewDisplaysStartWithTheDefaultFrame) {
    v::PdrDisplay* first = Make(640, 480);
    GLFWwindow* window = first->GetWindow();
    ASSERT_NE(window, nullptr);
    // The window can be found from the render context, and the display from the window's user
    // pointer. GLFW callbacks receive just the window, so the second link is what leads a report
    // back to its display.
    EXPECT_EQ(v::PdrDisplay::GetContextWindow(first->GetRenderContext()), window);
    EXPECT_EQ(glfwGetWindowUserPointer(window), first);
    EXPECT_EQ(first->GetX(), 100);
    EXPECT_EQ(first->GetY(), 100);
    EXPECT_EQ(first->GetWidth(), 640);
    EXPECT_EQ(first->GetHeight(), 480);
    EXPECT_EQ(first->GetWindowedWidth(), 640);
    EXPECT_EQ(first->GetTitle(), "");
    EXPECT_EQ(first->GetMinimumWidth(), 0);
    EXPECT_EQ(first->GetMaximumHeight(), 20000);
    EXPECT_EQ(first->GetCursorKind(), 1);
    EXPECT_FALSE(first->IsFocused());
    EXPECT_FALSE(first->IsFullscreen());
    EXPECT_EQ(first->GetScale(), 1.0f);
    // Numbers follow the order of creation: 1 here and 2 for the second display below.
    EXPECT_EQ(first->GetParameters().GetInt("displayNumber"), 1);
    int width = 0;
    int height = 0;
    // Asks GLFW as well, because the display's own width and height could be right while the real
    // window differs.
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    v::PdrDisplay* second = Make(320, 200);
    EXPECT_EQ(second->GetParameters().GetInt("displayNumber"), 2);
    // Creating a display makes it the current one, without any call to SetCurrent here.
    EXPECT_EQ(v::Display::GetCurrent(), second);
    EXPECT_NE(second->GetWindow(), window);

    // The current display is forgotten with it.
    displays.pop_back();
    // The first display still exists, but it does not take over: the current display becomes null.
    EXPECT_EQ(v::Display::GetCurrent(), nullptr);
}

TEST_F(PdrDisplayTest, SizeLimitsGrowAndShrinkTheWindow) {
    v::PdrDisplay* display = Make(500, 600);
    Recorder recorder(*display);
    display->Show();
    // Only the width of 500 is below the new minimum of 640 by 480, so the window grows to 640 by
    // 600 and keeps its height.
    display->SetMinimumSize(640, 480);
    // The new size comes back as a report from the window system, so it has to be awaited rather
    // than read straight after the call.
    ASSERT_TRUE(PumpUntil([&] { return display->GetWidth() == 640; }));
    EXPECT_EQ(display->GetHeight(), 600);
    EXPECT_EQ(display->GetMinimumWidth(), 640);
    // This maximum lies below the minimum set before, and the window still shrinks to 600 by 300:
    // the limit set last wins.
    display->SetMaximumSize(600, 300);
    ASSERT_TRUE(PumpUntil([&] { return display->GetWidth() == 600 && display->GetHeight() == 300; }));
    EXPECT_EQ(display->GetWindowedWidth(), 600);
    // Intermediate sizes may be reported on the way, so only the last resize event is compared.
    ASSERT_FALSE(recorder.resizes.empty());
    EXPECT_EQ(recorder.resizes.back().width, 600);
    EXPECT_EQ(recorder.resizes.back().height, 300);

    display->SetPosition(30, 40);
    ASSERT_TRUE(PumpUntil([&] { return display->GetX() == 30 && display->GetY() == 40; }));
    // Outside full screen the windowed position follows the window, so it takes the new x as well.
    EXPECT_EQ(display->GetWindowedX(), 30);

    display->SetTitle("Sondrell");
    EXPECT_EQ(display->GetTitle(), "Sondrell");
}

TEST_F(PdrDisplayTest, FullScreenUsesTheMonitorAndLeavingRestoresTheWindowedFrame) {
    v::PdrDisplay* display = Make(640, 480);
    display->Show();
    ASSERT_TRUE(PumpUntil([&] { return display->GetWidth() == 640; }));
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    // GLFW returns null when it cannot give a video mode, and the wait below reads its width and
    // height.
    ASSERT_NE(mode, nullptr);
    display->SetFullscreen(true);
    // The flag changes with the call itself; the window's size follows later and is awaited.
    EXPECT_TRUE(display->IsFullscreen());
    ASSERT_TRUE(PumpUntil(
        [&] { return display->GetWidth() == mode->width && display->GetHeight() == mode->height; }));
    // GLFW names a monitor for a full-screen window and returns null for a windowed one, which
    // gives an answer independent of the display's flag.
    EXPECT_EQ(glfwGetWindowMonitor(display->GetWindow()), glfwGetPrimaryMonitor());
    // The windowed frame stays as it was.
    EXPECT_EQ(display->GetWindowedWidth(), 640);
    EXPECT_EQ(display->GetWindowedHeight(), 480);
    EXPECT_EQ(display->GetWindowedX(), 100);

    display->SetFullscreen(false);
    EXPECT_FALSE(display->IsFullscreen());
    ASSERT_TRUE(PumpUntil([&] { return display->GetWidth() == 640 && display->GetHeight() == 480; }));
    EXPECT_EQ(glfwGetWindowMonitor(display->GetWindow()), nullptr);
    int x = 0;
    int y = 0;
    // The position is read from GLFW, to show that the real window went back to 100, 100 and not
    // just the display's record of it.
    glfwGetWindowPos(display->GetWindow(), &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
}

TEST_F(PdrDisplayTest, CursorKindsShowOrHideTheCursor) {
    v::PdrDisplay* display = Make(320, 240);
    GLFWwindow* window = display->GetWindow();
    // Kind 0 is the one that hides the cursor; the other kinds tried here leave it visible.
    display->PushCursor(0);
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
    // Nothing is popped in the loop, so afterwards the stack holds 0 and then 2 to 10, ten kinds
    // with 10 on top.
    for (int kind = 2; kind <= 10; ++kind) {
        display->PushCursor(kind);
        EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_NORMAL) << kind;
    }
    // Removes 10 and uncovers 9, the kind pushed just before it.
    display->PopCursor();
    EXPECT_EQ(display->GetCursorKind(), 9);
    // Empties the whole stack in one call. With nothing stacked the kind is 1, the default, and
    // the cursor hidden by kind 0 does not come back.
    display->ResetCursor();
    EXPECT_EQ(display->GetCursorKind(), 1);
    EXPECT_EQ(display->GetCursorStackSize(), 0u);
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
}

TEST_F(PdrDisplayTest, WindowCallbacksBecomeQueuedEvents) {
    v::PdrDisplay* display = Make(320, 240);
    // Creating the display made it current. That is undone here so that the check after the button
    // press shows the press setting it.
    v::Display::SetCurrent(nullptr);
    Recorder recorder(*display);
    GLFWwindow* window = display->GetWindow();
    // The callbacks the display registered, called as the window system would.
    const GLFWkeyfun key = Installed(window, glfwSetKeyCallback);
    const GLFWmousebuttonfun button = Installed(window, glfwSetMouseButtonCallback);
    const GLFWdropfun drop = Installed(window, glfwSetDropCallback);
    const GLFWwindowclosefun close = Installed(window, glfwSetWindowCloseCallback);
    const GLFWwindowfocusfun focus = Installed(window, glfwSetWindowFocusCallback);
    const GLFWwindowsizefun size = Installed(window, glfwSetWindowSizeCallback);
    const GLFWwindowiconifyfun iconify = Installed(window, glfwSetWindowIconifyCallback);
    const GLFWcharmodsfun character = Installed(window, glfwSetCharModsCallback);
    // Calling a null callback would crash the test program, so a missing one has to end the test
    // here.
    ASSERT_TRUE(key && button && drop && close && focus && size && iconify && character);

    // Without Num Lock keypad 8 stands for Up. The release below has Num Lock set in its modifiers
    // and so arrives as keypad 8 itself.
    key(window, GLFW_KEY_KP_8, 80, GLFW_PRESS, 0);
    key(window, GLFW_KEY_KP_8, 80, GLFW_RELEASE, GLFW_MOD_NUM_LOCK);
    // U+20AC is the euro sign. It needs three bytes in UTF-8, E2 82 AC, which is the text expected
    // after the update.
    character(window, 0x20AC, 0);
    button(window, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    // The press makes the display current immediately, although its pointer event still waits in
    // the queue.
    EXPECT_EQ(v::Display::GetCurrent(), display);
    const char* paths[] = {"/tmp/one.sndr", "/tmp/two.sndr"};
    drop(window, 2, paths);
    close(window);
    // The first close above raises an event and the one after this switch does not, so the total
    // is one.
    display->SetCloseEventEnabled(false);
    close(window);
    focus(window, GLFW_TRUE);
    focus(window, GLFW_FALSE);
    // Size reports are dropped while iconified.
    iconify(window, GLFW_TRUE);
    size(window, 10, 10);
    EXPECT_EQ(display->GetWidth(), 320);
    iconify(window, GLFW_FALSE);
    // Once the window is restored, reports count again, and the width is taken at once, before any
    // update.
    size(window, 330, 250);
    EXPECT_EQ(display->GetWidth(), 330);
    // Nothing has been delivered so far; the events of all the calls above are still queued.
    EXPECT_TRUE(recorder.keys.empty());

    mApp->Update();
    ASSERT_EQ(recorder.keys.size(), 2u);
    EXPECT_EQ(recorder.keys[0].key, GLFW_KEY_UP);
    EXPECT_EQ(recorder.keys[1].key, GLFW_KEY_KP_8);
    EXPECT_EQ(recorder.keys[1].action, 0);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"\xE2\x82\xAC"});
    ASSERT_EQ(recorder.pointers.size(), 1u);
    // GLFW numbers the right button 1, while the display's pointers use 2 for it. Phase 1 is a
    // press.
    EXPECT_EQ(recorder.pointers[0][0].button, 2);
    EXPECT_EQ(recorder.pointers[0][0].phase, 1);
    ASSERT_EQ(recorder.drops.size(), 1u);
    EXPECT_EQ(recorder.drops[0], (std::vector<std::string>{"/tmp/one.sndr", "/tmp/two.sndr"}));
    EXPECT_EQ(recorder.closes, 1);
    EXPECT_EQ(recorder.focus, (std::vector<bool>{true, false}));
    // The window's own reports may follow the test's.
    EXPECT_TRUE(
        std::any_of(recorder.resizes.begin(), recorder.resizes.end(),
                    [](const v::Display::ResizeEventData& r) { return r.width == 330 && r.height == 250; }));
    EXPECT_FALSE(std::any_of(recorder.resizes.begin(), recorder.resizes.end(),
                             [](const v::Display::ResizeEventData& r) { return r.width == 10; }));
    // The focus loss made the GUI.
    ASSERT_NE(display->GetGUI(), nullptr);
}

// The window system's reports that what the window shows changed (an expose, a resize, a move,
// the focus, an iconification) ask for a whole frame; input does not.
TEST_F(PdrDisplayTest, WindowReportsAskForAWholeFrameAndInputDoesNot) {
    v::PdrDisplay* display = Make(320, 240);
    v::Display::SetCurrent(nullptr);
    GLFWwindow* window = display->GetWindow();
    // A new window has shown nothing yet.
    EXPECT_TRUE(display->TakeWholeFrameRequest());
    EXPECT_FALSE(display->TakeWholeFrameRequest());

    const GLFWwindowrefreshfun refresh = Installed(window, glfwSetWindowRefreshCallback);
    const GLFWwindowsizefun size = Installed(window, glfwSetWindowSizeCallback);
    const GLFWwindowposfun position = Installed(window, glfwSetWindowPosCallback);
    const GLFWwindowfocusfun focus = Installed(window, glfwSetWindowFocusCallback);
    const GLFWwindowiconifyfun iconify = Installed(window, glfwSetWindowIconifyCallback);
    const GLFWmousebuttonfun button = Installed(window, glfwSetMouseButtonCallback);
    const GLFWcursorposfun cursor = Installed(window, glfwSetCursorPosCallback);
    const GLFWkeyfun key = Installed(window, glfwSetKeyCallback);
    ASSERT_TRUE(refresh && size && position && focus && iconify && button && cursor && key);

    struct Case {
        const char* name;
        std::function<void()> report;
        bool whole;
    };
    // The reports run one after another on the same display. That works because the request is
    // taken after each of them, so no case sees what an earlier one left. The iconify case reports
    // a restored window, which asks for a whole frame too.
    const Case cases[] = {
        {"expose", [&] { refresh(window); }, true},
        {"resize", [&] { size(window, 300, 200); }, true},
        {"move", [&] { position(window, 10, 20); }, true},
        {"focus", [&] { focus(window, GLFW_TRUE); }, true},
        {"iconify", [&] { iconify(window, GLFW_FALSE); }, true},
        {"click", [&] { button(window, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0); }, false},
        {"pointer", [&] { cursor(window, 5.0, 6.0); }, false},
        {"key", [&] { key(window, GLFW_KEY_A, 38, GLFW_PRESS, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.report();
        EXPECT_EQ(display->TakeWholeFrameRequest(), c.whole);
        // A second take finds nothing, so one report leads to one request.
        EXPECT_FALSE(display->TakeWholeFrameRequest());
    }
    mApp->Update();
}

// Real X events, made by xdotool through the X server, reach the window and come out as the
// display's own events: a key, typed text, a click, a drag and a wheel notch.
TEST_F(PdrDisplayTest, RealXInputArrivesAsDisplayEvents) {
    // A result of 0 means the tool ran. Anything else skips the test, since the events could not
    // be made without it.
    if (XDoTool({"version"}) != 0) {
        GTEST_SKIP() << "needs xdotool (scripts/setup.sh installs it)";
    }
    v::PdrDisplay* display = Make(320, 240);
    Recorder recorder(*display);
    GLFWwindow* window = display->GetWindow();
    glfwShowWindow(window);
    // xdotool addresses a window by its X11 id, written as a decimal number.
    const std::string id = std::to_string(glfwGetX11Window(window));
    // Keys are sent below without naming a window, so the X server gives them to whichever window
    // has the focus.
    ASSERT_EQ(XDoTool({"windowfocus", "--sync", id}), 0);
    // The X server may have moved the focus before GLFW has read the report, so the wait is for
    // GLFW's own view of it.
    ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }));

    // One typed string can arrive as several text events, so the pieces are joined before they are
    // compared.
    const auto joined = [&] {
        std::string text;
        for (const std::string& t : recorder.texts) {
            text += t;
        }
        return text;
    };
    // Pointer samples by phase, in order.
    const auto samples = [&](int phase) {
        std::vector<v::Pointer> out;
        for (const auto& batch : recorder.pointers) {
            for (const v::Pointer& p : batch) {
                if (p.phase == phase) {
                    out.push_back(p);
                }
            }
        }
        return out;
    };
    // Each step is delivered before the next is made, so positions belong to their own events.
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", "40", "50"}), 0);
    // Waits until GLFW knows that the pointer is inside the window, so the clicks below find it at
    // 40, 50.
    ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_HOVERED) == GLFW_TRUE; }));
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "a"}), 0);
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "zQ"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return joined() == "azQ"; })) << "text: " << joined();
    // The letters typed after the first add more key events, so the count is a lower bound. The
    // key "a" was sent first, so entries 0 and 1 are its press and release.
    ASSERT_GE(recorder.keys.size(), 2u);
    EXPECT_EQ(recorder.keys[0].key, GLFW_KEY_A);
    // The display reports a key that is down as 2, not with GLFW's press value 1.
    EXPECT_EQ(recorder.keys[0].action, 2);
    EXPECT_EQ(recorder.keys[1].key, GLFW_KEY_A);
    EXPECT_EQ(recorder.keys[1].action, 0);

    ASSERT_EQ(XDoTool({"click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return samples(v::Pointer::UP).size() == 1; }));
    ASSERT_EQ(XDoTool({"mousedown", "1"}), 0);
    // The second press has to be delivered before the pointer moves; otherwise the start of the
    // drag could not be told from its movement.
    ASSERT_TRUE(PumpUntil([&] { return samples(v::Pointer::DOWN).size() == 2; }));
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", "100", "120"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        const auto moves = samples(v::Pointer::MOVE);
        // Movement yields pointer samples only while a button is held, and several may come on the
        // way. The last one has to have reached x 100 before the button is released.
        return !moves.empty() && moves.back().x == 100.0f;
    }));
    ASSERT_EQ(XDoTool({"mouseup", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return samples(v::Pointer::UP).size() == 2; }));
    // X11 reports a wheel turned down as button 5, so this click should come out as a scroll and
    // not as a pointer press.
    ASSERT_EQ(XDoTool({"click", "5"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.scrolls.empty(); }));

    // The click (a press and a release at 40, 50), then the drag: a press, a move with the button
    // held, a release at 100, 120.
    const std::vector<v::Pointer> presses = samples(v::Pointer::DOWN);
    const std::vector<v::Pointer> releases = samples(v::Pointer::UP);
    ASSERT_EQ(presses.size(), 2u);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_FLOAT_EQ(presses[0].x, 40.0f);
    EXPECT_FLOAT_EQ(presses[0].y, 50.0f);
    EXPECT_EQ(presses[0].button, v::Pointer::LEFT);
    EXPECT_FLOAT_EQ(releases[0].x, 40.0f);
    // The drag starts where the click was, and only its release carries the new position.
    EXPECT_FLOAT_EQ(presses[1].x, 40.0f);
    EXPECT_FLOAT_EQ(releases[1].x, 100.0f);
    EXPECT_FLOAT_EQ(releases[1].y, 120.0f);

    ASSERT_FALSE(recorder.scrolls.empty());
    EXPECT_LT(recorder.scrolls[0].dy, 0.0f) << "a notch down";
    EXPECT_FLOAT_EQ(recorder.scrolls[0].x, 100.0f);
}

TEST_F(PdrDisplayTest, ANewRenderContextBringsAWindowInTheWindowedFrame) {
    v::PdrDisplay* display = Make(400, 300);
    display->SetTitle("Log");
    display->Show();
    // Goes to full screen first, so the new window has to take its size from the windowed frame
    // and not from the screen.
    display->SetFullscreen(true);
    display->CreateRenderContext();
    EXPECT_FALSE(display->IsFullscreen());
    // The window is fetched after the context was created, since that call brings a new window and
    // an older pointer would no longer serve.
    GLFWwindow* window = display->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(glfwGetWindowUserPointer(window), display);
    EXPECT_EQ(v::PdrDisplay::GetContextWindow(display->GetRenderContext()), window);
    EXPECT_EQ(glfwGetWindowMonitor(window), nullptr);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(display->GetTitle(), "Log");
    // Its callbacks lead to this display.
    const GLFWkeyfun key = Installed(window, glfwSetKeyCallback);
    ASSERT_NE(key, nullptr);
    key(window, GLFW_KEY_A, 38, GLFW_PRESS, 0);
    // The key table is updated within the callback, so no update is needed before it is read.
    EXPECT_EQ(display->IsKeyDown(GLFW_KEY_A), 2);
}

TEST_F(PdrDisplayTest, TheWindowIconIsUsedOnlyWhenComplete) {
    v::Display::WindowIcon icon;
    // An icon without size or pixels counts as incomplete.
    EXPECT_FALSE(icon.IsUsable());
    icon.width = 2;
    icon.height = 2;
    icon.pixels.assign(12, 255); // three channels: too short for RGBA
    EXPECT_FALSE(icon.IsUsable());
    // Two by two pixels with four bytes each need 2 * 2 * 4 = 16 bytes.
    icon.pixels.assign(16, 255);
    EXPECT_TRUE(icon.IsUsable());
    v::Display::SetWindowIcon(icon);
    EXPECT_EQ(v::Display::GetWindowIcon().pixels.size(), 16u);
    v::PdrDisplay* display = Make(64, 64);
    EXPECT_NE(display->GetWindow(), nullptr);
    // The icon is shared by all displays, so an empty one is put back to keep it from the windows
    // of later tests.
    v::Display::SetWindowIcon(v::Display::WindowIcon{});
}

} // namespace
