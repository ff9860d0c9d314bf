// A text area in a real window, driven by xdotool through the X server: typed text and line
// breaks arrive, and Select All and Copy reach the system clipboard the way the application wires
// them (a shortcut posts the standard notification, the GUI hands it to the focused area, the
// copied text goes out as a clipboard notification). The test needs the keyboard focus of its X
// server, so scripts/test.sh runs it (its name holds "RealX") alone on a server of its own.

#include "v/v_gui/v_GUIRealX_testutil.h"

#include <v_display/native/v_Display_GLFW.h>
#include <v_display/v_Display.h>
#include <v_display/v_Shortcut.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/v_GUI.h>
#include <v_settings/v_Notification.h>
#include <v_settings/v_NotificationQueue.h>
#include <v_system/v_Platform.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/File.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <string>

// Last: the X11 headers define short macro names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

using displaytest::XDoTool;

// Stands in for the application's menu bar and clipboard service.
struct Wiring {
    bool OnSelectAll(void*, v::Shortcut&) {
        gui->OnNotification(v::SelectAllNotification());
        return true;
    }
    bool OnCopy(void*, v::Shortcut&) {
        gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::COPY));
        return true;
    }
    void OnClipboard(v::ClipboardNotification* n) {
        if (n->GetAction() == v::ClipboardNotification::COPY)
            v::SetClipboardText(n->GetText());
    }
    v::GUI* gui = nullptr;
};

class TextAreaRealXInputTest : public guitest::RealXInputFixture {};

TEST_F(TextAreaRealXInputTest, TypingSelectAllAndCopyReachTheClipboard) {
    mDisplay.reset(v::Display::Create(400, 240, mApp->GetEventQueue()));
    auto* display = static_cast<v::PdrDisplay*>(mDisplay.get());
    v::GUI* gui = display->GetGUI();
    ASSERT_NE(gui, nullptr);
    // A US layout where the X server has one, so that the letter keys carry their names.
    if (Poco::File("/usr/bin/setxkbmap").exists()) {
        Poco::ProcessHandle layout = Poco::Process::launch("/usr/bin/setxkbmap", {"us"});
        EXPECT_EQ(layout.wait(), 0);
    }
    auto* area = new v::GUITextArea();
    area->SetFrame({10, 10, 380, 200});
    gui->AddView(area);
    area->Release();

    v::NotificationQueue queue;
    mApp->SetNotificationQueue(&queue);
    Wiring wiring;
    wiring.gui = gui;
    queue.AddHandler(v::NotificationHandler<Wiring, v::ClipboardNotification>(&wiring, &Wiring::OnClipboard));
    const v::Shortcut selectAll(true, false, false, v::Key::A);
    const v::Shortcut copy(true, false, false, v::Key::C);
    display->AddShortcutHandler(selectAll,
                                v::EventHandler<Wiring, v::Shortcut>(&wiring, &Wiring::OnSelectAll));
    display->AddShortcutHandler(copy, v::EventHandler<Wiring, v::Shortcut>(&wiring, &Wiring::OnCopy));

    GLFWwindow* window = display->GetWindow();
    glfwShowWindow(window);
    const std::string id = std::to_string(glfwGetX11Window(window));
    ASSERT_EQ(XDoTool({"windowfocus", "--sync", id}), 0);
    ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }));

    // A click focuses the area; typed text and Enter land in it.
    ASSERT_EQ(XDoTool({"mousemove", "--window", id, "--sync", "100", "60"}), 0);
    ASSERT_EQ(XDoTool({"click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return gui->GetFocusedView() == area; }));
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "local x = 1"}), 0);
    // Typed text and keys travel apart: each step is delivered before the next is made.
    ASSERT_TRUE(PumpUntil([&] { return area->GetText() == "local x = 1\n"; })) << area->GetText();
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "Return"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return area->GetLines().size() == 2u; }));
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "print(x)"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return area->GetText() == "local x = 1\nprint(x)\n"; })) << area->GetText();

    // Select All, then Copy: the whole text is on the clipboard.
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "ctrl+a"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return area->GetSelectedText() == "local x = 1\nprint(x)"; }))
        << area->GetSelectedText();
    ASSERT_EQ(XDoTool({"key", "--clearmodifiers", "ctrl+c"}), 0);
    std::string clipboard;
    EXPECT_TRUE(PumpUntil([&] {
        queue.Dispatch();
        return v::GetClipboardText(clipboard) && clipboard == "local x = 1\nprint(x)";
    })) << clipboard;

    // Typing over the selection replaces it.
    ASSERT_EQ(XDoTool({"type", "--delay", "20", "y"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return area->GetText() == "y\n"; })) << area->GetText();

    display->RemoveShortcutHandler(selectAll,
                                   v::EventHandler<Wiring, v::Shortcut>(&wiring, &Wiring::OnSelectAll));
    display->RemoveShortcutHandler(copy, v::EventHandler<Wiring, v::Shortcut>(&wiring, &Wiring::OnCopy));
    mApp->SetNotificationQueue(nullptr);
}

} // namespace
