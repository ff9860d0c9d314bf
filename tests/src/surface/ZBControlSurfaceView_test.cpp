// The play-mode view: placement and the pointer mapping, the settings it follows, the toggle
// button, and (on real GL contexts under Xvfb) the render texture, the turned and filtered
// picture and the screenshots.

#include "surface/ZBControlSurfaceView.h"

#include "document/ZBDocument.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"

#include "TestSupport.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "surface/ZBPointer_testutil.h"
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_base/v_Align.h>
#include <v_graphics2d/v_TextureUtil.h>
#include <v_gui/v_GUILayout.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Shader.h>
#include <v_render/v_Texture.h>
#include <v_settings/v_Config.h>
#include <v_settings/v_NotificationQueue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using Placement = ZBControlSurfaceView::Placement;

// A document of the size with the root colour and, when wanted, a red 10 x 10 box at its top-left.
ZBDocument::Ptr MakeDocument(ZBTestEnvironment& environment, float w, float h, const v::ColorRGBA& colour,
                             bool marker) {
    ZBDocument::Ptr document(new ZBDocument(environment));
    document->SetSize(w, h);
    document->SetColor(colour);
    if (marker) {
        ZBControl::Ptr box(
            new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 10, 10), v::ColorRGBA(1, 0, 0, 1)));
        box->SetProperty("visible", true);
        box->SetProperty("background", true);
        box->SetProperty("outline", false);
        document->GetRoot()->AddChild(box);
    }
    return document;
}

TEST(ZBControlSurfaceViewPlacement, FitsCentresAndTurns) {
    struct Case {
        float vw, vh, w, h;
        int orientation;
        Placement expected;
    };
    const Case cases[] = {
        // 1000 x 500 in 800 x 800: upright it fills the width, turned it fills the height.
        {800, 800, 1000, 500, v::Orientation::NORTH, {0.8f, 0, 200, 800, 400}},
        {800, 800, 1000, 500, v::Orientation::EAST, {0.8f, 200, 0, 400, 800}},
        {800, 800, 1000, 500, v::Orientation::SOUTH, {0.8f, 0, 200, 800, 400}},
        {800, 800, 1000, 500, v::Orientation::WEST, {0.8f, 200, 0, 400, 800}},
        // Odd leftovers are floored; content sizes are rounded up.
        {301, 100, 100, 100, v::Orientation::NORTH, {1.0f, 100, 0, 100, 100}},
        {100, 100, 30, 70, v::Orientation::NORTH, {100.0f / 70.0f, 28, 0, 43, 100}},
        // An empty view or document places nothing.
        {0, 0, 640, 860, v::Orientation::NORTH, {0.0f, 0, 0, 0, 0}},
        {800, 600, 0, 0, v::Orientation::NORTH, {0.0f, 400, 300, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " in " << c.vw << "x" << c.vh << " turned " << c.orientation);
        const Placement p = ZBControlSurfaceView::ComputePlacement(c.vw, c.vh, c.w, c.h, c.orientation);
        EXPECT_FLOAT_EQ(p.scale, c.expected.scale);
        EXPECT_FLOAT_EQ(p.offsetX, c.expected.offsetX);
        EXPECT_FLOAT_EQ(p.offsetY, c.expected.offsetY);
        EXPECT_FLOAT_EQ(p.width, c.expected.width);
        EXPECT_FLOAT_EQ(p.height, c.expected.height);
    }
}

TEST(ZBControlSurfaceViewPlacement, MapsContentPointsToTheTurnedDocument) {
    // 1000 x 500 in 800 x 800: content 800 x 400 upright, 400 x 800 turned.
    struct Case {
        int orientation;
        float px, py; // relative to the content rectangle
        float dx, dy;
    };
    const Case cases[] = {
        {v::Orientation::NORTH, 0, 0, 0, 0},
        {v::Orientation::NORTH, 800, 400, 1000, 500},
        {v::Orientation::NORTH, 400, 200, 500, 250},
        // EAST: the document's top edge runs down the right side.
        {v::Orientation::EAST, 400, 0, 0, 0},
        {v::Orientation::EAST, 0, 0, 0, 500},
        {v::Orientation::EAST, 400, 800, 1000, 0},
        {v::Orientation::SOUTH, 800, 400, 0, 0},
        {v::Orientation::SOUTH, 0, 0, 1000, 500},
        // WEST: the document's top edge runs up the left side.
        {v::Orientation::WEST, 0, 800, 0, 0},
        {v::Orientation::WEST, 400, 800, 0, 500},
        {v::Orientation::WEST, 0, 0, 1000, 0},
        // Outside the content maps outside the document, unclamped.
        {v::Orientation::NORTH, -80, -40, -100, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " at " << c.px << "," << c.py);
        const Placement p = ZBControlSurfaceView::ComputePlacement(800, 800, 1000, 500, c.orientation);
        const ZBControl::Point d = ZBControlSurfaceView::MapToDocument(p, c.orientation, c.px, c.py);
        EXPECT_NEAR(d.x, c.dx, 1e-3);
        EXPECT_NEAR(d.y, c.dy, 1e-3);
    }
}

TEST(ZBControlSurfaceViewPlacement, FollowsTheActiveDocumentAndMapsGUIPoints) {
    ZBTestEnvironment context(nullptr, false);
    ZBDocument::Ptr document = MakeDocument(context, 1000, 500, v::ColorRGBA(0, 0, 0, 1), false);
    context.document = document.get();
    ZBDocument::Ptr other = MakeDocument(context, 400, 400, v::ColorRGBA(0, 0, 0, 1), false);
    // The view sits at (10, 20) inside a parent at (5, 5): GUI points are offset by both.
    v::GUIView::Ptr parent(new v::GUIView());
    parent->SetFrame({5, 5, 900, 900});
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    parent->AddView(view.get());
    view->SetFrame({10, 20, 800, 800});
    ASSERT_EQ(view->GetDocument(), document.get());
    view->OnLayout();
    EXPECT_FLOAT_EQ(view->GetScale(), 0.8f);
    EXPECT_FLOAT_EQ(view->GetOffsetX(), 0.0f);
    EXPECT_FLOAT_EQ(view->GetOffsetY(), 200.0f);
    const ZBControl::Point topLeft = view->ViewToDocument(15.0f, 225.0f);
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3);
    EXPECT_NEAR(topLeft.y, 0.0f, 1e-3);
    const ZBControl::Point middle = view->ViewToDocument(15.0f + 400.0f, 225.0f + 200.0f);
    EXPECT_NEAR(middle.x, 500.0f, 1e-3);
    EXPECT_NEAR(middle.y, 250.0f, 1e-3);

    // A size change of the followed document moves the placement at once.
    document->SetSize(800, 800);
    EXPECT_FLOAT_EQ(view->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(view->GetOffsetY(), 0.0f);

    // Switching documents moves the size subscription to the new one.
    context.document = other.get();
    v::VoidEventArg none;
    EXPECT_FALSE(view->OnActiveDocumentChanged(nullptr, none));
    EXPECT_EQ(view->GetDocument(), other.get());
    EXPECT_FLOAT_EQ(view->GetScale(), 2.0f);
    document->SetSize(100, 100);
    EXPECT_FLOAT_EQ(view->GetScale(), 2.0f);
    other->SetSize(1600, 1600);
    EXPECT_FLOAT_EQ(view->GetScale(), 0.5f);

    // Without a document nothing maps.
    context.document = nullptr;
    view->OnActiveDocumentChanged(nullptr, none);
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_EQ(view->ViewToDocument(100, 100), ZBControl::Point{});
}

TEST(ZBControlSurfaceViewPlacement, ThePointerPassHitsThroughThePlacement) {
    ZBTestEnvironment context(nullptr, false);
    ZBDocument::Ptr document = MakeDocument(context, 1000, 500, v::ColorRGBA(0, 0, 0, 1), false);
    context.document = document.get();
    ZBControl::Ptr button =
        pointertest::Add(document->GetRoot(), ZBControlType::BUTTON, v::Rectangle<float>(100, 100, 100, 100));
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 800, 800});
    // Document (150, 150) shows at (120, 320); the same point unscaled lies above the content.
    view->OnPointers({pointertest::Sample(1, 150, 150, v::Pointer::DOWN)});
    view->Update();
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.0f);
    view->OnPointers({pointertest::Sample(1, 150, 150, v::Pointer::UP)});
    view->Update();
    view->OnPointers({pointertest::Sample(2, 120, 320, v::Pointer::DOWN)});
    view->Update();
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 1.0f);
    view->ResetPointers();
}

TEST(ZBControlSurfaceViewPlacement, LoadsTheThreeFilterShadersAndAUniqueTexture) {
    ZBTestEnvironment context;
    v::RefPtr<ZBControlSurfaceView> a(new ZBControlSurfaceView(context));
    v::RefPtr<ZBControlSurfaceView> b(new ZBControlSurfaceView(context));
    EXPECT_EQ(a->GetFilterShader(0), nullptr);
    EXPECT_EQ(a->GetFilterShader(4), nullptr);
    const char* ids[] = {"Zub.Internal.Shader.Fragment.Image.Invert",
                         "Zub.Internal.Shader.Fragment.Image.Grayscale",
                         "Zub.Internal.Shader.Fragment.Image.HighContrast"};
    for (int i = 1; i <= 3; ++i) {
        ASSERT_NE(a->GetFilterShader(i), nullptr);
        EXPECT_EQ(a->GetFilterShader(i)->GetResource(),
                  v::Resources::GetInstance().GetShaderResource(ids[i - 1]));
    }
    // The texture id is the view's address as 16 upper-case hex digits.
    const std::string& id = a->GetTextureId();
    ASSERT_EQ(id.size(), 20u);
    EXPECT_EQ(id.substr(16), ".tmp");
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), 16u);
    EXPECT_EQ(std::stoull(id.substr(0, 16), nullptr, 16), reinterpret_cast<uintptr_t>(a.get()));
    EXPECT_NE(id, b->GetTextureId());
    EXPECT_EQ(a->GetTextureSide(), 2048);
    EXPECT_TRUE(v::Resources::GetInstance().HasResource(id));
    const std::string kept = id;
    a = nullptr;
    EXPECT_FALSE(v::Resources::GetInstance().HasResource(kept));
}

// The button's GUI rectangle centre, after the view laid out its child.
glm::vec2 ButtonCentre(ZBControlSurfaceView& view) {
    view.LayoutIfNeeded();
    ZBControlSurfaceToggleButton* button = view.GetButton();
    const v::Rectangle<float>& f = button->GetFrame();
    return button->ConvertToGUI({f.x + f.w / 2.0f, f.y + f.h / 2.0f});
}

v::Pointer Sample(int phase, glm::vec2 at, int clicks) {
    v::Pointer p;
    p.phase = phase;
    p.x = at.x;
    p.y = at.y;
    p.clickCount = clicks;
    return p;
}

TEST(ZBControlSurfaceToggleButton, OnlyTheReleaseCompletingTheTapsAsksForTheEditor) {
    ZBTestEnvironment context;
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 400, 300});
    int toggles = 0;
    view->SetToggleEditorHandler([&toggles] { ++toggles; });
    ZBControlSurfaceToggleButton* button = view->GetButton();
    ASSERT_NE(button, nullptr);
    const glm::vec2 at = ButtonCentre(*view);
    // Right and top by default, 28 x 28.
    EXPECT_FLOAT_EQ(button->GetFrame().w, 28.0f);
    EXPECT_FLOAT_EQ(at.x, 400.0f - 14.0f);
    EXPECT_FLOAT_EQ(at.y, 14.0f);
    const glm::vec2 outside{10.0f, 290.0f};

    struct Case {
        int tapCount;
        std::vector<v::Pointer> samples; // each delivered on its own, as the GUI does
        int toggles;
    };
    const Case cases[] = {
        {1, {Sample(v::Pointer::DOWN, at, 1), Sample(v::Pointer::UP, at, 1)}, 1},
        {1, {Sample(v::Pointer::DOWN, at, 1)}, 0},
        {1, {Sample(v::Pointer::DOWN, at, 1), Sample(v::Pointer::UP, outside, 1)}, 0},
        {2, {Sample(v::Pointer::DOWN, at, 1), Sample(v::Pointer::UP, at, 1)}, 0},
        {2,
         {Sample(v::Pointer::DOWN, at, 1), Sample(v::Pointer::UP, at, 1), Sample(v::Pointer::DOWN, at, 2),
          Sample(v::Pointer::UP, at, 2)},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "taps " << c.tapCount << ", samples " << c.samples.size());
        button->SetTapCount(c.tapCount);
        toggles = 0;
        for (const v::Pointer& sample : c.samples)
            button->OnPointers({sample});
        EXPECT_EQ(toggles, c.toggles);
        EXPECT_FALSE(button->IsTapped());
    }
}

// --- Settings, through the store and queue of the environment the view is handed

class ZBControlSurfaceViewSettings : public testing::Test {
protected:
    v::Config& Config() { return settings.Config(); }
    void Dispatch() { settings.Dispatch(); }

    ZBTestEnvironment settings{nullptr, false};
};

TEST_F(ZBControlSurfaceViewSettings, FilterAndTapCountAreClamped) {
    Config().SetInt("controlsurface.filter", 2);
    Config().SetInt("controlsurface.button.tap", 2);
    Dispatch();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(settings));
    EXPECT_EQ(view->GetFilter(), 2);
    EXPECT_EQ(view->GetButton()->GetTapCount(), 2);
    const struct {
        int filter, tap, expectedFilter, expectedTap;
    } cases[] = {{5, 7, 3, 2}, {-1, 0, 0, 1}, {1, 1, 1, 1}, {3, -4, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << ", tap " << c.tap);
        Config().SetInt("controlsurface.filter", c.filter);
        Config().SetInt("controlsurface.button.tap", c.tap);
        Dispatch();
        EXPECT_EQ(view->GetFilter(), c.expectedFilter);
        EXPECT_EQ(view->GetButton()->GetTapCount(), c.expectedTap);
    }
}

TEST_F(ZBControlSurfaceViewSettings, OrientationTurnsThePointerMapping) {
    ZBDocument::Ptr document = MakeDocument(settings, 1000, 500, v::ColorRGBA(0, 0, 0, 1), false);
    settings.document = document.get();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(settings));
    view->SetFrame({0, 0, 800, 800});
    EXPECT_EQ(view->GetOrientation(), v::Orientation::NORTH);

    Config().SetString("controlsurface.orientation", "east");
    Dispatch();
    EXPECT_EQ(view->GetOrientation(), v::Orientation::EAST);
    view->UpdateLayout();
    EXPECT_FLOAT_EQ(view->GetOffsetX(), 200.0f);
    EXPECT_FLOAT_EQ(view->GetOffsetY(), 0.0f);
    // The content's top-right corner is the document's top-left corner.
    const ZBControl::Point corner = view->ViewToDocument(600.0f, 0.0f);
    EXPECT_NEAR(corner.x, 0.0f, 1e-3);
    EXPECT_NEAR(corner.y, 0.0f, 1e-3);

    // Automatic orientation leaves the choice to the next drawing; turning it off reads the text again.
    Config().SetString("controlsurface.orientation", "SOUTH");
    Config().SetBool("controlsurface.orientation.auto", true);
    Dispatch();
    EXPECT_TRUE(view->IsOrientationAuto());
    EXPECT_EQ(view->GetOrientation(), v::Orientation::EAST);
    Config().SetBool("controlsurface.orientation.auto", false);
    Dispatch();
    EXPECT_EQ(view->GetOrientation(), v::Orientation::SOUTH);
    Config().SetString("controlsurface.orientation", "sideways");
    Dispatch();
    EXPECT_EQ(view->GetOrientation(), v::Orientation::NORTH);
}

TEST_F(ZBControlSurfaceViewSettings, PaddingInsetsTheViewButNotTheButton) {
    v::GUIView::Ptr window(new v::GUIView());
    window->SetFrame({0, 0, 400, 300});
    window->SetLayout(new v::GUILayoutStack());
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(settings));
    window->AddView(view.get());
    for (const char* key : {"controlsurface.padding.top", "controlsurface.padding.bottom",
                            "controlsurface.padding.left", "controlsurface.padding.right"})
        Config().SetInt(key, 20);
    Config().SetString("controlsurface.button.position.h", "left");
    Config().SetString("controlsurface.button.position.v", "Bottom");
    Dispatch();
    window->LayoutIfNeeded();
    view->LayoutIfNeeded();
    const v::Rectangle<float>& frame = view->GetFrame();
    EXPECT_FLOAT_EQ(frame.x, 20.0f);
    EXPECT_FLOAT_EQ(frame.y, 20.0f);
    EXPECT_FLOAT_EQ(frame.w, 360.0f);
    EXPECT_FLOAT_EQ(frame.h, 260.0f);
    ZBControlSurfaceToggleButton* button = view->GetButton();
    EXPECT_EQ(button->GetAlignment(), (v::GUIAlign{v::AlignH::LEFT, v::AlignV::BOTTOM}));
    // The button sits in the window's bottom-left corner.
    const v::Rectangle<float>& b = button->GetFrame();
    const glm::vec2 corner = button->ConvertToGUI({b.x, b.y + b.h});
    EXPECT_FLOAT_EQ(corner.x, 0.0f);
    EXPECT_FLOAT_EQ(corner.y, 300.0f);
}

// --- On a real context

template <typename B>
class ZBControlSurfaceViewScene : public g2dtest::SceneTest<B> {
protected:
    // Renders the document into the view's texture and draws the view's content over the scene.
    g2dtest::Scene Show(ZBControlSurfaceView& view, const std::string& name,
                        const v::ColorRGBA& background = v::ColorRGBA::black) {
        return this->Render(
            name,
            [&](v::Graphics2D& g) {
                view.RenderDocument(this->mContext.get(), g);
                view.DrawContent(g);
            },
            background);
    }
};
using Backends = testing::Types<gltest::gl3Backend>;
TYPED_TEST_SUITE(ZBControlSurfaceViewScene, Backends, gltest::BackendNames);

TYPED_TEST(ZBControlSurfaceViewScene, GrowsTheTextureOnceToTheNextPowerOfTwo) {
    ZBTestEnvironment context(nullptr, false);
    ZBDocument::Ptr document = MakeDocument(context, 2100, 10, v::ColorRGBA(0, 0, 1, 1), true);
    context.document = document.get();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 2100, 10});
    testsupport::LogCapture log("zb.ControlSurfaceView", Poco::Message::PRIO_DEBUG);
    EXPECT_EQ(view->GetTextureSide(), 2048);
    for (int frame = 0; frame < 3; ++frame)
        view->RenderDocument(this->mContext.get(), *this->mGraphics);
    EXPECT_EQ(view->GetTextureSide(), 4096);
    EXPECT_EQ(log.Count("Extending render texture size to: 4096"), 1);
    // The texture never shrinks.
    document->SetSize(100, 10);
    view->RenderDocument(this->mContext.get(), *this->mGraphics);
    EXPECT_EQ(view->GetTextureSide(), 4096);
    EXPECT_EQ(log.Count("Extending render texture size to: 4096"), 1);
}

TYPED_TEST(ZBControlSurfaceViewScene, TurnsThePictureLikeThePointers) {
    ZBTestEnvironment settings(nullptr, false);
    // 100 x 50 with a red 10 x 10 marker at the top-left, on blue, in a 256 x 192 view.
    ZBDocument::Ptr document = MakeDocument(settings, 100, 50, v::ColorRGBA(0, 0, 1, 1), true);
    settings.document = document.get();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(settings));
    view->SetFrame({0, 0, 256, 192});
    struct Case {
        const char* orientation;
        int markerX, markerY; // a pixel inside the marker
        int blueX, blueY;     // a pixel of the content outside it
        int emptyX, emptyY;   // a pixel outside the content
    };
    const Case cases[] = {
        // Content 256 x 128 at (0, 32), marker 25.6 units wide.
        {"NORTH", 5, 37, 250, 155, 128, 5},
        // Content 96 x 192 at (80, 0): the marker at the content's top-right corner.
        {"EAST", 170, 5, 85, 5, 40, 100},
        {"SOUTH", 250, 155, 5, 37, 128, 5},
        // The marker at the content's bottom-left corner.
        {"WEST", 85, 186, 170, 186, 40, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        settings.Config().SetString("controlsurface.orientation", c.orientation);
        settings.Dispatch();
        const g2dtest::Scene scene = this->Show(*view, std::string("surface-view-") + c.orientation);
        G2DTEST_EXPECT_PIXEL(scene.At(c.markerX, c.markerY), 255, 0, 0, 255);
        G2DTEST_EXPECT_PIXEL(scene.At(c.blueX, c.blueY), 0, 0, 255, 255);
        G2DTEST_EXPECT_PIXEL(scene.At(c.emptyX, c.emptyY), 0, 0, 0, 255);
    }

    // The filters act on the shown picture: inverted, grey, and contrast raised (saturating here).
    const struct {
        int filter;
        g2dtest::Pixel marker, background;
    } filters[] = {
        {1, {0, 255, 255, 255}, {255, 255, 0, 255}},
        {2, {54, 54, 54, 255}, {18, 18, 18, 255}},
        {3, {255, 0, 0, 255}, {0, 0, 255, 255}},
    };
    settings.Config().SetString("controlsurface.orientation", "NORTH");
    for (const auto& f : filters) {
        SCOPED_TRACE(testing::Message() << "filter " << f.filter);
        settings.Config().SetInt("controlsurface.filter", f.filter);
        settings.Dispatch();
        const g2dtest::Scene scene = this->Show(*view, "surface-view-filter" + std::to_string(f.filter));
        G2DTEST_EXPECT_PIXEL(scene.At(5, 37), f.marker.r, f.marker.g, f.marker.b, f.marker.a);
        G2DTEST_EXPECT_PIXEL(scene.At(250, 155), f.background.r, f.background.g, f.background.b,
                             f.background.a);
    }

    // Automatic orientation: this wide document stays upright in a wide view, and a tall one turns
    // WEST when that shows it larger; a square one always stays upright.
    settings.Config().SetInt("controlsurface.filter", 0);
    settings.Config().SetBool("controlsurface.orientation.auto", true);
    settings.Dispatch();
    const struct {
        float w, h;
        int orientation;
    } autos[] = {
        {100, 50, v::Orientation::NORTH}, {50, 100, v::Orientation::WEST}, {100, 100, v::Orientation::NORTH}};
    for (const auto& a : autos) {
        SCOPED_TRACE(testing::Message() << a.w << " x " << a.h);
        document->SetSize(a.w, a.h);
        view->RenderDocument(this->mContext.get(), *this->mGraphics);
        EXPECT_EQ(view->GetOrientation(), a.orientation);
    }
}

TYPED_TEST(ZBControlSurfaceViewScene, ScreenshotOfANewDocumentIsUprightAndUnfiltered) {
    ZBTestEnvironment settings(nullptr, false);
    ZBDocument::Ptr document = settings.MakeDocument();
    const v::ColorRGBA root(0.2f, 0.4f, 0.6f, 1.0f);
    document->SetColor(root);
    ZBControl::Ptr box(
        new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 10, 10), v::ColorRGBA(1, 0, 0, 1)));
    box->SetProperty("visible", true);
    box->SetProperty("background", true);
    box->SetProperty("outline", false);
    document->GetRoot()->AddChild(box);
    settings.Config().SetInt("controlsurface.filter", 1);
    settings.Config().SetString("controlsurface.orientation", "EAST");
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(settings));
    view->SetFrame({3, 4, 256, 192});

    const std::vector<uint8_t> pixels = view->Screenshot(1.0f, this->mContext.get(), *this->mGraphics, 1.0f);
    ASSERT_EQ(pixels.size(), 640u * 860u * 4u);
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 640 + x) * 4;
        return g2dtest::Pixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    };
    // Upright, unfiltered: the red marker top-left, the root colour everywhere else.
    G2DTEST_EXPECT_PIXEL(at(4, 4), 255, 0, 0, 255);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{20, 4}, {4, 20}, {639, 0}, {0, 859}, {639, 859}, {320, 430}})
        G2DTEST_EXPECT_PIXEL(at(x, y), 51, 102, 153, 255);
    // The view is back as it was.
    EXPECT_EQ(view->GetFrame(), (v::Rectangle<float>(3, 4, 256, 192)));
    EXPECT_EQ(view->GetOrientation(), v::Orientation::EAST);

    // At content scale 2 the buffer doubles each side.
    const std::vector<uint8_t> doubled = view->Screenshot(0.5f, this->mContext.get(), *this->mGraphics, 2.0f);
    EXPECT_EQ(doubled.size(), 640u * 860u * 4u);
    EXPECT_EQ(doubled[0], 255);
}

TYPED_TEST(ZBControlSurfaceViewScene, OneTexelPerPixelShowsTheTextureExactlyAndTranslucentRootsBlend) {
    ZBTestEnvironment context(nullptr, false);
    // A half-transparent red box over an opaque blue root, shown one texel per pixel.
    ZBDocument::Ptr document = MakeDocument(context, 256, 192, v::ColorRGBA(0, 0, 1, 1), false);
    context.document = document.get();
    ZBControl::Ptr box(
        new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 20, 20), v::ColorRGBA(1, 0, 0, 0.5f)));
    box->SetProperty("visible", true);
    box->SetProperty("background", true);
    box->SetProperty("outline", false);
    document->GetRoot()->AddChild(box);
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 256, 192});
    const std::vector<uint8_t> texels = view->Screenshot(1.0f, this->mContext.get(), *this->mGraphics, 1.0f);
    ASSERT_EQ(texels.size(), 256u * 192u * 4u);
    const g2dtest::Scene scene =
        this->Show(*view, "surface-view-one-to-one", v::ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(view->GetTexture()->GetSamplerState().magFilter, v::TextureMagFilter::NEAREST);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {10, 10}, {19, 19}, {20, 20}, {255, 191}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const size_t i = (static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4;
        G2DTEST_EXPECT_PIXEL(scene.At(x, y), texels[i], texels[i + 1], texels[i + 2], texels[i + 3]);
    }

    // Off the pixel grid the texture is filtered.
    view->SetFrame({0.5f, 0, 256, 192});
    this->Show(*view, "surface-view-off-grid");
    EXPECT_EQ(view->GetTexture()->GetSamplerState().magFilter, v::TextureMagFilter::LINEAR);

    // A translucent root still blends over what lies beneath: opaque black stays opaque.
    document->SetColor(v::ColorRGBA(0, 0, 1, 0.5f));
    view->SetFrame({0, 0, 256, 192});
    const g2dtest::Scene translucent = this->Show(*view, "surface-view-translucent-root");
    const g2dtest::Pixel p = translucent.At(100, 100);
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(p.r, 0);
    EXPECT_NEAR(p.b, 128, 1);
}

TYPED_TEST(ZBControlSurfaceViewScene, OversizedDocumentsAreCapped) {
    ZBTestEnvironment context(nullptr, false);
    // A root frame of 50,000 units: drawn scaled into the largest texture, with one warning.
    ZBDocument::Ptr document = MakeDocument(context, 50000, 50000, v::ColorRGBA(0, 0, 1, 1), true);
    context.document = document.get();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 50000, 50000});
    testsupport::LogCapture log("zb.ControlSurfaceView", Poco::Message::PRIO_DEBUG);
    const int cap = std::min(8192, this->mContext->GetCapabilities().maxTextureSize);
    for (int frame = 0; frame < 2; ++frame)
        view->RenderDocument(this->mContext.get(), *this->mGraphics);
    EXPECT_EQ(view->GetTextureSide(), cap);
    int warnings = 0;
    for (const std::string& line : log.Lines())
        warnings += line.find("exceeds the largest render texture") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);

    // Shown whole in a small view: the marker is 10/50000 of the picture, the rest blue.
    view->SetFrame({0, 0, 192, 192});
    const g2dtest::Scene scene = this->Show(*view, "surface-view-capped");
    G2DTEST_EXPECT_PIXEL(scene.At(100, 100), 0, 0, 255, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(191, 191), 0, 0, 255, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(200, 100), 0, 0, 0, 255);

    // A screenshot above the cap is refused with an error line and no buffer.
    log.Clear();
    EXPECT_TRUE(view->Screenshot(1.0f, this->mContext.get(), *this->mGraphics, 1.0f).empty());
    EXPECT_TRUE(log.ContainsPrefix("Cannot take a screenshot of 50000 x 50000 pixels"));
}

// The texture holds the document between frames and the next frame draws only what changed.
// Before each frame under test the texture is cleared to a colour no control draws: what keeps
// it was not drawn, and everything drawn must equal a fresh view's whole picture of the document.
TYPED_TEST(ZBControlSurfaceViewScene, AChangedValueRedrawsItsFrameAloneAsAWholeRedrawWould) {
    ZBTestEnvironment context(nullptr, false);
    ZBDocument::Ptr document = MakeDocument(context, 256, 192, v::ColorRGBA(0.2f, 0.2f, 0.25f, 1), false);
    context.document = document.get();
    const auto add = [](ZBControl::Ptr parent, ZBControlType::Type type, const v::Rectangle<float>& frame,
                        const v::ColorRGBA& colour) {
        ZBControl::Ptr control(new ZBControl(type, frame, colour));
        control->SetProperty("visible", true);
        control->SetProperty("frame", frame);
        control->SetProperty("background", true);
        parent->AddChild(control);
        return control;
    };
    ZBControl::Ptr root = document->GetRoot();
    // Translucent boxes under and over fader A, so the order of drawing shows in the pixels.
    add(root, ZBControlType::BOX, {4, 20, 60, 20}, v::ColorRGBA(0.9f, 0.5f, 0.1f, 0.6f));
    ZBControl::Ptr faderA =
        add(root, ZBControlType::FADER, {20, 8, 24, 100}, v::ColorRGBA(0.1f, 0.8f, 0.3f, 1));
    add(root, ZBControlType::BOX, {30, 80, 40, 16}, v::ColorRGBA(0.2f, 0.4f, 1.0f, 0.7f));
    ZBControl::Ptr faderB =
        add(root, ZBControlType::FADER, {120, 8, 24, 100}, v::ColorRGBA(0.8f, 0.8f, 0.3f, 1));
    // A's bar shows only while it is touched.
    faderA->SetProperty("barDisplay", int32_t{1});
    ZBControl::Ptr pager =
        add(root, ZBControlType::PAGER, {160, 110, 90, 76}, v::ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    for (const v::ColorRGBA& colour : {v::ColorRGBA(1, 0.3f, 0.3f, 1), v::ColorRGBA(0.3f, 1, 1, 1)}) {
        ZBControl::Ptr page = add(pager, ZBControlType::GROUP, {0, 0, 90, 76}, colour);
        add(page, ZBControlType::BOX, {10, 10, 40, 30}, colour);
    }
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 256, 192});
    view->RenderDocument(this->mContext.get(), *this->mGraphics);

    const g2dtest::Pixel unseen{255, 0, 255, 255};
    const v::Rectangle<int> all{0, 0, 256, 192};
    // Each frame: the redrawn rectangle (the changed frame grown by three pixels), all of the
    // document, or nothing.
    const struct Case {
        const char* what;
        std::function<void()> change;
        v::Rectangle<int> redrawn;
    } cases[] = {
        {"fader A's value, between two boxes",
         [&] { faderA->SetValue("x", 0.75f, ZBValueSource::TOUCH); },
         {17, 5, 30, 106}},
        {"fader B's value", [&] { faderB->SetValue("x", 0.25f, ZBValueSource::TOUCH); }, {117, 5, 30, 106}},
        {"a touch of fader A", [&] { faderA->SetTouchCount(1); }, {17, 5, 30, 106}},
        {"nothing", [] {}, {}},
        {"a property of fader A", [&] { faderA->SetProperty("color", v::ColorRGBA(1, 1, 1, 1)); }, all},
        {"a page switch", [&] { pager->SetCurrentPage(1, ZBValueSource::TOUCH); }, all},
        {"both faders' values after it",
         [&] {
             faderA->SetValue("x", 0.1f, ZBValueSource::TOUCH);
             faderB->SetValue("x", 0.9f, ZBValueSource::TOUCH);
         },
         {17, 5, 130, 106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        v::TextureUtil::GetInstance().Clear(view->GetTexture(), v::ColorRGBA(1, 0, 1, 1));
        view->RenderDocument(this->mContext.get(), *this->mGraphics);
        const std::vector<uint8_t> kept = gltest::ReadTextureRGBA<TypeParam>(
            this->mDevice, this->mContext.get(), view->GetTexture()->GetResource());
        v::RefPtr<ZBControlSurfaceView> fresh(new ZBControlSurfaceView(context));
        fresh->SetFrame({0, 0, 256, 192});
        fresh->RenderDocument(this->mContext.get(), *this->mGraphics);
        const std::vector<uint8_t> whole = gltest::ReadTextureRGBA<TypeParam>(
            this->mDevice, this->mContext.get(), fresh->GetTexture()->GetResource());
        const std::size_t side = static_cast<std::size_t>(view->GetTextureSide());
        ASSERT_EQ(kept.size(), side * side * 4);
        ASSERT_EQ(whole.size(), kept.size());
        // The box around the drawn pixels, and how many drawn pixels differ from the whole picture.
        int left = 256, top = 192, right = 0, bottom = 0, differing = 0;
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 256; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4;
                if (kept[i] == unseen.r && kept[i + 1] == unseen.g && kept[i + 2] == unseen.b &&
                    kept[i + 3] == unseen.a)
                    continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
                differing += std::memcmp(&kept[i], &whole[i], 4) != 0 ? 1 : 0;
            }
        }
        const v::Rectangle<int> drawn =
            right > left ? v::Rectangle<int>(left, top, right - left, bottom - top) : v::Rectangle<int>();
        EXPECT_EQ(drawn, c.redrawn);
        EXPECT_EQ(differing, 0);
    }
}

// An opaque picture is drawn without blending, so what lay beneath does not show through it: the
// view answers which window rectangles it replaces whole, and there two different grounds give the
// same pixels. Rectangles that reach off the picture (which starts half a pixel into one) and, at
// a scale other than one, those short of a pixel's margin within it are not replaced, nor is
// anything under a translucent picture.
TYPED_TEST(ZBControlSurfaceViewScene, AnOpaquePictureReplacesTheRectanglesItCovers) {
    ZBTestEnvironment context(nullptr, false);
    ZBDocument::Ptr document = MakeDocument(context, 200, 150, v::ColorRGBA(0, 0, 1, 1), true);
    context.document = document.get();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({20.5f, 10, 200, 150});
    const struct Case {
        v::Rectangle<int> rect;
        float scale;
        bool replaced;
        // Whether some pixel of the rectangle lies off the picture (drawn at scale 1).
        bool showsGround;
    } cases[] = {
        {{30, 20, 50, 50}, 1, true, false},   {{21, 10, 10, 10}, 1, true, false},
        {{200, 100, 20, 50}, 1, true, false}, {{0, 0, 256, 192}, 1, false, true},
        {{15, 20, 10, 10}, 1, false, true},   {{20, 20, 10, 10}, 1, false, false},
        {{200, 100, 22, 10}, 1, false, true}, {{100, 155, 10, 10}, 1, false, true},
        {{30, 20, 0, 10}, 1, false, false},   {{22, 11, 10, 10}, 2, true, false},
        {{21, 10, 10, 10}, 2, false, false},  {{201, 100, 20, 10}, 2, false, false},
    };
    const g2dtest::Scene red = this->Show(*view, "surface-view-over-red", v::ColorRGBA(1, 0, 0, 1));
    const g2dtest::Scene green = this->Show(*view, "surface-view-over-green", v::ColorRGBA(0, 1, 0, 1));
    const auto differing = [&](const v::Rectangle<int>& r) {
        int count = 0;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                const g2dtest::Pixel a = red.At(x, y);
                const g2dtest::Pixel b = green.At(x, y);
                count += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ? 1 : 0;
            }
        }
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << ", " << c.rect.y << ", " << c.rect.w << " x "
                                        << c.rect.h << " at scale " << c.scale);
        this->mGraphics->SetScale(c.scale);
        EXPECT_EQ(view->ReplacesBeneath(*this->mGraphics, c.rect), c.replaced);
        this->mGraphics->SetScale(1);
        if (c.replaced && c.scale == 1)
            EXPECT_EQ(differing(c.rect), 0);
        if (c.showsGround)
            EXPECT_GT(differing(c.rect), 0);
    }

    // Through a translucent picture the ground shows: nothing is replaced.
    document->SetColor(v::ColorRGBA(0, 0, 1, 0.5f));
    const g2dtest::Scene translucent =
        this->Show(*view, "surface-view-translucent-over-red", v::ColorRGBA(1, 0, 0, 1));
    EXPECT_NE(translucent.At(100, 100).r, 0);
    for (const Case& c : cases)
        EXPECT_FALSE(view->ReplacesBeneath(*this->mGraphics, c.rect));
}

} // namespace

namespace {

// OpenGL ES cannot read textures back: the screenshot says so and gives no buffer.
template <typename B>
class ZBControlSurfaceViewNoReadBack : public g2dtest::SceneTest<B> {};
using NoReadBackBackends = testing::Types<gltest::es2Backend>;
TYPED_TEST_SUITE(ZBControlSurfaceViewNoReadBack, NoReadBackBackends, gltest::BackendNames);

TYPED_TEST(ZBControlSurfaceViewNoReadBack, ScreenshotLogsAndGivesNothing) {
    ZBTestEnvironment context(nullptr, false);
    ZBDocument::Ptr document = MakeDocument(context, 64, 32, v::ColorRGBA(0, 0, 1, 1), true);
    context.document = document.get();
    v::RefPtr<ZBControlSurfaceView> view(new ZBControlSurfaceView(context));
    view->SetFrame({0, 0, 256, 192});
    testsupport::LogCapture log("zb.ControlSurfaceView");
    EXPECT_TRUE(view->Screenshot(1.0f, this->mContext.get(), *this->mGraphics, 1.0f).empty());
    EXPECT_EQ(log.Count("Cannot retrieve texture data from render context!"), 1);
    EXPECT_EQ(view->GetFrame(), (v::Rectangle<float>(0, 0, 256, 192)));
}

} // namespace
