#include "TestSupport.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorHost.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUIScrollPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Rect = v::Rectangle<float>;

constexpr int kLeftControl = 341;
constexpr int kLeftShift = 340;

// A context whose main window is a windowless display the test presses modifier keys on.
class DisplayHost : public editortest::TestContext {
public:
    v::Display* GetMainDisplay() override { return &display; }

    guitest::WindowlessDisplay<800, 600> display;
};

// A 400 x 300 document shown in an 800 x 600 canvas at UI scale 1.
struct Canvas : ::testing::Test {
    DisplayHost host;
    ZBDocument::Ptr document{new ZBDocument()};
    ZBEditorControlSurfaceView::Ptr canvas;

    void SetUp() override {
        document->SetSize(400, 300);
        canvas = new ZBEditorControlSurfaceView(host, nullptr, document.get());
        canvas->SetFrame(Rect(0, 0, 800, 600));
        canvas->UpdateLayout();
    }
    void TearDown() override {
        canvas = nullptr;
        document->Clear();
    }
};

TEST_F(Canvas, LaysOutViewportLimitsAndOriginWithRulersAndBothBars) {
    EXPECT_EQ(canvas->GetViewport(), Rect(20, 20, 765, 565));
    const auto limits = canvas->GetScrollLimits();
    EXPECT_FLOAT_EQ(limits.lowest.x, -252);
    EXPECT_FLOAT_EQ(limits.highest.x, 657);
    EXPECT_FLOAT_EQ(limits.lowest.y, 20 + 128 - 300);
    EXPECT_FLOAT_EQ(limits.highest.y, 20 + 565 - 128);
    // A fresh layout centres: 202.5 and 152.5 rounded down.
    EXPECT_FLOAT_EQ(canvas->GetOrigin().x, 202);
    EXPECT_FLOAT_EQ(canvas->GetOrigin().y, 152);
    EXPECT_TRUE(canvas->GetCorner()->IsVisible());
    EXPECT_EQ(canvas->GetVerticalScrollbar()->GetFrame().h, 600 - 20 - 15);
    EXPECT_EQ(canvas->GetHorizontalScrollbar()->GetFrame().w, 800 - 20 - 15);
    EXPECT_EQ(canvas->GetVerticalScrollbar()->GetMargins().top, 20);
    EXPECT_EQ(canvas->GetHorizontalScrollbar()->GetMargins().left, 20);
    // The knob shows the viewport's share of the scrolled range.
    EXPECT_FLOAT_EQ(canvas->GetHorizontalScrollbar()->GetKnobSize(), 765.0f / (909 + 765));
    EXPECT_NEAR(canvas->GetHorizontalScrollbar()->GetPosition(), (657 - 202.5) / 909, 1e-5);
    // Coordinates map both ways through origin and zoom.
    EXPECT_EQ(canvas->ContainerToView({10, 10}), glm::vec2(212, 162));
    EXPECT_EQ(canvas->ViewToContainer({212, 162}), glm::vec2(10, 10));
    EXPECT_EQ(canvas->GetVisibleRect(), Rect(20 - 202, 20 - 152, 765, 565));
}

TEST_F(Canvas, ScrollBarsAndWheelScrollWithinTheLimits) {
    canvas->GetHorizontalScrollbar()->SetPosition(0);
    canvas->ApplyScrollbars();
    EXPECT_FLOAT_EQ(canvas->GetOrigin().x, 657);
    // A dragged bar scrolls through its change event.
    v::GUIScrollbar* bar = canvas->GetHorizontalScrollbar();
    bar->SetPosition(1);
    bar->Changed.Notify(bar);
    EXPECT_FLOAT_EQ(canvas->GetOrigin().x, -252);
    // Far beyond the limits is clamped back.
    canvas->ScrollTo({5000, -5000});
    EXPECT_FLOAT_EQ(canvas->GetOrigin().x, 657);
    EXPECT_FLOAT_EQ(canvas->GetOrigin().y, -152);

    // The plain wheel moves the vertical bar by a knob per unit, toward the start for positive.
    canvas->CenterOn({200, 150});
    const float y = canvas->GetOrigin().y;
    canvas->OnScroll(400, 300, 0, 1);
    EXPECT_GT(canvas->GetOrigin().y, y);
    EXPECT_FLOAT_EQ(canvas->GetOrigin().x, 202);
    // With Shift it moves the horizontal bar instead.
    host.display.OnKeyDown(kLeftShift, 1);
    canvas->OnScroll(400, 300, 0, 1);
    EXPECT_GT(canvas->GetOrigin().x, 202);
    host.display.OnKeyUp(kLeftShift);
}

TEST_F(Canvas, CtrlWheelZoomsAboutThePointerUpToTheLimit) {
    // The canvas sits at (30, 25) in its window: the pointer's GUI point is offset by that.
    canvas->SetFrame(Rect(30, 25, 800, 600));
    const glm::vec2 pointer{300, 250};
    const glm::vec2 gui = pointer + glm::vec2(30, 25);
    const glm::vec2 under = canvas->ViewToContainer(pointer);
    host.display.OnKeyDown(kLeftControl, 2);
    canvas->OnScroll(gui.x, gui.y, 0, 1);
    EXPECT_FLOAT_EQ(document->GetZoom(), std::exp(0.5f));
    EXPECT_FLOAT_EQ(canvas->GetZoom(), std::exp(0.5f));
    // The same container point stays under the pointer, to the pixel the origin is rounded to.
    const glm::vec2 after = canvas->ViewToContainer(pointer);
    EXPECT_NEAR(after.x, under.x, 1.0 / std::exp(0.5));
    EXPECT_NEAR(after.y, under.y, 1.0 / std::exp(0.5));

    // Ctrl and Shift together do nothing.
    host.display.OnKeyDown(kLeftShift, 3);
    const glm::vec2 origin = canvas->GetOrigin();
    canvas->OnScroll(gui.x, gui.y, 0, 1);
    EXPECT_FLOAT_EQ(document->GetZoom(), std::exp(0.5f));
    EXPECT_EQ(canvas->GetOrigin(), origin);
    host.display.OnKeyUp(kLeftShift);

    // At the largest zoom nothing changes.
    document->SetZoom(10);
    const glm::vec2 at10 = canvas->GetOrigin();
    canvas->OnScroll(gui.x, gui.y, 0, 1);
    EXPECT_FLOAT_EQ(document->GetZoom(), 10);
    EXPECT_EQ(canvas->GetOrigin(), at10);
    host.display.OnKeyUp(kLeftControl);

    // The magnify gesture zooms the same way, by e to its amount.
    document->SetZoom(1);
    const glm::vec2 before = canvas->ViewToContainer(pointer);
    v::Display::MagnifyEventData magnify{gui.x, gui.y, -0.5f, 0};
    host.display.MagnifyEvent.Notify(&host.display, magnify);
    EXPECT_FLOAT_EQ(document->GetZoom(), std::exp(-0.5f));
    EXPECT_NEAR(canvas->ViewToContainer(pointer).x, before.x, 1.0 / std::exp(-0.5));
}

TEST_F(Canvas, GridOriginCentresTheGridInTheContainer) {
    struct Case {
        float width, height;
        glm::vec2 origin;
    };
    for (const Case& c : {Case{410, 300, {5, 0}}, Case{400, 300, {0, 0}}, Case{415, 330, {7.5f, 5}}}) {
        document->SetSize(c.width, c.height);
        EXPECT_EQ(canvas->GetGridOrigin(), c.origin) << c.width << " x " << c.height;
    }
}

TEST_F(Canvas, EntersAndLeavesContainersPagesWithTheirPager) {
    ZBControl::Ptr root = document->GetRoot();
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    group->SetFrame(Rect(10, 10, 300, 200));
    root->AddChild(group);
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    group->AddChild(pager);
    ASSERT_GE(pager->GetChildren().size(), 2u);
    ZBControl::Ptr button = ZBControlFactory::CreateControl(ZBControlType::BUTTON);
    root->AddChild(button);
    document->Init();
    pager->SetCurrentPage(1, 0);
    ASSERT_EQ(pager->GetCurrentPage(), 1);
    int changes = 0;
    struct Counter {
        int* count;
        bool On(void*, v::VoidEventArg&) {
            ++*count;
            return false;
        }
    } counter{&changes};
    document->ContainerChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));

    // Only one selected GROUP or PAGER is entered.
    document->GetSelection().Add(button);
    canvas->EnterContainer();
    document->GetSelection().Add(group);
    canvas->EnterContainer();
    EXPECT_EQ(changes, 0);
    document->GetSelection().Clear();
    document->GetSelection().Add(group);
    canvas->EnterContainer();
    EXPECT_EQ(document->GetCurrentContainer(), group);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    // A PAGER is entered on its shown page.
    document->GetSelection().Add(pager);
    canvas->EnterContainer();
    EXPECT_EQ(document->GetCurrentContainer(), pager->GetChildren()[1]);
    // Leaving the page leaves its PAGER too.
    canvas->ExitContainer();
    EXPECT_EQ(document->GetCurrentContainer(), group);
    canvas->ExitContainer();
    EXPECT_EQ(document->GetCurrentContainer(), root);
    changes = 0;
    canvas->ExitContainer();
    EXPECT_EQ(document->GetCurrentContainer(), root);
    EXPECT_EQ(changes, 0);
    document->ContainerChanged.RemoveHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
}

TEST_F(Canvas, FollowsItsDocumentAndDoesNothingWithoutOne) {
    // A container of another size recentres the canvas.
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    group->SetFrame(Rect(0, 0, 100, 100));
    document->GetRoot()->AddChild(group);
    canvas->ScrollTo({600, 400});
    document->SetCurrentContainer(group);
    canvas->UpdateLayout();
    EXPECT_EQ(canvas->GetScrollPosition(), glm::vec2(0.5f, 0.5f));

    ZBDocument::Ptr other(new ZBDocument());
    other->SetZoom(2);
    canvas->SetDocument(other.get());
    EXPECT_EQ(canvas->GetZoom(), 2);
    document->SetZoom(3); // the old document is no longer followed
    EXPECT_EQ(canvas->GetZoom(), 2);
    other->SetZoom(0.5f);
    EXPECT_EQ(canvas->GetZoom(), 0.5f);

    canvas->SetDocument(nullptr);
    const glm::vec2 origin = canvas->GetOrigin();
    canvas->ScrollTo({0, 0});
    canvas->OnScroll(10, 10, 1, 1);
    canvas->EnterContainer();
    canvas->ExitContainer();
    EXPECT_EQ(canvas->GetOrigin(), origin);
    other->Clear();
}

// Settings reach the canvas through the notification queue of the context it is handed.
struct CanvasSettings : ::testing::Test {
    void SetUp() override { document->SetSize(400, 300); }
    void TearDown() override { document->Clear(); }
    void Dispatch() { settings.Dispatch(); }
    ZBEditorControlSurfaceView::Ptr MakeCanvas() {
        ZBEditorControlSurfaceView::Ptr canvas(
            new ZBEditorControlSurfaceView(settings, nullptr, document.get()));
        canvas->SetFrame(Rect(0, 0, 800, 600));
        canvas->UpdateLayout();
        return canvas;
    }

    editortest::TestContext settings;
    ZBDocument::Ptr document{new ZBDocument()};
};

TEST_F(CanvasSettings, RulersOffMoveViewportAndBarsToTheEdges) {
    ZBEditorControlSurfaceView::Ptr canvas = MakeCanvas();
    settings.Config().SetBool("editor.rulers", false);
    Dispatch();
    EXPECT_FALSE(canvas->AreRulersVisible());
    EXPECT_EQ(canvas->GetViewport(), Rect(0, 0, 785, 585));
    EXPECT_EQ(canvas->GetVerticalScrollbar()->GetMargins().top, 0);
    EXPECT_EQ(canvas->GetHorizontalScrollbar()->GetMargins().left, 0);
    EXPECT_EQ(canvas->GetVerticalScrollbar()->GetFrame().h, 585);
    // The other settings follow too; keys of others are ignored.
    settings.Config().SetBool("editor.grid", false);
    settings.Config().SetBool("editor.grid.snap", false);
    settings.Config().SetInt("editor.grid.style", 2);
    settings.Config().SetString("editor.grid.color", "FF000080");
    settings.Config().SetBool("editor.nav.group.alt", true);
    settings.Config().SetBool("editor.other", true);
    Dispatch();
    EXPECT_FALSE(canvas->IsGridVisible());
    EXPECT_FALSE(canvas->IsSnapToGrid());
    EXPECT_EQ(canvas->GetGridStyle(), 2);
    EXPECT_EQ(canvas->GetGridColor(), v::ColorRGBA::FromHexString("FF000080"));
    EXPECT_TRUE(canvas->IsPagerTabsAltOnly());
    const size_t handlers = settings.Queue().CountHandlers();
    canvas = nullptr;
    EXPECT_EQ(settings.Queue().CountHandlers(), handlers - 1);
}

TEST_F(CanvasSettings, GridStepsOutsideTheOptionRangeAreClampedWithOneLogLine) {
    testsupport::LogCapture log("zb.EditorControlSurfaceView");
    for (int step : {0, -5}) {
        log.Clear();
        settings.Config().SetInt("editor.grid.step", step);
        Dispatch();
        ZBEditorControlSurfaceView::Ptr canvas = MakeCanvas();
        EXPECT_EQ(canvas->GetGridStep(), 5) << step;
        EXPECT_EQ(log.Lines().size(), 1u) << step;
        EXPECT_TRUE(std::isfinite(canvas->GetGridOrigin().x));
        EXPECT_TRUE(std::isfinite(canvas->GetGridOrigin().y));
    }
    settings.Config().SetInt("editor.grid.step", 20);
    Dispatch();
    ZBEditorControlSurfaceView::Ptr canvas = MakeCanvas();
    log.Clear();
    for (int step : {0, -5}) {
        settings.Config().SetInt("editor.grid.step", step);
        Dispatch();
        EXPECT_EQ(canvas->GetGridStep(), 5) << step;
        EXPECT_TRUE(std::isfinite(canvas->GetGridOrigin().x));
    }
    EXPECT_EQ(log.Lines().size(), 2u);
    // Above the range is clamped too; inside it is taken as it is, without a word.
    settings.Config().SetInt("editor.grid.step", 500);
    Dispatch();
    EXPECT_EQ(canvas->GetGridStep(), 100);
    log.Clear();
    settings.Config().SetInt("editor.grid.step", 30);
    Dispatch();
    EXPECT_EQ(canvas->GetGridStep(), 30);
    EXPECT_NEAR(canvas->GetGridOrigin().x, 5, 1e-4); // 400 by 30: 10 left over
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
