#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_graphics2d/v_Graphics2D.h>
#include <v_gui/v_GUILabel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

class LabelTest : public g2dtest::RecordingTest {
protected:
    // Draws the view and answers how many vertices reached the context.
    std::size_t Draw(v::GUIView& view) {
        mContext->draws.clear();
        g.Begin();
        view.Draw(g);
        g.Flush();
        std::size_t vertices = 0;
        for (const auto& d : mContext->draws)
            vertices += d.DrawnVertices().size();
        return vertices;
    }
    v::Graphics2D g{400, 400, 16384, 65536};
};

TEST_F(LabelTest, EmptyLabelDrawsNothingUntilItHasText) {
    v::RefPtr<v::GUILabel> label(new v::GUILabel());
    label->SetFrame({10, 10, 100, 20});
    // Only the background.
    const std::size_t empty = Draw(*label);
    EXPECT_EQ(label->GetFrame(), Rect(10, 10, 100, 20));
    label->SetText("Hello");
    EXPECT_GT(Draw(*label), empty);
    label->SetFontSize(0);
    EXPECT_EQ(Draw(*label), empty);
}

TEST_F(LabelTest, AutoWidthIsAppliedAtTheFirstDraw) {
    v::RefPtr<v::GUILabel> label(new v::GUILabel("Some words"));
    label->SetAutoWidth(true);
    const float textWidth = g.GetTextWidth(label->GetFontSize(), "Some words", label->GetFont());
    ASSERT_GT(textWidth, 0.0f);
    EXPECT_EQ(label->GetFrame().w, 100.0f);
    Draw(*label);
    EXPECT_FLOAT_EQ(label->GetFrame().w, textWidth + 4.0f);
}

TEST_F(LabelTest, ClipsOnlyWhenTheTextDoesNotFit) {
    struct Row {
        const char* name;
        float width;
        int orientation;
        bool clip;
        bool expectScissor;
    };
    const Row rows[] = {
        {"fits", 300, 0, true, false},
        {"too wide, clipped", 40, 0, true, true},
        {"too wide, clip cleared", 40, 0, false, false},
        {"vertical, text longer than the height", 300, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<v::GUILabel> label(new v::GUILabel("A rather long caption"));
        label->SetFrame({10, 20, row.width, 20});
        label->SetOrientation(row.orientation);
        label->SetClip(row.clip);
        ASSERT_GT(Draw(*label), 0u);
        // The text rectangle {x + 2, y, width - 4, height}, truncated, is the clip exactly when clipped.
        const auto& s = mContext->draws.back().scissor;
        const bool clippedToText = s.enabled && s.x == 12 && s.width == static_cast<int>(row.width) - 4;
        EXPECT_EQ(clippedToText, row.expectScissor);
        if (row.expectScissor) {
            EXPECT_EQ(s.height, 20);
        }
    }
}

TEST_F(LabelTest, ScalingTruncatesTheFontSizeAndScalesThePadding) {
    v::RefPtr<v::GUILabel> label(new v::GUILabel("x", 13, v::GUIAlign{1, 2}));
    label->SetScale(1.5f);
    EXPECT_EQ(label->GetFontSize(), 19);
    EXPECT_FLOAT_EQ(label->GetPadding().left, 3.0f);
}

// Counts the links the hyperlinks open.
std::vector<std::string> gOpened;

class HyperlinkTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        gOpened.clear();
        v::GUIHyperlink::SetOpener([](const std::string& link) { gOpened.push_back(link); });
    }
    void TearDown() override {
        v::GUIHyperlink::SetOpener(nullptr);
        LabelTest::TearDown();
    }

public:
    bool OnClicked(void*, v::VoidEventArg&) {
        ++clicks;
        return false;
    }
    int clicks = 0;
};

TEST_F(HyperlinkTest, OpensWhenReleasedOnItsFrameEdgesIncluded) {
    struct Row {
        const char* name;
        std::string link;
        float x;
        float y;
        std::size_t opened;
        int clicks;
    };
    const Row rows[] = {
        {"inside", "https://example.org/", 20, 15, 1, 1},
        {"on the right edge", "https://example.org/", 110, 15, 1, 1},
        {"1 px outside", "https://example.org/", 111, 15, 0, 0},
        {"empty link", "", 20, 15, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gOpened.clear();
        clicks = 0;
        v::RefPtr<v::GUIView> parent(new v::GUIView({5, 5, 300, 300}, v::ColorRGBA()));
        auto* link = new v::GUIHyperlink("Site", 12, v::GUIAlign{1, 2});
        parent->AddView(link);
        link->Release();
        link->SetFrame({5, 5, 100, 20}); // GUI space {10, 10, 100, 20}
        link->SetLink(row.link);
        link->Clicked.AddHandler(
            v::EventHandler<HyperlinkTest, v::VoidEventArg>(this, &HyperlinkTest::OnClicked));
        link->OnPointerUp(0, 0, row.x, row.y);
        EXPECT_EQ(gOpened.size(), row.opened);
        EXPECT_EQ(clicks, row.clicks);
        link->Clicked.RemoveHandler(
            v::EventHandler<HyperlinkTest, v::VoidEventArg>(this, &HyperlinkTest::OnClicked));
    }
}

TEST_F(HyperlinkTest, DefaultsAndFactories) {
    v::RefPtr<v::GUIHyperlink> link(new v::GUIHyperlink("https://example.org/", 12, v::GUIAlign{1, 2}));
    EXPECT_EQ(link->GetLink(), "https://example.org/");
    EXPECT_TRUE(link->GetFlag(v::GUIViewFlag::TAKES_POINTERS));
    EXPECT_TRUE(link->GetFlag(v::GUIViewFlag::HOVER_TRACKING));
    EXPECT_FALSE(link->GetFlag(v::GUIViewFlag::HOVER_COLOR));
    EXPECT_TRUE(link->GetAutoWidth());
    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("hyperlink"));
    EXPECT_NE(dynamic_cast<v::GUIHyperlink*>(made.get()), nullptr);
    v::RefPtr<v::GUIView> label(v::FactoryRegistry<v::GUIView>::Create("label"));
    EXPECT_NE(dynamic_cast<v::GUILabel*>(label.get()), nullptr);
}

} // namespace

namespace {

using CursorDisplay = guitest::WindowlessDisplay<100, 100>;

TEST_F(HyperlinkTest, HoverShowsTheHandCursorAndLeavingRestoresIt) {
    CursorDisplay display;
    v::Display::SetCurrent(&display);
    display.PushCursor(3);
    v::RefPtr<v::GUIHyperlink> link(new v::GUIHyperlink());
    link->OnHoverBegin();
    EXPECT_EQ(display.GetCursorKind(), 6);
    link->OnHoverEnd();
    EXPECT_EQ(display.GetCursorKind(), 3);
    v::Display::SetCurrent(nullptr);
}

} // namespace
