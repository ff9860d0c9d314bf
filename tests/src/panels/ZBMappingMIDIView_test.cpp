// The MIDI message editor on a small document in the editor: every widget change is one step that
// undo and redo show again in every widget; the connections, triggers, type changes, system-
// exclusive text, channel numbering and slot sources follow the rules the users rely on; TEST sends
// and records nothing; without an active document view nothing changes. Widget edits are the
// widget's state set as the user leaves it, then its event; the side panel's rebuild is SetMessage.

#include "panels/ZBMappingMIDIView.h"

#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "panels/ZBMessageMenus.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPopup.h"

#include "panels/ZBMessageEditor_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace {

using paneltest::Click;
using paneltest::Fire;
using paneltest::Pick;
using paneltest::Press;
using paneltest::Step;

// Fixture around one editor that shows message 0 of the world's fader. Tests change a widget, let
// its event reach the editor, then read either the message in shown or the widgets. The editor is
// rebuilt only when a test calls Rebuild, so a widget read without it still holds what the last
// event left there.
class MIDIEditor : public ::testing::Test {
protected:
    // The control is selected in the document as well as shown in the editor, the state in which
    // the edits of most tests are made.
    void SetUp() override {
        world.Select({world.fader});
        Show(world.fader, 0);
    }
    // Keeps the control and message so that Rebuild can hand the same pair over again. The index
    // is used directly, so the control must already own a message at that position.
    void Show(const ZBControl::Ptr& control, std::size_t index) {
        shownControl = control;
        shown = control->GetMIDIMessages()[index];
        editor->SetMessage(shownControl, shown);
    }
    /// What the side panel does after every step.
    void Rebuild() { editor->SetMessage(shownControl, shown); }

    // The state is set first because the handler is expected to find the box as the user left it
    // when the event arrives.
    void Tick(v::GUICheckbox* box, bool checked) {
        box->SetChecked(checked);
        Fire(box->Changed, box);
    }
    // Replaces the whole text and then reports one change, so a test sees one parse of the
    // finished text and not one for each key typed.
    void Type(const std::string& text) {
        editor->GetMessageArea()->SetText(text);
        Fire(editor->GetMessageArea()->TextChanged, editor->GetMessageArea());
    }
    // Connections count from 1 as on the buttons, so Connection(3) is element 2 of the list.
    // Numbers below 1 or past the last button are out of range. Trigger, by contrast, counts its
    // rows from 0.
    v::GUIButton* Connection(int number) { return editor->GetHeader().GetConnectionButtons()[number - 1]; }
    const ZBMessageHeaderRows::TriggerRow& Trigger(int row) {
        return editor->GetHeader().GetTriggerRows()[row];
    }

    // Returns "?" when the row has no label view, which keeps a missing label apart from an empty
    // caption. The trigger tests rely on that, since rows after the first are expected to have the
    // caption "".
    static std::string Caption(v::GUIView* row) {
        auto* label = dynamic_cast<v::GUILabel*>(row->FindView("label"));
        return label != nullptr ? label->GetText() : "?";
    }
    /// Everything the editor shows, as one text.
    std::string Widgets() {
        // Reads widget state only, not the message. A widget that was not refreshed after undo or
        // redo therefore makes the text differ even when the message itself is right.
        std::ostringstream out;
        const ZBMessageHeaderRows& header = editor->GetHeader();
        for (int flag = 0; flag < ZBMessageHeaderRows::FLAG_COUNT; ++flag)
            out << header.GetFlagBox(static_cast<ZBMessageHeaderRows::Flag>(flag))->IsChecked();
        out << " all" << header.GetAllConnectionsButton()->IsOn() << ":";
        for (v::GUIButton* button : header.GetConnectionButtons())
            out << button->IsOn();
        for (const auto& row : header.GetTriggerRows())
            out << " trigger" << row.row->IsVisible() << row.key->GetLabel()->GetText() << row.key->IsOn()
                << "/" << row.condition->GetSelectedText();
        out << " type " << editor->GetTypePopup()->GetSelectedText();
        // Slot 0 is the channel, 1 and 2 are the data bytes. Limits, visibility and enabled state
        // go in beside the values, because a type or source change can alter those while the
        // numbers stay equal. Hidden rows are written out too.
        for (int slot = 0; slot < 3; ++slot) {
            ZBMIDIValueView* value = editor->GetValueView(slot);
            ZBMIDIValueRangeView* range = editor->GetRangeView(slot);
            out << " [" << editor->GetValueRow(slot)->IsVisible() << Caption(editor->GetValueRow(slot)) << " "
                << value->GetSourcePopup()->GetSelectedText() << " " << value->GetStepper()->IsVisible()
                << value->GetStepper()->IsEnabled() << value->GetStepper()->GetValue() << "("
                << value->GetStepper()->GetMin() << ".." << value->GetStepper()->GetMax() << ") key"
                << value->GetKeyButton()->IsVisible() << value->GetKeyButton()->GetLabel()->GetText()
                << " scale" << editor->GetRangeRow(slot)->IsVisible()
                << range->GetMinimumStepper()->GetValue() << ".." << range->GetMaximumStepper()->GetValue()
                << "]";
        }
        out << " message" << editor->GetMessageRow()->IsVisible() << editor->GetMessageArea()->GetText();
        return out.str();
    }

    // Members are destroyed in reverse order, so the editor goes before the menus it was given by
    // reference and before the world whose view it asks for. Keep new members that the editor uses
    // above it.
    editortest::World world;
    // The editor gets the view through a callback that reads this pointer on each call, so a test
    // can set it to null after the editor is built.
    ZBEditorDocumentView* active = world.view.get();
    // The fixture keeps its own references to both menus, so tests can fire their events directly
    // and still use them after the editor is gone.
    v::RefPtr<ZBMenuValues> values{new ZBMenuValues()};
    v::RefPtr<ZBMenuProperties> properties{new ZBMenuProperties(2)};
    // The menus the editor is handed, as the side panel hands it its context's.
    ZBMessageMenus::Ptr menus{new ZBMessageMenus(values, properties)};
    ZBMappingMIDIView::Ptr editor{
        new ZBMappingMIDIView(
            0, *menus, [this] { return active; }, ZBControl::Ptr(), v::RefPtr<ZBMIDIMessageDesc>()),
        false};
    ZBControl::Ptr shownControl;
    v::RefPtr<ZBMIDIMessageDesc> shown;
};

TEST_F(MIDIEditor, EveryWidgetChangeIsOneStepThatUndoAndRedoShowAgain) {
    // The cases build on each other and their order matters. Connection 7 is expected to join
    // connection 3 from the case before, the trigger is switched off before it is switched on, and
    // the data2 scale is edited after its source has become PROPERTY. Insert a new case only where
    // the state it leaves suits the next ones.
    const std::vector<paneltest::StepCase<ZBMIDIMessageDesc>> cases = {
        {"enabled off", [&] { Tick(editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::ENABLED), false); },
         [](const ZBMIDIMessageDesc& d) { return !d.IsEnabled(); }},
        {"send off", [&] { Tick(editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::SEND), false); },
         [](const ZBMIDIMessageDesc& d) { return !d.IsSend(); }},
        {"receive off", [&] { Tick(editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::RECEIVE), false); },
         [](const ZBMIDIMessageDesc& d) { return !d.IsReceive(); }},
        {"feedback on", [&] { Tick(editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::FEEDBACK), true); },
         [](const ZBMIDIMessageDesc& d) { return d.IsFeedback(); }},
        {"no duplicates on",
         [&] { Tick(editor->GetHeader().GetFlagBox(ZBMessageHeaderRows::NO_DUPLICATES), true); },
         [](const ZBMIDIMessageDesc& d) { return d.IsNoDuplicates(); }},
        {"connection 3 from all", [&] { Click(Connection(3)); },
         [](const ZBMIDIMessageDesc& d) { return d.GetConnections().ToString(false) == "0010000000"; }},
        {"connection 7 added", [&] { Click(Connection(7)); },
         [](const ZBMIDIMessageDesc& d) { return d.GetConnections().ToString(false) == "0010001000"; }},
        {"all connections", [&] { Click(editor->GetHeader().GetAllConnectionsButton()); },
         [](const ZBMIDIMessageDesc& d) { return d.GetConnections() == ZBConnectionBits<10>::All(); }},
        {"trigger key off", [&] { Click(Trigger(0).key); },
         [](const ZBMIDIMessageDesc& d) { return d.GetTriggers().empty(); }},
        {"trigger key on", [&] { Click(Trigger(0).key); },
         [](const ZBMIDIMessageDesc& d) { return d.GetTriggers().at("x") == ZBTriggerCondition::ANY; }},
        {"trigger condition", [&] { Pick(Trigger(0).condition, "RISE"); },
         [](const ZBMIDIMessageDesc& d) { return d.GetTriggers().at("x") == ZBTriggerCondition::RISE; }},
        {"type", [&] { Pick(editor->GetTypePopup(), "NOTE_ON"); },
         [](const ZBMIDIMessageDesc& d) { return d.GetMessage().GetType() == 144; }},
        {"channel", [&] { Step(editor->GetValueView(0)->GetStepper(), 5); },
         [](const ZBMIDIMessageDesc& d) { return d.GetMessage().GetChannel() == 4; }},
        {"data1 source", [&] { Pick(editor->GetValueView(1)->GetSourcePopup(), "CONSTANT"); },
         [](const ZBMIDIMessageDesc& d) { return d.GetValues()[1].type == ZBMessagePartSource::CONSTANT; }},
        {"data1", [&] { Step(editor->GetValueView(1)->GetStepper(), 60); },
         [](const ZBMIDIMessageDesc& d) { return d.GetMessage().GetData1() == 60; }},
        {"data2 source", [&] { Pick(editor->GetValueView(2)->GetSourcePopup(), "PROPERTY"); },
         [](const ZBMIDIMessageDesc& d) {
             // Choosing the source also fills in a key, "name" for PROPERTY, and both belong to
             // the same step. One undo must take back the two together.
             return d.GetValues()[2].type == ZBMessagePartSource::PROPERTY && d.GetValues()[2].key == "name";
         }},
        {"data2 scale minimum", [&] { Step(editor->GetRangeView(2)->GetMinimumStepper(), 10); },
         [](const ZBMIDIMessageDesc& d) { return d.GetValues()[2].scaleMin == 10; }},
        {"data2 scale maximum", [&] { Step(editor->GetRangeView(2)->GetMaximumStepper(), 100); },
         [](const ZBMIDIMessageDesc& d) { return d.GetValues()[2].scaleMax == 100; }},
        {"channel source", [&] { Pick(editor->GetValueView(0)->GetSourcePopup(), "INDEX"); },
         [](const ZBMIDIMessageDesc& d) { return d.GetValues()[0].type == ZBMessagePartSource::INDEX; }},
        {"channel scale", [&] { Step(editor->GetRangeView(0)->GetMaximumStepper(), 12); },
         [](const ZBMIDIMessageDesc& d) { return d.GetValues()[0].scaleMax == 11; }},
        {"sysex text", [&] { Type("F0 01 02 F7"); },
         [](const ZBMIDIMessageDesc& d) {
             // F0 is 240, and the size of 4 counts the closing F7 along with the two data bytes
             // and the F0.
             return d.GetMessage().GetType() == 240 && d.GetMessage().GetSize() == 4;
         }},
        {"note text", [&] { Type("90 3C 7F"); },
         [](const ZBMIDIMessageDesc& d) {
             // Text can change the type as well as the data: 90 hex is 144, a note on for the
             // first channel, and 3C hex is 60. This also takes the message out of
             // system-exclusive again.
             return d.GetMessage().GetType() == 144 && d.GetMessage().GetData1() == 60;
         }},
    };
    // The message is passed by reference and edited in place, while the two callbacks let the
    // shared helper read the widgets and rebuild the editor as the side panel would.
    paneltest::CheckEachIsOneStep(
        world, *shown, cases, [&] { return Widgets(); }, [&] { Rebuild(); });
}

TEST_F(MIDIEditor, ConnectionButtonsLeaveOneOrNoneOn) {
    // The rest of the test starts from all connections on, so a different default for new messages
    // stops it here. In that state the all button alone is lit and the numbered ones are off.
    ASSERT_EQ(shown->GetConnections(), ZBConnectionBits<10>::All());
    EXPECT_TRUE(editor->GetHeader().GetAllConnectionsButton()->IsOn());
    for (v::GUIButton* button : editor->GetHeader().GetConnectionButtons())
        EXPECT_FALSE(button->IsOn());
    // From all, a click picks out the one connection instead of removing it: the result is
    // 0010000000, not 1101111111. In the text the leftmost digit is connection 1.
    Click(Connection(3));
    Rebuild();
    EXPECT_EQ(shown->GetConnections().ToString(false), "0010000000");
    EXPECT_FALSE(editor->GetHeader().GetAllConnectionsButton()->IsOn());
    EXPECT_TRUE(Connection(3)->IsOn());
    // Switching off the last connection gives none. It does not fall back to all, so neither the
    // all button nor a numbered one is lit afterwards.
    Click(Connection(3));
    Rebuild();
    EXPECT_EQ(shown->GetConnections(), ZBConnectionBits<10>::None());
    EXPECT_FALSE(editor->GetHeader().GetAllConnectionsButton()->IsOn());
    for (v::GUIButton* button : editor->GetHeader().GetConnectionButtons())
        EXPECT_FALSE(button->IsOn());
    // The all button while all are on records nothing.
    Click(editor->GetHeader().GetAllConnectionsButton());
    // Counted after the click that turned all on, which may record a step of its own. Only the
    // second click, which has nothing left to change, must leave the count alone.
    const int steps = world.Steps();
    Click(editor->GetHeader().GetAllConnectionsButton());
    EXPECT_EQ(world.Steps(), steps);
}

// The contrast ratio of two opaque colours as the readability guidelines define it, 1 to 21.
double Contrast(const v::ColorRGBA& a, const v::ColorRGBA& b) {
    // Turns a stored colour component into linear light, with a straight line near black and a
    // power curve above it. Values outside 0 to 1 are clamped first. For example, 0.5 becomes
    // about 0.214.
    const auto channel = [](float c) {
        const double value = std::clamp(static_cast<double>(c), 0.0, 1.0);
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Weighted sum of the linear components; the weights add up to 1, so white gives 1 and black
    // 0. Alpha is ignored, which is why the colours have to be opaque.
    const auto luminance = [&](const v::ColorRGBA& c) {
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter. The 0.05 keeps the
    // divisor above zero for black: white on black is 1.05 / 0.05 = 21, and white on mid grey 0.5
    // is 1.05 / 0.264, about 4.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The on buttons drew dark text on mid grey, about 2:1, and looked disabled.
TEST_F(MIDIEditor, OnButtonsReadAsOn) {
    v::GUIButton* all = editor->GetHeader().GetAllConnectionsButton();
    ASSERT_TRUE(all->IsOn());
    // The key's label is the name of the value, and the message stores its triggers under the same
    // name. The click below is made only if the trigger is missing, because on an active one it
    // would switch it off.
    const std::string name = Trigger(0).key->GetLabel()->GetText();
    if (!shown->GetTriggers().contains(name))
        Click(Trigger(0).key);
    Rebuild();
    ASSERT_TRUE(Trigger(0).key->IsOn());
    // With all connections on, each numbered button is off, so connection 1 can stand for the off
    // look without another edit.
    v::GUIButton* off = Connection(1);
    ASSERT_FALSE(off->IsOn());
    // Both entries must have the same type for the braced list, hence the Get() that turns the
    // key's reference into a plain pointer.
    for (v::GUIButton* on : {all, Trigger(0).key.Get()}) {
        const v::ColorRGBA text = on->GetLabel()->GetForegroundColor();
        const v::ColorRGBA back = on->GetBackgroundColor();
        EXPECT_GE(Contrast(text, back), 7.0) << on->GetLabel()->GetText();
        // And unlike an off button, whose text is bright on dark.
        EXPECT_GE(Contrast(back, off->GetBackgroundColor()), 7.0) << on->GetLabel()->GetText();
    }
}

TEST_F(MIDIEditor, TriggerRowsFollowTheControlsValues) {
    // A fader has two values: two rows, the first labelled.
    ASSERT_EQ(world.fader->GetValueNames().size(), 2u);
    EXPECT_TRUE(Trigger(0).row->IsVisible());
    EXPECT_EQ(Caption(Trigger(0).row), "Trigger");
    EXPECT_TRUE(Trigger(1).row->IsVisible());
    EXPECT_EQ(Caption(Trigger(1).row), "");
    EXPECT_FALSE(Trigger(2).row->IsVisible());
    // A box has no values: no rows.
    ZBControl::Ptr box = world.box;
    // Show needs a message at index 0, so one is added by hand. 176 is B0 hex, a control change on
    // the first channel.
    box->GetMIDIMessages().push_back(v::RefPtr<ZBMIDIMessageDesc>(new ZBMIDIMessageDesc(176)));
    Show(box, 0);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(Trigger(j).row->IsVisible(), j < static_cast<int>(box->GetValueNames().size())) << j;

    // A pad brings enough values to show all three rows, and its second trigger starts inactive,
    // which the steps below need. It gets its messages from the factory and is selected before it
    // is shown.
    ZBControl::Ptr pad =
        editortest::Add(world.root, ZBControlType::XY, "xy1", editortest::Rect(0, 0, 100, 100));
    ZBControlFactory::AddMIDIMessages(pad);
    world.Select({pad});
    Show(pad, 0);
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_TRUE(Trigger(static_cast<int>(j)).row->IsVisible()) << j;
    EXPECT_EQ(Caption(Trigger(1).row), "");
    const std::string name = Trigger(1).key->GetLabel()->GetText();
    ASSERT_FALSE(shown->GetTriggers().contains(name));
    // A condition on an inactive trigger changes nothing; an off key takes the row's condition.
    const int steps = world.Steps();
    // The message has no entry for an inactive trigger, so FALL now exists only in the popup. The
    // click on the key then reads it from there, which is why no Rebuild comes between the two.
    Pick(Trigger(1).condition, "FALL");
    EXPECT_EQ(world.Steps(), steps);
    Click(Trigger(1).key);
    EXPECT_EQ(shown->GetTriggers().at(name), ZBTriggerCondition::FALL);
    Rebuild();
    Pick(Trigger(1).condition, "RISE");
    EXPECT_EQ(shown->GetTriggers().at(name), ZBTriggerCondition::RISE);
    Rebuild();
    Click(Trigger(1).key);
    EXPECT_FALSE(shown->GetTriggers().contains(name));
    // The three steps are key on, condition RISE and key off. The FALL picked while the trigger
    // was inactive is not among them.
    EXPECT_EQ(world.Steps(), steps + 3);
}

TEST_F(MIDIEditor, TypeChangesLimitScalesOnlyWhenLeavingPitchBend) {
    // Pitch bend joins both data bytes into one 14-bit number, 0 to 16383, so slot 1 carries the
    // whole value and the row of slot 2 is hidden.
    Pick(editor->GetTypePopup(), "PITCHBEND");
    Rebuild();
    EXPECT_EQ(editor->GetValueView(1)->GetStepper()->GetMax(), 16383);
    EXPECT_EQ(editor->GetRangeView(1)->GetMaximumStepper()->GetMax(), 16383);
    EXPECT_FALSE(editor->GetValueRow(2)->IsVisible());
    EXPECT_EQ(Caption(editor->GetValueRow(1)), "Value");
    // Three values are set that the next type change treats differently: the channel, shown as 9
    // and stored as 8, is kept, the scale maximum 16000 is limited and the value 9000 is reset.
    Step(editor->GetValueView(0)->GetStepper(), 9);
    Rebuild();
    Step(editor->GetRangeView(1)->GetMaximumStepper(), 16000);
    Rebuild();
    Step(editor->GetValueView(1)->GetStepper(), 9000);
    Rebuild();
    // Without a scale above 127 at this point the limit checks below would pass without showing
    // anything.
    ASSERT_EQ(shown->GetValues()[1].scaleMax, 16000u);

    Pick(editor->GetTypePopup(), "CONTROLCHANGE");
    Rebuild();
    // All slots are checked, not just the edited one, since a single data byte holds at most 127.
    // The maximum of slot 1 goes from 16000 down to exactly 127, not to 0.
    for (const ZBMIDIMessageValue& value : shown->GetValues()) {
        EXPECT_LE(value.scaleMin, 127u);
        EXPECT_LE(value.scaleMax, 127u);
    }
    EXPECT_EQ(shown->GetValues()[1].scaleMax, 127u);
    // The channel survives the change of type, but both data bytes start again from 0. The 9000 is
    // not split over the controller number and its value.
    EXPECT_EQ(shown->GetMessage().GetChannel(), 8);
    EXPECT_EQ(shown->GetMessage().GetData1(), 0);
    EXPECT_EQ(shown->GetMessage().GetData2(), 0);
    EXPECT_EQ(Caption(editor->GetValueRow(1)), "Controller");
    EXPECT_EQ(Caption(editor->GetValueRow(2)), "Value");

    // Back to PITCHBEND only widens the steppers.
    const auto ranges = shown->GetValues();
    Pick(editor->GetTypePopup(), "PITCHBEND");
    Rebuild();
    EXPECT_EQ(shown->GetValues(), ranges);
    EXPECT_EQ(editor->GetValueView(1)->GetStepper()->GetMax(), 16383);
}

TEST_F(MIDIEditor, RowsAndLabelsFollowTheType) {
    // What the editor should show for one type: the visibility of the three value rows and the
    // message row, and the caption of slot 1.
    struct Case {
        const char* type;
        bool channel, data1, data2, message;
        const char* data1Label;
    };
    // The cases run on one message in this order, so each type is reached from the one above it.
    // For SYSTEMEXCLUSIVE the caption belongs to a hidden row, and the expected text is the same
    // as in the case before.
    const Case cases[] = {
        {"NOTE_ON", true, true, true, false, "Note"},
        {"PROGRAMCHANGE", true, true, false, false, "Value"},
        {"CHANNELPRESSURE", true, true, false, false, "Value"},
        {"CONTROLCHANGE", true, true, true, false, "Controller"},
        {"SYSTEMEXCLUSIVE", false, false, false, true, "Controller"},
    };
    for (const Case& c : cases) {
        Pick(editor->GetTypePopup(), c.type);
        Rebuild();
        EXPECT_EQ(editor->GetValueRow(0)->IsVisible(), c.channel) << c.type;
        EXPECT_EQ(editor->GetValueRow(1)->IsVisible(), c.data1) << c.type;
        EXPECT_EQ(editor->GetValueRow(2)->IsVisible(), c.data2) << c.type;
        EXPECT_EQ(editor->GetMessageRow()->IsVisible(), c.message) << c.type;
        EXPECT_EQ(Caption(editor->GetValueRow(1)), c.data1Label) << c.type;
        // A system-exclusive message has no channel or data slots to scale, so the scale rows must
        // be hidden along with the value rows.
        if (!c.channel) {
            for (int slot = 0; slot < 3; ++slot)
                EXPECT_FALSE(editor->GetRangeRow(slot)->IsVisible()) << c.type << slot;
        }
    }
}

TEST_F(MIDIEditor, TheMessageTextTakesOnlyWholeMessages) {
    // A valid message first, so that the refused texts have something to damage: 90 hex gives type
    // 144 and channel 0, 3C is 60 and 7F is 127.
    Type("90 3C 7F");
    Rebuild();
    EXPECT_EQ(shown->GetMessage().GetType(), 144);
    EXPECT_EQ(shown->GetMessage().GetChannel(), 0);
    EXPECT_EQ(shown->GetMessage().GetData1(), 60);
    EXPECT_EQ(shown->GetMessage().GetData2(), 127);
    const int steps = world.Steps();
    // A copy by value, because shown points at the message that the editor changes in place; a
    // second pointer would compare the message with itself.
    const ZBMIDIMessageDesc before(*shown);
    // A data byte of 128 or more, also a status byte inside a system-exclusive message, is
    // refused as typed: the typed text stays in the field, the message as it was.
    for (const char* text : {"F0 01", "9", "", "F0 01 02", "90 80 7F", "C0 80", "F0 01 FF 80 F7"}) {
        Type(text);
        EXPECT_EQ(world.Steps(), steps) << text;
        EXPECT_EQ(*shown, before) << text;
        // The text area returns its text with a line end added, so "9" is read back as "9\n". No
        // Rebuild runs in this loop, so the field is read as it was typed.
        EXPECT_EQ(editor->GetMessageArea()->GetText(), std::string(text) + "\n") << text;
    }
}

TEST_F(MIDIEditor, TheChannelIsShownFromOneAndStoredFromZero) {
    Pick(editor->GetTypePopup(), "NOTE_ON");
    Rebuild();
    // The stepper runs from 1 to 16 for stored channels 0 to 15, so the highest choice, 16, must
    // be stored as 15.
    EXPECT_EQ(editor->GetValueView(0)->GetStepper()->GetMin(), 1);
    EXPECT_EQ(editor->GetValueView(0)->GetStepper()->GetMax(), 16);
    EXPECT_EQ(editor->GetValueView(0)->GetStepper()->GetValue(), 1);
    Step(editor->GetValueView(0)->GetStepper(), 16);
    EXPECT_EQ(shown->GetMessage().GetChannel(), 15);
    Rebuild();
    // The scale needs a source other than a constant. The shift by one applies to both its ends as
    // well: 1 to 16 in the steppers is 0 to 15 in the message, and the rebuilt steppers show 1 to
    // 16 again.
    Pick(editor->GetValueView(0)->GetSourcePopup(), "VALUE");
    Rebuild();
    Step(editor->GetRangeView(0)->GetMinimumStepper(), 1);
    Rebuild();
    Step(editor->GetRangeView(0)->GetMaximumStepper(), 16);
    Rebuild();
    EXPECT_EQ(shown->GetValues()[0].scaleMin, 0u);
    EXPECT_EQ(shown->GetValues()[0].scaleMax, 15u);
    EXPECT_EQ(editor->GetRangeView(0)->GetMinimumStepper()->GetValue(), 1);
    EXPECT_EQ(editor->GetRangeView(0)->GetMaximumStepper()->GetValue(), 16);
}

TEST_F(MIDIEditor, SourcesResetTheKeyAndKeepTheConstant) {
    // The constant 42 is set before the source changes, to show that it outlasts the trip through
    // VALUE and PROPERTY and is back in the stepper with CONSTANT.
    Step(editor->GetValueView(1)->GetStepper(), 42);
    Rebuild();
    ZBMIDIValueView* data1 = editor->GetValueView(1);
    struct Case {
        const char* source;
        std::string key;
    };
    const Case cases[] = {
        {"VALUE", world.fader->GetPrimaryValueName()}, {"PROPERTY", "name"}, {"CONSTANT", ""}};
    // The loop derives the key button's expected visibility from whether the key is empty, so an
    // unnamed primary value would turn the VALUE case around.
    ASSERT_FALSE(cases[0].key.empty());
    for (const Case& c : cases) {
        Pick(data1->GetSourcePopup(), c.source);
        Rebuild();
        EXPECT_EQ(shown->GetValues()[1].key, c.key) << c.source;
        EXPECT_EQ(data1->GetKeyButton()->IsVisible(), !c.key.empty()) << c.source;
    }
    EXPECT_EQ(shown->GetMessage().GetData1(), 42);
    EXPECT_EQ(data1->GetStepper()->GetValue(), 42);
    EXPECT_TRUE(data1->GetStepper()->IsEnabled());
    // The key button opens the value menu filled for the control; a pick there is the key.
    Pick(data1->GetSourcePopup(), "VALUE");
    Rebuild();
    Click(data1->GetKeyButton());
    // Two items, one for each of the fader's values. Item 1 is picked because it is not the
    // primary value, which the slot already has as its default key.
    ASSERT_EQ(values->GetItemCount(), 2);
    values->SetHighlightedItem(1);
    Fire(values->ItemSelected, values.get());
    Rebuild();
    EXPECT_EQ(shown->GetValues()[1].key, values->GetItemText(1));
    EXPECT_NE(shown->GetValues()[1].key, world.fader->GetPrimaryValueName());
    // The property menu is the PROPERTY slot's.
    Pick(data1->GetSourcePopup(), "PROPERTY");
    Rebuild();
    Click(data1->GetKeyButton());
    std::string path = "frame.y";
    // The menu's event is raised directly with a dotted path, as a pick inside a submenu would
    // give it. The key must be the full path, not just "y".
    properties->ItemPicked.Notify(properties.get(), path);
    EXPECT_EQ(shown->GetValues()[1].key, "frame.y");

    // A name chosen in the menu becomes the slot's key when the control has it; a name from a
    // menu made for another control changes nothing.
    struct MenuPick {
        const char* source;
        std::string name;
        bool taken;
    };
    // Paths into a part of a property, such as "frame.x" and "color.r", and into the parent are
    // accepted, while "nosuch" and the value name "other" are refused.
    const MenuPick picks[] = {{"VALUE", "touch", true},      {"VALUE", "other", false},
                              {"PROPERTY", "frame.x", true}, {"PROPERTY", "color.r", true},
                              {"PROPERTY", "nosuch", false}, {"PROPERTY", "parent.name", true}};
    for (const MenuPick& p : picks) {
        Pick(data1->GetSourcePopup(), p.source);
        Rebuild();
        // Key and step count are read after the source is picked, since that pick can reset the
        // key and record a step. What follows is then due to the menu name alone.
        const std::string key = shown->GetValues()[1].key;
        const int steps = world.Steps();
        std::string name = p.name;
        data1->OnMenuItem(nullptr, name);
        Rebuild();
        EXPECT_EQ(shown->GetValues()[1].key, p.taken ? p.name : key) << p.name;
        EXPECT_EQ(data1->GetKeyButton()->GetLabel()->GetText(), shown->GetValues()[1].key) << p.name;
        EXPECT_EQ(world.Steps(), steps + (p.taken ? 1 : 0)) << p.name;
    }
}

TEST_F(MIDIEditor, TestRecordsNothingAndNoActiveViewChangesNothing) {
    const int steps = world.Steps();
    // Set on the message itself and not through the checkbox, so it adds no step of its own to the
    // count compared below.
    shown->SetEnabled(false);
    Click(editor->GetHeader().GetTestButton());
    EXPECT_EQ(world.Steps(), steps);
    // From here on the editor's callback returns no view. The copy is taken after the message was
    // disabled, so that direct change is not mistaken for an edit by the editor.
    active = nullptr;
    const ZBMIDIMessageDesc before(*shown);
    // One edit from the header and one from the type popup, so both parts of the editor are tried
    // without a view. Each must leave the message and the step count alone.
    Click(Connection(2));
    Pick(editor->GetTypePopup(), "NOTE_OFF");
    EXPECT_EQ(world.Steps(), steps);
    EXPECT_EQ(*shown, before);
}

} // namespace

namespace {

// Opens the value menu from slot 1, destroys the editor and then picks an item. The menu lives on
// because others hold it too, so a handler left behind would be called for an editor that no
// longer exists.
TEST_F(MIDIEditor, AMenuOpenedByAnEditorThatDiedAnswersNobody) {
    Pick(editor->GetValueView(1)->GetSourcePopup(), "VALUE");
    Rebuild();
    Click(editor->GetValueView(1)->GetKeyButton());
    // Proves that opening the menu did attach a handler; otherwise the zero after the editor is
    // dropped would mean nothing.
    ASSERT_EQ(values->ItemPicked.CountHandlers(), 1u);
    // The side panel drops the editor while its menu is open.
    editor = nullptr;
    // The editor has to detach from the shared menu as it goes away, not wait for the menu to
    // close or for the next editor to open it.
    EXPECT_EQ(values->ItemPicked.CountHandlers(), 0u);
    const int steps = world.Steps();
    values->SetHighlightedItem(1);
    Fire(values->ItemSelected, values.get());
    EXPECT_EQ(world.Steps(), steps);
}

} // namespace
