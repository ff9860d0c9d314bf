// The drag handle: a drag through the GUI's pointer path changes the target's height by the
// pointer's way, kept between 100 and 800 pixels; the width stays.

#include "views/ZBResizeView.h"

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"

#include <gtest/gtest.h>

namespace {

class ResizeViewTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        target = new v::GUIView({0.0f, 0.0f, 300.0f, 200.0f}, v::ColorRGBA::black);
        gui->AddView(target);
        target->Release();
        handle = new ZBResizeView(target);
        handle->SetFrame({0.0f, 500.0f, 300.0f, 10.0f});
        gui->AddView(handle);
        handle->Release();
    }
    void TearDown() override {
        gui->RemoveView(handle);
        if (target != nullptr)
            gui->RemoveView(target);
        g2dtest::RecordingTest::TearDown();
    }
    void Send(int phase, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = 150.0f;
        p.y = y;
        gui->DeliverPointer(p);
    }

    guitest::WindowlessDisplay<400, 1000> display;
    v::GUI* gui = nullptr;
    v::GUIView* target = nullptr;
    ZBResizeView* handle = nullptr;
};

TEST_F(ResizeViewTest, ADragChangesTheTargetsHeightWithinItsRange) {
    EXPECT_TRUE(handle->GetFlag(v::GUIViewFlag::TAKES_POINTERS));
    EXPECT_TRUE(handle->GetFlag(v::GUIViewFlag::HOVER_TRACKING));
    struct Case {
        float to;
        float height;
    };
    // The press is at y 505; each move is measured from there, against the height at the press.
    const Case cases[] = {{555.0f, 250.0f}, {455.0f, 150.0f}, {-400.0f, 100.0f}, {995.0f, 690.0f}};
    Send(v::Pointer::DOWN, 505.0f);
    for (const Case& c : cases) {
        Send(v::Pointer::MOVE, c.to);
        EXPECT_EQ(target->GetFrame().h, c.height) << "to " << c.to;
        EXPECT_EQ(target->GetFrame().w, 300.0f) << "to " << c.to;
    }
    Send(v::Pointer::UP, 995.0f);

    // A second drag starts from the height the first left: far down stops at 800.
    Send(v::Pointer::DOWN, 505.0f);
    Send(v::Pointer::MOVE, 900.0f);
    EXPECT_EQ(target->GetFrame().h, 800.0f);
    Send(v::Pointer::UP, 900.0f);
}

TEST_F(ResizeViewTest, HoveringShowsTheResizeCursorAcrossTheHandle) {
    const int before = display.GetCursorKind();
    handle->OnHoverBegin();
    EXPECT_EQ(display.GetCursorKind(), ZBResizeView::kVerticalResizeCursor);
    handle->OnHoverEnd();
    EXPECT_EQ(display.GetCursorKind(), before);
    // A handle higher than wide resizes across.
    handle->SetSize(10.0f, 300.0f);
    handle->OnHoverBegin();
    EXPECT_EQ(display.GetCursorKind(), ZBResizeView::kHorizontalResizeCursor);
    handle->OnHoverEnd();
    EXPECT_EQ(display.GetCursorKind(), before);
}

TEST_F(ResizeViewTest, AHandleWithoutTargetOrWhoseTargetDiedDoesNothing) {
    gui->RemoveView(target);
    target = nullptr;
    EXPECT_EQ(handle->GetTarget(), nullptr);
    Send(v::Pointer::DOWN, 505.0f);
    Send(v::Pointer::MOVE, 700.0f);
    Send(v::Pointer::UP, 700.0f);
    EXPECT_EQ(handle->GetTarget(), nullptr);
}

// A handle removed while the pointer rested on it left the resize cursor on.
TEST_F(ResizeViewTest, AHandleTakenOutUnderThePointerGivesTheCursorBack) {
    const int before = display.GetCursorKind();
    const size_t depth = display.GetCursorStackSize();
    Send(v::Pointer::MOVE, 505.0f);
    handle->OnHoverBegin();
    ASSERT_EQ(display.GetCursorKind(), ZBResizeView::kVerticalResizeCursor);
    const ZBResizeView::Ptr keep(handle, true);
    gui->RemoveView(handle);
    EXPECT_EQ(display.GetCursorKind(), before);
    EXPECT_EQ(display.GetCursorStackSize(), depth);
    // The hover's end, reported later, pops nothing more.
    handle->OnHoverEnd();
    EXPECT_EQ(display.GetCursorStackSize(), depth);
    gui->AddView(handle);
}

} // namespace
