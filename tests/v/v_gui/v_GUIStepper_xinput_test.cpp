// A stepper and the colour dialog's hex field in a real window, typed into with xdotool through
// the X server. The test needs the keyboard focus of its X server, so scripts/test.sh runs it
// (its name holds "RealXInput") alone on a server of its own.

#include "v/v_gui/v_GUIRealX_testutil.h"

#include <v_display/native/v_Display_GLFW.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIColorChooser.h>
#include <v_gui/v_GUIStepper.h>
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

using displaytest::XDoTool;

class StepperRealXInputTest : public guitest::RealXInputFixture {};

TEST_F(StepperRealXInputTest, TypingIntoAStepperAndTheHexField) {
    mDisplay.reset(v::Display::Create(320, 300, mApp->GetEventQueue()));
    auto* display = static_cast<v::PdrDisplay*>(mDisplay.get());
    v::GUI* gui = display->GetGUI();
    ASSERT_NE(gui, nullptr);
    auto* stepper = new v::GUIStepper<int>();
    gui->AddView(stepper);
    stepper->Release();
    stepper->SetFrame({20, 20, 150, 24});
    stepper->SetMax(2000);
    stepper->SetSuffix(" ms");
    stepper->SetValue(5);
    auto* chooser = new v::GUIColorChooser();
    gui->AddView(chooser);
    chooser->Release();
    chooser->SetFrame({20, 60, 60, 20});
    // The frames are drawn without the application's renderer here: lay the views out now.
    stepper->LayoutIfNeeded();

    GLFWwindow* window = display->GetWindow();
    glfwShowWindow(window);
    const std::string id = std::to_string(glfwGetX11Window(window));
    ASSERT_EQ(XDoTool({"windowfocus", "--sync", id}), 0);
    ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }));
    const auto clickAt = [&](const glm::vec2& p) {
        ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", std::to_string(static_cast<int>(p.x)),
                           std::to_string(static_cast<int>(p.y))}),
                  0);
        ASSERT_EQ(XDoTool({"click", "1"}), 0);
    };

    // A click in the stepper's field shows the bare number selected; typing replaces it.
    v::GUITextField* field = stepper->GetTextField();
    clickAt({95, 32});
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == field; }));
    EXPECT_EQ(field->GetText(), "5");
    // The click placed the cursor: select the whole text from the keyboard before typing.
    ASSERT_EQ(XDoTool({"key", "End", "shift+Home"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return field->GetSelectedText() == "5"; })) << field->GetSelectedText();
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "1,500"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return field->GetText() == "1,500"; })) << field->GetText();
    // Keypad Enter commits what was typed and the field keeps the focus.
    ASSERT_EQ(XDoTool({"key", "KP_Enter"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return stepper->GetValue() == 1500; })) << stepper->GetValue();
    EXPECT_EQ(gui->GetFocusedView(), field);
    // So does Return. (xdotool's "type" sends "\n" as the Linefeed key, which is no Return: it
    // reaches the window as an unknown key without a character, so Return is sent by name.)
    ASSERT_EQ(XDoTool({"key", "End", "shift+Home"}), 0);
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "1499"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return field->GetText() == "1499"; })) << field->GetText();
    EXPECT_EQ(stepper->GetValue(), 1500) << "typing alone commits nothing";
    ASSERT_EQ(XDoTool({"key", "Return"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return stepper->GetValue() == 1499; })) << stepper->GetValue();
    // A click on the up button steps from the committed number.
    clickAt({157, 32});
    EXPECT_TRUE(PumpUntil([&] { return stepper->GetValue() == 1500; })) << stepper->GetValue();
    EXPECT_TRUE(PumpUntil([&] { return field->GetText() == "1500 ms"; })) << field->GetText();

    // A click on the up button commits a typed number as the field loses the focus, then steps.
    clickAt({95, 32});
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == field; }));
    ASSERT_EQ(XDoTool({"key", "End", "shift+Home"}), 0);
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "1,600"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return field->GetText() == "1,600"; })) << field->GetText();
    clickAt({157, 32});
    EXPECT_TRUE(PumpUntil([&] { return stepper->GetValue() == 1601; })) << stepper->GetValue();
    EXPECT_TRUE(PumpUntil([&] { return field->GetText() == "1601 ms"; })) << field->GetText();

    // The swatch opens its dialog; the hex field takes typed text when it loses the focus.
    clickAt({50, 70});
    v::GUIColorChooserDialog* dialog = chooser->GetDialog();
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetParent() != nullptr; }));
    for (int pass = 0; pass < 3; ++pass)
        dialog->LayoutIfNeeded();
    v::GUITextField* hex = dialog->GetHexField();
    const v::Rectangle<float>& frame = hex->GetFrame();
    const glm::vec2 centre = hex->ConvertToGUI({frame.x + frame.w * 0.5f, frame.y + frame.h * 0.5f});
    clickAt(centre);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == hex; }));
    ASSERT_EQ(XDoTool({"key", "End", "shift+Home"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return hex->GetSelectedText() == "FF0000FF"; })) << hex->GetSelectedText();
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "#00ff00"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return hex->GetText() == "#00ff00"; })) << hex->GetText();
    // A press outside closes the dialog; the swatch has followed the entry and editing ends.
    clickAt({300, 280});
    EXPECT_TRUE(PumpUntil([&] { return chooser->GetColor() == v::ColorRGBA(0, 1, 0, 1); })) << hex->GetText();
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_EQ(hex->GetText(), "00FF00FF");
}

} // namespace
