// A mouse moved over the program's window through the X server, with no button down: the window
// is drawn again only when the move changes what it shows (a view's hover colour, the rulers'
// pointer markers), never for a move over the editor's canvas, its tree or the played document
// that leaves the picture as it was; where only the rulers' markers moved, only the rulers are
// drawn. The cursor still follows what lies under the pointer. The suite runs on an X server of its
// own, so that its pointer is its own.

#include "shell/Zub.h"

#include "TestSupport.h"
#include "v/v_display/v_Display_testutil.h"

#include "document/ZBDocument.h"
#include "document/ZBSelection.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorToolbarView.h"
#include "editor/ZBEditorView.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "panels/ZBTreeView.h"
#include "v_base/v_Time.h"
#include "v_display/native/v_Display_GLFW.h"
#include "v_display/v_Display.h"
#include "v_display/v_Redraw.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"
#include "v_settings/v_Config.h"

#include <GLFW/glfw3.h>
#include <Poco/Environment.h>
#include <Poco/File.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Last: the X11 headers define short macro names.
#include "shell/ZubWindow_testutil.h"

namespace {

using displaytest::XDoTool;
using Kind = Zub::FrameKind;

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 700;

class HoverZub : public Zub {};

// Every view of the tree below the view, the view first.
void Collect(v::GUIView* view, std::vector<v::GUIView*>& out) {
    out.push_back(view);
    for (v::GUIView* child : view->GetChildren())
        Collect(child, out);
}

// The centre of the view's frame in window coordinates.
glm::vec2 CentreOf(const v::GUIView& view) {
    const v::Rectangle<float>& f = view.GetFrame();
    return view.ConvertToGUI({f.x + 0.5f * f.w, f.y + 0.5f * f.h});
}

// The program on a window at the screen's corner, showing three faders, the middle one selected, in
// the editor.
class ZubHoverRealX : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = displaytest::MissingXInput(); !missing.empty())
            GTEST_SKIP() << missing;
        v::gl3::CheckAndRegisterRenderDevice(true);
        mRoot.createDirectories();
        Poco::Environment::set("HOME", mRoot.path());
        Poco::Environment::set("XDG_CONFIG_HOME", mRoot.path() + "/config");
        Poco::File(mRoot.path() + "/config/" SONDRELL_PRODUCT_NAME).createDirectories();

        mZub = std::make_unique<HoverZub>();
        mZub->Init({"sondrell", "--general.midi.enable=false", "--general.gamepad.enable=false",
                    "--general.renderer=GL3", "--general.ui.editor=true", "--editor.rulers=false",
                    "--general.ui.window.position.x=0", "--general.ui.window.position.y=0",
                    "--general.ui.window.size.width=" + std::to_string(kWindowWidth),
                    "--general.ui.window.size.height=" + std::to_string(kWindowHeight)});
        if (mZub->GetRenderDeviceName() != "GL3")
            GTEST_SKIP() << "GL3 contexts do not come up on this display";
        display = mZub->GetMainDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(mZub->IsEditorMode());
        windowId = std::to_string(glfwGetX11Window(static_cast<v::PdrDisplay*>(display)->GetWindow()));

        document = mZub->GetActiveDocument().get();
        ASSERT_NE(document, nullptr);
        // Small enough for the editor's canvas to show all of it at zoom 1.
        document->SetSize(600.0f, 450.0f);
        for (int i = 0; i < 3; ++i) {
            ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
            fader->SetFrame(
                v::Rectangle<float>(40.0f + 150.0f * static_cast<float>(i), 40.0f, 100.0f, 300.0f));
            document->GetRoot()->AddChild(fader);
            faders.push_back(fader);
        }
        document->GetSelection().Add(faders[1]);
        // The side panel's tree reads the document anew.
        mZub->ActiveDocumentChanged.Notify(mZub.get());
        ZBEditorDocumentView* view = mZub->GetEditorView()->GetActiveDocumentView();
        ASSERT_NE(view, nullptr);
        canvas = &view->GetCanvas();
        ASSERT_TRUE(Settle());
    }
    void TearDown() override {
        canvas = nullptr;
        faders.clear();
        mZub.reset();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        if (mRoot.exists())
            mRoot.remove(true);
    }

    std::uint32_t FrameNumber() const {
        const v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(false);
        return device != nullptr ? device->GetFrameNumber() : 0;
    }
    // One turn of the program's loop: its input and events, then a frame when one is asked for.
    void Turn() {
        mZub->Update();
        mZub->Render();
    }
    // Turns until three in a row drew no frame and none is asked for later either (a view's
    // animation, the log's activity): the window is placed, drawn and at rest.
    ::testing::AssertionResult Settle() {
        int quiet = 0;
        return testsupport::RepeatUntil(
            [&] {
                const std::uint32_t before = FrameNumber();
                Turn();
                quiet = FrameNumber() == before ? quiet + 1 : 0;
            },
            [&] { return quiet >= 3 && std::isinf(v::RedrawSchedule::Get().GetDueMillis()); },
            "three turns in a row without a frame, and none asked for later");
    }
    // Moves the X pointer to the window point and runs turns until the program has read the move;
    // the frames drawn from the turn that read it on.
    ::testing::AssertionResult FramesForMoveTo(glm::vec2 point, std::uint32_t& frames) {
        const int x = static_cast<int>(std::lround(point.x));
        const int y = static_cast<int>(std::lround(point.y));
        if (x < 0 || y < 0 || x >= kWindowWidth || y >= kWindowHeight)
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the window";
        if (XDoTool({"mousemove", "--window", windowId, "--sync", std::to_string(x), std::to_string(y)}) != 0)
            return ::testing::AssertionFailure() << "xdotool failed";
        std::uint32_t before = FrameNumber();
        const auto arrived = [&] {
            return display->GetCursorX() == static_cast<float>(x) &&
                   display->GetCursorY() == static_cast<float>(y);
        };
        ::testing::AssertionResult read = testsupport::RepeatUntil(
            [&] {
                if (!arrived())
                    before = FrameNumber();
                mZub->Update();
            },
            arrived, "the move at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        if (!read)
            return read;
        mZub->Render();
        frames = FrameNumber() - before;
        return ::testing::AssertionSuccess();
    }
    // The window point of a point of the canvas's container.
    glm::vec2 OnCanvas(glm::vec2 container) const {
        return canvas->ConvertToGUI(canvas->ConvertFromLocal(canvas->ContainerToView(container)));
    }
    // The centres of the tree's rows that show, top first, with the document's row expanded.
    std::vector<glm::vec2> TreeRows() {
        std::vector<v::GUIView*> views;
        Collect(mZub->GetEditorView()->GetSidePanel(), views);
        for (v::GUIView* view : views) {
            auto* tree = dynamic_cast<ZBTreeView*>(view);
            if (tree != nullptr && tree->GetNode(0) != nullptr && !tree->GetNode(0)->IsExpanded()) {
                tree->GetNode(0)->SetExpanded(true);
                EXPECT_TRUE(Settle());
                views.clear();
                Collect(mZub->GetEditorView()->GetSidePanel(), views);
                break;
            }
        }
        std::vector<glm::vec2> rows;
        for (v::GUIView* view : views) {
            if (dynamic_cast<ZBTreeViewRow*>(view) != nullptr && view->IsVisibleInTree())
                rows.push_back(CentreOf(*view));
        }
        std::sort(rows.begin(), rows.end(), [](glm::vec2 a, glm::vec2 b) { return a.y < b.y; });
        return rows;
    }

    Poco::TemporaryFile mRoot;
    std::unique_ptr<HoverZub> mZub;
    v::Display* display = nullptr;
    std::string windowId;
    ZBDocument* document = nullptr;
    std::vector<ZBControl::Ptr> faders;
    ZBEditorControlSurfaceView* canvas = nullptr;
};

// A move from start to end, the window settled at the start.
struct HoverCase {
    const char* place;
    glm::vec2 start;
    glm::vec2 end;
};

TEST_F(ZubHoverRealX, RealXAMoveThatChangesNothingShownDrawsNoFrame) {
    const std::vector<glm::vec2> rows = TreeRows();
    ASSERT_GE(rows.size(), 3u) << "the tree shows the root and its faders";
    const auto noFrames = [&](const std::vector<HoverCase>& cases) {
        for (const HoverCase& c : cases) {
            SCOPED_TRACE(c.place);
            std::uint32_t frames = 0;
            ASSERT_TRUE(FramesForMoveTo(c.start, frames));
            ASSERT_TRUE(Settle());
            ASSERT_TRUE(FramesForMoveTo(c.end, frames));
            EXPECT_EQ(frames, 0u);
        }
    };
    noFrames({
        {"editor canvas, empty area", OnCanvas({520, 380}), OnCanvas({560, 420})},
        {"editor canvas, over a control", OnCanvas({70, 100}), OnCanvas({90, 200})},
        {"editor canvas, over a selected control", OnCanvas({220, 100}), OnCanvas({240, 200})},
        {"tree, from row to row", rows[1], rows[2]},
    });

    // The played document, as large as the window: over a control and over empty space.
    document->SetSize(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight));
    mZub->ToggleEditor();
    ASSERT_TRUE(Settle());
    noFrames({
        {"play mode, over a control", {60, 100}, {90, 250}},
        {"play mode, empty space", {700, 500}, {760, 560}},
    });
}

// The cursor needs no frame: over a handle of the selection it turns to the resize cursor at once.
TEST_F(ZubHoverRealX, RealXTheCursorFollowsASelectionHandleWithoutAFrame) {
    std::uint32_t frames = 0;
    ASSERT_TRUE(FramesForMoveTo(OnCanvas({230, 200}), frames));
    ASSERT_TRUE(Settle());
    const int inside = display->GetCursorKind();
    // The middle of the selected fader's right edge.
    ASSERT_TRUE(FramesForMoveTo(OnCanvas({290, 190}), frames));
    EXPECT_EQ(frames, 0u);
    EXPECT_NE(display->GetCursorKind(), inside);
    ASSERT_TRUE(FramesForMoveTo(OnCanvas({230, 200}), frames));
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(display->GetCursorKind(), inside);
}

// What a move does change is drawn in the frame that follows it: the rulers' markers follow the
// pointer over the canvas, and a button with a hover colour takes it when the pointer enters.
TEST_F(ZubHoverRealX, RealXAMoveThatChangesWhatIsShownDrawsItsFrame) {
    v::GUIButton* button = nullptr;
    std::vector<v::GUIView*> views;
    Collect(mZub->GetEditorView()->GetToolbar(), views);
    for (v::GUIView* view : views) {
        auto* candidate = dynamic_cast<v::GUIButton*>(view);
        if (candidate != nullptr && candidate->IsVisibleInTree() && candidate->IsEnabled() &&
            candidate->GetFlag(v::GUIViewFlag::HOVER_TRACKING) &&
            candidate->GetFlag(v::GUIViewFlag::HOVER_COLOR)) {
            button = candidate;
            break;
        }
    }
    ASSERT_NE(button, nullptr) << "the toolbar has a button with a hover colour";
    std::uint32_t frames = 0;
    ASSERT_TRUE(FramesForMoveTo(OnCanvas({520, 380}), frames));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(FramesForMoveTo(CentreOf(*button), frames));
    EXPECT_GE(frames, 1u) << "entering the button";
    EXPECT_EQ(v::GUI::GetHoveredView(), button);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(FramesForMoveTo(OnCanvas({520, 380}), frames));
    EXPECT_GE(frames, 1u) << "leaving the button";

    mZub->GetConfig().SetBool("editor.rulers", true);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(FramesForMoveTo(OnCanvas({560, 420}), frames));
    EXPECT_GE(frames, 1u) << "the rulers' markers";
    ASSERT_TRUE(Settle());
    // A move outside the canvas takes the markers away, and the next one leaves them away.
    const std::vector<glm::vec2> rows = TreeRows();
    ASSERT_GE(rows.size(), 2u);
    ASSERT_TRUE(FramesForMoveTo(rows[0], frames));
    EXPECT_GE(frames, 1u) << "the markers leave";
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(FramesForMoveTo(rows[1], frames));
    EXPECT_EQ(frames, 0u) << "no markers before or after";
}

// A move over the canvas that moves only the rulers' markers draws the rulers alone: the first
// such frame composes the whole window once more and shows it without a swap, the next ones compose
// the rulers only, and the window then shows what a whole composition of the same state shows.
TEST_F(ZubHoverRealX, RealXAMoveOfTheRulersMarkersAloneDrawsTheRulersAlone) {
    v::RenderContext* context = display->GetRenderContext();
    ASSERT_NE(context, nullptr);
    if (!context->CanPresentRects())
        GTEST_SKIP() << "the context cannot show rectangles";
    mZub->GetConfig().SetBool("editor.rulers", true);
    ASSERT_TRUE(Settle());
    std::vector<Kind> kinds;
    for (int i = 0; i < 6; ++i) {
        std::uint32_t frames = 0;
        const float step = static_cast<float>(i);
        ASSERT_TRUE(FramesForMoveTo(OnCanvas({60.0f + 70.0f * step, 60.0f + 50.0f * step}), frames));
        EXPECT_EQ(frames, 1u) << "move " << i;
        kinds.push_back(mZub->GetLastFrameKind());
    }
    EXPECT_EQ(kinds.front(), Kind::WHOLE_KEPT);
    for (std::size_t i = 1; i < kinds.size(); ++i)
        EXPECT_EQ(kinds[i], Kind::CHANGES) << "move " << i;
    const std::vector<std::uint32_t> partial = zubwindow::ReadWindow(display);
    ASSERT_FALSE(partial.empty());
    display->RequestWholeFrame();
    v::RequestRedraw();
    mZub->Render();
    ASSERT_EQ(mZub->GetLastFrameKind(), Kind::WHOLE_SWAPPED);
    const std::vector<std::uint32_t> whole = zubwindow::ReadWindow(display);
    EXPECT_TRUE(partial == whole) << "differences: " << zubwindow::Difference(partial, whole, kWindowWidth);
}

} // namespace
