// The navigator's picture of the current container (size limit, scale and centring, tints, the
// viewport and its shading) and its pointer handling, which centres the canvas of the active
// document view on the point under the pointer.

#include "panels/ZBEditorPanelNavigator.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Rect = ZBEditorPanelNavigator::Rect;
using Picture = ZBEditorPanelNavigator::Picture;

// The canvas places the container on whole pixels around the middle of its viewport.
constexpr float kPixel = 1.0f;

class ZBEditorPanelNavigatorTest : public ::testing::Test {
protected:
    // The root resized to w x h.
    void Size(float w, float h) { world.document->SetSize(w, h); }

    editortest::World world;
};

TEST_F(ZBEditorPanelNavigatorTest, NarrowNavigatorsAndNoDocumentDrawOnlyTheBackground) {
    EXPECT_FALSE(ZBEditorPanelNavigator::Plan(59.0f, 200.0f, world.document.get(), Rect()).drawn);
    EXPECT_TRUE(ZBEditorPanelNavigator::Plan(60.0f, 200.0f, world.document.get(), Rect()).drawn);
    EXPECT_FALSE(ZBEditorPanelNavigator::Plan(250.0f, 200.0f, nullptr, Rect()).drawn);
}

TEST_F(ZBEditorPanelNavigatorTest, TheThumbnailIsScaledToFitAndCentred) {
    struct Case {
        float w, h;
    };
    for (const Case& c : {Case{400.0f, 200.0f}, Case{1000.0f, 500.0f}, Case{100.0f, 300.0f}}) {
        Size(c.w, c.h);
        const Picture p = ZBEditorPanelNavigator::Plan(250.0f, 200.0f, world.document.get(), Rect());
        const float s = std::min(180.0f / c.h, 230.0f / c.w);
        EXPECT_FLOAT_EQ(p.scale, s) << c.w;
        EXPECT_FLOAT_EQ(p.thumbnail.w, c.w * s);
        EXPECT_FLOAT_EQ(p.thumbnail.h, c.h * s);
        // Equal margins on both axes.
        EXPECT_FLOAT_EQ(p.thumbnail.x, 250.0f - p.thumbnail.x - p.thumbnail.w);
        EXPECT_FLOAT_EQ(p.thumbnail.y, 200.0f - p.thumbnail.y - p.thumbnail.h);
    }
}

TEST_F(ZBEditorPanelNavigatorTest, TheViewportIsShadedAroundOnlyWhenPartOfTheContainerShows) {
    Size(400.0f, 200.0f);
    const float s = 230.0f / 400.0f;
    // The whole container: no shading, the viewport is the thumbnail.
    Picture p = ZBEditorPanelNavigator::Plan(250.0f, 200.0f, world.document.get(), Rect(-50, -50, 600, 400));
    EXPECT_EQ(p.viewport, Rect(0.0f, 0.0f, p.thumbnail.w, p.thumbnail.h));
    EXPECT_TRUE(p.shades.empty());
    // None of it: an empty viewport, nothing shaded.
    p = ZBEditorPanelNavigator::Plan(250.0f, 200.0f, world.document.get(), Rect(500, 300, 100, 100));
    EXPECT_EQ(p.viewport.w * p.viewport.h, 0.0f);
    EXPECT_TRUE(p.shades.empty());
    // A middle part: four shades around it.
    p = ZBEditorPanelNavigator::Plan(250.0f, 200.0f, world.document.get(), Rect(100, 50, 200, 100));
    EXPECT_FLOAT_EQ(p.viewport.x, 100 * s);
    EXPECT_FLOAT_EQ(p.viewport.w, 200 * s);
    ASSERT_EQ(p.shades.size(), 4u);
    EXPECT_EQ(p.shades[0], Rect(0, 0, 100 * s, 200 * s));
    EXPECT_FLOAT_EQ(p.shades[1].x, 300 * s);
    EXPECT_FLOAT_EQ(p.shades[2].h, 50 * s);
    EXPECT_FLOAT_EQ(p.shades[3].y, 150 * s);
    // The top-left corner: only right and below.
    p = ZBEditorPanelNavigator::Plan(250.0f, 200.0f, world.document.get(), Rect(-10, -10, 110, 60));
    EXPECT_EQ(p.shades.size(), 2u);
}

TEST_F(ZBEditorPanelNavigatorTest, APageIsTintedWithAQuarterOfItsBackgroundPagersColour) {
    ZBControl::Ptr page = world.pager->GetChildren().front();
    world.pager->SetColor(v::ColorRGBA(0.8f, 0.4f, 1.0f, 0.5f));
    world.document->SetCurrentContainer(page);
    page->SetProperty("background", false);
    world.pager->SetProperty("background", false);
    EXPECT_EQ(ZBEditorPanelNavigator::Plan(250, 200, world.document.get(), Rect()).fills,
              std::vector<v::ColorRGBA>{world.root->GetColor()});
    world.pager->SetProperty("background", true);
    const Picture p = ZBEditorPanelNavigator::Plan(250, 200, world.document.get(), Rect());
    ASSERT_EQ(p.fills.size(), 2u);
    EXPECT_FLOAT_EQ(p.fills[1].r, 0.2f);
    EXPECT_FLOAT_EQ(p.fills[1].g, 0.1f);
    EXPECT_FLOAT_EQ(p.fills[1].b, 0.25f);
    EXPECT_FLOAT_EQ(p.fills[1].a, 0.5f);
}

class ZBEditorPanelNavigatorPointerTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        // The window carries the world's context: the navigator draws its active document.
        gui->SetContext(&world.host);
        gui->AddView(world.view.get());
        world.view->SetFrame({0.0f, 0.0f, 1000.0f, 800.0f});
        world.view->LayoutIfNeeded();
        world.view->GetCanvas().UpdateLayout();
    }
    void TearDown() override {
        gui->RemoveAllViews();
        gui->SetContext(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    void Press(ZBEditorPanelNavigator& navigator, float x, float y) {
        v::Pointer p;
        p.x = x;
        p.y = y;
        p.phase = v::Pointer::DOWN;
        navigator.OnPointers({p});
    }
    glm::vec2 VisibleCentre() {
        const Rect r = world.view->GetCanvas().GetVisibleRect();
        return {r.x + r.w / 2.0f, r.y + r.h / 2.0f};
    }

    guitest::WindowlessDisplay<400, 400> display;
    v::GUI* gui = nullptr;
    editortest::World world;
    v::Graphics2D g{400, 400, 400, 400};
};

TEST_F(ZBEditorPanelNavigatorPointerTest, APressCentresTheCanvasOnTheClampedThumbnailPoint) {
    ZBEditorPanelNavigator::Ptr navigator(new ZBEditorPanelNavigator([this] { return world.view.get(); }),
                                          false);
    gui->AddView(navigator.get());
    navigator->SetFrame({300.0f, 100.0f, 250.0f, 200.0f});
    // Nothing before the first drawing.
    const glm::vec2 before = VisibleCentre();
    Press(*navigator, 400.0f, 200.0f);
    EXPECT_EQ(VisibleCentre(), before);

    world.document->SetSize(4000.0f, 2000.0f);
    world.view->GetCanvas().UpdateLayout();
    navigator->DrawContent(g);
    const Picture& p = navigator->GetPicture();
    ASSERT_TRUE(p.drawn);
    const float s = p.scale;
    // Left of the thumbnail, at 40 thumbnail pixels down: the left edge at that height.
    Press(*navigator, 300.0f + p.thumbnail.x - 15.0f, 100.0f + p.thumbnail.y + 40.0f);
    EXPECT_NEAR(VisibleCentre().x, 0.0f, kPixel);
    EXPECT_NEAR(VisibleCentre().y, 40.0f / s, kPixel);
    // Inside it.
    Press(*navigator, 300.0f + p.thumbnail.x + 100.0f, 100.0f + p.thumbnail.y + 10.0f);
    EXPECT_NEAR(VisibleCentre().x, 100.0f / s, kPixel);
    EXPECT_NEAR(VisibleCentre().y, 10.0f / s, kPixel);
    // Below and right of it: the far corner.
    Press(*navigator, 590.0f, 390.0f);
    EXPECT_NEAR(VisibleCentre().x, 4000.0f, kPixel);
    EXPECT_NEAR(VisibleCentre().y, 2000.0f, kPixel);

    // Without an active document view a press does nothing.
    ZBEditorPanelNavigator::Ptr lone(new ZBEditorPanelNavigator([] { return nullptr; }), false);
    gui->AddView(lone.get());
    lone->SetFrame({300.0f, 100.0f, 250.0f, 200.0f});
    lone->DrawContent(g);
    ASSERT_TRUE(lone->GetPicture().drawn);
    Press(*lone, 310.0f, 110.0f);
    EXPECT_NEAR(VisibleCentre().x, 4000.0f, kPixel);
}

// The thumbnail is of the active document of the window that shows the navigator: none when that
// window's context has none, and none outside a window.
TEST_F(ZBEditorPanelNavigatorPointerTest, TheThumbnailIsOfTheActiveDocumentOfItsWindow) {
    ZBEditorPanelNavigator::Ptr navigator(new ZBEditorPanelNavigator([this] { return world.view.get(); }),
                                          false);
    gui->AddView(navigator.get());
    navigator->SetFrame({300.0f, 100.0f, 250.0f, 200.0f});
    navigator->DrawContent(g);
    EXPECT_TRUE(navigator->GetPicture().drawn);
    world.host.document = nullptr;
    navigator->DrawContent(g);
    EXPECT_FALSE(navigator->GetPicture().drawn) << "the window's context has no active document";
    world.host.document = world.document.get();
    gui->RemoveView(navigator.get());
    navigator->DrawContent(g);
    EXPECT_FALSE(navigator->GetPicture().drawn) << "outside a window";
}

} // namespace
