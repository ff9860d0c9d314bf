/*
 * Checks a push button's on and off looks and the events it sends, which are two separate things.
 * The fixture nests the button in an offset parent, logs the value of each Pressed event and sends
 * pointer samples through the GUI. Pressed reports true at the down and false at a release inside.
 * In push mode the look follows the pointer, in toggle mode it stays as SetOn left it, and SetOn
 * itself reports nothing.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIStyle.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using v::GUIButton;
using v::GUIViewFlag;
using Rect = v::Rectangle<float>;

using ButtonDisplay = guitest::WindowlessDisplay<400, 300>;

class ButtonTest : public g2dtest::RecordingTest {
public:
    bool OnPressed(void* sender, bool& value) {
        // Checked at each event: the sender must be the button itself and not its label or parent.
        EXPECT_EQ(sender, button);
        log.push_back(value ? "true" : "false");
        return false;
    }

protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        // In a parent at (5, 5): the frame {10, 10, 100, 30} is {15, 15, 100, 30} in GUI space.
        auto* parent = new v::GUIView({5, 5, 300, 200}, v::ColorRGBA(0, 0));
        gui->AddView(parent);
        parent->Release();
        button = new GUIButton();
        parent->AddView(button);
        button->Release();
        button->SetFrame({10, 10, 100, 30});
        button->Pressed.AddHandler(v::EventHandler<ButtonTest, bool>(this, &ButtonTest::OnPressed));
    }
    void TearDown() override {
        // Hover is kept statically, and the pointer samples may have left it on a view that is
        // about to go with the display.
        v::GUI::SetHoveredView(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    // Sends one pointer sample through the GUI and answers the look after it.
    bool Send(int phase, float x, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
        // Returning the look lets a test check each sample in the same line that sends it.
        return button->IsOn();
    }

    ButtonDisplay display;
    v::GUI* gui = nullptr;
    GUIButton* button = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ButtonTest, ConstructionAndFactory) {
    v::GUIStyle& style = v::GUIStyle::Get();
    EXPECT_FALSE(button->IsOn());
    EXPECT_FALSE(button->GetToggleMode());
    EXPECT_EQ(button->GetBackgroundColor(), style.GetColor("button.background.off"));
    EXPECT_EQ(button->GetBackgroundOn(), style.GetColor("button.background.on"));
    EXPECT_EQ(button->GetForegroundOn(), style.GetColor("button.foreground.on"));
    EXPECT_EQ(button->GetForegroundColor(), style.GetColor("button.foreground.off"));
    for (int bit : {GUIViewFlag::SHADING, GUIViewFlag::TAKES_POINTERS, GUIViewFlag::HOVER_TRACKING})
        EXPECT_TRUE(button->GetFlag(bit)) << bit;

    v::GUILabel* label = button->GetLabel();
    ASSERT_NE(label, nullptr);
    // The label is the only child, and it can also be found by name.
    EXPECT_EQ(button->GetChildCount(), 1u);
    EXPECT_EQ(button->FindView("label"), label);
    EXPECT_FALSE(label->GetFlag(GUIViewFlag::USER_17));
    // The label is fully transparent, so the button's own background shows through in both looks.
    EXPECT_EQ(label->GetBackgroundColor().a, 0.0f);
    EXPECT_EQ(label->GetForegroundColor(), button->GetForegroundColor());
    EXPECT_EQ(label->GetTextAlignment(), (v::GUIAlign{2, 2}));
    // The stack layout makes the label fill the button.
    button->LayoutIfNeeded();
    EXPECT_EQ(label->GetFrame(), Rect(0, 0, 100, 30));

    v::RefPtr<v::GUIView> made(v::FactoryRegistry<v::GUIView>::Create("button"));
    EXPECT_NE(dynamic_cast<GUIButton*>(made.get()), nullptr);
}

TEST_F(ButtonTest, PushModeFollowsThePointer) {
    // Press and release inside: on while held, true at the down, false at the up.
    EXPECT_TRUE(Send(v::Pointer::DOWN, 50, 20));
    // The down is reported at once, without waiting to see whether it becomes a click.
    EXPECT_EQ(log, (Log{"true"}));
    EXPECT_FALSE(Send(v::Pointer::UP, 60, 25));
    EXPECT_EQ(log, (Log{"true", "false"}));
    log.clear();

    // Dragged out before the release: the look follows, only the down is reported.
    EXPECT_TRUE(Send(v::Pointer::DOWN, 50, 20));
    // The right edge is at 5 + 10 + 100 = 115 in GUI space, so 200 is well outside and the look
    // goes off while the button is still held.
    EXPECT_FALSE(Send(v::Pointer::MOVE, 200, 20));
    EXPECT_TRUE(Send(v::Pointer::MOVE, 115, 45)) << "the bottom right corner counts as inside";
    EXPECT_FALSE(Send(v::Pointer::MOVE, 116, 45));
    EXPECT_FALSE(Send(v::Pointer::UP, 200, 20));
    // A release outside sends no false, so a listener cannot count on every true being followed by
    // one.
    EXPECT_EQ(log, (Log{"true"}));
    log.clear();

    // A release exactly on the right and bottom edges is a click.
    Send(v::Pointer::DOWN, 50, 20);
    EXPECT_FALSE(Send(v::Pointer::UP, 115, 45));
    EXPECT_EQ(log, (Log{"true", "false"}));
}

TEST_F(ButtonTest, ToggleModeReportsTheSameAndKeepsItsLook) {
    // In this mode the button does not flip itself: a full click leaves the look unchanged, and
    // switching it is left to whoever handles the event. Both starting looks are tried, since a
    // flip could otherwise go unnoticed in one of them.
    button->SetToggleMode(true);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        button->SetOn(on);
        log.clear();
        EXPECT_EQ(Send(v::Pointer::DOWN, 50, 20), on);
        EXPECT_EQ(Send(v::Pointer::MOVE, 200, 20), on);
        EXPECT_EQ(Send(v::Pointer::MOVE, 50, 20), on);
        EXPECT_EQ(Send(v::Pointer::UP, 50, 20), on);
        Send(v::Pointer::DOWN, 50, 20);
        EXPECT_EQ(Send(v::Pointer::UP, 200, 20), on);
        // Two gestures: the first ends inside and gives true and false, the second ends outside
        // and gives only true. The values describe the press and not the look, so they are the
        // same for both starting looks.
        EXPECT_EQ(log, (Log{"true", "false", "true"}));
    }
}

TEST_F(ButtonTest, CancelRestoresTheOffLookSilently) {
    Send(v::Pointer::DOWN, 50, 20);
    ASSERT_TRUE(button->IsOn());
    gui->CancelPointers();
    EXPECT_FALSE(button->IsOn());
    // Cancelling turns the look off but sends no false, just like a release outside.
    EXPECT_EQ(log, (Log{"true"}));
}

TEST_F(ButtonTest, ColoursOfTheTwoLooks) {
    // Both off colours are saved first, because the visible colours are overwritten as soon as the
    // button goes on.
    const v::ColorRGBA offBackground = button->GetBackgroundOff();
    const v::ColorRGBA offText = button->GetForegroundColor();
    button->SetOn(true);
    EXPECT_EQ(button->GetBackgroundColor(), button->GetBackgroundOn());
    EXPECT_EQ(button->GetLabel()->GetForegroundColor(), button->GetForegroundOn());
    // With the flag left set, hovering could cover the on colour, so going on clears it and going
    // off sets it again.
    EXPECT_FALSE(button->GetFlag(GUIViewFlag::HOVER_COLOR)) << "the on look shows under the pointer";

    // Writing the on background shows at once while on...
    const v::ColorRGBA red(1, 0, 0, 1);
    button->SetBackgroundOn(red);
    // The stored colour is applied to the view here, before the visible background is read.
    button->UpdateColors();
    EXPECT_EQ(button->GetBackgroundColor(), red);

    button->SetOn(false);
    EXPECT_EQ(button->GetBackgroundColor(), offBackground);
    EXPECT_EQ(button->GetLabel()->GetForegroundColor(), offText);
    EXPECT_TRUE(button->GetFlag(GUIViewFlag::HOVER_COLOR));
    // ...and changes nothing visible while off.
    button->SetBackgroundOn(v::ColorRGBA(0, 1, 0, 1));
    button->UpdateColors();
    EXPECT_EQ(button->GetBackgroundColor(), offBackground);
    EXPECT_EQ(button->GetLabel()->GetForegroundColor(), offText);
}

TEST_F(ButtonTest, SettingTheSameStateChangesNothing) {
    // A hover flag cleared by the owner stays cleared: SetOn(false) on an off button is a no-op.
    button->SetFlag(GUIViewFlag::HOVER_COLOR, false);
    button->SetBackgroundColor(v::ColorRGBA(0, 0, 1, 1));
    // A real change to off would set the hover flag and put back the off background. Since the
    // button is already off, both of the owner's settings must survive.
    button->SetOn(false);
    EXPECT_FALSE(button->GetFlag(GUIViewFlag::HOVER_COLOR));
    EXPECT_EQ(button->GetBackgroundColor(), v::ColorRGBA(0, 0, 1, 1));
    button->SetOn(true);
    button->SetFlag(GUIViewFlag::HOVER_COLOR, true);
    // The same rule for the on look: a real switch to on would clear the flag that was just set by
    // hand.
    button->SetOn(true);
    EXPECT_TRUE(button->GetFlag(GUIViewFlag::HOVER_COLOR));
    EXPECT_TRUE(log.empty()) << "setting the look reports nothing";
}

} // namespace
