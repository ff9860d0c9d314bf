// The main window's frames in play mode, read back from the window through the X server: a frame
// whose only change is a value composes and shows only the rectangles that changed, and what the
// window then shows is what a whole composition of the same state shows; every other change
// composes and swaps the whole window. The suites run on an X server of their own, so that no
// other test's window covers the one they read.

#include "shell/Zub.h"

#include "TestSupport.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "model/ZBControlValue.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_display/native/v_Display_GLFW.h"
#include "v_display/v_Display.h"
#include "v_display/v_Redraw.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIMenu.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_settings/v_Log.h"

#include <GLFW/glfw3.h>
#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Last: the X11 headers define short macro names.
#include "shell/ZubWindow_testutil.h"

namespace {

using zubwindow::Difference;
using zubwindow::ReadWindow;

using Kind = Zub::FrameKind;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class RealXTestZub : public Zub {};

// The program in play mode on a window of kWidth x kHeight at the screen's corner, drawn with the
// back end of the parameter, showing a document of faders and a pager.
class ZubFrameRealX : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        v::gl2::CheckAndRegisterRenderDevice(true);
        v::gl3::CheckAndRegisterRenderDevice(true);
        v::es2::CheckAndRegisterRenderDevice(true);
        v::es3::CheckAndRegisterRenderDevice(true);
        mRoot.createDirectories();
        Poco::Environment::set("HOME", mRoot.path());
        Poco::Environment::set("XDG_CONFIG_HOME", mRoot.path() + "/config");
        Poco::File(mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME).createDirectories();

        const std::string renderer = GetParam();
        mZub = std::make_unique<RealXTestZub>();
        mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false",
                    "--general.renderer=" + renderer, "--general.ui.editor=false",
                    "--general.ui.window.position.x=0", "--general.ui.window.position.y=0",
                    "--general.ui.window.size.width=" + std::to_string(kWidth),
                    "--general.ui.window.size.height=" + std::to_string(kHeight)});
        if (mZub->GetRenderDeviceName() != renderer)
            GTEST_SKIP() << renderer << " contexts do not come up on this display";
        display = mZub->GetMainDisplay();
        ASSERT_NE(display, nullptr);
        context = display->GetRenderContext();
        ASSERT_NE(context, nullptr);
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);

        ZBDocument* document = mZub->GetActiveDocument().get();
        ASSERT_NE(document, nullptr);
        document->SetSize(static_cast<float>(kWidth), static_cast<float>(kHeight));
        root = document->GetRoot();
        root->SetColor(v::ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f));
        for (int i = 0; i < 6; ++i) {
            ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
            fader->SetFrame(
                v::Rectangle<float>(20.0f + 100.0f * static_cast<float>(i), 20.0f, 80.0f, 200.0f));
            root->AddChild(fader);
            faders.push_back(fader);
        }
        pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
        pager->SetFrame(v::Rectangle<float>(20.0f, 260.0f, 300.0f, 200.0f));
        root->AddChild(pager);
    }
    void TearDown() override {
        mZub.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::GetLogger("v").setLevel(Poco::Message::PRIO_INFORMATION);
        v::GetLogger("zb").setLevel(Poco::Message::PRIO_INFORMATION);
        if (mRoot.exists())
            mRoot.remove(true);
    }

    // One turn of the program with a frame.
    Kind Frame() {
        mZub->Update();
        v::RequestRedraw();
        mZub->Render();
        return mZub->GetLastFrameKind();
    }

    // Runs frames until three in a row showed changes only: the window is shown, placed and
    // drawn, and nothing but values changes any more. A failure when that never happens within a
    // generous deadline.
    ::testing::AssertionResult Settle() {
        int run = 0;
        return testsupport::RepeatUntil([&] { run = Frame() == Kind::CHANGES ? run + 1 : 0; },
                                        [&] { return run == 3; }, "three frames in a row that draw changes");
    }

    // A value change of fader i: the frame that follows shows only what it changed.
    void Move(std::size_t i, float x) { faders[i % faders.size()]->SetValue("x", x, ZBValueSource::OSC); }

    // A series of value changes shown in their rectangles leaves the window as a whole composition
    // of the same state would.
    void ShowsOnlyTheChangedRectangles();

    // Composes and swaps the whole window for the same state.
    std::vector<std::uint32_t> WholeComposition() {
        display->RequestWholeFrame();
        EXPECT_EQ(Frame(), Kind::WHOLE_SWAPPED);
        return ReadWindow(display);
    }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<RealXTestZub> mZub;
    v::Display* display = nullptr;
    v::RenderContext* context = nullptr;
    v::GUI* gui = nullptr;
    ZBControl::Ptr root;
    ZBControl::Ptr pager;
    std::vector<ZBControl::Ptr> faders;
};

// Over an opaque document picture and over a translucent one, through which what lies beneath shows.
TEST_P(ZubFrameRealX, AfterValueChangesThatShowOnlyTheirRectanglesTheWindowEqualsAWholeComposition) {
    // The desktop back ends run on GLX here, where Mesa offers rectangle copies.
    ASSERT_TRUE(context->CanPresentRects());
    for (const v::ColorRGBA& colour :
         {v::ColorRGBA(0.1f, 0.2f, 0.3f, 1.0f), v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f)}) {
        SCOPED_TRACE(testing::Message() << "root alpha " << colour.a);
        root->SetColor(colour);
        ShowsOnlyTheChangedRectangles();
    }
}

// Clearing a changed rectangle beneath the document's picture shows only where the picture lets it
// show: beneath an opaque picture no rectangle is cleared, beneath a translucent one each is. The
// frames draw the same otherwise: the clears are the commands they differ by.
TEST_P(ZubFrameRealX, AChangedRectangleIsClearedOnlyWhereWhatLiesBeneathTheDocumentShows) {
    ASSERT_TRUE(context->CanPresentRects());
    const struct Case {
        std::vector<std::size_t> moved;
        float alpha;
        std::uint64_t clears;
    } cases[] = {{{0}, 1.0f, 0}, {{0}, 0.5f, 1}, {{0, 3}, 1.0f, 0}, {{0, 3}, 0.5f, 2}};
    std::map<std::size_t, std::uint64_t> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moved.size() << " faders moved, root alpha " << c.alpha);
        root->SetColor(v::ColorRGBA(0.1f, 0.2f, 0.3f, c.alpha));
        ASSERT_TRUE(Settle());
        for (std::size_t i : c.moved)
            Move(i, c.alpha * 0.5f);
        ASSERT_EQ(Frame(), Kind::CHANGES);
        const std::uint64_t commands = context->GetCommandsThisFrame();
        ASSERT_GE(commands, c.clears);
        const auto [it, first] = drawn.emplace(c.moved.size(), commands - c.clears);
        if (!first)
            EXPECT_EQ(commands - c.clears, it->second);
    }
}

void ZubFrameRealX::ShowsOnlyTheChangedRectangles() {
    ASSERT_TRUE(Settle());
    const std::vector<std::uint32_t> before = ReadWindow(display);
    ASSERT_FALSE(before.empty());

    // One fader moves: its frame is all the window gets, in fewer draws than a whole frame.
    Move(0, 0.8f);
    ASSERT_EQ(Frame(), Kind::CHANGES);
    EXPECT_TRUE(context->IsBackBufferKept());
    const std::uint64_t changeDraws = context->GetCommandsThisFrame();
    Move(0, 0.7f);
    display->RequestWholeFrame();
    ASSERT_EQ(Frame(), Kind::WHOLE_SWAPPED);
    const std::uint64_t wholeDraws = context->GetCommandsThisFrame();
    EXPECT_LT(changeDraws, wholeDraws);
    ASSERT_EQ(Frame(), Kind::WHOLE_KEPT);

    // A series of changes, one or several faders a frame, some frames with none.
    for (int step = 0; step < 24; ++step) {
        SCOPED_TRACE(step);
        const float x = static_cast<float>((step * 37) % 100) / 100.0f;
        for (int k = 0; k <= step % 3; ++k)
            Move(static_cast<std::size_t>(step + 2 * k), x);
        ASSERT_EQ(Frame(), Kind::CHANGES);
    }
    const std::vector<std::uint32_t> partial = ReadWindow(display);
    ASSERT_FALSE(partial.empty());
    EXPECT_NE(partial, before) << "the value changes never reached the window";
    const std::vector<std::uint32_t> whole = WholeComposition();
    EXPECT_TRUE(partial == whole) << "differences: " << Difference(partial, whole, kWidth);
}

// Each case changes what the window shows besides values (or the way it can be shown) and moves a
// fader in the same turn: its frame composes and swaps the whole window all the same.
TEST_P(ZubFrameRealX, EveryOtherChangeComposesAndSwapsTheWholeWindow) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    };
    v::RefPtr<v::GUIView> dialog(new v::GUIView());
    dialog->SetSize(200.0f, 100.0f);
    dialog->SetBackgroundColor(v::ColorRGBA(0.9f, 0.9f, 0.9f, 1.0f));
    v::GUIMenu* menu = mZub->GetConfirmationMenu();
    ASSERT_NE(menu, nullptr);
    GLFWwindow* window = static_cast<v::PdrDisplay*>(display)->GetWindow();
    // Resizes the window and waits until the window system has reported the new width.
    const auto resize = [&](int width, int height) {
        display->SetSize(width, height);
        EXPECT_TRUE(testsupport::RepeatUntil([] { glfwWaitEventsTimeout(0.05); },
                                             [&] { return display->GetWidth() == width; },
                                             "the display to take the new width"))
            << "no resize to " << width;
    };
    const std::vector<Case> cases = {
        {"an expose",
         [&] {
             // The X server asks for the window to be drawn again; the turn's update reads it.
             XClearArea(glfwGetX11Display(), glfwGetX11Window(window), 0, 0, 0, 0, True);
             XSync(glfwGetX11Display(), False);
         },
         [] {}},
        {"a resize", [&] { resize(kWidth - 40, kHeight - 40); }, [&] { resize(kWidth, kHeight); }},
        {"a page change", [&] { pager->SetCurrentPage(1, ZBValueSource::OSC); }, [] {}},
        {"a property change", [&] { faders[1]->SetColor(v::ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f)); }, [] {}},
        {"an open menu",
         [&] {
             gui->ShowPopup(menu, nullptr, {100.0f, 100.0f, 10.0f, 10.0f}, 1, false);
         },
         [&] { gui->ClosePopups(); }},
        {"an open dialog", [&] { gui->ShowModal(dialog.get(), false, true); },
         [&] { gui->CloseModal(dialog.get()); }},
        {"the editor", [&] { mZub->ToggleEditor(); }, [&] { mZub->ToggleEditor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Settle());
        Move(0, 0.25f);
        c.change();
        Move(0, 0.5f);
        EXPECT_EQ(Frame(), Kind::WHOLE_SWAPPED);
        EXPECT_FALSE(context->IsBackBufferKept());
        c.undo();
    }
    ASSERT_TRUE(Settle());
}

// Another client (a window manager, a tool of the user's) resizes the window after a swap and
// before the program's next frame, which then, and in the frames after it, still shows only what
// changed, at the size the program knew: the driver took the new size when the frame began drawing.
// None of it may end the program, and once the program has read the resize the window shows what a
// whole composition shows. Smaller, larger and one side at a time.
TEST_P(ZubFrameRealX, AResizeFromOutsideThatTheProgramHasNotReadYetEndsNothing) {
    ASSERT_TRUE(context->CanPresentRects());
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const std::unique_ptr<::Display, int (*)(::Display*)> closeOther(other, XCloseDisplay);
    const ::Window window = glfwGetX11Window(static_cast<v::PdrDisplay*>(display)->GetWindow());
    struct Size {
        int width;
        int height;
    };
    const Size sizes[] = {{kWidth / 2, kHeight / 2}, {kWidth, kHeight},       {kWidth + 120, kHeight + 90},
                          {kWidth, kHeight - 100},   {kWidth - 100, kHeight}, {kWidth, kHeight}};
    std::size_t step = 0;
    const auto next = [&step] { return 0.05f + 0.9f * static_cast<float>((++step * 37) % 100) / 100.0f; };
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ASSERT_TRUE(Settle());
        Move(step, next());
        display->RequestWholeFrame();
        ASSERT_EQ(Frame(), Kind::WHOLE_SWAPPED);
        XResizeWindow(other, window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        XSync(other, False);
        // Value changes, drawn without reading the window system's events.
        for (int k = 0; k < 3; ++k) {
            Move(step, next());
            v::RequestRedraw();
            mZub->Render();
            // Each frame asks to keep the back buffer: the first shows the whole window, the others
            // their rectangles (or the whole window again, kept, where the last was swapped).
            if (k == 0)
                EXPECT_EQ(mZub->GetLastFrameKind(), Kind::WHOLE_KEPT);
            else
                EXPECT_NE(mZub->GetLastFrameKind(), Kind::WHOLE_SWAPPED);
        }
        // An error the X server reported for those frames reaches the program here at the latest.
        XSync(glfwGetX11Display(), False);

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((display->GetWidth() != size.width || display->GetHeight() != size.height) &&
               std::chrono::steady_clock::now() < end)
            Frame();
        ASSERT_EQ(display->GetWidth(), size.width);
        ASSERT_EQ(display->GetHeight(), size.height);
        ASSERT_TRUE(Settle());
        Move(step, next());
        ASSERT_EQ(Frame(), Kind::CHANGES);
        const std::vector<std::uint32_t> partial = ReadWindow(display);
        ASSERT_FALSE(partial.empty());
        const std::vector<std::uint32_t> whole = WholeComposition();
        EXPECT_TRUE(partial == whole) << "differences: " << Difference(partial, whole, size.width);
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopGL, ZubFrameRealX, ::testing::Values("GL2", "GL3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Where the window context cannot show rectangles (OpenGL ES), every frame composes and swaps the
// whole window, value changes included.
class ZubFrameSwapRealX : public ZubFrameRealX {};

TEST_P(ZubFrameSwapRealX, WithoutRectangleCopiesEveryFrameComposesAndSwapsTheWholeWindow) {
    EXPECT_FALSE(context->CanPresentRects());
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        Move(static_cast<std::size_t>(step), static_cast<float>(step) / 10.0f);
        EXPECT_EQ(Frame(), Kind::WHOLE_SWAPPED);
        EXPECT_FALSE(context->IsBackBufferKept());
    }
}

INSTANTIATE_TEST_SUITE_P(ES, ZubFrameSwapRealX, ::testing::Values("ES2", "ES3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
