#include "TestSupport.h"
#include "v/v_display/v_Display_testutil.h"

#include <v_app/v_App.h>
#include <v_display/native/v_Display_GLFW.h>
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIMenubar.h>
#include <v_render/v_RenderDevice.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Exception.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

// An application that draws each display's GUI, as the program's render does.
class GUIApp : public v::App {
protected:
    void OnRenderDisplay(v::Display* display) override {
        if (v::GUI* gui = display->GetGUI())
            gui->Render();
    }
};

// A real GL3 window under the test's X server with a menu bar of two menus.
class GUIMenubarRealX : public testsupport::UserFolderTest {
protected:
    void SetUp() override {
        if (const std::string missing = displaytest::MissingXInput(); !missing.empty())
            GTEST_SKIP() << missing;
        app = std::make_unique<GUIApp>();
        v::RenderDevice::PreferredRenderDevices = {"GL3"};
        ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
        display = app->CreateDisplay(320, 240);
        ASSERT_NE(display, nullptr);
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);

        bar = new v::GUIMenubar();
        bar->SetPosition({10, 0});
        bar->SetWidth(300);
        gui->AddView(bar);
        bar->Release();
        for (const char* title : {"File", "Edit"}) {
            v::RefPtr<v::GUIMenu> menu(new v::GUIMenu());
            menu->SetName(title);
            menu->AddItem("New", nullptr, "new");
            menu->AddItem("Save", nullptr, "save");
            menu->ItemSelected.AddHandler(
                v::EventHandler<GUIMenubarRealX, v::VoidEventArg>(this, &GUIMenubarRealX::Chosen));
            bar->AddMenu(title, menu.get());
            menus.push_back(menu);
        }
    }
    void TearDown() override {
        if (gui != nullptr)
            gui->ClosePopups();
        // The application deletes its displays, and with them the bar, before the menus go.
        app.reset();
        menus.clear();
        v::RenderDevice::ReleaseDefaultRenderDevice();
    }
    bool Chosen(void* sender, v::VoidEventArg&) {
        auto* menu = static_cast<v::GUIMenu*>(sender);
        chosen.push_back(menu->GetName() + ":" + menu->GetItemName(menu->GetHighlightedItem()));
        return false;
    }
    // Main-loop turns (window events, queue flush, a drawn frame) until the condition holds.
    ::testing::AssertionResult PumpUntil(const std::function<bool()>& condition,
                                         const std::string& what = "the condition") {
        return testsupport::RepeatUntil(
            [&] {
                app->Update();
                app->Render();
            },
            condition, what);
    }
    bool Move(float x, float y) {
        return XDoTool({"mousemove", "--window", windowId, "--sync", std::to_string(static_cast<int>(x)),
                        std::to_string(static_cast<int>(y))}) == 0;
    }
    // The middle of a title in window coordinates.
    float TitleX(std::size_t i) const {
        return 10 + bar->GetTitle(i)->GetFrame().x + bar->GetTitle(i)->GetFrame().w / 2;
    }
    bool Shows(const v::GUIMenu* menu) const {
        const std::vector<v::GUIView*> popups = gui->GetPopups();
        return popups.size() == 1 && popups[0] == menu;
    }

    std::unique_ptr<GUIApp> app;
    v::Display* display = nullptr;
    v::GUI* gui = nullptr;
    v::GUIMenubar* bar = nullptr;
    std::vector<v::RefPtr<v::GUIMenu>> menus;
    std::vector<std::string> chosen;
    std::string windowId;
};

TEST_F(GUIMenubarRealX, RealXInputOpensSwitchesAndChoosesMenus) {
    auto* pdr = static_cast<v::PdrDisplay*>(display);
    GLFWwindow* window = pdr->GetWindow();
    ASSERT_NE(window, nullptr);
    glfwShowWindow(window);
    windowId = std::to_string(glfwGetX11Window(window));
    ASSERT_EQ(XDoTool({"windowfocus", "--sync", windowId}), 0);
    ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }));
    // The titles take their widths at their first drawn frame.
    ASSERT_TRUE(PumpUntil([&] { return bar->GetTitle(1)->GetFrame().x > 0; }));
    const v::Rectangle<float> file = bar->GetTitle(0)->GetFrame();
    const v::Rectangle<float> edit = bar->GetTitle(1)->GetFrame();
    EXPECT_EQ(file.w, bar->GetTitle(0)->GetTextWidth() + 40);

    // A click on a title opens its menu right under it, and it stays open.
    ASSERT_TRUE(Move(TitleX(0), 12));
    ASSERT_EQ(XDoTool({"click", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return Shows(menus[0].get()); }));
    for (int i = 0; i < 5; ++i)
        PumpUntil([] { return true; });
    EXPECT_TRUE(Shows(menus[0].get()));
    EXPECT_EQ(menus[0]->GetFrame().x, 10 + file.x);
    EXPECT_EQ(menus[0]->GetFrame().y, 25.0f);

    // Press on the title and drag across to the next one: its menu replaces the first.
    ASSERT_EQ(XDoTool({"mousedown", "1"}), 0);
    ASSERT_TRUE(Move(TitleX(1), 12));
    ASSERT_TRUE(PumpUntil([&] { return Shows(menus[1].get()); }));
    EXPECT_EQ(menus[1]->GetFrame().x, 10 + edit.x);
    // Down into the menu's second row, then release: the item runs and every popup closes.
    ASSERT_TRUE(Move(10 + edit.x + 30, 25 + 25 + 12));
    ASSERT_TRUE(PumpUntil([&] { return menus[1]->GetHighlightedItem() == 1; }));
    ASSERT_EQ(XDoTool({"mouseup", "1"}), 0);
    ASSERT_TRUE(PumpUntil([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<std::string>{"Edit:save"});
    EXPECT_TRUE(gui->GetPopups().empty());
}

} // namespace
