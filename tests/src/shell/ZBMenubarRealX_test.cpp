// The menu bar in a real window under the test's X server: keys typed and clicks made through the
// server with xdotool reach the application as the menu bar's commands.

#include "shell/ZBMenubar.h"

#include "TestSupport.h"
#include "v/v_display/v_Display_testutil.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBNotifications.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBUIText.h"
#include "shell/ZBApplicationFonts.h"
#include "shell/ZBSettings.h"

#include <v_app/v_App.h>
#include <v_display/native/v_Display_GLFW.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUILabel.h>
#include <v_render/v_RenderDevice.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>
#include <v_settings/v_Notification.h>
#include <v_settings/v_NotificationQueue.h>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

// Last: the X11 headers define short macro names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

using displaytest::XDoTool;

// An application that draws each display's GUI and keeps what its queue delivers.
class BarApp : public v::App {
public:
    // The handler is registered for the base class v::Notification, so the derived commands the
    // bar posts, such as ZBFileMenuNotification, arrive in On as well.
    BarApp() {
        GetNotificationQueue()->AddHandler(
            v::NotificationHandler<BarApp, v::Notification>(this, &BarApp::On));
    }
    ~BarApp() override {
        // Removal gets a freshly built handler, so it is matched by its target and method and must
        // name the same pair as the constructor did.
        GetNotificationQueue()->RemoveHandler(
            v::NotificationHandler<BarApp, v::Notification>(this, &BarApp::On));
    }
    void On(v::Notification* notification) {
        // The list needs a reference of its own, taken before the raw pointer is wrapped, so that
        // the notification is still there when a test reads it after the dispatch.
        notification->AddRef();
        received.emplace_back(notification);
    }
    std::vector<v::RefPtr<v::Notification>> received;

protected:
    void OnRenderDisplay(v::Display* display) override {
        if (v::GUI* gui = display->GetGUI())
            gui->Render();
    }
};

// The bar posts its commands through the editor host it is handed; as in the program, that one
// object is also the environment that answers the app's settings and queue, so the commands
// arrive on the app's queue.
class BarEnvironment : public ZBDocumentEnvironment, public ZBEditorHost {
public:
    // ZBEditorHost is handed the ZBDocumentEnvironment part of this same object, which exists by
    // then because it comes first in the list of bases. mApp is set after both bases, so neither
    // base constructor may call the overrides below.
    explicit BarEnvironment(v::App& app)
        : ZBEditorHost(static_cast<const ZBDocumentEnvironment&>(*this)), mApp(app) {}
    bool IsEditorShown() const override { return true; }
    bool IsLoading() const override { return false; }
    bool IsEditorNetworkClient() const override { return false; }
    // There is no document in these tests, and the shortcuts are expected to post their commands
    // all the same.
    ZBDocument* GetActiveDocument() const override { return nullptr; }
    v::Config* GetConfig() const override { return &mApp.GetConfig(); }
    v::NotificationQueue* GetNotificationQueue() const override { return mApp.GetNotificationQueue(); }

private:
    // Borrowed: the config and the queue are reached through it on each call, so TearDown destroys
    // this environment before the application.
    v::App& mApp;
};

// Drives the bar from outside the process: SetUp makes the application and its window, a test
// picks the language and calls MakeBar, then xdotool sends input while PumpUntil keeps the
// application running to receive it.
class ZBMenubarRealX : public testsupport::UserFolderTest {
protected:
    void SetUp() override {
        if (const std::string missing = displaytest::MissingXInput(); !missing.empty())
            GTEST_SKIP() << missing;
        app = std::make_unique<BarApp>();
        environment = std::make_unique<BarEnvironment>(*app);
        ZBSetConfigDefaults(app->GetConfig());
        mSavedPreferred = v::RenderDevice::PreferredRenderDevices;
        // GL3 is the single name in the list, and it is registered before CreateDisplay needs a
        // device for the window.
        v::RenderDevice::PreferredRenderDevices = {"GL3"};
        ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
        display = app->CreateDisplay(640, 480);
        ASSERT_NE(display, nullptr);
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
        // The faces of the program, with the CJK face as a fallback for the Japanese labels.
        for (const char* name : {"UbuntuRegular", "NotoSansCJKjp"}) {
            const ZB::ApplicationFont* font = ZB::FindApplicationFont(name);
            // A face that is not built in is passed over instead of failing the test, because the
            // tests compare label texts and not drawn glyphs.
            if (font == nullptr || font->data == nullptr)
                continue;
            const int id =
                v::Graphics2DResources::GetInstance().OpenFontMemory(font->name, font->data, font->size);
            if (std::string(name) == "NotoSansCJKjp")
                v::Graphics2D::AddFallbackFont(id);
        }
    }
    void TearDown() override {
        // gui is still null if SetUp skipped or stopped before the display was made. Open popups
        // are closed while the bar that owns the menus is still alive.
        if (gui != nullptr)
            gui->ClosePopups();
        // The bar points to the environment and the environment refers to the application, so they
        // go in that order, and the render device is released once the application and its window
        // are gone.
        bar = nullptr;
        environment.reset();
        app.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::PreferredRenderDevices = mSavedPreferred;
        // The language is a global setting, and without this the Japanese test would change the
        // labels of the tests after it.
        ZBUIText::SetLanguage(0);
    }
    // The bar as the application makes it: on the first window, as the GUI's first child, handed
    // the application's context.
    void MakeBar() {
        bar = new ZBMenubar(environment.get());
        bar->SetWidth(640);
        gui->AddView(bar.get());
        // The cast is unchecked and relies on CreateDisplay having made the GLFW kind of display,
        // whose window the X calls below need.
        window = static_cast<v::PdrDisplay*>(display)->GetWindow();
        ASSERT_NE(window, nullptr);
        // X refuses to give the focus to a window that is not mapped, so the window is shown
        // before xdotool is asked to focus it.
        glfwShowWindow(window);
        windowId = std::to_string(glfwGetX11Window(window));
        ASSERT_EQ(XDoTool({"windowfocus", "--sync", windowId}), 0);
        // When xdotool returns, the X server has moved the focus, but GLFW learns of it from
        // events, so the application is pumped until GLFW agrees. Keys sent earlier could be lost.
        ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(window, GLFW_FOCUSED) == GLFW_TRUE; }));
        // Title 4 is the last one, so its x leaves 0 once the titles are laid out in a row. Title
        // 0 would tell nothing, since it may rightly start at 0, and clicks aimed before the
        // layout would miss.
        ASSERT_TRUE(PumpUntil([&] { return bar->GetTitle(4)->GetFrame().x > 0; }));
    }
    ::testing::AssertionResult PumpUntil(const std::function<bool()>& condition,
                                         const std::string& what = "the condition") {
        return testsupport::RepeatUntil(
            [&] {
                app->Update();
                app->Render();
            },
            condition, what);
    }
    // Types the keys and answers the class of what the application received, "" for nothing.
    std::string Type(const std::string& keys) {
        // Whatever an earlier press left is dropped, so that front() below belongs to these keys.
        app->received.clear();
        if (XDoTool({"key", keys}) != 0)
            return "xdotool failed";
        if (!PumpUntil([&] { return !app->received.empty(); }, "what the keys make"))
            return "";
        v::Notification* n = app->received.front().get();
        // The name stays mangled, because the expected texts are built by Name from the same
        // typeid. A kind is added for a ZBKindNotification, as in "... 2" for ctrl+s, and not for
        // a v::QuitNotification.
        std::string text = typeid(*n).name();
        if (auto* k = dynamic_cast<ZBKindNotification*>(n))
            text += " " + std::to_string(k->GetKind());
        return text;
    }
    bool Click(float x, float y) {
        // The position is relative to the window and cut to whole pixels. The button is pressed
        // only if the move succeeded, and the caller has to pump the application before the click
        // has an effect.
        return XDoTool({"mousemove", "--window", windowId, "--sync", std::to_string(static_cast<int>(x)),
                        std::to_string(static_cast<int>(y))}) == 0 &&
               XDoTool({"click", "1"}) == 0;
    }
    std::unique_ptr<BarApp> app;
    std::unique_ptr<BarEnvironment> environment;
    v::Display* display = nullptr;
    v::GUI* gui = nullptr;
    GLFWwindow* window = nullptr;
    std::string windowId;
    v::RefPtr<ZBMenubar> bar;
    std::vector<std::string> mSavedPreferred;
};

std::string Name(const std::type_info& type) {
    return type.name();
}

TEST_F(ZBMenubarRealX, RealXInputShortcutsFollowTheKeyboardAndF11FillsTheScreen) {
    MakeBar();
    const struct {
        const char* keys;
        std::string expected;
    } presses[] = {
        {"ctrl+s", Name(typeid(ZBFileMenuNotification)) + " 2"},
        {"ctrl+shift+s", Name(typeid(ZBFileMenuNotification)) + " 3"},
        {"ctrl+alt+s", Name(typeid(ZBExportNotification)) + " 0"},
        {"ctrl+bracketright", Name(typeid(ZBArrangeNotification)) + " 1"},
        {"ctrl+shift+bracketleft", Name(typeid(ZBArrangeNotification)) + " 3"},
        {"ctrl+alt+bracketright", Name(typeid(ZBSelectNextNotification))},
        {"ctrl+alt+shift+l", Name(typeid(ZBAlignNotification)) + " 0"},
        {"ctrl+e", Name(typeid(ZBToggleEditorNotification))},
        {"ctrl+z", Name(typeid(v::UndoNotification))},
        {"alt+F4", Name(typeid(v::QuitNotification))},
    };
    for (const auto& p : presses)
        EXPECT_EQ(Type(p.keys), p.expected) << p.keys;

    // F11 is the full-screen toggle of the window, without a notification.
    app->received.clear();
    ASSERT_EQ(XDoTool({"key", "F11"}), 0);
    // The flag and the width may change in different frames, so both are awaited together before
    // the height is read. The test expects an X screen of 1280 by 1024.
    EXPECT_TRUE(PumpUntil([&] { return display->IsFullscreen() && display->GetWidth() == 1280; }));
    EXPECT_EQ(display->GetHeight(), 1024);
    ASSERT_EQ(XDoTool({"key", "F11"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return !display->IsFullscreen() && display->GetWidth() == 640; }));
    EXPECT_TRUE(app->received.empty());
}

TEST_F(ZBMenubarRealX, RealXInputAClickOnFileOpensItsMenuAndQuitAsksToQuit) {
    MakeBar();
    const v::Rectangle<float> file = bar->GetTitle(0)->GetFrame();
    // The click lands at the middle of the title's width, and 12 is a height inside the bar, which
    // lies at the top of the window.
    ASSERT_TRUE(Click(file.x + file.w / 2, 12));
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<v::GUIView*> popups = gui->GetPopups();
        return popups.size() == 1 && popups[0] == bar->GetFileMenu();
    }));

    v::GUIMenu* menu = bar->GetFileMenu();
    const int quit = menu->IndexOfItem("quit");
    const v::Rectangle<float> row = menu->GetItemRow(quit)->GetFrame();
    app->received.clear();
    // The row's frame is relative to the menu, so the menu's own position is added to reach window
    // coordinates, and half the row's height puts the click at its middle.
    ASSERT_TRUE(Click(menu->GetFrame().x + 40, menu->GetFrame().y + row.y + row.h / 2));
    ASSERT_TRUE(PumpUntil([&] { return !app->received.empty(); }));
    auto* request = dynamic_cast<v::QuitNotification*>(app->received.front().get());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetKind(), 1);
    EXPECT_TRUE(gui->GetPopups().empty());
}

TEST_F(ZBMenubarRealX, RealXInputJapaneseTitlesAndItems) {
    // The language is chosen before MakeBar because the labels are expected in Japanese as soon as
    // the bar is built.
    ZBUIText::SetLanguage(1);
    MakeBar();
    EXPECT_EQ(bar->GetTitle(0)->GetText(), "ファイル");
    const v::Rectangle<float> file = bar->GetTitle(0)->GetFrame();
    ASSERT_TRUE(Click(file.x + file.w / 2, 12));
    ASSERT_TRUE(PumpUntil([&] { return gui->GetPopups().size() == 1; }));
    v::GUIMenu* menu = bar->GetFileMenu();
    EXPECT_EQ(gui->GetPopups().front(), menu);
    EXPECT_EQ(menu->GetItemText(menu->IndexOfItem("quit")), "Sondrellを終了");
}

} // namespace
