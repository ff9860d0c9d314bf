// Text fields in a real window, driven by xdotool through the X server. The test needs the
// keyboard focus of its X server, so scripts/test.sh runs it (its name holds "RealXInput") alone
// on a server of its own.

#include "v/v_gui/v_GUIRealX_testutil.h"

#include <v_display/native/v_Display_GLFW.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_render/v_RenderDevice.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Exception.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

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

using v::GUITextField;

using displaytest::XDoTool;

struct ChangeCounter {
    bool OnChanged(void*, v::VoidEventArg&) {
        ++changes;
        return false;
    }
    int changes = 0;
};

class TextFieldRealXInputTest : public guitest::RealXInputFixture {};

TEST_F(TextFieldRealXInputTest, TypingClickingAndTabReachTheFields) {
    mDisplay.reset(v::Display::Create(320, 200, mApp->GetEventQueue()));
    auto* display = static_cast<v::PdrDisplay*>(mDisplay.get());
    v::GUI* gui = display->GetGUI();
    ASSERT_NE(gui, nullptr);
    // Two fields in a Tab scope and one outside it, which Tab never reaches.
    v::GUIView* scope = new v::GUIView();
    scope->SetFrame({0, 0, 320, 120});
    scope->SetFlag(v::GUIViewFlag::TAB_SCOPE, true);
    gui->AddView(scope);
    scope->Release();
    const auto add = [](v::GUIView* parent, const v::Rectangle<float>& frame, const std::string& text) {
        auto* field = new GUITextField();
        field->SetFrame(frame);
        field->SetText(text);
        parent->AddView(field);
        field->Release();
        return field;
    };
    GUITextField* one = add(scope, {20, 20, 200, 24}, "");
    GUITextField* two = add(scope, {20, 60, 200, 24}, "two");
    GUITextField* outside = add(gui, {20, 150, 200, 24}, "outside");
    ChangeCounter counter;
    one->TextChanged.AddHandler(
        v::EventHandler<ChangeCounter, v::VoidEventArg>(&counter, &ChangeCounter::OnChanged));

    GLFWwindow* window = display->GetWindow();
    glfwShowWindow(window);
    const std::string id = std::to_string(glfwGetX11Window(window));
    ASSERT_EQ(XDoTool({"windowfocus", "--sync", id}), 0);
    ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }));

    // A click focuses the first field; typed text lands in it.
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", "60", "32"}), 0);
    ASSERT_EQ(XDoTool({"click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == one; }));
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "hello"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return one->GetText() == "hello"; })) << one->GetText();

    // Tab moves to the second field, whose text is selected and replaced by typing; the first
    // commits its edit as it loses the focus.
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "Tab"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == two; }));
    EXPECT_EQ(counter.changes, 1);
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "X"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return two->GetText() == "X"; })) << two->GetText();

    // Tab wraps inside the scope; Shift+Tab goes back.
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "Tab"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == one; }));
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "shift+Tab"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == two; }));
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "shift+Tab"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == one; }));
    EXPECT_FALSE(outside->IsFocused());

    // The whole text is selected again: Backspace clears it, then new text and Enter commit.
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "BackSpace"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return one->GetText().empty(); })) << one->GetText();
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "ab"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return one->GetText() == "ab"; })) << one->GetText();
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "Return"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return counter.changes == 2; })) << counter.changes;

    // A click between the two letters places the cursor there.
    const float a = gui->GetGraphics()->GetTextWidth(one->GetFontSize(), "a", one->GetFont());
    const int x = static_cast<int>(one->GetTextRect().x + a + 1.0f);
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", std::to_string(x), "32"}), 0);
    ASSERT_EQ(XDoTool({"click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return one->GetCursorOffset() == 1u && !one->HasSelection(); }))
        << one->GetCursorOffset();
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "Z"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return one->GetText() == "aZb"; })) << one->GetText();

    // A drag over the text selects it; each step is delivered before the next is made.
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", "21", "32"}), 0);
    ASSERT_EQ(XDoTool({"mousedown", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetCapture(0) == one && one->GetCursorOffset() == 0u; }));
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", "210", "32"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return one->GetSelectedText() == "aZb"; })) << one->GetSelectedText();
    ASSERT_EQ(XDoTool({"mouseup", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetCapture(0) == nullptr; }));
    EXPECT_EQ(one->GetSelection().direction, 2);
    EXPECT_EQ(counter.changes, 2);
    one->TextChanged.RemoveHandler(
        v::EventHandler<ChangeCounter, v::VoidEventArg>(&counter, &ChangeCounter::OnChanged));
}

} // namespace
