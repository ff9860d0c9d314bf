#include <v_gui/v_GUIScrollPanel.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using v::GUIScrollbar;
using v::GUIScrollPanel;
using v::GUIView;
using v::GUIViewFlag;
using Rect = v::Rectangle<float>;

// A 200 x 100 panel inside a holder, with a content view of the given size.
struct PanelFixture {
    v::RefPtr<GUIView> holder{new GUIView({0, 0, 400, 400}, v::ColorRGBA(0.0f, 0.0f))};
    GUIScrollPanel* panel = new GUIScrollPanel();
    GUIView* content = nullptr;

    PanelFixture(float w, float h, int vertical = 0, int horizontal = 0) {
        panel->SetFrame({10, 20, 200, 100});
        holder->AddView(panel);
        panel->Release();
        panel->SetScrollbarPolicy(vertical, horizontal);
        if (w > 0.0f) {
            content = new GUIView({0, 0, w, h}, v::ColorRGBA(0.0f, 0.0f));
            panel->SetContentView(content);
            content->Release();
        }
        Layout();
    }
    void Layout() {
        for (int i = 0; i < 4; ++i)
            holder->LayoutIfNeeded();
    }
    GUIScrollbar* V() const { return panel->GetVerticalScrollbar(); }
    GUIScrollbar* H() const { return panel->GetHorizontalScrollbar(); }
    GUIView* Container() const { return panel->GetContainer(); }
};

TEST(GUIScrollPanel, FittingContentShowsNoBarsAndTakesNoScroll) {
    PanelFixture f(150, 80);
    EXPECT_FALSE(f.V()->IsVisible());
    EXPECT_FALSE(f.H()->IsVisible());
    EXPECT_FALSE(f.panel->GetCorner()->IsVisible());
    EXPECT_EQ(f.Container()->GetMargins(), v::GUIInsets{});
    EXPECT_EQ(f.Container()->GetFrame(), Rect(0, 0, 200, 100));
    EXPECT_EQ(f.content->GetFrame().x, 0.0f);
    EXPECT_EQ(f.content->GetFrame().y, 0.0f);
    EXPECT_FALSE(f.panel->GetFlag(GUIViewFlag::TAKES_SCROLL));
    EXPECT_FALSE(f.Container()->GetFlag(GUIViewFlag::CLIP));
    // The wheel moves nothing.
    f.panel->OnScroll(0, 0, 0, -1);
    EXPECT_EQ(f.content->GetFrame().y, 0.0f);
}

TEST(GUIScrollPanel, TallerContentGetsTheVerticalBar) {
    PanelFixture f(150, 300);
    EXPECT_TRUE(f.V()->IsVisible());
    EXPECT_FALSE(f.H()->IsVisible());
    EXPECT_FALSE(f.panel->GetCorner()->IsVisible());
    EXPECT_EQ(f.Container()->GetMargins().right, 13.0f);
    EXPECT_EQ(f.Container()->GetFrame(), Rect(0, 0, 187, 100));
    EXPECT_FLOAT_EQ(f.V()->GetKnobSize(), 100.0f / 300.0f);
    EXPECT_TRUE(f.panel->GetFlag(GUIViewFlag::TAKES_SCROLL));
    EXPECT_TRUE(f.Container()->GetFlag(GUIViewFlag::CLIP));
    EXPECT_EQ(f.V()->GetFrame(), Rect(187, 0, 13, 100));

    // y = round((ch - H) x position): (100 - 300) x 0.3333 = -66.66 -> -67.
    f.V()->SetPosition(1.0f / 3.0f);
    f.panel->UpdateScrollbars();
    EXPECT_EQ(f.content->GetFrame().y, -67.0f);
    // A half rounds away from zero: (100 - 301) x 0.5 = -100.5 -> -101.
    f.content->SetHeight(301);
    f.V()->SetPosition(0.5f);
    f.panel->UpdateScrollbars();
    EXPECT_EQ(f.content->GetFrame().y, -101.0f);

    // One wheel unit moves by one knob length toward the start for a positive delta.
    f.V()->SetPosition(0.5f);
    f.panel->OnScroll(0, 0, 5, -1);
    EXPECT_FLOAT_EQ(f.V()->GetPosition(), 0.5f + 100.0f / 301.0f);
    f.panel->OnScroll(0, 0, 0, 10);
    EXPECT_EQ(f.V()->GetPosition(), 0.0f);
    EXPECT_EQ(f.content->GetFrame().y, 0.0f);
}

TEST(GUIScrollPanel, BothAxesShowTheCorner) {
    PanelFixture f(500, 300);
    EXPECT_TRUE(f.V()->IsVisible());
    EXPECT_TRUE(f.H()->IsVisible());
    EXPECT_TRUE(f.panel->GetCorner()->IsVisible());
    EXPECT_EQ(f.V()->GetFrame(), Rect(187, 0, 13, 87));
    EXPECT_EQ(f.H()->GetFrame(), Rect(0, 87, 187, 13));
    EXPECT_EQ(f.panel->GetCorner()->GetFrame(), Rect(187, 87, 13, 13));
    EXPECT_EQ(f.Container()->GetFrame(), Rect(0, 0, 187, 87));
    EXPECT_FLOAT_EQ(f.H()->GetKnobSize(), 187.0f / 500.0f);
}

TEST(GUIScrollPanel, PoliciesAlwaysAndNever) {
    // Policy 1 on fitting content: a bar with an empty knob at 0.
    PanelFixture always(150, 80, 1, 1);
    EXPECT_TRUE(always.V()->IsVisible());
    EXPECT_TRUE(always.H()->IsVisible());
    EXPECT_EQ(always.V()->GetKnobSize(), 0.0f);
    EXPECT_EQ(always.V()->GetPosition(), 0.0f);
    EXPECT_FALSE(always.panel->GetFlag(GUIViewFlag::TAKES_SCROLL));

    // Policy 2 on overflowing content: no bar, and the wheel and ScrollToVisible still move it.
    PanelFixture never(150, 300, 2, 2);
    EXPECT_FALSE(never.V()->IsVisible());
    EXPECT_EQ(never.Container()->GetFrame(), Rect(0, 0, 200, 100));
    EXPECT_TRUE(never.panel->GetFlag(GUIViewFlag::TAKES_SCROLL));
    never.panel->OnScroll(0, 0, 0, -1);
    EXPECT_EQ(never.content->GetFrame().y, std::round(-200.0f / 3.0f));
}

TEST(GUIScrollPanel, ScrollToVisibleMovesJustToTheNearestEdge) {
    PanelFixture f(150, 300);
    // Below the visible part: its y comes to the bottom edge.
    f.panel->ScrollToVisible({10, 250});
    EXPECT_FLOAT_EQ(f.V()->GetPosition(), 150.0f / 200.0f);
    EXPECT_EQ(f.content->GetFrame().y, -150.0f);
    // Already in view: nothing moves.
    f.panel->ScrollToVisible({10, 200});
    EXPECT_EQ(f.content->GetFrame().y, -150.0f);
    // Above: to the top edge.
    f.panel->ScrollToVisible({10, 40});
    EXPECT_EQ(f.content->GetFrame().y, -40.0f);
    // Outside the content: nothing.
    f.panel->ScrollToVisible({10, 301});
    f.panel->ScrollToVisible({-1, 0});
    EXPECT_EQ(f.content->GetFrame().y, -40.0f);
}

TEST(GUIScrollPanel, ReplacedContentNoLongerReachesThePanel) {
    PanelFixture f(150, 300);
    v::RefPtr<GUIView> old(f.content, true);
    auto* next = new GUIView({0, 0, 50, 50}, v::ColorRGBA(0.0f, 0.0f));
    f.panel->SetContentView(next);
    next->Release();
    f.Layout();
    EXPECT_EQ(old->GetParent(), nullptr);
    EXPECT_FALSE(f.V()->IsVisible());
    old->SetHeight(900); // would show the bar if the panel still listened
    EXPECT_FALSE(f.V()->IsVisible());
    next->SetHeight(900);
    EXPECT_TRUE(f.V()->IsVisible());
    // No content: nothing overflows.
    f.panel->SetContentView(nullptr);
    EXPECT_FALSE(f.V()->IsVisible());
    EXPECT_FALSE(f.panel->NeedsVerticalScroll());
}

TEST(GUIScrollPanel, HitTestStopsAtThePanelEdge) {
    PanelFixture f(150, 300);
    f.content->SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    f.V()->SetPosition(0.5f);
    f.panel->UpdateScrollbars(); // content y = -100, so it reaches above the panel
    EXPECT_EQ(f.panel->HitTest({20, 30}, GUIViewFlag::TAKES_POINTERS), f.content);
    EXPECT_EQ(f.panel->HitTest({20, 19}, GUIViewFlag::TAKES_POINTERS), nullptr);
}

// --- Scrollbar drag

struct BarFixture {
    v::RefPtr<GUIView> holder{new GUIView({0, 0, 400, 400}, v::ColorRGBA(0.0f, 0.0f))};
    GUIScrollbar* bar = new GUIScrollbar();
    int changes = 0;

    BarFixture() {
        holder->SetPosition({5, 5});
        bar->SetFrame({10, 10, 13, 102}); // vertical, track 100 with the default insets of 1
        holder->AddView(bar);
        bar->Release();
        bar->Changed.AddHandler(v::EventHandler<BarFixture, v::VoidEventArg>(this, &BarFixture::Count));
    }
    bool Count(void* sender, v::VoidEventArg&) {
        EXPECT_EQ(sender, bar);
        ++changes;
        return false;
    }
};

TEST(GUIScrollbar, DragIsRelativeAndClamps) {
    BarFixture f;
    f.bar->SetKnobSize(0.5f);
    f.bar->SetPosition(0.2f);
    // GUI space: the holder sits at (5, 5), so the bar's top is at GUI y 15.
    f.bar->OnPointerDown(0, 0, 20, 60);
    EXPECT_TRUE(f.bar->IsDragging());
    EXPECT_FLOAT_EQ(f.bar->GetPosition(), 0.2f); // the knob does not jump
    f.bar->OnPointerMove(0, 0, 20, 70);          // 10 of a travel of 50
    EXPECT_FLOAT_EQ(f.bar->GetPosition(), 0.4f);
    f.bar->OnPointerMove(0, 0, 20, 400); // past the end
    EXPECT_EQ(f.bar->GetPosition(), 1.0f);
    f.bar->OnPointerMove(0, 0, 20, 500); // clamped again, still notified
    EXPECT_EQ(f.bar->GetPosition(), 1.0f);
    f.bar->OnPointerMove(0, 0, 20, -500);
    EXPECT_EQ(f.bar->GetPosition(), 0.0f);
    EXPECT_EQ(f.changes, 4);
    f.bar->OnPointerCancel(0, 0, 0, 0);
    EXPECT_TRUE(f.bar->IsDragging());
    f.bar->OnPointerUp(0, 0, 20, 60);
    EXPECT_FALSE(f.bar->IsDragging());
    f.bar->OnPointerMove(0, 0, 20, 90);
    EXPECT_EQ(f.changes, 4);
}

TEST(GUIScrollbar, AKnobFillingTheTrackDoesNotMove) {
    BarFixture f;
    f.bar->SetKnobSize(1.0f);
    f.bar->SetPosition(0.3f);
    f.bar->OnPointerDown(0, 0, 20, 60);
    f.bar->OnPointerMove(0, 0, 20, 80);
    EXPECT_FLOAT_EQ(f.bar->GetPosition(), 0.3f);
    EXPECT_FALSE(std::isnan(f.bar->GetPosition()));
    EXPECT_EQ(f.changes, 1);
}

TEST(GUIScrollbar, SettersClamp) {
    BarFixture f;
    f.bar->SetPosition(2.0f);
    f.bar->SetKnobSize(-1.0f);
    EXPECT_EQ(f.bar->GetPosition(), 1.0f);
    EXPECT_EQ(f.bar->GetKnobSize(), 0.0f);
    EXPECT_EQ(f.changes, 0);
}

} // namespace
