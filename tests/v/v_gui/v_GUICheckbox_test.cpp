/*
 * Drives a check box three ways: by its own setters, by pointer events sent through a GUI on a
 * windowless display, and by recording what it draws. The fixture counts Changed events, so each
 * click test can tell a state change from a notification. Pointer tests build their box with
 * AddBox and deliver GUI-space points. Drawing tests skip the GUI and compare the box's vertices
 * with those of the same primitives issued by hand.
 */
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_GUIWidgets_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUIStyle.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using v::GUICheckbox;
using v::GUIViewFlag;
using widgettest::SameVertices;
using Rect = v::Rectangle<float>;

using CheckboxDisplay = guitest::WindowlessDisplay<400, 300>;

// The change counter belongs to the fixture and handlers are bound to it, so a test that builds
// several boxes has to reset the counter itself.
class CheckboxTest : public widgettest::DrawingTest {
public:
    bool OnChanged(void*, v::VoidEventArg&) {
        ++changes;
        return false;
    }

protected:
    void TearDown() override {
        // The hovered view is static state shared by all tests, so it is cleared here. A drawing
        // test may have left one of its own boxes there.
        v::GUI::SetHoveredView(nullptr);
        widgettest::DrawingTest::TearDown();
    }
    // A check box in a parent at (5, 5) of a GUI, so its frame {10, 10, w, 20} is {15, 15, w, 20}
    // in GUI space.
    GUICheckbox* AddBox(v::GUI& gui, float width = 20) {
        auto* parent = new v::GUIView({5, 5, 300, 200}, v::ColorRGBA(0, 0));
        gui.AddView(parent);
        // The tree keeps its own reference after AddView, so the creator's reference is dropped at
        // once. The raw pointers stay usable because the GUI still holds parent and box.
        parent->Release();
        auto* box = new GUICheckbox();
        parent->AddView(box);
        box->Release();
        box->SetFrame({10, 10, width, 20});
        box->Changed.AddHandler(
            v::EventHandler<CheckboxTest, v::VoidEventArg>(this, &CheckboxTest::OnChanged));
        return box;
    }
    static v::Pointer P(int phase, float x, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        return p;
    }
    int changes = 0;
};

TEST_F(CheckboxTest, ConstructionAndFactory) {
    // The argument starts the box checked, which is why the mark is expected to be visible here
    // and hidden on the box built without it further down.
    v::RefPtr<GUICheckbox> box(new GUICheckbox(true));
    v::GUIStyle& style = v::GUIStyle::Get();
    EXPECT_EQ(box->GetBackgroundColor(), style.GetColor("button.background.off"));
    // The caption keeps the view's own default colour.
    EXPECT_EQ(box->GetForegroundColor(), style.GetColor("default.foreground"));
    for (int bit : {GUIViewFlag::TAKES_POINTERS, GUIViewFlag::HOVER_TRACKING, GUIViewFlag::SHADING})
        EXPECT_TRUE(box->GetFlag(bit)) << bit;
    EXPECT_TRUE(box->IsChecked());
    v::GUIStandardIcon* icon = box->GetIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(box->FindView("icon"), icon);
    EXPECT_EQ(icon->GetType(), v::GUIStandardIcon::CHECK);
    EXPECT_TRUE(icon->IsVisible());
    EXPECT_EQ(box->GetFontSize(), 12);
    // The default frame is 10 high.
    EXPECT_EQ(icon->GetFrame(), Rect(3, 3, 4, 4));
    EXPECT_FALSE(v::RefPtr<GUICheckbox>(new GUICheckbox())->GetIcon()->IsVisible());
    // Creation by registered name yields a base pointer, so the cast is what proves that the name
    // leads to this class.
    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("checkBox"));
    EXPECT_NE(dynamic_cast<GUICheckbox*>(made.get()), nullptr);
}

TEST_F(CheckboxTest, CheckMarkFollowsTheHeightAtLayout) {
    struct Row {
        float height;
        Rect icon;
    };
    // The rows fit an inset of 0.3 times the height, at least 1, on every side. Height 20 gives
    // inset 6 and side 20 - 12 = 8; height 2 would give 0.6, so the inset becomes 1 and nothing is
    // left for the mark.
    for (const Row& row : {Row{20, {6, 6, 8, 8}}, Row{2, {1, 1, 0, 0}}, Row{50, {15, 15, 20, 20}}}) {
        SCOPED_TRACE(row.height);
        v::RefPtr<GUICheckbox> box(new GUICheckbox());
        box->SetHeight(row.height);
        box->LayoutIfNeeded();
        const Rect& icon = box->GetIcon()->GetFrame();
        EXPECT_NEAR(icon.x, row.icon.x, 1e-4);
        EXPECT_NEAR(icon.y, row.icon.y, 1e-4);
        EXPECT_NEAR(icon.w, row.icon.w, 1e-4);
        EXPECT_NEAR(icon.h, row.icon.h, 1e-4);
    }
}

TEST_F(CheckboxTest, ReleaseOverTheBoxClicksIt) {
    struct Row {
        const char* name;
        bool fixed;
        float downX, upX, upY;
        bool checked;
        int changes;
    };
    // The box covers 15 to 35 on both axes in GUI space. A release at 35 still counts as inside
    // and one at 36 does not. With a fixed state the click is reported once but the check stays as
    // it was.
    const Row rows[] = {
        {"inside", false, 20, 20, 20, true, 1},
        {"on the right and bottom edges", false, 20, 35, 35, true, 1},
        {"1 px outside", false, 20, 36, 25, false, 0},
        {"dragged out before the release", false, 20, 100, 20, false, 0},
        {"fixed state", true, 20, 20, 20, false, 1},
    };
    // Every row gets a new display and GUI, so no press or check state carries over from the row
    // before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CheckboxDisplay display;
        v::GUI* gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        GUICheckbox* box = AddBox(*gui);
        box->SetFixedState(row.fixed);
        changes = 0;
        gui->DeliverPointer(P(v::Pointer::DOWN, row.downX, 20));
        EXPECT_EQ(changes, 0) << "the press alone clicks nothing";
        gui->DeliverPointer(P(v::Pointer::UP, row.upX, row.upY));
        EXPECT_EQ(box->IsChecked(), row.checked);
        EXPECT_EQ(box->GetIcon()->IsVisible(), row.checked);
        EXPECT_EQ(changes, row.changes);
    }
}

TEST_F(CheckboxTest, SecondClickUnchecksAndSetCheckedFiresNothing) {
    CheckboxDisplay display;
    v::GUI* gui = display.GetGUI();
    GUICheckbox* box = AddBox(*gui);
    // Setting the state from code moves the mark along with it but must not raise Changed; only
    // the click below may add to the counter.
    box->SetChecked(true);
    EXPECT_TRUE(box->GetIcon()->IsVisible());
    EXPECT_EQ(changes, 0);
    gui->DeliverPointer(P(v::Pointer::DOWN, 20, 20));
    gui->DeliverPointer(P(v::Pointer::UP, 20, 20));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_FALSE(box->GetIcon()->IsVisible());
    EXPECT_EQ(changes, 1);
}

TEST_F(CheckboxTest, ScalingTruncatesTheFontSize) {
    struct Row {
        float scale;
        int32_t size;
    };
    // The base size is 12: 12 * 1.25 = 15 exactly, while 12 * 1.1 = 13.2 is cut to 13.
    for (const Row& row : {Row{1.25f, 15}, Row{1.1f, 13}}) {
        v::RefPtr<GUICheckbox> box(new GUICheckbox());
        box->SetHeight(20);
        box->SetScale(row.scale);
        EXPECT_EQ(box->GetFontSize(), row.size) << row.scale;
        // The view base scales the icon child as well.
        EXPECT_FLOAT_EQ(box->GetIcon()->GetScale(), row.scale);
    }
}

// What a checked box {10, 20, 120, 20} with a caption draws: its square, the shading over the
// square only, the caption right of it, then the check mark in the box's space.
TEST_F(CheckboxTest, DrawsBoxCaptionAndCheckMark) {
    const v::ColorRGBA background(1, 0, 0, 1);
    const v::ColorRGBA hover(1, 1, 0, 1);
    const v::ColorRGBA text(0, 1, 0, 1);
    const v::ColorRGBA ink(0, 0, 1, 1);
    struct Row {
        const char* name;
        bool enabled;
        bool hovered;
        v::ColorRGBA box;
        float alpha; // of caption and mark
    };
    // Disabling halves the alpha of all three parts, and hovering swaps only the fill of the
    // square. Caption and mark keep their own colours.
    const Row rows[] = {
        {"enabled", true, false, background, 1.0f},
        {"disabled: box, caption and mark at half alpha", false, false, {1, 0, 0, 0.5f}, 0.5f},
        {"hovered", true, true, hover, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::RefPtr<GUICheckbox> box(new GUICheckbox(true));
        box->SetFrame({10, 20, 120, 20});
        box->SetText("Option");
        box->SetBackgroundColor(background);
        box->SetHoverColor(hover);
        box->SetForegroundColor(text);
        box->GetIcon()->SetForegroundColor(ink);
        box->SetEnabled(row.enabled);
        // Null is passed for the rows without hover, so that no row inherits the hovered box of
        // another.
        v::GUI::SetHoveredView(row.hovered ? box.get() : nullptr);
        const widgettest::Vertices drawn = Record([&](v::Graphics2D& gg) { box->Draw(gg); });
        const int font = box->GetFont();
        const widgettest::Vertices expected = Record([&](v::Graphics2D& gg) {
            // The square takes its side from the height, so only 20 of the 120 width is filled and
            // shaded.
            const Rect square(10, 20, 20, 20);
            gg.FillRect(square, row.box);
            const v::ColorRGBA light(1, 1, 1, 0.05f);
            const v::ColorRGBA none(0, 0, 0, 0);
            gg.FillRectGradient(square, light, light, none, none);
            // The caption starts 5 right of the square, at 10 + 20 + 5 = 35, and gets the
            // remaining 120 - 25 = 95.
            gg.DrawText({35, 20, 95, 20}, 12, v::ColorRGBA(0, 1, 0, row.alpha), 1, 2, "Option", font, 0);
            gg.PushTranslation();
            gg.Translate({10, 20});
            // The mark is given in the box's own space, hence the translation. Its icon frame is
            // {6, 6, 8, 8}: the stroke runs from the middle of the left side to the middle of the
            // bottom and up to the top right corner.
            gg.DrawPolylineSegment({6, 10}, {10, 14}, {14, 6}, 0.8f, v::ColorRGBA(0, 0, 1, row.alpha),
                                   v::Graphics2D::LineCap(1), v::Graphics2D::LineCap(1),
                                   v::Graphics2D::LineJoin::MITER);
            gg.PopTranslation();
        });
        EXPECT_TRUE(SameVertices(drawn, expected));
    }
}

TEST_F(CheckboxTest, UncheckedBoxWithoutCaptionDrawsOnlyItsSquare) {
    v::RefPtr<GUICheckbox> box(new GUICheckbox());
    box->SetFrame({0, 0, 200, 10});
    // Without shading the gradient disappears, and rounding turns the fill into a rounded one of
    // radius 3. The side is again the height, 10, although the frame is 200 wide.
    box->SetFlag(GUIViewFlag::SHADING, false);
    box->SetFlag(GUIViewFlag::ROUNDED, true);
    const v::ColorRGBA colour = box->GetBackgroundColor();
    EXPECT_TRUE(
        SameVertices(Record([&](v::Graphics2D& gg) { box->Draw(gg); }), Record([&](v::Graphics2D& gg) {
                         gg.FillRoundedRect({0, 0, 10, 10}, 3, colour);
                     })));
    box->SetVisible(false);
    EXPECT_TRUE(Record([&](v::Graphics2D& gg) { box->Draw(gg); }).empty());
}

} // namespace
