// The application object's window, views, mode switch, log view, settings reactions and the
// editor network prompts, on a real window under the X server.

#include "shell/Zub.h"

#include "TestSupport.h"
#include "connections/ZBConnections.h"
#include "connections/ZBConnectionsHost.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "editor/ZBNotifications.h"
#include "mcp/ZBMCPServer.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBControlType.h"
#include "model/ZBScript.h"
#include "model/ZBUIText.h"
#include "network/ZBEditorClient.h"
#include "network/ZBEditorNetworkState.h"
#include "panels/ZBEditorPanel.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/ZBMenubar.h"
#include "shell/ZBRootView.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_app/v_MainLoop.h"
#include "v_base/v_Role.h"
#include "v_base/v_Scope.h"
#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_gui/v_GUISplitView.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_midi/v_MIDI.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/connections/ZBConnectionsOSCView.h"
#include "views/connections/ZBConnectionsView.h"
#include "views/dialogs/ZBAppDialogs.h"
#include "views/dialogs/ZBDialogNetworkInterfaces.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBLogView.h"
#include "views/logs/ZBScriptLogView.h"
#include "views/options/ZBOptionsPages.h"

#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <Poco/StreamCopier.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>
#include <zmq.hpp>
#include <zmq_addon.hpp>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A TCP port on the loopback address that is free now.
int FreeTCPPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

class TestZub : public Zub {
public:
    using Zub::OnExit;
    using Zub::OnNextUpdateDue;
    using Zub::OnPrepareDisplay;
    using Zub::OnRenderDisplay;
    using Zub::OnUpdate;
};

// Counts the quit requests a queue delivers.
class QuitCounter {
public:
    explicit QuitCounter(v::NotificationQueue* queue) : mQueue(queue) {
        mQueue->AddHandler(v::NotificationHandler<QuitCounter, v::QuitNotification>(this, &QuitCounter::On));
    }
    ~QuitCounter() {
        mQueue->RemoveHandler(
            v::NotificationHandler<QuitCounter, v::QuitNotification>(this, &QuitCounter::On));
    }
    void On(v::QuitNotification* notification) {
        if (notification->GetKind() == 1)
            ++count;
    }
    int count = 0;

private:
    v::NotificationQueue* mQueue;
};

// A play-mode view that keeps the phases of the pointers it is given.
class RecordingSurface : public ZBControlSurfaceView {
public:
    using ZBControlSurfaceView::ZBControlSurfaceView;
    void OnPointers(const std::vector<v::Pointer>& pointers) override {
        for (const v::Pointer& pointer : pointers)
            phases.push_back(pointer.phase);
    }
    std::vector<int> phases;
};

// The text of a message view without the line end the text area keeps.
std::string MessageOf(v::GUIDialogAlert* dialog) {
    std::string text = dialog->GetMessageView()->GetText();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Runs frames until the X server has reported the window's place and size, up to a generous
// deadline (a deadline, not a timing assertion).
::testing::AssertionResult Settle(v::App& app, v::Display* display, int x, int y, int width, int height) {
    return testsupport::RepeatUntil([&] { app.Update(); },
                                    [&] {
                                        return display->GetWindowedX() == x && display->GetWindowedY() == y &&
                                               display->GetWindowedWidth() == width &&
                                               display->GetWindowedHeight() == height;
                                    },
                                    "the window to take the windowed frame");
}

class ZubFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        v::gl3::CheckAndRegisterRenderDevice(true);
        mRoot.createDirectories();
        Poco::Environment::set("HOME", mRoot.path());
        Poco::Environment::set("XDG_CONFIG_HOME", mRoot.path() + "/config");
        Poco::File(ConfigFolder()).createDirectories();
    }
    void TearDown() override {
        mZub.reset();
        v::GetLogger("v").setLevel(Poco::Message::PRIO_INFORMATION);
        v::GetLogger("zb").setLevel(Poco::Message::PRIO_INFORMATION);
        if (mRoot.exists()) {
            mRoot.remove(true);
        }
    }
    std::string ConfigFolder() const { return mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME; }

    // Starts the application with MIDI and gamepads off and the extra options.
    TestZub& Start(std::vector<std::string> options = {}) {
        std::vector<std::string> arguments = {"sondrell", "--general.midi.enable=false",
                                              "--general.gamepad.enable=false"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        mZub = std::make_unique<TestZub>();
        mZub->Init(arguments);
        return *mZub;
    }
    v::GUI& MainGUI() { return *mZub->GetMainDisplay()->GetGUI(); }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<TestZub> mZub;
};

TEST_F(ZubFrameTest, StartUpBuildsTheWindowTheViewsAndTheMenus) {
    TestZub& zub = Start();
    v::Display* display = zub.GetMainDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetTitle(), "Sondrell \u03b2 - Untitled");
    EXPECT_EQ(display->GetMinimumWidth(), 640);
    EXPECT_EQ(display->GetMinimumHeight(), 480);
    // The device in use is named in the settings.
    EXPECT_FALSE(zub.GetRenderDeviceName().empty());
    EXPECT_EQ(zub.GetConfig().GetString("general.renderer", ""), zub.GetRenderDeviceName());

    // The fonts keep the ids the font store gave them; the interface face is the default font.
    for (const char* name : {"UbuntuRegular", "DejaVuSansMono", "NotoEmoji", "IcoMoonFree"}) {
        EXPECT_GT(zub.GetFontId(name), 0) << name;
    }
    EXPECT_EQ(v::GUIDefaultFont, zub.GetFontId("UbuntuRegular"));
    EXPECT_NE(zub.GetFontId("UbuntuRegular"), zub.GetFontId("DejaVuSansMono"));
    EXPECT_EQ(v::GUIDefaultFontSize, 12);
    // Controls draw their texts in the interface and the monospaced face, which the views that
    // draw them find through the environment the application hands them and hangs on its window.
    for (const ZBControlFonts fonts : {ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(
                                           &zub.GetActiveDocument()->GetEnvironment())),
                                       ZBControlFontSource::FontsOf(v::FindRole<const ZBControlFontSource>(
                                           zub.GetControlSurfaceView()->GetGUIContext()))}) {
        EXPECT_EQ(fonts.defaultFont, zub.GetFontId("UbuntuRegular"));
        EXPECT_EQ(fonts.monospacedFont, zub.GetFontId("DejaVuSansMono"));
    }

    // The split view holds the root view above the hidden log pane.
    v::GUISplitView* split = zub.GetSplitView();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetParent(), &MainGUI());
    EXPECT_NE(split->GetVertical(), 0);
    EXPECT_FLOAT_EQ(split->GetSplit(), 0.75f);
    EXPECT_FALSE(split->GetSecondPane()->IsVisible());
    EXPECT_FALSE(split->GetSplitter()->IsVisible());
    ZBRootView* root = zub.GetRootView();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), split->GetFirstPane());
    ASSERT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(root->GetChild(0), zub.GetMenubar());
    EXPECT_EQ(root->GetChild(1), zub.GetEditorView());
    EXPECT_EQ(root->GetChild(2), zub.GetControlSurfaceView());
    EXPECT_TRUE(zub.GetEditorView()->IsVisible());
    EXPECT_FALSE(zub.GetControlSurfaceView()->IsVisible());

    v::GUIMenu* confirm = zub.GetConfirmationMenu();
    ASSERT_NE(confirm, nullptr);
    ASSERT_EQ(confirm->GetItemCount(), 3);
    EXPECT_EQ(confirm->GetItemText(0), "Confirm...");
    EXPECT_FALSE(confirm->IsItemEnabled(0));
    EXPECT_EQ(confirm->GetItemText(2), "OK");

    // A frame draws the window; a screenshot request lasts until the next drawn frame.
    zub.Update();
    zub.GetNotificationQueue()->Post(new ZBExportNotification(0));
    zub.Update();
    zub.Render();
    EXPECT_FALSE(zub.TakeScreenshotRequest());
}

TEST_F(ZubFrameTest, TheInterfaceLanguageIsChosenOnceAtStart) {
    for (const auto& [option, language] :
         std::vector<std::pair<std::string, int>>{{"--general.lang=1", 1},
                                                  {"--general.lang=2", 0},
                                                  {"--general.lang=1", 1},
                                                  {"--general.lang=-1", 0}}) {
        Start({option});
        EXPECT_EQ(ZBUIText::GetLanguage(), language) << option;
        mZub.reset();
    }
}

struct GeometryCase {
    const char* name;
    std::vector<std::string> options;
    int x, y, width, height;
};

TEST_F(ZubFrameTest, TheMainWindowOpensOnAMonitorWithinItsLimits) {
    const std::vector<GeometryCase> cases = {
        {"stored",
         {"--general.ui.window.position.x=20", "--general.ui.window.position.y=30",
          "--general.ui.window.size.width=800", "--general.ui.window.size.height=600"},
         20,
         30,
         800,
         600},
        {"too small",
         {"--general.ui.window.position.x=0", "--general.ui.window.position.y=0",
          "--general.ui.window.size.width=300", "--general.ui.window.size.height=100"},
         0,
         0,
         640,
         480},
        {"off every monitor",
         {"--general.ui.window.position.x=-9000", "--general.ui.window.position.y=0",
          "--general.ui.window.size.width=800", "--general.ui.window.size.height=600"},
         100,
         50,
         1024,
         768},
    };
    for (const GeometryCase& c : cases) {
        TestZub& zub = Start(c.options);
        v::Display* display = zub.GetMainDisplay();
        EXPECT_TRUE(Settle(zub, display, c.x, c.y, c.width, c.height))
            << c.name << ": " << display->GetWindowedX() << ", " << display->GetWindowedY() << ", "
            << display->GetWindowedWidth() << " x " << display->GetWindowedHeight();
        mZub.reset();
    }
}

TEST_F(ZubFrameTest, FullScreenFollowsItsSettingAndToggleAndResizesReachTheGUI) {
    TestZub& zub = Start({"--general.ui.fullscreen=true"});
    v::Display* display = zub.GetMainDisplay();
    EXPECT_TRUE(display->IsFullscreen());
    zub.ToggleFullscreen();
    EXPECT_FALSE(display->IsFullscreen());

    v::Display::ResizeEventData size;
    size.width = 700;
    size.height = 500;
    display->ResizeEvent.Notify(display, size);
    zub.GetEventQueue()->Dispatch();
    EXPECT_FLOAT_EQ(MainGUI().GetFrame().w, 700.0f);
    EXPECT_FLOAT_EQ(MainGUI().GetFrame().h, 500.0f);
}

TEST_F(ZubFrameTest, TheInterfaceScaleIsClampedAndAFirstRunTakesTheMonitors) {
    struct Case {
        const char* option;
        float scale;
        bool logged;
    };
    for (const Case& c :
         {Case{"--general.ui.scale=7", 5.0f, true}, Case{"--general.ui.scale=0.5", 1.0f, false},
          Case{"--general.ui.scale=2", 2.0f, true}}) {
        testsupport::LogCapture log("zb");
        Start({c.option});
        EXPECT_FLOAT_EQ(MainGUI().GetScale(), c.scale) << c.option;
        EXPECT_EQ(log.ContainsPrefix("Setting UI scale to"), c.logged) << c.option;
        mZub.reset();
    }

    // Without a configuration folder the window's content scale (1 under this X server) is stored.
    Poco::File(ConfigFolder()).remove(true);
    testsupport::LogCapture log("zb");
    TestZub& zub = Start({"--general.ui.scale=3"});
    EXPECT_DOUBLE_EQ(zub.GetConfig().GetDouble("general.ui.scale", 0.0), 1.0);
    EXPECT_FLOAT_EQ(MainGUI().GetScale(), 1.0f);
    EXPECT_FALSE(log.ContainsPrefix("Setting UI scale to"));
}

TEST_F(ZubFrameTest, TheModeSwitchSwapsTheViewsAndTheScriptTimeLimit) {
    testsupport::LogCapture log("zb");
    TestZub& zub = Start({"--general.ui.editor=false", "--general.debug=true"});
    // Started in play mode before the window was shown.
    EXPECT_FALSE(zub.IsEditorMode());
    EXPECT_TRUE(zub.GetControlSurfaceView()->IsVisible());
    EXPECT_FALSE(zub.GetEditorView()->IsVisible());
    EXPECT_FALSE(zub.GetMenubar()->IsVisible());
    EXPECT_TRUE(zub.GetMainDisplay()->IsPlayMode());
    EXPECT_EQ(ZBScript::TimeLimitMs, 200);
    EXPECT_TRUE(log.Contains("Setting script timeout to: 'SHORT'"));

    int changes = 0;
    struct Counter {
        int* count;
        bool On(void*, v::VoidEventArg&) {
            ++*count;
            return false;
        }
    } counter{&changes};
    zub.ActiveDocumentChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));

    zub.GetNotificationQueue()->Post(new ZBToggleEditorNotification());
    zub.Update();
    EXPECT_TRUE(zub.IsEditorMode());
    EXPECT_TRUE(zub.GetConfig().GetBool("general.ui.editor", false));
    EXPECT_TRUE(zub.GetEditorView()->IsVisible());
    EXPECT_TRUE(zub.GetMenubar()->IsVisible());
    EXPECT_FALSE(zub.GetControlSurfaceView()->IsVisible());
    EXPECT_FALSE(zub.GetMainDisplay()->IsPlayMode());
    EXPECT_EQ(ZBScript::TimeLimitMs, 4000);
    EXPECT_TRUE(log.Contains("Setting script timeout to: 'EDITOR'"));
    EXPECT_EQ(changes, 1);

    // Back to play mode with the long limit: entering play mode is no document change.
    zub.GetConfig().SetString("script.runtime.timeout", "long");
    zub.ToggleEditor();
    EXPECT_EQ(ZBScript::TimeLimitMs, 2000);
    EXPECT_TRUE(log.Contains("Setting script timeout to: 'LONG'"));
    EXPECT_FALSE(zub.GetConfig().GetBool("general.ui.editor", true));
    EXPECT_EQ(changes, 1);
    zub.ActiveDocumentChanged.RemoveHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
}

// In play mode a frame first has the document texture drawn, which the driver draws while incoming
// messages are routed; the editor has nothing to draw before its frame.
TEST_F(ZubFrameTest, InPlayModeAFramePreparesTheDocumentTextureAndInTheEditorNothing) {
    TestZub& zub = Start({"--general.ui.editor=false"});
    v::Display* display = zub.GetMainDisplay();
    ASSERT_NE(display, nullptr);
    v::RenderContext* context = display->GetRenderContext();
    ASSERT_NE(context, nullptr);
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "play mode");
        if (zub.IsEditorMode() != editor)
            zub.ToggleEditor();
        ASSERT_TRUE(context->BeginFrame());
        EXPECT_EQ(zub.OnPrepareDisplay(display), !editor);
        context->EndFrame();
    }
}

// The switch to play mode draws the document once, at the size the window shows it: the first
// frame lays out the play view, hidden until then, before its texture is drawn, so the texture
// holds the picture the frames after it keep. Drawn at the hidden view's old frame, it held a
// picture of another scale, which the window showed for a frame and the next frame drew anew.
TEST_F(ZubFrameTest, TheFirstPlayFrameDrawsTheDocumentAtTheSizeTheWindowShows) {
    TestZub& zub = Start();
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    fader->SetFrame(v::Rectangle<float>(10.0f, 10.0f, 50.0f, 200.0f));
    zub.GetActiveDocument()->GetRoot()->AddChild(fader);
    v::Display* display = zub.GetMainDisplay();
    ASSERT_NE(display, nullptr);
    v::RenderContext* context = display->GetRenderContext();
    ASSERT_NE(context, nullptr);
    ZBControlSurfaceView* surface = zub.GetControlSurfaceView();
    ASSERT_NE(surface, nullptr);
    zub.Update();
    zub.Render();
    // The play view's texture as a frame leaves it.
    const auto texture = [&](bool prepare) {
        std::vector<unsigned char> pixels;
        if (!context->BeginFrame())
            return pixels;
        if (!prepare || zub.OnPrepareDisplay(display)) {
            std::unique_ptr<Poco::Buffer<unsigned char>> data(
                context->ReadTexture(surface->GetTexture()->GetResource()));
            if (data)
                pixels.assign(data->begin(), data->end());
        }
        context->EndFrame();
        return pixels;
    };

    zub.ToggleEditor();
    const std::vector<unsigned char> first = texture(true);
    ASSERT_FALSE(first.empty());
    for (int frame = 0; frame < 2; ++frame) {
        zub.Update();
        zub.Render();
    }
    const std::vector<unsigned char> later = texture(false);
    EXPECT_TRUE(first == later) << "the first frame's texture differs from the next frames'";
    // The picture shows the fader beside the root's colour.
    ASSERT_GE(first.size(), 4u);
    bool drawn = false;
    for (size_t i = 4; i + 4 <= first.size() && !drawn; i += 4)
        drawn = !std::equal(first.begin(), first.begin() + 4, first.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_TRUE(drawn);
}

// The main loop sleeps until the application's periodic work is due: the idle editor, an idle
// play mode and a running MCP server without requests poll nothing, while a document whose
// per-frame pass has work (a control changed since the last pass) wants every turn.
TEST_F(ZubFrameTest, PeriodicWorkIsDueEveryTurnOnlyWhileSomethingPolls) {
    TestZub& zub = Start({"--mcp.port=" + std::to_string(FreeTCPPort())});
    zub.Update();
    const double now = v::GetMillis();
    EXPECT_GT(zub.OnNextUpdateDue(now), now) << "the idle editor";
    zub.ToggleEditor();
    v::RefPtr<ZBDocument> document = zub.GetActiveDocument();
    ASSERT_TRUE(document);
    document->GetRoot()->AddChild(ZBControlFactory::CreateControl(ZBControlType::FADER));
    EXPECT_EQ(zub.OnNextUpdateDue(now), now) << "a control changed since the document's last pass";
    zub.Update();
    EXPECT_FALSE(document->HasUpdateWork());
    EXPECT_GT(zub.OnNextUpdateDue(now), now) << "idle play mode";
    zub.ToggleEditor();
    zub.GetConfig().SetBool("mcp.enabled", true);
    zub.GetNotificationQueue()->Dispatch();
    ASSERT_TRUE(zub.GetMCPServer()->IsRunning());
    EXPECT_GT(zub.OnNextUpdateDue(now), now) << "a running MCP server without requests";
    zub.GetConfig().SetBool("mcp.enabled", false);
    zub.GetNotificationQueue()->Dispatch();
}

// The program's own main loop over the application, on the real clock, without drawing: counts
// its turns and how its waits ended.
class LoopOver {
    /// What a wait may fall short of its time by and still count as waited out (the clock's own
    /// rounding).
    static constexpr double kEarlyMicros = 1000.0;

public:
    explicit LoopOver(TestZub& zub) {
        v::MainLoop::Steps steps;
        steps.clockMicros = [] { return v::GetMicros(); };
        steps.update = [this, &zub] {
            ++turns;
            zub.Update();
        };
        steps.frameWanted = [](double) { return false; };
        steps.nextDueMicros = [&zub] { return zub.GetNextUpdateDue(v::GetMillis()) * 1000.0; };
        steps.waitMicros = [this, &zub](double micros) {
            const double start = v::GetMicros();
            waiting = true;
            const bool wake = zub.WaitForEvents(micros);
            waiting = false;
            woken += wake ? 1 : 0;
            // A busy machine ends a wait late, never early: something ended it.
            endedEarly += v::GetMicros() - start < micros - kEarlyMicros ? 1 : 0;
            return wake;
        };
        mLoop = std::make_unique<v::MainLoop>(std::move(steps), false);
    }
    void TurnFor(std::chrono::steady_clock::duration span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            mLoop->RunTurn();
    }
    void Turn() { mLoop->RunTurn(); }
    /// The turns of one idle second, after what the start left to do.
    int IdleTurnsInASecond() {
        TurnFor(std::chrono::milliseconds(500));
        turns = 0;
        TurnFor(std::chrono::seconds(1));
        return turns;
    }

    int turns = 0;
    /// Waits that a wake-up alone ended, and waits that anything ended before their time.
    int woken = 0;
    int endedEarly = 0;
    /// True while the loop waits.
    std::atomic<bool> waiting{false};

private:
    std::unique_ptr<v::MainLoop> mLoop;
};

// Turns of an idle second the program's loop may take: periodic work that polls every turn took
// about 120.
constexpr int kIdleTurns = 20;

// With the MCP server running the idle loop sleeps (its queue was polled every turn), and a
// request made while it sleeps ends its wait and is answered. The answer is waited for, however
// late a busy machine lets it come.
TEST_F(ZubFrameTest, ARunningMCPServerLetsTheIdleLoopSleepAndWakesItForARequest) {
    const int port = FreeTCPPort();
    TestZub& zub = Start({"--mcp.port=" + std::to_string(port), "--mcp.enabled=true"});
    ASSERT_TRUE(zub.GetMCPServer()->IsRunning()) << zub.GetMCPServer()->GetError();
    LoopOver loop(zub);
    EXPECT_LE(loop.IdleTurnsInASecond(), kIdleTurns);
    const int wokenIdle = loop.woken;

    std::promise<std::string> answered;
    std::future<std::string> answer = answered.get_future();
    std::thread client([&] {
        try {
            Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
            const std::string body = R"({"jsonrpc":"2.0","id":7,"method":"tools/list"})";
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, "/mcp",
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            request.setContentType("application/json");
            request.set("Accept", "application/json, text/event-stream");
            request.setContentLength64(static_cast<Poco::Int64>(body.size()));
            session.sendRequest(request) << body;
            Poco::Net::HTTPResponse response;
            std::string text;
            Poco::StreamCopier::copyToString(session.receiveResponse(response), text);
            answered.set_value(text);
        } catch (const Poco::Exception& e) {
            answered.set_value("failed: " + e.displayText());
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        loop.Turn();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "no answer came";
    client.join();
    const std::string text = answer.get();
    EXPECT_NE(text.find(R"("id":7)"), std::string::npos) << text;
    EXPECT_NE(text.find("get_document"), std::string::npos) << text;
    // The request ended a wait: it did not wait for a turn that came for something else.
    EXPECT_GT(loop.woken, wokenIdle);
}

// An editor link client lets the idle loop sleep too (it was polled every turn), before its server
// answers and once connected, and the server's message ends the loop's wait: its socket is watched,
// and its time-out comes when due. The server is a ROUTER socket of the test on loopback.
TEST_F(ZubFrameTest, AnEditorLinkClientLetsTheIdleLoopSleepAndItsServerWakesIt) {
    zmq::context_t context;
    zmq::socket_t server(context, zmq::socket_type::router);
    server.set(zmq::sockopt::linger, 0);
    server.bind("tcp://127.0.0.1:*");
    const std::string endpoint = server.get(zmq::sockopt::last_endpoint);
    const int port = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));

    TestZub& zub = Start();
    ZBEditorNetworkState* link = zub.GetEditorNetworkState();
    ASSERT_NE(link, nullptr);
    link->SetClientAddress("127.0.0.1", port);
    link->SetState(ZBEditorNetworkState::CLIENT);
    ASSERT_TRUE(link->GetClient().IsStarted());
    LoopOver loop(zub);
    EXPECT_LE(loop.IdleTurnsInASecond(), kIdleTurns) << "before the server answers";

    // The client's heartbeat, answered with one of the server's while the loop sleeps.
    std::vector<zmq::message_t> heartbeat;
    ASSERT_TRUE(zmq::recv_multipart(server, std::back_inserter(heartbeat)).has_value());
    ASSERT_EQ(heartbeat.size(), 3u);
    const std::vector<std::string> answer = {heartbeat[0].to_string(), "zb", "17", "h"};
    const int endedEarly = loop.endedEarly;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Sent once the loop waits, so that the message cannot reach the client in a turn's own work.
    std::thread serving([&] {
        while (!loop.waiting && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (size_t i = 0; i < answer.size(); ++i)
            server.send(zmq::buffer(answer[i]),
                        i + 1 < answer.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    });
    while (!link->IsConnected() && std::chrono::steady_clock::now() < deadline)
        loop.Turn();
    serving.join();
    ASSERT_TRUE(link->IsConnected());
    EXPECT_GT(loop.endedEarly, endedEarly) << "the server's message did not end the loop's wait";
    EXPECT_LE(loop.IdleTurnsInASecond(), kIdleTurns) << "connected";
    link->SetState(ZBEditorNetworkState::OFF);
}

TEST_F(ZubFrameTest, LeavingTheEditorClearsAnOpenLogOnlyWhenAsked) {
    TestZub& zub = Start({"--log.autoclear=true"});
    // The log is closed: nothing to clear, nothing made.
    zub.ToggleEditor();
    EXPECT_EQ(zub.GetLogView(), nullptr);
    zub.ToggleEditor();

    zub.ToggleLogView();
    ZBLogView* log = zub.GetLogView();
    ASSERT_NE(log, nullptr);
    log->GetScriptLog()->AddMessage(nullptr, "printed");
    log->GetLocalLog()->AddLine("local");
    log->InsertMarker();
    zub.ToggleEditor();
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
        EXPECT_EQ(log->GetTextView(tab)->GetLineCount(), 0u) << "tab " << tab;
    zub.ToggleEditor();

    zub.GetConfig().SetBool("log.autoclear", false);
    log->GetLocalLog()->AddLine("kept");
    zub.ToggleEditor();
    EXPECT_EQ(log->GetLocalLog()->GetLines().size(), 1u);
}

TEST_F(ZubFrameTest, AConnectedEditorClientAsksBeforeLeavingPlayMode) {
    TestZub& zub = Start({"--general.ui.editor=false"});
    ZBEditorNetworkState* link = zub.GetEditorNetworkState();
    ASSERT_NE(link, nullptr);
    link->SetState(ZBEditorNetworkState::CLIENT);
    link->SetConnected(true);
    EXPECT_TRUE(zub.IsEditorNetworkClient());

    zub.ToggleEditor();
    // Refused: the prompt is shown and the mode is unchanged.
    EXPECT_FALSE(zub.IsEditorMode());
    EXPECT_FALSE(zub.GetConfig().GetBool("general.ui.editor", true));
    v::GUIDialogAlert* prompt = zub.GetDisconnectDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(MainGUI().GetModalView(), prompt);
    EXPECT_EQ(MessageOf(prompt),
              "You are connected to an editor server.\nAre you sure you want to disconnect?");

    // Cancel stays; OK switches the link off and enters the editor.
    v::GUIDialogButton::Type cancel = v::GUIDialogButton::CANCEL;
    prompt->ButtonPressed.Notify(prompt, cancel);
    EXPECT_FALSE(zub.IsEditorMode());
    EXPECT_TRUE(zub.IsEditorNetworkClient());
    v::GUIDialogButton::Type ok = v::GUIDialogButton::OK;
    prompt->ButtonPressed.Notify(prompt, ok);
    EXPECT_TRUE(zub.IsEditorMode());
    EXPECT_EQ(link->GetState(), ZBEditorNetworkState::OFF);
    EXPECT_TRUE(zub.GetConfig().GetBool("general.ui.editor", false));
}

TEST_F(ZubFrameTest, AnUnconnectedEditorClientWaitsInPlayModeAndAnErrorSwitchesItOff) {
    TestZub& zub = Start();
    ZBEditorNetworkState* link = zub.GetEditorNetworkState();
    link->SetState(ZBEditorNetworkState::CLIENT);
    zub.ToggleEditor();
    EXPECT_FALSE(zub.IsEditorMode());
    v::GUIDialogAlert* connecting = zub.GetConnectingDialog();
    ASSERT_NE(connecting, nullptr);
    EXPECT_EQ(MainGUI().GetModalView(), connecting);
    EXPECT_EQ(MessageOf(connecting), "Connecting to editor network server...");
    EXPECT_FALSE(connecting->GetOKButton()->IsVisible());
    EXPECT_TRUE(connecting->GetCancelButton()->IsVisible());

    // The connection closes it; losing it shows it again.
    link->SetConnected(true);
    EXPECT_NE(MainGUI().GetModalView(), connecting);
    link->SetConnected(false);
    EXPECT_EQ(MainGUI().GetModalView(), connecting);

    // An error switches the link off and shows in the open dialog.
    link->ReportError("refused");
    EXPECT_EQ(link->GetState(), ZBEditorNetworkState::OFF);
    EXPECT_FALSE(zub.IsEditorNetworkClient());
    EXPECT_EQ(MessageOf(connecting), "Connection Error!\nrefused");

    // Errors of a link that is not a client change nothing.
    link->SetState(ZBEditorNetworkState::SERVER);
    link->ReportError("ignored");
    EXPECT_EQ(link->GetState(), ZBEditorNetworkState::SERVER);

    // Cancel of the connecting dialog returns to the editor.
    link->SetState(ZBEditorNetworkState::CLIENT);
    v::GUIDialogButton::Type cancel = v::GUIDialogButton::CANCEL;
    connecting->ButtonPressed.Notify(connecting, cancel);
    EXPECT_TRUE(zub.IsEditorMode());
    EXPECT_EQ(link->GetState(), ZBEditorNetworkState::OFF);
}

TEST_F(ZubFrameTest, TheEditorServerStartsFromTheSettingButNeverTheClient) {
    for (const auto& [text, state] : std::vector<std::pair<std::string, ZBEditorNetworkState::Type>>{
             {"SERVER", ZBEditorNetworkState::SERVER},
             {"server", ZBEditorNetworkState::SERVER},
             {"CLIENT", ZBEditorNetworkState::OFF}}) {
        TestZub& zub = Start({"--editor.network.state=" + text});
        EXPECT_EQ(zub.GetEditorNetworkState()->GetState(), state) << text;
        EXPECT_EQ(zub.IsEditorNetworkServer(), state == ZBEditorNetworkState::SERVER) << text;
        mZub.reset();
    }
}

TEST_F(ZubFrameTest, SettingsChangesReachTheLoggersTheScriptsAndTheMCPServer) {
    testsupport::LogCapture log("zb");
    TestZub& zub = Start({"--mcp.port=9100"});
    zub.GetNotificationQueue()->Dispatch();
    v::Config& config = zub.GetConfig();

    config.SetString("script.access.invalid", "Ignore");
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_EQ(ZBScript::InvalidAccessAction, ZBScript::InvalidAccess::IGNORE);
    EXPECT_TRUE(log.Contains("Setting script invalid access action to: 'IGNORE'"));
    config.SetString("script.access.invalid", "WARN");
    zub.GetNotificationQueue()->Dispatch();

    config.SetBool("general.debug", true);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_TRUE(log.Contains("Enabled debug logging."));
    EXPECT_EQ(v::GetLogger("v").getLevel(), Poco::Message::PRIO_DEBUG);
    config.SetBool("general.debug", false);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_TRUE(log.Contains("Disabled debug logging."));
    EXPECT_EQ(v::GetLogger("v").getLevel(), Poco::Message::PRIO_INFORMATION);

    config.SetBool("general.ui.nohover", true);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_TRUE(MainGUI().GetHoverDisabled());

    // The server restarts on every change of its two keys, and runs only when enabled.
    ZBMCPServer* mcp = zub.GetMCPServer();
    ASSERT_NE(mcp, nullptr);
    mcp->ClearCalls();
    const int port = FreeTCPPort();
    config.SetInt("mcp.port", port);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_EQ(mcp->GetCalls(), (std::vector<std::string>{"Stop"}));
    config.SetBool("mcp.enabled", true);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_EQ(mcp->GetCalls(), (std::vector<std::string>{"Stop", "Stop", "Start " + std::to_string(port)}));
    EXPECT_TRUE(mcp->IsRunning());
    config.SetBool("mcp.enabled", false);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_FALSE(mcp->IsRunning());
}

TEST_F(ZubFrameTest, TheMCPServerStartsAtStartUpOnlyWhenEnabled) {
    const std::string port = std::to_string(FreeTCPPort());
    TestZub& zub = Start({"--mcp.enabled=true", "--mcp.port=" + port});
    EXPECT_EQ(zub.GetMCPServer()->GetCalls(), (std::vector<std::string>{"Stop", "Start " + port}));
    mZub.reset();
    TestZub& off = Start({"--mcp.port=" + port});
    EXPECT_EQ(off.GetMCPServer()->GetCalls(), (std::vector<std::string>{"Stop"}));
    // Exit deletes the server and the editor network state.
    off.OnExit();
    EXPECT_EQ(off.GetMCPServer(), nullptr);
    EXPECT_EQ(off.GetEditorNetworkState(), nullptr);
    off.ApplyMCPSettings();
}

TEST_F(ZubFrameTest, TheMCPToolsSeeTheApplicationsOpenDocumentsAndTheActiveOne) {
    TestZub& zub = Start();
    zub.NewDocument();
    zub.NewDocument();
    ASSERT_EQ(zub.GetDocuments().size(), 3u);
    zub.SetActiveDocument(1);
    auto call = [&](const std::string& tool) {
        const std::string answer = zub.GetMCPServer()->HandleMessage(
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
            R"(","arguments":{"depth":0}}})");
        Poco::JSON::Parser parser;
        const Poco::JSON::Object::Ptr result =
            parser.parse(answer).extract<Poco::JSON::Object::Ptr>()->getObject("result");
        EXPECT_FALSE(result->getValue<bool>("isError")) << answer;
        parser.reset();
        return parser.parse(result->getArray("content")->getObject(0)->getValue<std::string>("text"));
    };
    const Poco::JSON::Array::Ptr listed = call("list_documents").extract<Poco::JSON::Array::Ptr>();
    ASSERT_EQ(listed->size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(listed->getObject(i)->getValue<int>("index"), static_cast<int>(i));
        EXPECT_EQ(listed->getObject(i)->getValue<bool>("active"), i == 1);
    }
    const Poco::JSON::Object::Ptr document = call("get_document").extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(document->getValue<int>("index"), 1);
    EXPECT_EQ(document->getObject("root")->getValue<std::string>("id"),
              zub.GetDocuments()[1]->GetRoot()->GetID());
}

// The application tools through the application's own host: the active document, the mode with
// the editor network client and the modal dialog, and the log view.
TEST_F(ZubFrameTest, TheMCPApplicationToolsSwitchTheApplicationsDocumentModeAndLog) {
    TestZub& zub = Start();
    zub.NewDocument();
    ASSERT_EQ(zub.GetDocuments().size(), 2u);
    auto call = [&](const std::string& tool, const std::string& arguments) {
        const std::string answer = zub.GetMCPServer()->HandleMessage(
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
            R"(","arguments":)" + arguments + "}}");
        Poco::JSON::Parser parser;
        const Poco::JSON::Object::Ptr result =
            parser.parse(answer).extract<Poco::JSON::Object::Ptr>()->getObject("result");
        const std::string text = result->getArray("content")->getObject(0)->getValue<std::string>("text");
        return (result->getValue<bool>("isError") ? "!" : "") + text;
    };
    EXPECT_EQ(call("set_active_document", R"({"index":0})").substr(0, 1), "[");
    EXPECT_EQ(zub.GetActiveIndex(), 0u);
    EXPECT_EQ(zub.GetEditorView()->GetActiveDocumentView()->GetDocument(), zub.GetDocuments()[0].get());

    // Undo goes through the editor's view of the active document.
    ASSERT_EQ(call("set_document_size", R"({"width":333,"height":222})").substr(0, 1), "{");
    EXPECT_EQ(call("undo", "{}"), R"({"canUndo":false,"canRedo":true})");
    EXPECT_NE(zub.GetActiveDocument()->GetSize().x, 333.0f);

    EXPECT_EQ(call("set_log_view", R"({"visible":true,"tab":"osc"})").substr(0, 16), R"({"visible":true,)");
    ASSERT_NE(zub.GetLogView(), nullptr);
    EXPECT_EQ(zub.GetLogView()->GetTabPanel()->GetSelectedIndex(), ZBLogView::OSC_TAB);
    EXPECT_EQ(call("set_log_view", R"({"visible":false})"), R"({"visible":false})");
    EXPECT_EQ(zub.GetLogView(), nullptr);

    EXPECT_EQ(call("set_mode", R"({"mode":"control_surface"})"), R"({"mode":"CONTROL_SURFACE"})");
    EXPECT_FALSE(zub.IsEditorMode());
    // A connected client stays connected without consent; with it the switch turns it off.
    ZBEditorNetworkState* link = zub.GetEditorNetworkState();
    link->SetState(ZBEditorNetworkState::CLIENT);
    link->SetConnected(true);
    EXPECT_EQ(call("set_mode", R"({"mode":"editor"})").substr(0, 60),
              "!Sondrell is connected to an editor server as an editor netw");
    EXPECT_TRUE(link->IsConnected());
    EXPECT_FALSE(zub.IsEditorMode());
    EXPECT_EQ(call("set_mode", R"({"mode":"editor","disconnect":true})"),
              R"({"note":"Editor network client mode was turned off.","mode":"EDITOR"})");
    EXPECT_TRUE(zub.IsEditorMode());
    EXPECT_EQ(link->GetState(), ZBEditorNetworkState::OFF);

    // Behind the prompt for an unsaved document nothing switches.
    ASSERT_EQ(call("set_document_size", R"({"width":333,"height":222})").substr(0, 1), "{");
    zub.CloseDocument(Zub::CLOSE, 0);
    ASSERT_NE(MainGUI().GetModalView(), nullptr);
    EXPECT_EQ(call("set_active_document", R"({"index":1})"),
              "!Sondrell is showing a dialog, the user needs to close it before switching documents.");
    EXPECT_EQ(zub.GetActiveIndex(), 0u);
    EXPECT_EQ(call("set_mode", R"({"mode":"CONTROL_SURFACE"})"),
              "!Sondrell is showing a dialog, the user needs to close it before the mode can be switched.");
    EXPECT_TRUE(zub.IsEditorMode());
    EXPECT_EQ(call("set_mode", R"({"mode":"EDITOR"})"), R"({"mode":"EDITOR"})");
    // A step holds its document: the histories go before the application.
    for (const v::RefPtr<ZBDocument>& document : zub.GetDocuments())
        v::RefPtr<ZBDocument>(document)->GetUndoManager().Clear();
}

TEST_F(ZubFrameTest, MIDIKeysDoNothingWhileMIDIIsDisabled) {
    const std::string midiFile = ConfigFolder() + "/midi.cfg";
    std::ofstream(midiFile) << "<DEVICESETUP/>";
    v::MIDI::GetParameters()["deviceSetup"] = std::string("untouched");
    TestZub& zub = Start();
    zub.GetConfig().SetBool("midi.input.create", true);
    zub.GetConfig().SetBool("midi.output.create", true);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_EQ(zub.GetMIDI(false), nullptr);
    // The device setup of the last run was not read.
    EXPECT_EQ(v::MIDI::GetParameters().GetString("deviceSetup"), "untouched");
    EXPECT_TRUE(zub.GetConfig().GetBool("midi.input.create", false));
}

TEST_F(ZubFrameTest, TheLogsCloseButtonClosesItAndAReopenedLogIsEmptyAndActive) {
    TestZub& zub = Start({});
    zub.Update();
    // Closed, the application answers no page to the producers.
    ZBEditorAppHost& host = zub.GetEditorHost();
    ZBConnectionsHost& connections = zub.GetConnections()->GetHost();
    EXPECT_EQ(host.GetScriptLog(), nullptr);
    EXPECT_EQ(host.GetLocalLog(), nullptr);
    EXPECT_EQ(connections.GetLog(), nullptr);
    // The script editors open the log through the application's host.
    auto* log = dynamic_cast<ZBLogView*>(host.OpenLogView());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(zub.GetLogView(), log);
    EXPECT_EQ(host.OpenLogView(), log) << "an open log is not toggled";
    // Open, the application's environment answers its pages to the scripts and routers of its
    // documents, and the connection set's host answers the view as the set's log.
    EXPECT_EQ(host.GetScriptLog(), log->GetScriptLog());
    EXPECT_EQ(host.GetLocalLog(), log->GetLocalLog());
    EXPECT_EQ(connections.GetLog(), log);
    // A script of the application's document runs with the script API and prints into the page.
    ASSERT_TRUE(zub.GetActiveDocument());
    {
        ZBScript script(zub.GetActiveDocument()->GetRoot().get(), false);
        script.SetSource("print(#getVersion())");
        script.Compile(true);
    }
    EXPECT_EQ(log->GetScriptLog()->GetLines(), std::vector<std::string>{"CONTROL(ROOT) 4 "});
    log->GetLocalLog()->AddLine("before");
    log->GetButton(ZBLogView::PAUSE)->Pressed.Notify(log->GetButton(ZBLogView::PAUSE), false);
    ASSERT_TRUE(log->IsPaused());
    log->GetButton(ZBLogView::CLOSE)->Pressed.Notify(log->GetButton(ZBLogView::CLOSE), false);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_EQ(zub.GetLogView(), nullptr);
    EXPECT_EQ(host.GetScriptLog(), nullptr);
    EXPECT_EQ(host.GetLocalLog(), nullptr);
    EXPECT_EQ(connections.GetLog(), nullptr);

    zub.ToggleLogView();
    log = zub.GetLogView();
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->IsPaused());
    for (int tab = 0; tab < ZBLogView::TAB_COUNT; ++tab)
        EXPECT_EQ(log->GetTextView(tab)->GetLineCount(), 0u) << "tab " << tab;
    zub.ToggleLogView();
}

TEST_F(ZubFrameTest, TheLogDocksByDefaultAndOpensInAWindowThatKeepsItsGeometry) {
    TestZub& zub = Start({"--log.window.position.x=40", "--log.window.position.y=60",
                          "--log.window.size.width=100", "--log.window.size.height=350"});
    v::GUISplitView* split = zub.GetSplitView();

    zub.GetNotificationQueue()->Post(new ZBToggleLogNotification());
    zub.Update();
    ASSERT_NE(zub.GetLogView(), nullptr);
    EXPECT_EQ(zub.GetLogDisplay(), nullptr);
    EXPECT_EQ(zub.GetLogView()->GetParent(), split->GetSecondPane());
    EXPECT_TRUE(split->GetSecondPane()->IsVisible());
    EXPECT_TRUE(split->GetSplitter()->IsVisible());
    // The views of the main window reach the application's editor host through their window.
    ZBEditorHost* host = v::FindRole<ZBEditorHost>(zub.GetEditorView());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, &zub.GetEditorHost());
    EXPECT_EQ(v::FindRole<ZBEditorHost>(zub.GetLogView()), host);
    // The same object answers as the application's environment: its settings, its queue and its
    // active document.
    const ZBDocumentEnvironment* environment = v::FindRole<const ZBDocumentEnvironment>(zub.GetEditorView());
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(v::FindRole<const ZBControlEnvironment>(zub.GetLogView()), environment);
    EXPECT_EQ(host->GetEnvironment(), environment);
    EXPECT_EQ(environment->GetConfig(), &zub.GetConfig());
    EXPECT_EQ(environment->GetNotificationQueue(), zub.GetNotificationQueue());
    EXPECT_EQ(environment->GetActiveDocument(), zub.GetActiveDocument().get());

    // Changing the place moves the open log into a window at the stored place, at least 600 wide.
    zub.GetConfig().SetBool("log.window", true);
    zub.GetNotificationQueue()->Dispatch();
    v::Display* window = zub.GetLogDisplay();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Log");
    EXPECT_EQ(zub.GetLogView()->GetGUI(), window->GetGUI());
    EXPECT_EQ(v::FindRole<ZBEditorHost>(zub.GetLogView()), host) << "the log window carries the same host";
    EXPECT_TRUE(Settle(zub, window, 40, 60, 600, 350));
    EXPECT_EQ(window->GetMinimumWidth(), 600);
    EXPECT_EQ(window->GetMinimumHeight(), 300);
    EXPECT_FALSE(split->GetSecondPane()->IsVisible());
    EXPECT_EQ(split->GetSecondPane()->GetChildCount(), 0u);
    EXPECT_EQ(zub.GetLogView()->GetParent(), window->GetGUI());
    EXPECT_EQ(zub.GetDisplays().size(), 2u);
    // Both windows draw.
    zub.Render();

    // Its close button closes the log and stores the window's geometry.
    window->SetPosition(70, 80);
    window->SetSize(650, 420);
    ASSERT_TRUE(Settle(zub, window, 70, 80, 650, 420));
    v::VoidEventArg none;
    window->CloseEvent.Notify(window, none);
    zub.Update();
    EXPECT_EQ(zub.GetLogView(), nullptr);
    EXPECT_EQ(zub.GetLogDisplay(), nullptr);
    EXPECT_EQ(zub.GetDisplays().size(), 1u);
    EXPECT_EQ(zub.GetConfig().GetInt("log.window.position.x", 0), 70);
    EXPECT_EQ(zub.GetConfig().GetInt("log.window.position.y", 0), 80);
    EXPECT_EQ(zub.GetConfig().GetInt("log.window.size.width", 0), 650);
    EXPECT_EQ(zub.GetConfig().GetInt("log.window.size.height", 0), 420);

    // The next window opens there.
    zub.ToggleLogView();
    ASSERT_NE(zub.GetLogDisplay(), nullptr);
    EXPECT_EQ(zub.GetLogDisplay()->GetWindowedWidth(), 650);
    // The main window's close request asks to quit instead.
    v::NotificationQueue outgoing;
    QuitCounter quits(&outgoing);
    zub.SetNotificationQueue(&outgoing);
    v::Display* main = zub.GetMainDisplay();
    main->CloseEvent.Notify(main, none);
    zub.Update();
    // Answered within the turn that handled it: the main loop, which looks for a quit after the
    // turn's work, draws no frame of the window that goes.
    EXPECT_EQ(quits.count, 1);
    zub.GetNotificationQueue()->Dispatch();
    outgoing.Dispatch();
    EXPECT_EQ(quits.count, 1);
    EXPECT_NE(zub.GetLogDisplay(), nullptr);
    zub.SetNotificationQueue(nullptr);
}

// Counts the clipboard copies the application's own queue delivers.
class CopyCounter {
public:
    explicit CopyCounter(v::NotificationQueue* queue) : mQueue(queue) {
        mQueue->AddHandler(
            v::NotificationHandler<CopyCounter, v::ClipboardNotification>(this, &CopyCounter::On));
    }
    ~CopyCounter() {
        mQueue->RemoveHandler(
            v::NotificationHandler<CopyCounter, v::ClipboardNotification>(this, &CopyCounter::On));
    }
    void On(v::ClipboardNotification* notification) {
        if (notification->GetAction() == v::ClipboardNotification::COPY) {
            ++count;
            texts.push_back(notification->GetText());
        }
    }
    int count = 0;
    std::vector<std::string> texts;

private:
    v::NotificationQueue* mQueue;
};

TEST_F(ZubFrameTest, TheLogWindowAnswersOnlyTheCopyAndLogShortcuts) {
    TestZub& zub = Start({"--log.window=true"});
    ASSERT_NE(zub.GetMenubar(), nullptr);
    CopyCounter copies(zub.GetNotificationQueue());
    // Presses a key with modifiers on a window; the second turn handles what its shortcut posted.
    const auto press = [&zub](v::Display* display, int key, int modifiers) {
        display->OnKeyDown(key, modifiers);
        display->OnKeyUp(key);
        zub.Update();
        zub.Update();
    };
    constexpr int kCtrl = v::KeyModifier::CTRL;
    constexpr int kShift = v::KeyModifier::SHIFT;

    // What start-up posted is handled first.
    zub.Update();
    zub.ToggleLogView();
    v::Display* window = zub.GetLogDisplay();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(zub.GetLogView(), nullptr);

    // Ctrl+N in the log window makes no document; in the main window it does.
    const std::size_t documents = zub.GetDocuments().size();
    press(window, 78, kCtrl);
    EXPECT_EQ(zub.GetDocuments().size(), documents);
    ASSERT_EQ(zub.GetLogDisplay(), window);
    press(zub.GetMainDisplay(), 78, kCtrl);
    EXPECT_EQ(zub.GetDocuments().size(), documents + 1);

    // Ctrl+C copies.
    press(window, 67, kCtrl);
    EXPECT_EQ(copies.count, 1);
    ASSERT_EQ(zub.GetLogDisplay(), window);

    // Ctrl+Shift+L closes the log and its window.
    press(window, 76, kCtrl | kShift);
    EXPECT_EQ(zub.GetLogView(), nullptr);
    EXPECT_EQ(zub.GetLogDisplay(), nullptr);
    EXPECT_EQ(zub.GetDisplays().size(), 1u);

    // A window opened again takes the two words once more, and the main window keeps its own.
    press(zub.GetMainDisplay(), 76, kCtrl | kShift);
    window = zub.GetLogDisplay();
    ASSERT_NE(window, nullptr);
    press(window, 76, kCtrl | kShift);
    EXPECT_EQ(zub.GetLogDisplay(), nullptr);
}

TEST_F(ZubFrameTest, TheRootViewPassesPointersToThePlayViewOnlyInPlayMode) {
    TestZub& zub = Start({"--general.ui.window.size.width=800", "--general.ui.window.size.height=600",
                          "--general.ui.window.position.x=0", "--general.ui.window.position.y=0"});
    ZBRootView* root = zub.GetRootView();
    // A small play view in the middle leaves padding around it.
    // Handed the application's environment, as the application's own play view is: the window
    // keeps the view past this test's body.
    const ZBDocumentEnvironment* environment = zub.GetEditorHost().GetEnvironment();
    ASSERT_NE(environment, nullptr);
    v::RefPtr<RecordingSurface> surface(new RecordingSurface(*environment));
    surface->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    surface->SetSize(100.0f, 100.0f);
    root->RemoveView(zub.GetControlSurfaceView());
    root->AddView(surface.get());
    MainGUI().SetSize(800.0f, 600.0f);

    auto drag = [&](float x, float y) {
        for (int phase : {v::Pointer::DOWN, v::Pointer::MOVE, v::Pointer::UP}) {
            v::Pointer pointer;
            pointer.x = x;
            pointer.y = y + (phase == v::Pointer::MOVE ? 5.0f : 0.0f);
            pointer.phase = phase;
            MainGUI().DeliverPointer(pointer);
        }
    };
    zub.ToggleEditor();
    zub.Render();
    const v::Rectangle<float> frame = surface->GetFrame();
    ASSERT_GT(frame.w, 0.0f);
    // Below the play view, inside the root view.
    const glm::vec2 padding = root->ConvertToGUI({5.0f, root->GetFrame().h - 5.0f});
    v::GUIView* hit = MainGUI().HitTest(padding, v::GUIViewFlag::TAKES_POINTERS);
    ASSERT_EQ(hit, root) << " at " << padding.x << "," << padding.y << " root " << root->GetFrame().w << "x"
                         << root->GetFrame().h << " surface " << frame.x << "," << frame.y << " " << frame.w
                         << "x" << frame.h;
    drag(padding.x, padding.y);
    EXPECT_EQ(surface->phases, (std::vector<int>{v::Pointer::DOWN, v::Pointer::MOVE, v::Pointer::UP}));

    // In the editor the play view is hidden and the press lands on the root view, which drops it.
    surface->phases.clear();
    zub.ToggleEditor();
    surface->SetVisible(false);
    zub.Render();
    drag(padding.x, padding.y);
    EXPECT_TRUE(surface->phases.empty());
}

TEST_F(ZubFrameTest, TheConnectionsViewOpensOnceAtTheNamedPage) {
    TestZub& zub = Start();
    zub.GetNotificationQueue()->Post(new ZBConnectionsDialogNotification("osc"));
    zub.Update();
    ZBConnectionsView* view = zub.GetConnectionsView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(MainGUI().GetModalView(), view);
    EXPECT_EQ(view->GetTabPanel()->GetSelectedIndex(), 1);

    // Shown already: only the page changes.
    zub.GetNotificationQueue()->Post(new ZBConnectionsDialogNotification("gamepad"));
    zub.Update();
    EXPECT_EQ(zub.GetConnectionsView(), view);
    EXPECT_EQ(view->GetTabPanel()->GetSelectedIndex(), 3);
    EXPECT_EQ(MainGUI().GetModalQueueSize(), 0u);

    // The network information comes first; the connections view waits behind it.
    zub.ShowConnections();
    ASSERT_NE(zub.GetNetworkInterfacesDialog(), nullptr);
    EXPECT_EQ(MainGUI().GetModalView(), static_cast<v::GUIView*>(zub.GetNetworkInterfacesDialog()));
    EXPECT_EQ(MainGUI().GetModalQueueSize(), 1u);
    MainGUI().CloseModal(MainGUI().GetModalView());
    EXPECT_EQ(MainGUI().GetModalView(), view);

    // An information button of the OSC page applies every page, shows the network information and
    // brings the connections view back behind it, holding the applied values.
    view->GetTabPanel()->SelectTab(1);
    ZBOSCConnectionView* disabled = view->GetOSCPage()->GetRow(5);
    ASSERT_FALSE(disabled->GetConnection().enabled);
    disabled->GetHostField()->SetText("10.9.8.7");
    v::VoidEventArg changed;
    disabled->GetHostField()->TextChanged.Notify(disabled->GetHostField(), changed);
    ASSERT_NE(zub.GetConnections(), nullptr);
    ASSERT_EQ(zub.GetConnections()->GetOSCConnections()[5].host, "");
    bool released = false;
    v::GUIButton* info = view->GetOSCPage()->GetRow(0)->GetInfoButton();
    info->Pressed.Notify(info, released);
    EXPECT_EQ(MainGUI().GetModalView(), static_cast<v::GUIView*>(zub.GetNetworkInterfacesDialog()));
    EXPECT_EQ(zub.GetConnections()->GetOSCConnections()[5].host, "10.9.8.7");
    MainGUI().CloseModal(MainGUI().GetModalView());
    EXPECT_EQ(MainGUI().GetModalView(), view);
    EXPECT_EQ(disabled->GetHostField()->GetText(), "10.9.8.7");

    // The about page replaces the shown view and opens at its third tab.
    zub.ShowAboutPage();
    ASSERT_NE(zub.GetAboutView(), nullptr);
    EXPECT_EQ(MainGUI().GetModalView(), static_cast<v::GUIView*>(zub.GetAboutView()));
    EXPECT_EQ(zub.GetAboutView()->GetTabPanel()->GetSelectedIndex(), 2);
}

} // namespace

namespace {

// Start-up without any render back end: the fatal line, the "Error" box and exit code 1.
class ZubNoDeviceTest : public ::testing::Test {
protected:
    // The death test's child runs this fixture again; it finds the parent's folder in the environment.
    static constexpr const char* kFolderVariable = "SONDRELL_TEST_NO_DEVICE_FOLDER";

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        if (const char* folder = std::getenv(kFolderVariable)) {
            mFolder = folder;
        } else {
            mFolder = Poco::TemporaryFile::tempName();
            mOwner = true;
            Poco::File(mFolder + "/bin").createDirectories();
            mEnv.Set(kFolderVariable, mFolder);
        }
    }
    void TearDown() override {
        if (mOwner && Poco::File(mFolder).exists())
            Poco::File(mFolder).remove(true);
    }
    std::string mFolder;
    bool mOwner = false;
    testsupport::EnvGuard mEnv;
};

TEST_F(ZubNoDeviceTest, StartUpEndsWithCodeOneAndAMessageBox) {
    // The child runs this test alone in a fresh process, where no back end was registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string calls = mFolder + "/zenity.txt";
    // A fake zenity answers the message box and keeps its arguments.
    if (mOwner) {
        testsupport::WriteText(mFolder + "/bin/zenity",
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + calls +
                                   "'; done\nexit 0\n");
        chmod((mFolder + "/bin/zenity").c_str(), 0755);
        mEnv.Set("PATH", mFolder + "/bin:" + Poco::Environment::get("PATH", ""));
        mEnv.Set("HOME", mFolder);
        mEnv.Set("XDG_CONFIG_HOME", mFolder + "/config");
    }
    EXPECT_EXIT(
        {
            v::RenderDevice::GetFactoryRegistry().clear();
            TestZub zub;
            zub.Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false"});
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "ERROR: RenderDevice::GetDefaultRenderDevice\\(\\) failed!");
    const std::string shown = testsupport::ReadText(calls);
    EXPECT_NE(shown.find("--error\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--title=Error\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--text=Failed to initialize renderer!\nPlease contact us at\nhttps://"),
              std::string::npos)
        << shown;
}

} // namespace

TEST_F(ZubFrameTest, ASectionClosedInTheSidePanelIsSavedAtExitAndClosedAtTheNextStart) {
    TestZub& zub = Start();
    auto* panel = dynamic_cast<ZBEditorPanel*>(zub.GetEditorView()->GetSidePanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->GetSectionList()->IsPanelOpen(ZBEditorPanel::VALUES)) << "open by default";
    panel->GetSectionList()->TogglePanel(ZBEditorPanel::VALUES, false);
    zub.OnExit();
    const std::string saved = "\n" + testsupport::ReadText(ConfigFolder() + "/app.cfg");
    EXPECT_NE(saved.find("\neditor.panel.expand.values: false\n"), std::string::npos) << saved;

    mZub.reset();
    TestZub& next = Start();
    panel = dynamic_cast<ZBEditorPanel*>(next.GetEditorView()->GetSidePanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->GetSectionList()->IsPanelOpen(ZBEditorPanel::VALUES));
    EXPECT_TRUE(panel->GetSectionList()->IsPanelOpen(ZBEditorPanel::MESSAGES));
}

TEST_F(ZubFrameTest, TheCommandLineTakesTheDocumentTreeAwayAndTitlesTheSectionsInJapanese) {
    TestZub& zub = Start({"--editor.panel.tree=false", "--general.lang=1"});
    const v::ScopeExit english([] { ZBUIText::SetLanguage(0); });
    auto* panel = dynamic_cast<ZBEditorPanel*>(zub.GetEditorView()->GetSidePanel());
    ASSERT_NE(panel, nullptr);
    v::GUIPanelList* list = panel->GetSectionList();
    EXPECT_FALSE(list->GetPanel(ZBEditorPanel::DOCUMENT_TREE)->IsVisible());
    EXPECT_TRUE(list->GetPanel(ZBEditorPanel::NAVIGATOR)->IsVisible());
    EXPECT_EQ(list->GetPanelHeader(ZBEditorPanel::NAVIGATOR)->GetTitle(), "ナビゲータ");
    EXPECT_EQ(list->GetPanelHeader(ZBEditorPanel::DOCUMENT)->GetTitle(), "ドキュメント");
}

TEST_F(ZubFrameTest, TheMenuBarKeepsItsRecentFilesAndShowsTheUpdaterState) {
    TestZub& zub = Start();
    ASSERT_NE(zub.GetMenubar(), nullptr);
    const std::string path = ConfigFolder() + "/kept.sndr";
    std::ofstream(path) << "x";
    zub.GetMenubar()->AddRecentFile(path);
    zub.OnExit();
    EXPECT_EQ(zub.GetConfig().GetString("general.recent.0", ""), path);

    // Without an update the indicator stays hidden after the updater's event.
    v::VoidEventArg none;
    zub.GetMenubar()->GetUpdateIndicator()->SetVisible(true);
    zub.OnUpdaterEvent(nullptr, none);
    EXPECT_FALSE(zub.GetMenubar()->GetUpdateIndicator()->IsVisible());
}

namespace {

// The local addresses of the TCP sockets that listen on the port, as `ss -ltn` lists them.
std::vector<std::string> ListeningOn(int port) {
    Poco::Pipe out;
    Poco::ProcessHandle ss = Poco::Process::launch(
        "ss", {"-H", "-l", "-t", "-n", "sport", "=", ":" + std::to_string(port)}, nullptr, &out, nullptr);
    Poco::PipeInputStream in(out);
    std::string listing;
    Poco::StreamCopier::copyToString(in, listing);
    EXPECT_EQ(ss.wait(), 0);
    std::vector<std::string> addresses;
    std::istringstream lines(listing);
    std::string state, receive, send, local;
    while (lines >> state >> receive >> send >> local) {
        addresses.push_back(local);
        lines.ignore(1 << 20, '\n');
    }
    return addresses;
}

TEST_F(ZubFrameTest, TheMCPPageSwitchesTheServerAndShowsWhereItListens) {
    testsupport::LogCapture log("zb.ZBMCPServer");
    const int first = FreeTCPPort();
    TestZub& zub = Start({"--mcp.port=" + std::to_string(first)});
    zub.OnPreferencesNotification(nullptr);
    auto* page = dynamic_cast<ZBOptionsMCPView*>(zub.GetOptionsView()->GetPage(ZBOptionsView::MCP));
    ASSERT_NE(page, nullptr);
    ZBMCPServer* mcp = zub.GetMCPServer();
    auto texts = [&] {
        return std::vector<std::string>{page->GetStatusLabel()->GetText(), page->GetAddressField()->GetText(),
                                        page->GetClaudeField()->GetText(), page->GetCodexField()->GetText()};
    };
    auto expected = [](const std::string& status, int port) {
        const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
        return std::vector<std::string>{status, address,
                                        "claude mcp add --scope user --transport http sondrell " + address,
                                        "codex mcp add sondrell --url " + address};
    };
    // The port typed into the stepper, and the settings' notifications delivered.
    auto typePort = [&](int port) {
        v::GUITextField* field = page->GetPortStepper()->GetTextField();
        field->SetText(std::to_string(port));
        v::VoidEventArg arg;
        field->TextChanged.Notify(field, arg);
        zub.GetNotificationQueue()->Dispatch();
    };
    EXPECT_EQ(texts(), expected("Stopped", first));
    EXPECT_TRUE(ListeningOn(first).empty());

    // Switched on: the server runs and only 127.0.0.1 listens on the port.
    page->GetEnabledCheckbox()->SetChecked(true);
    v::VoidEventArg arg;
    page->GetEnabledCheckbox()->Changed.Notify(page->GetEnabledCheckbox(), arg);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_TRUE(mcp->IsRunning());
    EXPECT_EQ(texts(), expected("Running", first));
    EXPECT_EQ(ListeningOn(first), std::vector<std::string>{"127.0.0.1:" + std::to_string(first)});

    // A port change restarts the server there.
    const int second = FreeTCPPort();
    typePort(second);
    EXPECT_EQ(zub.GetConfig().GetInt("mcp.port", 0), second);
    EXPECT_EQ(mcp->GetPort(), second);
    EXPECT_EQ(texts(), expected("Running", second));
    EXPECT_EQ(ListeningOn(second), std::vector<std::string>{"127.0.0.1:" + std::to_string(second)});
    EXPECT_TRUE(ListeningOn(first).empty());
    // Stopped and started by someone else, the page follows the server's own event.
    mcp->Stop();
    EXPECT_EQ(texts(), expected("Not running", second));
    mcp->Start(second);
    EXPECT_EQ(texts(), expected("Running", second));

    // A port another program holds: the failed start and its error, and the program runs on.
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int held = taken.address().port();
    typePort(held);
    EXPECT_FALSE(mcp->IsRunning());
    ASSERT_FALSE(mcp->GetError().empty());
    EXPECT_EQ(texts(), expected("Not running: " + mcp->GetError(), held));
    EXPECT_EQ(log.Count("Starting... FAILED! [" + mcp->GetError() + "]"), 1);
    v::NotificationQueue outgoing;
    QuitCounter quits(&outgoing);
    CopyCounter copies(&outgoing);
    zub.SetNotificationQueue(&outgoing);
    zub.Update();
    outgoing.Dispatch();
    EXPECT_EQ(quits.count, 0);
    // The copy buttons reach the entry point's clipboard helper.
    bool released = false;
    page->OnButton(page->GetCodexCopyButton(), released);
    outgoing.Dispatch();
    EXPECT_EQ(copies.texts, std::vector<std::string>{expected("", held)[3]});
    zub.SetNotificationQueue(nullptr);

    // Switched off, the kept error is no longer shown.
    page->GetEnabledCheckbox()->SetChecked(false);
    page->GetEnabledCheckbox()->Changed.Notify(page->GetEnabledCheckbox(), arg);
    zub.GetNotificationQueue()->Dispatch();
    EXPECT_EQ(texts(), expected("Stopped", held));
}

} // namespace
