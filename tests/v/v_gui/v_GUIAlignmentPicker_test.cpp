/*
 * Checks that a picker made of nine checkboxes gives one alignment as its answer and reports only
 * real changes of it. The fixture puts a 100 by 100 picker into a windowless display, lays it out
 * and counts its change events. Clicks travel through the GUI as a down and an up at one point,
 * while SetAlignment acts on the picker directly and leaves the count alone.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIAlignmentPicker.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUIStandardIcon.h>

#include <gtest/gtest.h>

namespace {

using v::GUIAlign;
using v::GUIAlignmentPicker;

using PickerDisplay = guitest::WindowlessDisplay<400, 300>;

class AlignmentPickerTest : public g2dtest::RecordingTest {
public:
    bool OnChanged(void*, v::VoidEventArg&) {
        ++events;
        return false;
    }

protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        picker = new GUIAlignmentPicker();
        gui->AddView(picker);
        // The GUI keeps its own reference from AddView on, so the raw pointer stays usable after
        // this one is given up.
        picker->Release();
        picker->SetFrame({0, 0, 100, 100});
        picker->LayoutIfNeeded();
        picker->AlignmentChanged.AddHandler(
            v::EventHandler<AlignmentPickerTest, v::VoidEventArg>(this, &AlignmentPickerTest::OnChanged));
    }
    void TearDown() override {
        // The hovered view is static state that outlives the fixture, so it is cleared before the
        // display and its views go.
        v::GUI::SetHoveredView(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    void Click(float x, float y) {
        v::Pointer p;
        p.phase = v::Pointer::DOWN;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
        p.phase = v::Pointer::UP;
        gui->DeliverPointer(p);
    }
    int CheckedCount() const {
        int n = 0;
        for (std::size_t k = 0; k < 9; ++k)
            n += picker->GetBox(k)->IsChecked() ? 1 : 0;
        return n;
    }

    PickerDisplay display;
    v::GUI* gui = nullptr;
    GUIAlignmentPicker* picker = nullptr;
    int events = 0;
};

TEST_F(AlignmentPickerTest, NewPickerAndItsGrid) {
    EXPECT_EQ(picker->GetAlignment(), (GUIAlign{1, 1}));
    EXPECT_TRUE(picker->GetBox(0)->IsChecked());
    EXPECT_TRUE(picker->GetBox(0)->GetIcon()->IsVisible());
    EXPECT_EQ(CheckedCount(), 1);
    EXPECT_EQ(picker->GetBox(0)->GetIcon()->GetType(), v::GUIStandardIcon::CIRCLE_FILLED);
    EXPECT_EQ(picker->GetBox(8)->GetFrame(), (v::Rectangle<float>{83, 83, 17, 17}));
    // Boxes count row by row and alignments from 1: box 5 is column 5 % 3 + 1 = 3, row 5 / 3 + 1 =
    // 2.
    EXPECT_EQ(picker->GetBox(5)->GetAlignment(), (GUIAlign{3, 2}));
}

TEST_F(AlignmentPickerTest, ClicksCheckOneBoxAndFireOnlyOnChange) {
    Click(91, 91);
    EXPECT_EQ(picker->GetAlignment(), (GUIAlign{3, 3}));
    EXPECT_EQ(CheckedCount(), 1);
    EXPECT_EQ(events, 1);
    Click(91, 91);
    EXPECT_EQ(events, 1) << "the checked box again fires nothing";

    picker->SetAlignment({2, 2});
    EXPECT_TRUE(picker->GetBox(4)->IsChecked());
    EXPECT_EQ(CheckedCount(), 1);
    EXPECT_EQ(events, 1);

    // No box stands for column 0, so every box is unchecked and the answer falls back to {1, 1}.
    picker->SetAlignment({0, 2});
    EXPECT_EQ(CheckedCount(), 0);
    EXPECT_EQ(picker->GetAlignment(), (GUIAlign{1, 1}));
    // With nothing checked the answer is already {1, 1}: a click there changes nothing.
    Click(8, 8);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(CheckedCount(), 1);
    picker->SetAlignment({0, 2});
    Click(50, 91);
    EXPECT_EQ(picker->GetAlignment(), (GUIAlign{2, 3}));
    EXPECT_EQ(events, 2);
}

} // namespace
