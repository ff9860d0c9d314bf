// The Control section on a small document in the editor: what it shows for one control and for
// controls that disagree, and that each widget edit is one undo step on every selected control.
// Widget edits are the widget's value set as the user would leave it, then its event.

#include "panels/ZBEditorPanelControl.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPopup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using editortest::Rect;

// Runs the section in two ways. The first fixture keeps it off any display, finds a widget by its
// row and name, sets its value and fires its event by hand, then compares the controls and the
// number of undo steps. The second fixture places the section on a GUI, so that clicks and typed
// text go through real focus. Both follow the same order: select controls, update the section,
// then read or edit a widget. The section gets its document view from a callback, so a test can
// take the view away while the section lives.
class ControlSection : public ::testing::Test {
protected:
    editortest::World world;
    // Declared after the world because members are initialised in order and this one reads the
    // world's view.
    ZBEditorDocumentView* active = world.view.get();
    // The callback captures the fixture and reads the pointer at each call, so assigning null to
    // it later takes effect without making a new section.
    ZBEditorPanelControl::Ptr section{new ZBEditorPanelControl([this] { return active; }), false};

    // The row's value widget, or the widget of the name inside it.
    template <typename T>
    T* Widget(const std::string& row, const char* name = "value") {
        // The lookup goes from row to "value" to an optional inner name. A missing view and a
        // widget of another type both end as null in the cast, so one expectation reports either.
        v::GUIView* found = section->FindView(row);
        found = found != nullptr ? found->FindView("value") : nullptr;
        if (found != nullptr && std::string(name) != "value")
            found = found->FindView(name);
        T* widget = dynamic_cast<T*>(found);
        EXPECT_NE(widget, nullptr) << row << " " << name;
        return widget;
    }
    void Show(const ZBControl::ControlList& controls) {
        world.Select(controls);
        section->Update();
    }
    void Fire(v::Event<v::VoidEventArg>& event, v::GUIView* sender) {
        v::VoidEventArg arg;
        event.Notify(sender, arg);
    }
    void Type(const std::string& row, const std::string& text) {
        auto* field = Widget<v::GUITextField>(row);
        field->SetText(text);
        Fire(field->TextChanged, field);
    }
    // The name is for a row whose "value" holds several widgets, such as the outline style inside
    // "Outline".
    void Pick(const std::string& row, int index, const char* name = "value") {
        auto* popup = Widget<v::GUIPopup>(row, name);
        popup->SetSelectedIndex(index);
        Fire(popup->SelectionChanged, popup);
    }
    void Tick(const std::string& row, bool checked, const char* name = "value") {
        auto* box = Widget<v::GUICheckbox>(row, name);
        box->SetChecked(checked);
        Fire(box->Changed, box);
    }
    void Step(const std::string& row, int value) {
        auto* stepper = Widget<v::GUIStepper<int>>(row);
        stepper->SetValue(value);
        Fire(stepper->ValueChanged, stepper);
    }
};

TEST_F(ControlSection, ShowsCommonValuesAndFallbacksWhereControlsDisagree) {
    ZBControl::Ptr fader = world.fader;
    ZBControl::Ptr button = world.button;
    // A fraction on purpose: the stepper holds whole numbers, so 2.5 is expected to show as 2.
    fader->SetProperty("cornerRadius", 2.5f);
    fader->SetProperty("orientation", static_cast<int32_t>(v::Orientation::EAST));
    fader->SetProperty("outlineStyle", 2);
    fader->SetProperty("tag", std::string("t"));
    Show({fader});
    EXPECT_EQ(Widget<v::GUILabel>("Type")->GetText(), "FADER");
    EXPECT_EQ(Widget<v::GUITextField>("Name")->GetText(), "fader1");
    EXPECT_EQ(Widget<v::GUITextField>("Tag")->GetText(), "t");
    EXPECT_EQ(Widget<v::GUIStepper<int>>("X")->GetValue(), 100);
    EXPECT_EQ(Widget<v::GUIStepper<int>>("H")->GetValue(), 200);
    EXPECT_EQ(Widget<v::GUIStepper<int>>("Corner")->GetValue(), 2);
    EXPECT_EQ(Widget<v::GUIPopup>("Orientation")->GetSelectedIndex(), v::Orientation::EAST);
    EXPECT_EQ(Widget<v::GUIPopup>("Outline", "outlineStyle")->GetSelectedIndex(), 2);
    EXPECT_EQ(Widget<v::GUIColorChooser>("Color")->GetColor(), fader->GetColor());

    // The same radius as the fader's, so this row still shows a common value, while the outline
    // style (0 against 2) and the colour are made to differ.
    button->SetProperty("cornerRadius", 2.5f);
    button->SetProperty("outlineStyle", 0);
    button->SetColor(v::ColorRGBA(0, 0, 1, 1));
    Show({fader, button});
    // Controls of different types share no type name, and the label is expected to fall back to
    // BOX.
    EXPECT_EQ(Widget<v::GUILabel>("Type")->GetText(), "BOX");
    EXPECT_EQ(Widget<v::GUITextField>("Name")->GetText(), "");
    EXPECT_EQ(Widget<v::GUITextField>("Tag")->GetText(), "");
    // The bounding frame of (10, 10, 50, 50) and (100, 20, 50, 200).
    EXPECT_EQ(Widget<v::GUIStepper<int>>("X")->GetValue(), 10);
    // The right edges are 60 and 150, so the width is 150 - 10 = 140.
    EXPECT_EQ(Widget<v::GUIStepper<int>>("W")->GetValue(), 140);
    // The bottom edges are 60 and 220, so the height is 220 - 10 = 210.
    EXPECT_EQ(Widget<v::GUIStepper<int>>("H")->GetValue(), 210);
    EXPECT_EQ(Widget<v::GUIStepper<int>>("Corner")->GetValue(), 2);
    // An index of -1 means no item is selected, which keeps a disagreement apart from a real
    // choice of item 0.
    EXPECT_EQ(Widget<v::GUIPopup>("Orientation")->GetSelectedIndex(), -1);
    EXPECT_EQ(Widget<v::GUIPopup>("Outline", "outlineStyle")->GetSelectedIndex(), -1);
    EXPECT_EQ(Widget<v::GUIColorChooser>("Color")->GetColor(), v::ColorRGBA(0, 0, 0, 1));
}

TEST_F(ControlSection, EachEditIsOneStepOnEverySelectedControl) {
    ZBControl::Ptr fader = world.fader;
    ZBControl::Ptr button = world.button;
    fader->SetProperty("orientation", static_cast<int32_t>(v::Orientation::EAST));
    fader->SetProperty("outlineStyle", 2);
    button->SetProperty("outlineStyle", 0);
    struct Case {
        const char* name;
        std::function<void()> edit;
        int steps;
        std::function<void()> check;
    };
    // The order matters: the cases share one document and nothing is undone between them. The
    // second name case expects no step only because the first has already renamed both controls,
    // and locking comes last.
    const Case cases[] = {
        {"a typed name renames both", [&] { Type("Name", "same"); }, 1,
         [&] { EXPECT_EQ(fader->GetName() + button->GetName(), "samesame"); }},
        {"the same name again", [&] { Type("Name", "same"); }, 0, [] {}},
        {"CORNERS over FULL and EDGES", [&] { Pick("Outline", 1, "outlineStyle"); }, 1,
         [&] {
             EXPECT_EQ(fader->GetPropertyInt("outlineStyle", -1) + button->GetPropertyInt("outlineStyle", -1),
                       2);
         }},
        {"NORTH over NORTH and EAST", [&] { Pick("Orientation", v::Orientation::NORTH); }, 1,
         [&] { EXPECT_EQ(fader->GetOrientation() + button->GetOrientation(), 0); }},
        {"SOUTH over both", [&] { Pick("Orientation", v::Orientation::SOUTH); }, 1,
         [&] {
             EXPECT_EQ(fader->GetOrientation(), v::Orientation::SOUTH);
             EXPECT_EQ(button->GetOrientation(), v::Orientation::SOUTH);
         }},
        {"corner 4", [&] { Step("Corner", 4); }, 1,
         [&] {
             // Both radii must be 4 to give 8 here; a control without the property would add 0.
             EXPECT_EQ(
                 fader->GetPropertyFloat("cornerRadius", 0) + button->GetPropertyFloat("cornerRadius", 0), 8);
         }},
        {"the width scales the bounding frame", [&] { Step("W", 280); }, 1,
         [&] {
             // The frame goes from 140 to 280 wide, a factor of 2, so the fader's own width goes
             // from 50 to 100.
             EXPECT_EQ(world.Selection().GetFrame().w, 280);
             EXPECT_EQ(fader->GetFrame().w, 100);
         }},
        {"background on both", [&] { Tick("Background", true); }, 1,
         [&] {
             EXPECT_TRUE(fader->GetPropertyBool("background", false) &&
                         button->GetPropertyBool("background", false));
         }},
        {"unticking Locked", [&] { Tick("Locked", false); }, 0, [] {}},
        {"ticking Locked locks both and selects nothing", [&] { Tick("Locked", true); }, 1,
         [&] {
             EXPECT_TRUE(fader->IsLocked() && button->IsLocked());
             EXPECT_TRUE(world.Selection().IsEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selects both controls again and refreshes the widgets, so that a case starts from the
        // values the previous one left.
        Show({fader, button});
        // Steps pile up over the cases, so only the difference made by this edit is compared.
        const int before = world.Steps();
        c.edit();
        EXPECT_EQ(world.Steps() - before, c.steps);
        c.check();
    }
    // The lock's step remembers an empty selection: undoing unlocks without selecting.
    world.view->Undo();
    EXPECT_FALSE(fader->IsLocked() || button->IsLocked());
    EXPECT_TRUE(world.Selection().IsEmpty());
}

TEST_F(ControlSection, TheColourDialogPreviewsLiveAndRecordsOneStepWhenItCloses) {
    ZBControl::Ptr fader = world.fader;
    ZBControl::Ptr button = world.button;
    const v::ColorRGBA faderBefore = fader->GetColor();
    // Half transparent, so that the undo at the end must bring back the alpha as well; the
    // previewed colours are all opaque.
    button->SetColor(v::ColorRGBA(0, 0, 1, 0.5f));
    Show({fader, button});
    auto* chooser = Widget<v::GUIColorChooser>("Color");
    // Closed without a change over two colours: the fallback black is not recorded.
    Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world.Steps(), 0);
    EXPECT_EQ(button->GetColor(), v::ColorRGBA(0, 0, 1, 0.5f));
    // Each change reaches the controls at once, for example red 0.3 at i = 3, yet the step count
    // must still be 0 after all ten.
    for (int i = 1; i <= 10; ++i) {
        chooser->SetColor(v::ColorRGBA(i / 10.0f, 0, 0, 1));
        Fire(chooser->ColorChanged, chooser);
        EXPECT_EQ(button->GetColor(), v::ColorRGBA(i / 10.0f, 0, 0, 1));
    }
    EXPECT_EQ(world.Steps(), 0);
    // Differs from the last preview, which was full red, and is set without a ColorChanged event,
    // so closing must apply the colour the chooser holds at that moment.
    const v::ColorRGBA final(0.5f, 0.5f, 0, 1);
    chooser->SetColor(final);
    Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world.Steps(), 1);
    EXPECT_EQ(fader->GetColor(), final);
    EXPECT_EQ(button->GetColor(), final);
    world.view->Undo();
    // Undo must return to the colours from before the first preview, a separate one for each
    // control, and not to the last previewed red.
    EXPECT_EQ(fader->GetColor(), faderBefore);
    EXPECT_EQ(button->GetColor(), v::ColorRGBA(0, 0, 1, 0.5f));
}

TEST_F(ControlSection, WithoutADocumentViewNothingIsShownOrEdited) {
    Show({world.fader});
    active = nullptr;
    world.Select({world.button});
    section->Update();
    // The button is selected by now, but an update without a view leaves the widgets as they were,
    // so the fader's name is still there.
    EXPECT_EQ(Widget<v::GUITextField>("Name")->GetText(), "fader1");
    Type("Name", "x");
    EXPECT_EQ(world.Steps(), 0);
    // The button is the selected control, so it is the one a stray edit would have renamed.
    EXPECT_EQ(world.button->GetName(), "button1");
}

// The section on a windowless display's GUI, so that its fields take the focus and typed text.
class ControlSectionTyping : public paneltest::SectionFixture {
protected:
    void SetUp() override {
        paneltest::SectionFixture::SetUp();
        section = new ZBEditorPanelControl(Source());
        Place(section.get());
    }
    void Rebuild() {
        section->Update();
        Render();
    }
    v::GUITextField* Field(const std::string& row) {
        v::GUIView* value = section->FindView(row)->FindView("value");
        // X, W and Corner are steppers, which keep their text field inside; Name and Tag are text
        // fields themselves. Any other widget gives null.
        if (auto* stepper = dynamic_cast<v::GUIStepper<int>*>(value))
            return stepper->GetTextField();
        return dynamic_cast<v::GUITextField*>(value);
    }

    ZBEditorPanelControl::Ptr section;
};

// A rebuild caused by an edit from elsewhere (the MCP server, the editor network, a script) put the
// stored text over what the user was typing: "X" typed into the name became "Yfader1".
TEST_F(ControlSectionTyping, AnEditFromElsewhereLeavesTypingInEveryField) {
    world->Select({world->fader});
    Rebuild();
    for (const char* row : {"Name", "Tag", "X", "W", "Corner"}) {
        SCOPED_TRACE(row);
        v::GUITextField* field = Field(row);
        ASSERT_NE(field, nullptr);
        Click(field);
        ASSERT_TRUE(field->IsFocused());
        // Puts the caret after the existing text, so that typing 7 turns "fader1" into "fader17".
        field->MoveToEndOfDocument();
        gui->OnDisplayText("7");
        // Read back from the field instead of being spelled out, so the same check serves names
        // and numbers.
        const std::string typed = field->GetText();
        // Flipping the current value makes this a real change on every pass, and it goes through
        // the view, not through the section's widgets.
        world->view->SetControlBoolProperty(world->fader, "visible",
                                            !world->fader->GetPropertyBool("visible", true));
        Rebuild();
        EXPECT_EQ(field->GetText(), typed);
        // The user's commit applies the typed text.
        Click(section->FindView("Type"));
        // The click on the label must have taken the focus away, because leaving the field is what
        // commits its text.
        ASSERT_FALSE(field->IsFocused());
        Rebuild();
        // Only Name and Tag are compared with the control, as their stored value is the text
        // itself.
        if (std::string(row) == "Name")
            EXPECT_EQ(world->fader->GetName(), typed);
        if (std::string(row) == "Tag")
            EXPECT_EQ(world->fader->GetPropertyString("tag", ""), typed);
    }
    // Typing for other controls gives way to their values.
    v::GUITextField* name = Field("Name");
    Click(name);
    gui->OnDisplayText("8");
    // The 8 was typed for the fader, so once the button is selected the field must show the
    // button's name, with no click in between to end the typing.
    world->Select({world->button});
    Rebuild();
    EXPECT_EQ(name->GetText(), world->button->GetName());
}

} // namespace
