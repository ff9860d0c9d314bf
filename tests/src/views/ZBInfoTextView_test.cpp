// The help blocks of the option and connection pages: the text shows as its setting says, a click
// on the information button flips the setting and every block with that key follows the store's
// notification, and the text area is always as tall as its text. Clicks go through the GUI's
// pointer path, as the display delivers them.

#include "views/ZBInfoTextView.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_display/v_Redraw.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "help.options.log.general";
constexpr const char* kOtherKey = "help.options.mcp.general";

class InfoTextTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        graphics = std::make_unique<v::Graphics2D>(400, 600, 16384, 65536);
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        // A page: the blocks one under the other.
        page = new v::GUIView({0, 0, 400, 600}, v::ColorRGBA(0, 0));
        page->SetLayout(new v::GUILayoutVertical());
        gui->AddView(page);
        page->Release();
    }
    void TearDown() override {
        gui->RemoveView(page);
        graphics.reset();
        g2dtest::RecordingTest::TearDown();
    }

    ZBInfoTextView* Add(const std::string& key, const std::string& text = "Explains the page.") {
        auto* view = new ZBInfoTextView(&settings, key, text);
        page->AddView(view);
        view->Release();
        return view;
    }
    // A few frames: a size the text area takes in one frame is laid out in the next.
    void Draw() {
        for (int frame = 0; frame < 3; ++frame)
            DrawFrame();
    }
    void DrawFrame() {
        graphics->Begin();
        page->Draw(*graphics);
        graphics->Flush();
    }
    void Send(int phase, const glm::vec2& at) {
        v::Pointer p;
        p.phase = phase;
        p.x = at.x;
        p.y = at.y;
        gui->DeliverPointer(p);
    }
    // The middle of the view's button in GUI space.
    glm::vec2 ButtonCentre(const ZBInfoTextView& view) {
        const v::GUIButton* button = view.GetToggleButton();
        const v::Rectangle<float>& frame = button->GetFrame();
        return button->ConvertToGUI({frame.x + frame.w / 2.0f, frame.y + frame.h / 2.0f});
    }
    void Click(const ZBInfoTextView& view) {
        Draw();
        const glm::vec2 at = ButtonCentre(view);
        Send(v::Pointer::DOWN, at);
        Send(v::Pointer::UP, at);
        settings.Dispatch();
    }
    std::optional<bool> Stored(const std::string& key) {
        if (!settings.Config().HasKey(key))
            return std::nullopt;
        return settings.Config().GetBool(key, false);
    }
    static bool Shown(const ZBInfoTextView& view) { return view.GetTextArea()->IsVisible(); }

    ZBTestEnvironment settings;
    guitest::WindowlessDisplay<400, 600> display;
    v::GUI* gui = nullptr;
    v::GUIView* page = nullptr;
    std::unique_ptr<v::Graphics2D> graphics;
};

TEST_F(InfoTextTest, TheBlockIsAReadOnlyTextAndAnInformationButton) {
    settings.Config().SetBool(kKey, true);
    ZBInfoTextView* view = Add(kKey, "Some help.");
    v::GUITextArea* area = view->GetTextArea();
    v::GUIButton* button = view->GetToggleButton();
    ASSERT_EQ(view->GetChildCount(), 2u);
    EXPECT_EQ(view->GetChild(0), area);
    EXPECT_EQ(view->GetChild(1), button);
    EXPECT_EQ(view->GetSettingsKey(), kKey);
    EXPECT_EQ(area->GetText(), "Some help.\n");
    EXPECT_FALSE(area->IsEnabled()) << "the text is not edited";
    EXPECT_EQ(area->GetTextColor(), v::ColorRGBA::lightGray);
    EXPECT_EQ(button->GetLabel()->GetText(), "\xE2\x84\xB9");
    EXPECT_EQ(button->GetForegroundColor(), v::ColorRGBA::lightGray);
    EXPECT_EQ(button->GetForegroundOn(), v::ColorRGBA::white);
    EXPECT_FALSE(button->GetFlag(v::GUIViewFlag::SHADING));
    EXPECT_FALSE(button->GetFlag(v::GUIViewFlag::HOVER_TRACKING));
    Draw();
    EXPECT_EQ(button->GetFrame().w, 20.0f);
    EXPECT_EQ(button->GetFrame().h, 20.0f);
    // The text takes the width the button leaves.
    EXPECT_EQ(area->GetFrame().x, 0.0f);
    EXPECT_EQ(area->GetFrame().w + 2.0f + 20.0f, view->GetFrame().w);

    // Hidden, the text leaves the button at the end of the row.
    settings.Config().SetBool(kKey, false);
    settings.Dispatch();
    Draw();
    EXPECT_EQ(button->GetFrame().x + 20.0f, view->GetFrame().w);
}

struct ShownCase {
    const char* name;
    std::string key;
    std::optional<bool> stored;
    bool shown;
};

class InfoTextShown : public InfoTextTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(InfoTextShown, TheTextShowsAsTheSettingSays) {
    const ShownCase& c = GetParam();
    if (c.stored.has_value())
        settings.Config().SetBool(kKey, *c.stored);
    EXPECT_EQ(Shown(*Add(c.key)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Settings, InfoTextShown,
                         ::testing::Values(ShownCase{"Absent", kKey, std::nullopt, false},
                                           ShownCase{"On", kKey, true, true},
                                           ShownCase{"Off", kKey, false, false},
                                           ShownCase{"EmptyKeyWithoutTheSetting", "", std::nullopt, true},
                                           ShownCase{"EmptyKeyWhileTheSettingIsOff", "", false, true}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(InfoTextTest, AClickFlipsTheSettingAndEveryBlockWithTheKeyFollows) {
    settings.Config().SetBool(kKey, true);
    settings.Config().SetBool(kOtherKey, true);
    ZBInfoTextView* first = Add(kKey);
    ZBInfoTextView* second = Add(kKey);
    ZBInfoTextView* other = Add(kOtherKey);
    settings.Dispatch();

    Click(*first);
    EXPECT_EQ(Stored(kKey), false);
    EXPECT_FALSE(Shown(*first));
    EXPECT_FALSE(Shown(*second));
    EXPECT_TRUE(Shown(*other));
    EXPECT_EQ(Stored(kOtherKey), true);

    // The other block brings the text back in both.
    Click(*second);
    EXPECT_EQ(Stored(kKey), true);
    EXPECT_TRUE(Shown(*first));
    EXPECT_TRUE(Shown(*second));
    EXPECT_TRUE(Shown(*other));
}

TEST_F(InfoTextTest, AClickWithTheKeyAbsentStoresTrue) {
    ZBInfoTextView* view = Add(kKey);
    ASSERT_FALSE(Shown(*view));
    Click(*view);
    EXPECT_EQ(Stored(kKey), true);
    EXPECT_TRUE(Shown(*view));
}

TEST_F(InfoTextTest, APressReleasedOutsideTheButtonChangesNothing) {
    settings.Config().SetBool(kKey, true);
    ZBInfoTextView* view = Add(kKey);
    Draw();
    const glm::vec2 at = ButtonCentre(*view);
    Send(v::Pointer::DOWN, at);
    Send(v::Pointer::MOVE, at + glm::vec2(-100.0f, 0.0f));
    Send(v::Pointer::UP, at + glm::vec2(-100.0f, 0.0f));
    settings.Dispatch();
    EXPECT_EQ(Stored(kKey), true);
    EXPECT_TRUE(Shown(*view));
    EXPECT_TRUE(settings.Queue().IsEmpty());
}

TEST_F(InfoTextTest, ABlockWithoutAKeyAlwaysShowsItsTextAndItsButtonDoesNothing) {
    settings.Config().SetBool(kKey, false);
    ZBInfoTextView* view = Add("");
    Click(*view);
    Click(*view);
    EXPECT_TRUE(Shown(*view));
    EXPECT_FALSE(settings.Config().HasKey(""));
    EXPECT_EQ(Stored(kKey), false);
    // A change announced for the empty key leaves it alone too.
    settings.Config().NotifyChange("");
    settings.Dispatch();
    EXPECT_TRUE(Shown(*view));
}

TEST_F(InfoTextTest, TheTextAreaGrowsAndShrinksWithItsTextWithoutScrollBars) {
    settings.Config().SetBool(kKey, true);
    ZBInfoTextView* view = Add(kKey, "One line.");
    v::GUITextArea* area = view->GetTextArea();
    // No frame shows a scroll bar, not even the one that lays out a longer text before the area
    // has grown to it.
    auto drawWithoutScrollBars = [&] {
        for (int frame = 0; frame < 3; ++frame) {
            DrawFrame();
            EXPECT_FALSE(area->GetVerticalScrollbar()->IsVisible()) << frame;
            EXPECT_FALSE(area->GetHorizontalScrollbar()->IsVisible()) << frame;
        }
    };
    // The area's height is its laid-out text plus its padding, whatever the text.
    auto fitsItsText = [&] {
        const v::GUIInsets& padding = area->GetTextPadding();
        EXPECT_GT(area->GetContentSize().y, 0.0f);
        EXPECT_FLOAT_EQ(area->GetFrame().h, area->GetContentSize().y + padding.top + padding.bottom);
        EXPECT_FLOAT_EQ(area->GetScrollOffset().y, 0.0f);
    };
    drawWithoutScrollBars();
    fitsItsText();
    const float oneLine = area->GetFrame().h;
    const float oneLineBlock = view->GetFrame().h;

    // Twelve paragraphs and one long enough to wrap.
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "Paragraph " + std::to_string(i) + "\n";
    text += std::string(40, 'w') + " " + std::string(40, 'w') + " " + std::string(40, 'w');
    area->SetText(text);
    drawWithoutScrollBars();
    fitsItsText();
    EXPECT_GT(area->GetLines().size(), 13u) << "the last paragraph wraps";
    EXPECT_GT(area->GetFrame().h, 10.0f * oneLine);
    EXPECT_GT(view->GetFrame().h, oneLineBlock) << "the block grows with its text";

    area->SetText("One line.");
    drawWithoutScrollBars();
    fitsItsText();
    EXPECT_FLOAT_EQ(area->GetFrame().h, oneLine);
    EXPECT_FLOAT_EQ(view->GetFrame().h, oneLineBlock);
}

TEST_F(InfoTextTest, TheFramesTheProgramAsksForSettleTheBlockAndWhatFollowsIt) {
    settings.Config().SetBool(kKey, true);
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += "A help text long enough to wrap over more than one line of the page, paragraph " +
                std::to_string(i) + ".\n";
    ZBInfoTextView* view = Add(kKey, text);
    auto* below = new v::GUIView({0, 0, 400, 20}, v::ColorRGBA(0, 0));
    below->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    page->AddView(below);
    below->Release();
    settings.Dispatch();

    // As the program runs: a turn draws only when the schedule asks for a frame. The text area
    // takes its height while it draws, and the block and the view below it follow in later frames.
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    schedule.Reset();
    double now = 0.0;
    int frames = 0;
    for (int turn = 0; turn < 40; ++turn, now += 16.0) {
        if (schedule.TakeFrame(now)) {
            DrawFrame();
            ++frames;
        }
    }
    EXPECT_FALSE(schedule.IsDue(now)) << "a settled page asks for no more frames";
    EXPECT_LT(frames, 20);
    const float areaHeight = view->GetTextArea()->GetFrame().h;
    const float belowY = below->GetFrame().y;
    // The block's bottom margin is negative: what follows starts a little inside it.
    EXPECT_FLOAT_EQ(belowY, view->GetFrame().y + view->GetFrame().h + view->GetMargins().bottom);

    // More frames change nothing: the ones drawn had already reached the settled page.
    Draw();
    EXPECT_FLOAT_EQ(view->GetTextArea()->GetFrame().h, areaHeight);
    EXPECT_FLOAT_EQ(below->GetFrame().y, belowY);
}

TEST_F(InfoTextTest, ABlockGoneLeavesTheOthersFollowingTheSetting) {
    settings.Config().SetBool(kKey, true);
    ZBInfoTextView* kept = Add(kKey);
    ZBInfoTextView* gone = Add(kKey);
    page->RemoveView(gone);
    // The store announces a change after the view died: only the living block hears it (a handler
    // left behind would call into freed memory).
    settings.Config().SetBool(kKey, false);
    settings.Dispatch();
    EXPECT_FALSE(Shown(*kept));
}

} // namespace
