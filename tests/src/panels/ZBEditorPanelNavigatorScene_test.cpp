// The navigator's kept thumbnail on a real GL3 context under Xvfb: after each change of a table,
// and in the frame after it, it equals a navigator of the same document that draws its thumbnail
// straight, pixel for pixel, and it is drawn again only as the change asks: not at all after a
// change of the selection or of the canvas's scroll and zoom (the viewport moves over it); after a
// change of a control, straight in that frame and whole into the picture in the next; whole at
// once after a change of the container shown or of the navigator's size. At each UI scale the
// navigators stand where a layout at that scale puts them: on whole pixels, or off them as at 1.25.

#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCanvasPicture.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "panels/ZBEditorPanelNavigator.h"
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using Rect = v::Rectangle<float>;

// A change, and how often the kept thumbnail is drawn whole in the frame after it and in the next
// frame, in which nothing changes.
struct Step {
    std::string what;
    std::function<void()> change;
    int wholes;
    int wholesNext;
};

class NavigatorScene : public g2dtest::SceneTest<gltest::gl3Backend> {
protected:
    void SetUp() override {
        g2dtest::SceneTest<gltest::gl3Backend>::SetUp();
        if (IsSkipped())
            return;
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        if (gui != nullptr) {
            gui->RemoveAllViews();
            gui->SetContext(nullptr);
        }
        g2dtest::SceneTest<gltest::gl3Backend>::TearDown();
    }
    // Shows the world in the window: the window carries its context, and the navigators draw its
    // active document.
    void Show(editortest::World& world) {
        gui->SetContext(&world.host);
        world.view->SetFrame({0.0f, 0.0f, 400.0f, 300.0f});
        world.view->LayoutIfNeeded();
        world.view->GetCanvas().UpdateLayout();
    }
    // A navigator of the world's view in the window, at the UI scale, laid out in frame.
    ZBEditorPanelNavigator::Ptr MakeNavigator(editortest::World& world, float scale, const Rect& frame) {
        ZBEditorPanelNavigator::Ptr made(new ZBEditorPanelNavigator([&world] { return world.view.get(); }),
                                         false);
        gui->AddView(made.get());
        made->SetScale(scale);
        made->SetFrame(frame);
        return made;
    }
    // Makes each change and draws two frames of kept, a navigator that keeps its thumbnail, and of
    // straight, one that draws it straight: the thumbnail is drawn as the step says, never in
    // parts, and each frame of the one equals the other's pixel for pixel.
    void ExpectDrawnAsStraight(editortest::World& world, ZBEditorPanelNavigator& kept,
                               ZBEditorPanelNavigator& straight, const std::vector<Step>& steps) {
        const ZBEditorCanvasPicture& thumbnail = kept.GetThumbnail();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            world.view->GetCanvas().UpdateLayout();
            for (const bool next : {false, true}) {
                SCOPED_TRACE(next ? "the next frame" : "the frame of the change");
                const int expected = next ? step.wholesNext : step.wholes;
                const std::uint64_t wholes = thumbnail.GetWholeDraws();
                const g2dtest::Scene keptScene =
                    Render("navigator-kept", [&](v::Graphics2D& g) { kept.Draw(g); });
                const g2dtest::Scene drawnScene =
                    Render("navigator-straight", [&](v::Graphics2D& g) { straight.Draw(g); });
                ASSERT_TRUE(kept.GetPicture().drawn);
                EXPECT_EQ(thumbnail.GetWholeDraws() - wholes, static_cast<std::uint64_t>(expected));
                EXPECT_EQ(thumbnail.GetPartDraws(), 0u);
                g2dtest::ExpectSamePixels(keptScene, drawnScene);
            }
        }
    }

    guitest::WindowlessDisplay<kWidth, kHeight> display;
    v::GUI* gui = nullptr;
};

TEST_F(NavigatorScene, TheKeptThumbnailEqualsTheNavigatorDrawnStraight) {
    const struct Case {
        float scale;
        Rect frame;
    } cases[] = {{1.0f, {0, 0, 256, 192}}, {1.25f, {3.75f, 2.5f, 248.5f, 187.5f}}};
    for (const Case& k : cases) {
        SCOPED_TRACE("UI scale " + std::to_string(k.scale));
        editortest::World world;
        ZBControl::Ptr page = world.pager->GetChildren()[1];
        ZBControl::Ptr onPage = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
        onPage->SetFrame(Rect(20, 20, 120, 80));
        onPage->SetProperty("color", v::ColorRGBA(0.9f, 0.2f, 0.2f, 1));
        page->AddChild(onPage);
        world.root->SetColor(v::ColorRGBA(0.1f, 0.2f, 0.4f, 1.0f));
        Show(world);
        ZBEditorPanelNavigator::Ptr kept = MakeNavigator(world, k.scale, k.frame);
        ZBEditorPanelNavigator::Ptr straight = MakeNavigator(world, k.scale, k.frame);
        straight->SetThumbnailKeptForTesting(false);
        ZBControl::Ptr added;
        const std::vector<Step> steps = {
            {"the first frame", [] {}, 0, 1},
            {"a selection change",
             [&] {
                 world.Select({world.fader, world.box});
             },
             0, 0},
            {"the canvas scrolled",
             [&] {
                 world.view->GetCanvas().ScrollTo({300.0f, 250.0f});
             },
             0, 0},
            {"the canvas zoomed", [&] { world.document->SetZoom(0.5f); }, 0, 0},
            {"a moved control", [&] { world.button->SetFrame(Rect(40, 120, 50, 50)); }, 0, 1},
            {"a recoloured control",
             [&] { world.fader->SetProperty("color", v::ColorRGBA(0.2f, 0.9f, 0.3f, 1)); }, 0, 1},
            {"a value", [&] { world.fader->SetValue("x", 0.8f, ZBValueSource::TOUCH); }, 0, 1},
            {"a control in a group hidden", [&] { world.box->SetProperty("visible", false); }, 0, 1},
            {"a control added",
             [&] {
                 added = ZBControlFactory::CreateControl(ZBControlType::BOX);
                 added->SetFrame(Rect(500, 60, 150, 90));
                 added->SetProperty("color", v::ColorRGBA(1.0f, 1.0f, 0.2f, 1));
                 world.root->AddChild(added);
             },
             0, 1},
            {"a control removed", [&] { world.root->RemoveChild(world.grid.get()); }, 0, 1},
            {"another page shown", [&] { world.pager->SetCurrentPage(1, ZBValueSource::TOUCH); }, 0, 1},
            {"a page as the container", [&] { world.document->SetCurrentContainer(page); }, 1, 0},
            {"a control of the page moved", [&] { onPage->SetFrame(Rect(60, 30, 120, 80)); }, 0, 1},
            {"the root recoloured", [&] { world.root->SetColor(v::ColorRGBA(0.3f, 0.1f, 0.1f, 1.0f)); }, 0,
             1},
            {"the panel resized",
             [&] {
                 for (ZBEditorPanelNavigator* navigator : {kept.get(), straight.get()})
                     navigator->SetFrame(Rect(k.frame.x, k.frame.y, k.frame.w - 40, k.frame.h - 30));
             },
             1, 0},
        };
        ExpectDrawnAsStraight(world, *kept, *straight, steps);
        gui->RemoveAllViews();
        gui->SetContext(nullptr);
    }
}

} // namespace
