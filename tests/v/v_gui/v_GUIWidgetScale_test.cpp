// The widgets that derive a font size and a padding from their scale, scaled inside a GUI: a
// refused scale changes nothing, and a huge one gives the largest font size rather than a
// wrapped negative one.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_display/v_Display.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIScale.h>
#include <v_gui/v_GUISlider.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using ScaleDisplay = guitest::WindowlessDisplay<800, 600>;

// RecordingTest must be set up before the display is made current and its GUI asked for. The
// hovered view is static state shared by GUIs, so TearDown clears it while the display still
// exists; the display is a member and goes after TearDown.
class WidgetScaleTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        v::Display::SetCurrent(&display);
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        v::GUI::SetHoveredView(nullptr);
        g2dtest::RecordingTest::TearDown();
    }

    ScaleDisplay display;
    v::GUI* gui = nullptr;
};

// What a widget derives from its scale.
struct Scaled {
    int32_t fontSize = 0;
    v::GUIInsets padding;
    v::Rectangle<float> frame;
    float scale = 0.0f;

    // Floats are compared exactly, so the slightest drift counts as a change. A NaN that got into
    // a field would also fail, since NaN is not equal to itself.
    bool operator==(const Scaled&) const = default;
};

// One row of the widget table. make hands its caller the one reference to a new view, and read
// must be given a view that the same row made.
struct Widget {
    const char* name;
    std::function<v::GUIView*()> make;
    std::function<Scaled(const v::GUIView*)> read;
};

// The cast is unchecked, so T must be the view's real type. The padding comes in as an argument
// because the getters differ: the text area's is GetTextPadding.
template <class T>
Scaled ReadText(const v::GUIView* view, const v::GUIInsets& padding) {
    const auto* widget = static_cast<const T*>(view);
    return {widget->GetFontSize(), padding, widget->GetFrame(), widget->GetScale()};
}

// The check box is read with default insets in place of a padding, so for it the font size, frame
// and scale are what is under test.
const Widget kWidgets[] = {
    {"label", [] { return new v::GUILabel("Label"); },
     [](const v::GUIView* w) {
         return ReadText<v::GUILabel>(w, static_cast<const v::GUILabel*>(w)->GetPadding());
     }},
    {"check box", [] { return new v::GUICheckbox(); },
     [](const v::GUIView* w) { return ReadText<v::GUICheckbox>(w, v::GUIInsets{}); }},
    {"text field", [] { return new v::GUITextField(); },
     [](const v::GUIView* w) {
         return ReadText<v::GUITextField>(w, static_cast<const v::GUITextField*>(w)->GetPadding());
     }},
    {"text area", [] { return new v::GUITextArea(); },
     [](const v::GUIView* w) {
         return ReadText<v::GUITextArea>(w, static_cast<const v::GUITextArea*>(w)->GetTextPadding());
     }},
};

TEST_F(WidgetScaleTest, ARefusedScaleLeavesEveryScaledFieldAsItWas) {
    // NaN needs its own entry: it compares false with everything, so a test such as scale <= 0
    // would let it through.
    const float refused[] = {0.0f, -2.0f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (const Widget& w : kWidgets) {
        v::GUIView* view = w.make();
        view->SetFrame({10, 10, 120, 24});
        gui->AddView(view);
        // The tree holds the remaining reference from here on, so the raw pointer may be used
        // until RemoveView.
        view->Release();
        const Scaled before = w.read(view);
        // A font size of zero would make the comparisons below prove little, so the test stops
        // here in that case.
        ASSERT_GT(before.fontSize, 0) << w.name;
        for (float scale : refused) {
            view->SetScale(scale);
            EXPECT_EQ(w.read(view), before) << w.name << " at scale " << scale;
        }
        gui->RemoveView(view);
    }
}

TEST_F(WidgetScaleTest, AHugeScaleGivesTheLargestFontSizeNotAWrappedOne) {
    // A font size of 12 would become 1.2e11, far above 2^31, and converting such a float to
    // int32_t is undefined in C++. The size therefore has to be limited before the conversion.
    constexpr float kHuge = 1e10f;
    // Floats between 2^30 and 2^31 are 128 apart, so this is 2147483648 - 128.
    constexpr int32_t kLargest = 2147483520; // the largest float below 2^31
    for (const Widget& w : kWidgets) {
        v::GUIView* view = w.make();
        gui->AddView(view);
        view->Release();
        const Scaled before = w.read(view);
        view->SetScale(kHuge);
        const Scaled after = w.read(view);
        EXPECT_EQ(after.fontSize, kLargest) << w.name;
        EXPECT_EQ(after.scale, kHuge) << w.name;
        for (float side : {after.padding.top, after.padding.bottom, after.padding.left, after.padding.right})
            EXPECT_TRUE(std::isfinite(side)) << w.name;
        // The padding stays a float and needs no limit at this scale: 2 x 1e10 is far below the
        // largest float, about 3.4e38.
        EXPECT_EQ(after.padding.left, before.padding.left * kHuge) << w.name;
        gui->RemoveView(view);
    }
}

// A layout's padding and spacing, a grid layout's row height and a slider's insets go through the
// same conversion as the widgets' sizes: a huge scale leaves each the largest finite length, never
// infinity; padding, spacing and insets stay whole numbers.
TEST_F(WidgetScaleTest, AHugeScaleKeepsLayoutAndSliderLengthsFinite) {
    // Itself still finite, but 2 x 3e38 is beyond the largest float, so even the smallest length
    // here has to be limited.
    constexpr float kHuge = 3e38f;
    const auto finite = [](const v::GUIInsets& i) {
        return std::isfinite(i.top) && std::isfinite(i.bottom) && std::isfinite(i.left) &&
               std::isfinite(i.right);
    };
    auto* grid = new v::GUILayoutGrid();
    grid->SetPadding({2, 2, 2, 2});
    grid->SetSpacing(3, 3);
    grid->SetRowHeight(20);
    v::GUIView* box = new v::GUIView();
    box->SetLayout(grid);
    gui->AddView(box);
    box->Release();
    auto* slider = new v::GUISlider();
    slider->SetInsets({2, 2, 2, 2});
    gui->AddView(slider);
    slider->Release();
    // The cast gives both list elements one type, which the range-based loop needs to deduce it.
    for (v::GUIView* view : {box, static_cast<v::GUIView*>(slider)})
        view->SetScale(kHuge);
    // The scale was set on the box, so this shows that a view passes its scale on to its layout.
    EXPECT_EQ(grid->GetScale(), kHuge);
    EXPECT_TRUE(finite(grid->GetPadding()));
    EXPECT_EQ(grid->GetPadding().top, std::numeric_limits<float>::max());
    EXPECT_EQ(grid->GetSpacingX(), std::numeric_limits<float>::max());
    EXPECT_EQ(grid->GetSpacingY(), std::numeric_limits<float>::max());
    EXPECT_EQ(grid->GetRowHeight(), std::numeric_limits<float>::max());
    EXPECT_TRUE(finite(slider->GetInsets()));
    EXPECT_EQ(slider->GetInsets().left, std::numeric_limits<float>::max());
    // Here the scale is in place before the insets arrive, the opposite order from above, so the
    // setter has to limit them too.
    slider->SetInsets({2, 2, 2, 2});
    EXPECT_TRUE(finite(slider->GetInsets())) << "insets set at a huge scale";
    gui->RemoveView(box);
    gui->RemoveView(slider);
}

// A length scaled by a ratio stays a number: zero stays zero also when the ratio overflowed to
// infinity, which a tiny scale followed by a huge one gives.
TEST(GUIScale, LengthsStayFiniteNumbersAtEveryRatio) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    // Zero times infinity is NaN in IEEE arithmetic, so zero needs its own case. Rounding takes
    // halves up here, 2.5 to 3, and 3 x 0.25 = 0.75 to 1. EXPECT_EQ treats 0 and -0 as equal, so
    // the sign of a zero is not checked.
    const struct {
        float value;
        float ratio;
        float expected;
        float rounded;
    } cases[] = {
        {0.0f, kInf, 0.0f, 0.0f}, {-0.0f, kInf, 0.0f, 0.0f},   {0.0f, 0.0f, 0.0f, 0.0f},
        {5.0f, kInf, kMax, kMax}, {-5.0f, kInf, -kMax, -kMax}, {5.0f, 0.0f, 0.0f, 0.0f},
        {2.5f, 1.0f, 2.5f, 3.0f}, {3.0f, 0.25f, 0.75f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v::ScaleLength(c.value, c.ratio), c.expected) << c.value << " x " << c.ratio;
        EXPECT_EQ(v::ScaleRoundedLength(c.value, c.ratio), c.rounded) << c.value << " x " << c.ratio;
    }
}

TEST(GUIScale, ALayoutScaledTinyThenHugeKeepsNumbers) {
    v::RefPtr<v::GUILayoutGrid> grid(new v::GUILayoutGrid());
    grid->SetPadding({2, 2, 2, 2});
    grid->SetSpacing(3, 3);
    grid->SetRowHeight(20);
    // 2 x 1e-30 rounds to 0 and the original length is lost. The next ratio, 1e30 / 1e-30 = 1e60,
    // overflows a float to infinity, and 0 x infinity would be NaN without the zero case.
    grid->SetScale(1e-30f);
    grid->SetScale(1e30f);
    const v::GUIInsets& padding = grid->GetPadding();
    for (float length :
         {padding.top, padding.bottom, padding.left, padding.right, grid->GetSpacingX(), grid->GetSpacingY()})
        EXPECT_EQ(length, 0.0f) << "rounded away at the tiny scale, and zero after";
    // The row height is not rounded, so it survives the tiny scale as about 2e-29 and then meets
    // the infinite ratio. The check asks for a finite result, not for zero.
    EXPECT_TRUE(std::isfinite(grid->GetRowHeight()));
}

} // namespace
