/*
 * Tests a view split in two panes by a divider, and a titled section that grows with its rows,
 * mostly by comparing ratios and frames. The split ratio shares out the room the divider leaves,
 * and a drag or double click on the divider changes it. Frames are brought up to date by
 * LayoutIfNeeded, so a test lays out before it reads or presses a divider that has moved. The
 * section tests add rows to the header or content and check the sizes that result.
 */
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include <v_display/v_Display.h>
#include <v_display/v_Pointer.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUISection.h>
#include <v_gui/v_GUISplitView.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using v::GUISplitView;
using v::GUIView;
using Rect = v::Rectangle<float>;

using CursorDisplay = guitest::WindowlessDisplay<800, 600>;

// A split view at (20, 30) inside a holder at (5, 5), so GUI space and view space differ.
struct SplitFixture {
    v::RefPtr<GUIView> holder{new GUIView({5, 5, 700, 700}, v::ColorRGBA(0.0f, 0.0f))};
    GUISplitView* split = new GUISplitView();

    // The default width of 409 leaves 400 for the panes beside the 9-wide divider, so a ratio of
    // 0.25 means a pane of 100.
    explicit SplitFixture(float w = 409, float h = 200) {
        split->SetFrame({20, 30, w, h});
        holder->AddView(split);
        split->Release();
        split->LayoutIfNeeded();
    }
    // View coordinates to GUI space.
    float GX(float x) const { return x + 25; }
    float GY(float y) const { return y + 35; }
    void Batch(int phase, float x, float y, int clicks = 1) {
        v::Pointer p;
        p.phase = phase;
        p.x = GX(x);
        p.y = GY(y);
        p.clickCount = clicks;
        // Hands over a batch of one sample without the GUI's own delivery, so the drag state a
        // test sees comes from the split view alone.
        split->OnPointers({p});
    }
    // Sends just the second click of the pair; the click count of 2 is what marks it as a double
    // click.
    void DoubleClick(float x, float y) {
        Batch(v::Pointer::DOWN, x, y, 2);
        Batch(v::Pointer::UP, x, y, 2);
    }
};

TEST(GUISplitView, SetSplitSharesByWeightsAndCollapsesAtTheEnds) {
    SplitFixture f;
    f.split->SetSplit(0.25f);
    EXPECT_EQ(f.split->GetFirstPane()->GetSizing().widthWeight, 25.0f);
    // The ratio goes into the width and height weights alike, so it holds for panes side by side
    // and for stacked ones.
    EXPECT_EQ(f.split->GetFirstPane()->GetSizing().heightWeight, 25.0f);
    EXPECT_EQ(f.split->GetSecondPane()->GetSizing().widthWeight, 75.0f);
    EXPECT_TRUE(f.split->GetFirstPane()->IsVisible());
    EXPECT_TRUE(f.split->GetSecondPane()->IsVisible());
    f.split->LayoutIfNeeded();
    EXPECT_EQ(f.split->GetFirstPane()->GetFrame(), Rect(0, 0, 100, 200));
    EXPECT_EQ(f.split->GetSplitter()->GetFrame(), Rect(100, 0, 9, 200));

    f.split->SetSplit(-1.0f);
    // The ratio is clamped to 0..1, and at either end the pane without room is hidden, not just
    // shrunk.
    EXPECT_EQ(f.split->GetSplit(), 0.0f);
    EXPECT_FALSE(f.split->GetFirstPane()->IsVisible());
    EXPECT_TRUE(f.split->GetSecondPane()->IsVisible());
    EXPECT_EQ(f.split->GetFirstPane()->GetSizing().widthWeight, 25.0f); // weights left alone
    f.split->SetSplit(2.0f);
    EXPECT_TRUE(f.split->GetFirstPane()->IsVisible());
    EXPECT_FALSE(f.split->GetSecondPane()->IsVisible());
}

TEST(GUISplitView, DraggingTheDividerHoldsItsMiddle) {
    SplitFixture f;
    // The divider sits at 200..209 at ratio 0.5.
    f.Batch(v::Pointer::DOWN, 204, 50);
    EXPECT_TRUE(f.split->IsDragging());
    f.Batch(v::Pointer::MOVE, 104.5f, 50);
    // (104.5 - 4.5) / 400 = 0.25, where 4.5 is half the divider. The press at 204 was half a unit
    // off the middle, and that offset is not carried into the drag.
    EXPECT_FLOAT_EQ(f.split->GetSplit(), 0.25f);
    f.Batch(v::Pointer::MOVE, -50, 50);
    // Collapsing a pane does not end the drag, so the same press can pull the pane out again.
    EXPECT_EQ(f.split->GetSplit(), 0.0f);
    EXPECT_FALSE(f.split->GetFirstPane()->IsVisible());
    f.Batch(v::Pointer::MOVE, 304.5f, 50);
    EXPECT_FLOAT_EQ(f.split->GetSplit(), 0.75f);
    EXPECT_TRUE(f.split->GetFirstPane()->IsVisible());
    f.Batch(v::Pointer::UP, 304.5f, 50);
    EXPECT_FALSE(f.split->IsDragging());
    f.Batch(v::Pointer::MOVE, 104.5f, 50);
    EXPECT_FLOAT_EQ(f.split->GetSplit(), 0.75f);
}

TEST(GUISplitView, PressesOffTheDividerAndCancelsStartOrKeepNoDrag) {
    SplitFixture f;
    f.Batch(v::Pointer::DOWN, 50, 50);
    EXPECT_FALSE(f.split->IsDragging());
    f.Batch(v::Pointer::MOVE, 104.5f, 50);
    EXPECT_EQ(f.split->GetSplit(), 0.5f);

    f.Batch(v::Pointer::DOWN, 204, 50);
    ASSERT_TRUE(f.split->IsDragging());
    f.Batch(v::Pointer::CANCEL, 204, 50);
    EXPECT_FALSE(f.split->IsDragging());
    f.Batch(v::Pointer::MOVE, 104.5f, 50);
    EXPECT_EQ(f.split->GetSplit(), 0.5f);

    // A view no wider than its divider starts no drag (the ratio would divide by zero).
    SplitFixture narrow(9, 50);
    narrow.Batch(v::Pointer::DOWN, 4, 10);
    EXPECT_FALSE(narrow.split->IsDragging());
    narrow.Batch(v::Pointer::MOVE, 6, 10);
    EXPECT_EQ(narrow.split->GetSplit(), 0.5f);
}

TEST(GUISplitView, DoubleClickCollapsesTheSmallerSideAndRestores) {
    SplitFixture f;
    f.split->SetSplit(0.3f);
    f.split->LayoutIfNeeded();
    // 0.3 x 400 = 120, and 4 more lands inside the divider at 120..129.
    const float divider = f.split->GetSplitter()->GetFrame().x + 4;
    f.DoubleClick(divider, 50);
    EXPECT_EQ(f.split->GetSplit(), 0.0f);
    EXPECT_FALSE(f.split->IsDragging());
    f.split->LayoutIfNeeded();
    // The divider now sits at the left edge, so its position is read again after the layout.
    f.DoubleClick(f.split->GetSplitter()->GetFrame().x + 4, 50);
    EXPECT_FLOAT_EQ(f.split->GetSplit(), 0.3f);

    // After a double click, a press on a pane and a move leave the divider alone.
    f.Batch(v::Pointer::DOWN, 300, 50);
    f.Batch(v::Pointer::MOVE, 350, 50);
    EXPECT_FLOAT_EQ(f.split->GetSplit(), 0.3f);

    // Exactly 0.5 collapses the second pane.
    SplitFixture half;
    half.DoubleClick(204, 50);
    EXPECT_EQ(half.split->GetSplit(), 1.0f);
    EXPECT_FALSE(half.split->GetSecondPane()->IsVisible());

    // A ratio the owner set to 0 restores the initial saved ratio of 0.5.
    SplitFixture owned;
    owned.split->SetSplit(0.0f);
    owned.split->LayoutIfNeeded();
    owned.DoubleClick(owned.split->GetSplitter()->GetFrame().x + 4, 50);
    EXPECT_EQ(owned.split->GetSplit(), 0.5f);
}

TEST(GUISplitView, TheDividerIsHitAsTheSplitView) {
    SplitFixture f;
    auto* child = new GUIView({0, 0, 10, 10}, v::ColorRGBA(0.0f, 0.0f));
    child->SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    f.split->GetFirstPane()->AddView(child);
    child->Release();
    f.split->LayoutIfNeeded();
    const int takes = v::GUIViewFlag::TAKES_POINTERS;
    // HitTest takes a point in the space of the view's parent: this call on the holder adds 5 + 20
    // and 5 + 30, while the split view's own call further down adds just 20 and 30.
    EXPECT_EQ(f.holder->HitTest({25 + 204, 35 + 50}, takes), f.split);
    EXPECT_EQ(f.holder->HitTest({25 + 50, 35 + 50}, takes), child); // the owner's view fills the pane
    // A hidden divider is neither hit nor double-clicked.
    f.split->GetSplitter()->SetVisible(false);
    EXPECT_EQ(f.split->HitTest({20 + 204, 30 + 50}, v::GUIViewFlag::HOVER_TRACKING), nullptr);
    f.DoubleClick(204, 50);
    EXPECT_EQ(f.split->GetSplit(), 0.5f);
}

TEST(GUISplitView, StackedPanesAndTheResizeCursor) {
    // Declared before the split view, so it is destroyed after the view whose divider sets its
    // cursor.
    CursorDisplay display;
    v::Display::SetCurrent(&display);
    SplitFixture f(300, 409);
    f.split->SetScale(2.0f);
    f.split->SetVertical(1);
    // 9 x 2 = 18. SetVertical changes the divider's size and sizing modes at once, before the next
    // layout.
    EXPECT_EQ(f.split->GetSplitter()->GetFrame().h, 18.0f);
    EXPECT_EQ(f.split->GetSplitter()->GetSizing().widthMode, v::GUISizing::FILL);
    EXPECT_EQ(f.split->GetSplitter()->GetSizing().heightMode, v::GUISizing::FIXED);
    f.split->LayoutIfNeeded();
    EXPECT_GT(f.split->GetSplitter()->GetFrame().w, f.split->GetSplitter()->GetFrame().h);

    const int before = display.GetCursorKind();
    f.split->GetSplitter()->OnHoverBegin();
    // Stacked panes use kind 8 and panes side by side kind 7; the end of the hover puts the
    // earlier kind back.
    EXPECT_EQ(display.GetCursorKind(), 8);
    f.split->GetSplitter()->OnHoverEnd();
    EXPECT_EQ(display.GetCursorKind(), before);

    f.split->SetVertical(0);
    EXPECT_EQ(f.split->GetSplitter()->GetFrame().w, 18.0f);
    f.split->LayoutIfNeeded();
    f.split->GetSplitter()->OnHoverBegin();
    EXPECT_EQ(display.GetCursorKind(), 7);
    f.split->GetSplitter()->OnHoverEnd();
}

TEST(GUISplitView, StackedDragUsesTheHeight) {
    // With 409 as the height, the divider lies at 200..209 in y, so the 104.5 of the sideways drag
    // gives 0.25 here too while x stays the same.
    SplitFixture f(200, 409);
    f.split->SetVertical(1);
    f.split->LayoutIfNeeded();
    f.Batch(v::Pointer::DOWN, 50, 204);
    f.Batch(v::Pointer::MOVE, 50, 104.5f);
    EXPECT_FLOAT_EQ(f.split->GetSplit(), 0.25f);
}

// --- Section

struct SectionFixture {
    v::RefPtr<GUIView> holder{new GUIView({0, 0, 300, 600}, v::ColorRGBA(0.0f, 0.0f))};
    v::GUISection* section = new v::GUISection();

    SectionFixture() {
        auto* layout = new v::GUILayoutVertical();
        // The section has no sizing of its own, so it takes this default: it fills the width of
        // 300, and its height follows from what it holds.
        layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::DEFAULT, 1, 1});
        holder->SetLayout(layout);
        holder->AddView(section);
        section->Release();
    }
    GUIView* AddRow(GUIView* parent, float w, float h, int widthMode) {
        auto* row = new GUIView({0, 0, w, h}, v::ColorRGBA(0.0f, 0.0f));
        row->SetSizing(widthMode, v::GUISizing::FIXED, 1, 1);
        parent->AddView(row);
        row->Release();
        return row;
    }
    void Layout() {
        // Rows decide the content's height and the content decides the section's, so repeated
        // passes let a change at the bottom reach the frames above it.
        for (int i = 0; i < 3; ++i)
            holder->LayoutIfNeeded();
    }
};

TEST(GUISection, EmptySectionIs43High) {
    SectionFixture f;
    f.Layout();
    // 20 for the header, a gap of 3, and 20 for empty content, which is its padding of 10 above
    // and below.
    EXPECT_EQ(f.section->GetFrame().h, 43.0f);
    EXPECT_EQ(f.section->GetFrame().w, 300.0f);
    EXPECT_EQ(f.section->GetTitle()->GetText(), "Section");
    EXPECT_TRUE(f.section->GetTitle()->GetShadow());
    EXPECT_EQ(f.section->GetTitle()->GetFrame().x, 10.0f);
    EXPECT_EQ(f.section->GetHeader()->GetFrame().h, 20.0f);
    EXPECT_EQ(f.section->GetContent()->GetFrame(), Rect(0, 23, 300, 20));
    EXPECT_TRUE(f.section->GetContent()->GetFlag(v::GUIViewFlag::ROUNDED));
    EXPECT_FALSE(f.section->GetContent()->GetFlag(v::GUIViewFlag::OUTLINE));
}

TEST(GUISection, RowsStackInTheContent) {
    SectionFixture f;
    GUIView* a = f.AddRow(f.section->GetContent(), 50, 30, v::GUISizing::FILL);
    GUIView* b = f.AddRow(f.section->GetContent(), 50, 30, v::GUISizing::FIXED);
    f.Layout();
    // 10 + 30 + 10 + 30 + 10 = 90, counting the padding and the space between the rows. Header and
    // gap add 23, which makes 113.
    EXPECT_EQ(f.section->GetContent()->GetFrame().h, 90.0f);
    EXPECT_EQ(f.section->GetFrame().h, 113.0f);
    EXPECT_EQ(a->GetFrame(), Rect(10, 10, 280, 30));
    EXPECT_EQ(b->GetFrame().y, 50.0f);
}

TEST(GUISection, HeaderViewsSitRightOfTheTitle) {
    SectionFixture f;
    GUIView* extra = f.AddRow(f.section->GetHeader(), 40, 10, v::GUISizing::FIXED);
    f.Layout();
    // The title starts at 10 and is 245 wide, so it ends at 255. After a gap of 5 the extra view
    // runs from 260 to the right edge at 300.
    EXPECT_EQ(f.section->GetTitle()->GetFrame().w, 300.0f - 10.0f - 40.0f - 5.0f);
    EXPECT_EQ(extra->GetFrame(), Rect(260, 5, 40, 10));
}

} // namespace
