/*
 * Tests a slider, and a control that pairs a slider with a text field, inside a GUI on a
 * windowless 400 x 300 display. Pointer samples reach the slider either through the GUI, which
 * keeps the pointer captured between down and up, or straight through OnPointers. One handler
 * counts change events in a counter that both fixtures share, so a test sets it to 0 before a step
 * it wants to count alone. Drawing tests record the output and compare vertex counts and alpha.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_GUIWidgets_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUISlider.h>
#include <v_gui/v_GUIStyle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using v::GUISlider;
using v::GUISliderInput;
using Rect = v::Rectangle<float>;

using SliderDisplay = guitest::WindowlessDisplay<400, 300>;

class SliderTest : public widgettest::DrawingTest {
public:
    // Bound to the slider and, in the derived fixture, to the combined control as well; it keeps a
    // count but not the sender.
    bool OnChanged(void*, v::VoidEventArg&) {
        ++events;
        return false;
    }

protected:
    void SetUp() override {
        widgettest::DrawingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        // Inside a parent at (10, 20), so GUI and frame spaces differ.
        auto* parent = new v::GUIView({10, 20, 380, 200}, v::ColorRGBA(0, 0));
        gui->AddView(parent);
        // Drops the creating reference once the GUI holds the view. The raw slider pointer below
        // likewise stays valid through its parent's reference.
        parent->Release();
        slider = new GUISlider();
        parent->AddView(slider);
        slider->Release();
        slider->SetFrame({0, 0, 200, 20});
        slider->ValueChanged.AddHandler(
            v::EventHandler<SliderTest, v::VoidEventArg>(this, &SliderTest::OnChanged));
    }
    void TearDown() override {
        // The hovered view is set through a static call, so it can outlive this fixture's display;
        // clearing it keeps a later test from starting with a view that is gone.
        v::GUI::SetHoveredView(nullptr);
        widgettest::DrawingTest::TearDown();
    }
    // Takes GUI coordinates, so a test has to add the parent's offset of (10, 20) to a position
    // inside the slider.
    void Send(int phase, float x, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
    }

    SliderDisplay display;
    v::GUI* gui = nullptr;
    GUISlider* slider = nullptr;
    int events = 0;
};

TEST_F(SliderTest, ConstructionAndFactories) {
    v::GUIStyle& style = v::GUIStyle::Get();
    GUISlider fresh;
    EXPECT_EQ(fresh.GetValue(), 0.0f);
    EXPECT_FALSE(fresh.IsKnobMode());
    EXPECT_FALSE(fresh.GetShowTicks());
    EXPECT_EQ(fresh.GetTickSpacing(), 0.125f);
    EXPECT_EQ(fresh.GetInsets(), (v::GUIInsets{1, 1, 1, 1}));
    EXPECT_EQ(fresh.GetForegroundColor(), style.GetColor("slider.value"));
    EXPECT_EQ(fresh.GetBackgroundColor(), style.GetColor("slider.background"));
    EXPECT_TRUE(fresh.GetFlag(v::GUIViewFlag::TAKES_POINTERS));
    EXPECT_TRUE(fresh.GetFlag(v::GUIViewFlag::HOVER_TRACKING));
    EXPECT_TRUE(fresh.GetFlag(v::GUIViewFlag::SHADING));
    EXPECT_TRUE(fresh.GetFlag(v::GUIViewFlag::SHADING_REVERSED));
    EXPECT_EQ(fresh.GetValueLabel(), nullptr);

    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    for (const char* name : {"slider", "sliderInput"}) {
        ASSERT_TRUE(factories.count(name)) << name;
        v::GUIView* made = factories.at(name)->Create();
        EXPECT_EQ(made->GetRefCount(), 1);
        made->Release();
    }
}

TEST_F(SliderTest, PointerSetsTheValueAbsolutelyAndFiresEveryTime) {
    // The slider spans x 10..210 in GUI space.
    Send(v::Pointer::DOWN, 110, 30);
    // (110 - 10) / 200 = 0.5: the parent's offset comes off before the division by the width.
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(events, 1);
    // The captured pointer keeps setting the value outside the slider, clamped.
    Send(v::Pointer::MOVE, 60, 30);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    Send(v::Pointer::MOVE, -40, 30);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    Send(v::Pointer::MOVE, 500, 30);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    Send(v::Pointer::UP, 500, 30);
    // One down, three moves and one up. The up at 500 leaves the value at 1 and still counts, so
    // an event does not need a change of value.
    EXPECT_EQ(events, 5);

    // A cancel and a stationary sample change nothing.
    slider->SetValue(0.3f);
    // 0.3 differs from the 0.25 that x = 60 stands for, so a sample that was wrongly applied would
    // show.
    events = 0;
    slider->OnPointers({v::Pointer{0, 60.0f, 30.0f, 0.0, 0, v::Pointer::CANCEL, 1, 0}});
    slider->OnPointers({v::Pointer{0, 60.0f, 30.0f, 0.0, 0, v::Pointer::STATIONARY, 1, 0}});
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.3f);
    EXPECT_EQ(events, 0);

    // Without width there is no position: nothing changes and nothing fires.
    slider->SetWidth(0);
    slider->OnPointers({v::Pointer{0, 60.0f, 30.0f, 0.0, 0, v::Pointer::DOWN, 1, 0}});
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.3f);
    EXPECT_EQ(events, 0);
}

TEST_F(SliderTest, SetValueClampsNaNAndUpdatesTheLabel) {
    // NaN compares false with both limits, so a plain clamp could let it through; the slider has
    // to turn it into 0.
    slider->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetValue(-3.0f);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(slider->GetValue(), 1.0f);
    slider->SetValue(0.5f);
    slider->SetShowValueLabel(true);
    v::GUILabel* label = slider->GetValueLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "0.50");
    EXPECT_EQ(label->GetFontSize(), 11);
    slider->SetShowValueLabel(true);
    EXPECT_EQ(slider->GetChildCount(), 1u);
    slider->SetValue(0.257f);
    EXPECT_EQ(label->GetText(), "0.26");
    EXPECT_EQ(events, 0) << "setters fire nothing";
    slider->SetShowValueLabel(false);
    EXPECT_EQ(slider->GetValueLabel(), nullptr);
    EXPECT_EQ(slider->GetChildCount(), 0u);
}

TEST_F(SliderTest, BarKnobInsetsAndScale) {
    slider->SetFrame({0, 0, 100, 20});
    slider->SetValue(0.01f);
    // 100 x 0.01 - 1 - 1 = -1, which is held at a width of 0. At 0.5 the same sum gives 48.
    EXPECT_EQ(slider->GetValueRect(), (Rect{1, 1, 0, 18})) << "W x v - l - r is negative";
    slider->SetValue(0.5f);
    EXPECT_EQ(slider->GetValueRect(), (Rect{1, 1, 48, 18}));
    slider->SetKnobMode(true);
    // k = min(20 - 2, 20 - 2) = 18, x = (100 - 2 - 18) x 0.5 + 1.
    EXPECT_EQ(slider->GetValueRect(), (Rect{41, 1, 18, 18}));
    slider->SetInsets({2.5f, 1, 1, 1});
    EXPECT_EQ(slider->GetInsets().top, 3.0f) << "rounded half away from zero";
    slider->SetScale(2.0f);
    // The rounded inset is what gets scaled: 3 x 2 = 6, where the 2.5 passed in would have given
    // 5.
    EXPECT_EQ(slider->GetInsets(), (v::GUIInsets{6, 2, 2, 2}));
    slider->SetScale(std::numeric_limits<float>::quiet_NaN());
    slider->SetScale(0.0f);
    EXPECT_EQ(slider->GetInsets(), (v::GUIInsets{6, 2, 2, 2})) << "a refused scale leaves the insets";
}

TEST_F(SliderTest, DisabledFillHasHalfAlphaAndTicksStopForBadSpacing) {
    slider->SetFrame({0, 0, 100, 20});
    slider->SetValue(0.5f);
    const auto enabled = Record([&](v::Graphics2D& gr) { slider->DrawContent(gr); });
    slider->SetEnabled(false);
    const auto disabled = Record([&](v::Graphics2D& gr) { slider->DrawContent(gr); });
    ASSERT_FALSE(enabled.empty());
    ASSERT_EQ(enabled.size(), disabled.size());
    // Recorded vertices hold alpha as an integer from 0 to 255, so the colour's float is converted
    // to match. Index 0 is the fill, which is drawn first.
    const int alpha = static_cast<int>(std::lround(slider->GetForegroundColor().a * 255.0f));
    EXPECT_EQ(enabled[0].a, alpha);
    EXPECT_EQ(disabled[0].a, static_cast<int>(std::lround(slider->GetForegroundColor().a * 0.5f * 255.0f)));

    slider->SetShowTicks(true);
    const auto withTicks = Record([&](v::Graphics2D& gr) { slider->DrawContent(gr); });
    EXPECT_GT(withTicks.size(), disabled.size());
    // A spacing of 0, NaN or under a pixel draws no ticks at all (and returns).
    for (float spacing : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), 0.001f}) {
        // A step of 0 or less would never reach the end of the bar, and 0.001 of a width of 100 is
        // a tenth of a pixel.
        slider->SetTickSpacing(spacing);
        const auto none = Record([&](v::Graphics2D& gr) { slider->DrawContent(gr); });
        EXPECT_EQ(none.size(), disabled.size()) << spacing;
    }
}

class SliderInputTest : public SliderTest {
protected:
    void SetUp() override {
        SliderTest::SetUp();
        input = new GUISliderInput();
        gui->AddView(input);
        input->Release();
        input->SetFrame({0, 100, 200, 20});
        input->ValueChanged.AddHandler(
            v::EventHandler<SliderTest, v::VoidEventArg>(this, &SliderTest::OnChanged));
        field = input->GetTextField();
    }
    // Typing replaces what the field held. Once the focus has been dropped, the control has either
    // taken the text as its value or put the old value back.
    void Type(const std::string& text) {
        gui->SetFocus(field);
        gui->OnDisplayText(text);
        gui->SetFocus(nullptr);
    }
    GUISliderInput* input = nullptr;
    v::GUITextField* field = nullptr;
};

TEST_F(SliderInputTest, StartsEmptyAndLaysOutTheFieldBesideTheSlider) {
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(input->GetSlider()->GetName(), "slider");
    EXPECT_EQ(field->GetName(), "textField");
    input->LayoutIfNeeded();
    // 164 for the slider, a gap of 1 and 35 for the field make up the 200.
    EXPECT_EQ(input->GetSlider()->GetFrame(), (Rect{0, 0, 164, 20}));
    EXPECT_EQ(field->GetFrame(), (Rect{165, 0, 35, 20}));
    input->SetValue(1.5f);
    EXPECT_EQ(input->GetValue(), 1.0f);
    EXPECT_EQ(field->GetText(), "1.00");
    EXPECT_EQ(events, 0);
}

TEST_F(SliderInputTest, TypedValuesAndTextThatDoesNotParse) {
    input->LayoutIfNeeded();
    input->SetValue(0.25f);
    Type("2");
    EXPECT_EQ(input->GetValue(), 1.0f);
    EXPECT_EQ(field->GetText(), "2") << "the field keeps the typed text";
    EXPECT_EQ(events, 1);
    // Standard float parsers accept nan and inf, so these need a check of their own. An infinity
    // that is typed is refused, while the slider's SetValue clamps one to 1.
    for (const char* bad : {"abc", "nan", "inf", "-inf"}) {
        input->SetValue(0.25f);
        events = 0;
        Type(bad);
        EXPECT_EQ(input->GetValue(), 0.25f) << bad;
        EXPECT_EQ(field->GetText(), "0.25") << bad;
        // Refused text still fires one event, although the value stays at 0.25.
        EXPECT_EQ(events, 1) << bad;
    }
    // A slider move writes the field.
    events = 0;
    // The control starts at x = 0 in the GUI and its slider is 164 wide, so 41 / 164 = 0.25.
    input->GetSlider()->OnPointers({v::Pointer{0, 41.0f, 110.0f, 0.0, 0, v::Pointer::DOWN, 1, 0}});
    EXPECT_EQ(field->GetText(), "0.25");
    EXPECT_EQ(events, 1);
}

} // namespace
