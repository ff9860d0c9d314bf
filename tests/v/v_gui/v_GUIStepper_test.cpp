/*
 * Drives a numeric stepper with synthetic pointer, text and key input on a windowless display, and
 * checks its value, shown text and change events. Input goes through the GUI, which routes
 * pointers by position and text to the focused view, so the fixture lays the stepper out before a
 * test sends anything. Losing the focus or pressing Enter commits typed text. Held buttons repeat
 * from within DrawContent, so that test moves a fake clock and draws by hand. The event counter
 * shows which changes notify: clicks and accepted typing do, SetValue does not.
 */
#include "TestSupport.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_GUIWidgets_testutil.h"

#include <v_display/v_Display.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUIStepper.h>
#include <v_gui/v_GUIStyle.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using v::GUIStepper;
using Rect = v::Rectangle<float>;

using StepperDisplay = guitest::WindowlessDisplay<400, 300>;

template <typename T>
class StepperFixture : public widgettest::DrawingTest {
public:
    bool OnChanged(void*, v::VoidEventArg&) {
        ++events;
        return false;
    }

protected:
    void SetUp() override {
        widgettest::DrawingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        stepper = new GUIStepper<T>();
        gui->AddView(stepper);
        // The GUI holds a reference of its own, so the raw pointer stays usable while the view is
        // attached.
        stepper->Release();
        // Down button 0..25, field 25..125, up button 125..150.
        stepper->SetFrame({0, 0, 150, 20});
        // No frame is drawn here, so layout is run by hand; the clicks rely on the parts being in
        // place.
        stepper->LayoutIfNeeded();
        stepper->ValueChanged.AddHandler(
            v::EventHandler<StepperFixture, v::VoidEventArg>(this, &StepperFixture::OnChanged));
    }
    void TearDown() override {
        // The hovered view is static state that outlives this display, so it is cleared before the
        // views go.
        v::GUI::SetHoveredView(nullptr);
        widgettest::DrawingTest::TearDown();
    }
    void Send(int phase, float x, float y = 10.0f) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
    }
    void ClickUp() {
        // 137 lies in the up button's 125..150, and the default y of 10 is half the height of 20.
        Send(v::Pointer::DOWN, 137);
        Send(v::Pointer::UP, 137);
    }
    void ClickDown() {
        Send(v::Pointer::DOWN, 12);
        Send(v::Pointer::UP, 12);
    }
    // Giving up the focus commits the text. It replaces what the field showed: 1,500 typed over 5
    // becomes 1500, not 51500.
    void Type(const std::string& text) {
        gui->SetFocus(stepper->GetTextField());
        gui->OnDisplayText(text);
        gui->SetFocus(nullptr);
    }
    std::string Shown() const { return stepper->GetTextField()->GetText(); }

    StepperDisplay display;
    v::GUI* gui = nullptr;
    GUIStepper<T>* stepper = nullptr;
    int events = 0;
};

using IntStepperTest = StepperFixture<int>;
using FloatStepperTest = StepperFixture<float>;
using DoubleStepperTest = StepperFixture<double>;

TEST_F(IntStepperTest, ConstructionPartsAndFlags) {
    EXPECT_EQ(Shown(), "0");
    EXPECT_EQ(stepper->GetValue(), 0);
    // A new stepper spans 0..1, so tests that need larger values raise the maximum first.
    EXPECT_EQ(stepper->GetMin(), 0);
    EXPECT_EQ(stepper->GetMax(), 1);
    EXPECT_EQ(stepper->GetStep(), 1);
    EXPECT_EQ(stepper->GetBackgroundColor(), v::GUIStyle::Get().GetColor("stepper.background"));
    ASSERT_EQ(stepper->GetChildCount(), 3u);
    EXPECT_EQ(stepper->GetChild(0)->GetName(), "buttonDown");
    EXPECT_EQ(stepper->GetChild(1)->GetName(), "value");
    EXPECT_EQ(stepper->GetChild(2)->GetName(), "buttonUp");
    EXPECT_EQ(stepper->GetChild(0)->GetFrame(), (Rect{0, 0, 25, 20}));
    EXPECT_EQ(stepper->GetChild(1)->GetFrame(), (Rect{25, 0, 100, 20}));
    auto* upIcon = dynamic_cast<v::GUIStandardIcon*>(stepper->GetUpButton()->FindView("icon"));
    auto* downIcon = dynamic_cast<v::GUIStandardIcon*>(stepper->GetDownButton()->FindView("icon"));
    ASSERT_NE(upIcon, nullptr);
    ASSERT_NE(downIcon, nullptr);
    EXPECT_EQ(upIcon->GetType(), v::GUIStandardIcon::TRIANGLE_RIGHT);
    EXPECT_EQ(downIcon->GetType(), v::GUIStandardIcon::TRIANGLE_LEFT);

    // Rounded corners reach the parts and the stepper, shading the parts only.
    stepper->SetFlag(v::GUIViewFlag::ROUNDED, true);
    stepper->SetFlag(v::GUIViewFlag::SHADING, true);
    for (v::GUIView* part : stepper->GetChildren()) {
        EXPECT_TRUE(part->GetFlag(v::GUIViewFlag::ROUNDED));
        EXPECT_TRUE(part->GetFlag(v::GUIViewFlag::SHADING));
    }
    EXPECT_TRUE(stepper->GetFlag(v::GUIViewFlag::ROUNDED));
    EXPECT_FALSE(stepper->GetFlag(v::GUIViewFlag::SHADING));
    EXPECT_THROW(stepper->SetFlag(18, true), std::out_of_range);
}

TEST_F(IntStepperTest, ClampingFormattingAndBounds) {
    stepper->SetMin(5);
    stepper->SetMax(2);
    // 0 is raised to the minimum of 5, then cut to the maximum of 2; clamping in the other order
    // would end at 5.
    stepper->SetValue(0);
    EXPECT_EQ(stepper->GetValue(), 2) << "the upper bound wins";

    stepper->SetMin(0);
    stepper->SetMax(10);
    stepper->SetValue(10);
    ClickUp();
    EXPECT_EQ(stepper->GetValue(), 10);
    EXPECT_EQ(events, 1) << "a step stopped by the bound still fires";

    // For an integer the decimals act as a minimum width filled with spaces, not as digits after a
    // point.
    stepper->SetDecimals(3);
    stepper->SetValue(5);
    EXPECT_EQ(Shown(), "  5");
    stepper->SetDecimals(0);
    stepper->SetSuffix("%");
    stepper->SetValue(5);
    EXPECT_EQ(Shown(), "5%");

    // Steps stop at the type's limits instead of wrapping.
    stepper->SetSuffix(std::string());
    stepper->SetMin(std::numeric_limits<int>::min());
    stepper->SetMax(std::numeric_limits<int>::max());
    // 2147483646 + 2147483647 does not fit in an int, so the step must be limited before the
    // numbers are added.
    stepper->SetStep(std::numeric_limits<int>::max());
    stepper->SetValue(std::numeric_limits<int>::max() - 1);
    stepper->SetValue(stepper->GetValue());
    ClickUp();
    EXPECT_EQ(stepper->GetValue(), std::numeric_limits<int>::max());
    stepper->SetValue(std::numeric_limits<int>::min() + 1);
    // The first click goes from min + 1 to min; the second starts at the limit and has to stay
    // there.
    ClickDown();
    ClickDown();
    EXPECT_EQ(stepper->GetValue(), std::numeric_limits<int>::min());
}

TEST_F(IntStepperTest, TypingWithSuffixAndThousandsSeparator) {
    stepper->SetMax(2000);
    stepper->SetSuffix("%");
    stepper->SetValue(5);
    gui->SetFocus(stepper->GetTextField());
    EXPECT_EQ(Shown(), "5") << "the bare number while editing";
    // The suffix is not part of the input: 7% is rejected, and the old value and text return
    // without an event.
    gui->OnDisplayText("7%");
    gui->SetFocus(nullptr);
    EXPECT_EQ(stepper->GetValue(), 5);
    EXPECT_EQ(Shown(), "5%");
    EXPECT_EQ(events, 0);

    Type("1,500");
    EXPECT_EQ(stepper->GetValue(), 1500);
    EXPECT_EQ(Shown(), "1500%");
    EXPECT_EQ(events, 1);
    // Cutting 99999 to 2000 is still a change from 1500, so it brings the second event.
    Type("99999");
    EXPECT_EQ(stepper->GetValue(), 2000) << "clamped";
    Type("2000");
    EXPECT_EQ(events, 2) << "an unchanged value fires nothing";

    // Enter applies the typed number and leaves the bare text in the focused field.
    gui->SetFocus(stepper->GetTextField());
    gui->OnDisplayText("12");
    v::Display::KeyEventData enter;
    enter.key = 257;
    enter.action = v::Display::kKeyDown;
    EXPECT_TRUE(gui->OnDisplayKey(enter));
    EXPECT_EQ(stepper->GetValue(), 12);
    EXPECT_EQ(Shown(), "12");
    // Enter has already committed 12, so leaving the field restores the suffix without another
    // event.
    gui->SetFocus(nullptr);
    EXPECT_EQ(Shown(), "12%");
    EXPECT_EQ(events, 3);
}

TEST_F(IntStepperTest, ReleaseOutsideMakesNoStep) {
    // The step is taken on release, and x = 300 is outside the 150 wide stepper.
    Send(v::Pointer::DOWN, 137);
    Send(v::Pointer::MOVE, 300);
    Send(v::Pointer::UP, 300);
    EXPECT_EQ(stepper->GetValue(), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(IntStepperTest, HoldingRepeatsAfterTheDelayOnTheMonotonicClock) {
    // Installed before the press, so that the press and the ticks are timed on the same clock.
    testsupport::FakeClock clock;
    stepper->SetMax(100);
    Send(v::Pointer::DOWN, 137);
    // The last tick is at 992 ms. Repeated steps fall 128 ms apart on this 16 ms grid, so a fourth
    // would come at 1008 ms.
    for (int t = 16; t <= 1000; t += 16) {
        clock.SetMillis(t);
        stepper->DrawContent(g);
    }
    // The delay passes at 608 ms, then steps at 624, 752 and 880 ms.
    EXPECT_EQ(stepper->GetValue(), 3);
    EXPECT_EQ(events, 3);
    Send(v::Pointer::UP, 137);
    EXPECT_EQ(stepper->GetValue(), 3) << "the release after repeating makes no step";
    EXPECT_FALSE(stepper->IsPressed());
    EXPECT_FALSE(stepper->IsRepeating());

    // Leaving the button ends the hold at the first tick after the delay, without a step.
    events = 0;
    clock.SetMillis(2000);
    Send(v::Pointer::DOWN, 12);
    Send(v::Pointer::MOVE, 300);
    for (int t = 2016; t <= 3000; t += 16) {
        clock.SetMillis(t);
        stepper->DrawContent(g);
    }
    EXPECT_EQ(stepper->GetValue(), 3);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(stepper->IsPressed());
}

TEST_F(FloatStepperTest, StepsSnapToMultiplesAndBadStepsDoNothing) {
    stepper->SetMin(-10);
    stepper->SetMax(10);
    // 0.3 + 0.25 = 0.55 lands on the nearest multiple, 0.5, and 0.3 - 0.25 = 0.05 lands on 0.
    // Likewise 0.47 + 0.1 = 0.57 becomes 0.6.
    stepper->SetStep(0.25f);
    stepper->SetValue(0.3f);
    ClickUp();
    EXPECT_FLOAT_EQ(stepper->GetValue(), 0.5f);
    stepper->SetValue(0.3f);
    ClickDown();
    EXPECT_FLOAT_EQ(stepper->GetValue(), 0.0f);
    stepper->SetStep(0.1f);
    stepper->SetValue(0.47f);
    stepper->Increment();
    EXPECT_FLOAT_EQ(stepper->GetValue(), 0.6f);

    // Zero and non-finite steps have no usable multiples, and a negative one would reverse the
    // direction, so both calls must leave 1.5 alone.
    for (float bad :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        stepper->SetStep(bad);
        stepper->SetValue(1.5f);
        stepper->Increment();
        stepper->Decrement();
        EXPECT_EQ(stepper->GetValue(), 1.5f) << bad;
    }
    // NaN compares false with both bounds and would slip through a plain comparison clamp; the
    // minimum is stored instead.
    stepper->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(stepper->GetValue(), -10.0f) << "NaN is never stored";
}

TEST_F(DoubleStepperTest, DecimalsAndNonFiniteTyping) {
    stepper->SetMax(5);
    stepper->SetDecimals(2);
    stepper->SetValue(1);
    EXPECT_EQ(Shown(), "1.00");
    stepper->SetDecimals(0);
    stepper->SetValue(1);
    EXPECT_EQ(Shown(), "1");
    // The C library's number parsing accepts nan and inf, so rejecting them takes more than a
    // syntax check.
    for (const char* bad : {"nan", "inf", "-inf", "abc"}) {
        Type(bad);
        EXPECT_EQ(stepper->GetValue(), 1.0) << bad;
        EXPECT_EQ(Shown(), "1") << bad;
    }
    EXPECT_EQ(events, 0);
    // 2.5 is stored in full although the field is set to show no decimals.
    Type("2.5");
    EXPECT_EQ(stepper->GetValue(), 2.5);
    EXPECT_EQ(events, 1);
}

} // namespace
