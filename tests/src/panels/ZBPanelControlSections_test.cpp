// The per-type and Pager sections on a small document in the editor: what each shows for controls
// that agree and disagree, and that each widget event is one undo step on every edited control
// (the cells of selected grids for a cell type's section). Widget edits are the widget's value set
// as the user leaves it, then its event.

#include "panels/ZBPanelControlSections.h"

#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "panels/ZBEditorPanelControl.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUIPopup.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace {

using editortest::Rect;

// Fixture that joins three parts: controls placed straight into the world's document, sections
// that find the active view through source, and the undo history read back after an edit. A test
// changes properties or the selection, calls Update on the section, drives a widget and then
// compares step counts. Google Test builds a new fixture for each test, so the history and the
// selection start afresh every time.
class Sections : public ::testing::Test {
protected:
    editortest::World world;
    // Has to stay below world, because members are initialised in declaration order and this one
    // reads world.view.
    ZBEditorDocumentView* active = world.view.get();
    // Captures this and reads active at each call, so assigning another view to active changes
    // what an already built section gets from it. The colour dialog test depends on that.
    ZBDocumentViewSource source = [this] { return active; };

    // Adds the control directly to the root instead of through an editor command, so it leaves no
    // undo step: the grid colour test still counts 0 steps after two calls. Controls are 40 wide,
    // so callers that space x by 50 keep their new controls from overlapping.
    ZBControl::Ptr New(ZBControlType::Type type, float x) {
        ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
        control->SetFrame(Rect(x, 700, 40, 40));
        world.root->AddChild(control);
        return control;
    }
    // The row's value widget, or the widget of the index inside a two-widget row.
    template <typename T>
    static T* Widget(v::GUIView& section, const std::string& row, int index = -1) {
        // Callers dereference the result unchecked, so the row name, the index and T have to match
        // how the section built that row. The index picks the widget in rows such as "Cursor",
        // where 0 is the check box and 1 the pop-up; -1 stands for a row with one widget.
        return paneltest::RowWidget<T>(section, row, index);
    }
    // The event argument carries no value, so a handler can learn the new state only from the
    // widget. The widget therefore has to be set before this is called.
    static void Fire(v::Event<v::VoidEventArg>& event, void* sender) {
        v::VoidEventArg arg;
        event.Notify(sender, arg);
    }
    static void Pick(v::GUIPopup* popup, const std::string& text) {
        popup->SelectItemByText(text);
        Fire(popup->SelectionChanged, popup);
    }
    static void Tick(v::GUICheckbox* box, bool checked) {
        box->SetChecked(checked);
        Fire(box->Changed, box);
    }
    // Goes through the stepper's inner text field and its TextChanged event, with the field as
    // sender, where other edits use ValueChanged. The text goes in unclamped, which is what lets
    // the range cases work: a typed 5 must reach the pager as a bar size of 10, a typed 1000 as a
    // text size of 100.
    static void Type(v::GUIStepper<int>* stepper, const std::string& text) {
        stepper->GetTextField()->SetText(text);
        Fire(stepper->GetTextField()->TextChanged, stepper->GetTextField());
    }
    // Counts the actions inside the newest undo step. The cast gives null both when there is no
    // step and when the step is not a group, and either case reads as 0. An edit of a single
    // control is expected to be a group too, with a count of 1.
    size_t NewestActions() {
        auto* group =
            dynamic_cast<v::UndoableActionGroup*>(world.document->GetUndoManager().GetUndoAction().get());
        return group == nullptr ? 0 : group->GetActions().size();
    }
};

// The table is run in order on one set of controls and sections, and later cases build on what
// earlier ones left behind. Moving, removing or inserting a case can therefore change the numbers
// another one expects.
TEST_F(Sections, EdgeCasesOfTheSections) {
    ZBPanelControlFader::Ptr fader{new ZBPanelControlFader(source), false};
    ZBPanelControlButton::Ptr button{new ZBPanelControlButton(source), false};
    ZBPanelControlBox::Ptr box{new ZBPanelControlBox(source), false};
    ZBPanelControlLabel::Ptr label{new ZBPanelControlLabel(source), false};
    ZBPanelControlPager::Ptr pager{new ZBPanelControlPager(source), false};
    ZBControl::Ptr f1 = New(ZBControlType::FADER, 0), f2 = New(ZBControlType::FADER, 50);
    ZBControl::Ptr b1 = New(ZBControlType::BUTTON, 100), b2 = New(ZBControlType::BUTTON, 150);
    ZBControl::Ptr x1 = New(ZBControlType::BOX, 200), x2 = New(ZBControlType::BOX, 250);
    ZBControl::Ptr l1 = New(ZBControlType::LABEL, 300), l2 = New(ZBControlType::LABEL, 350);
    ZBControl::Ptr p1 = New(ZBControlType::PAGER, 400), p2 = New(ZBControlType::PAGER, 450),
                   p3 = New(ZBControlType::PAGER, 500);
    // One row of the table. The callbacks run in the order prepare, shown, edit, check, with the
    // selection and the section's Update between prepare and shown. They capture the test's locals
    // by reference, which works because the loop runs in the same scope.
    struct Case {
        const char* name;
        ZBPanelControlSection* section;
        ZBControl::ControlList selection;
        std::function<void()> prepare;
        std::function<void()> shown;
        std::function<void()> edit;
        // Undo steps that edit alone must add; 0 means the history has to stay as it was.
        int steps;
        // Actions expected in the newest step, one for each edited control. A control that already
        // holds the picked value still counts when another one changes: with one fader centered
        // and one not, ticking the box must give 2.
        size_t actions;
        std::function<void()> check;
    };
    // A callable that does nothing, used in place of an empty std::function, since the loop calls
    // every callback without a test and calling an empty one throws std::bad_function_call.
    const auto none = [] {};
    const Case cases[] = {
        {"cursor displays ALWAYS and INACTIVE, then ACTIVE",
         fader.get(),
         {f1, f2},
         [&] {
             // 0 and 2 disagree, so the pop-up has no common item to show and its index must be
             // -1.
             f1->SetProperty("cursorDisplay", 0);
             f2->SetProperty("cursorDisplay", 2);
         },
         [&] { EXPECT_EQ(Widget<v::GUIPopup>(*fader, "Cursor", 1)->GetSelectedIndex(), -1); },
         [&] { Pick(Widget<v::GUIPopup>(*fader, "Cursor", 1), "ACTIVE"); },
         1,
         2,
         [&] {
             EXPECT_EQ(f1->GetPropertyInt("cursorDisplay", -1) + f2->GetPropertyInt("cursorDisplay", -1), 2);
         }},
        {"an absolute fader hides the factor until RELATIVE is picked",
         fader.get(),
         {f1},
         [&] { f1->SetProperty("response", 0); },
         [&] { EXPECT_FALSE(fader->FindView("Factor")->IsVisible()); },
         [&] { Pick(Widget<v::GUIPopup>(*fader, "Response"), "RELATIVE"); },
         1,
         1,
         [&] {
             // The loop updates the section only before the edit, so this case refreshes it again
             // before looking at the row that depends on the new response.
             fader->Update();
             EXPECT_TRUE(fader->FindView("Factor")->IsVisible());
         }},
        {"relative faders with factors 20 and 40 show 1",
         fader.get(),
         {f1, f2},
         [&] {
             // Only f2 needs setting: f1 became relative through the pick in the case before. With
             // both at 1 the factor row is shown even though the factors themselves differ.
             f2->SetProperty("response", 1);
             f1->SetProperty("responseFactor", 20);
             f2->SetProperty("responseFactor", 40);
         },
         [&] {
             EXPECT_TRUE(fader->FindView("Factor")->IsVisible());
             // 20 and 40 have no common value, so the stepper falls back to its minimum of 1, not
             // to the first control's 20 or the average of 30.
             EXPECT_EQ(Widget<v::GUIStepper<int>>(*fader, "Factor")->GetValue(), 1);
         },
         none,
         0,
         0,
         none},
        {"centered mixed, then ticked",
         fader.get(),
         {f1, f2},
         [&] {
             // A mixed check box shows as unchecked, the same as when all are false. Ticking it
             // writes true to both faders, including the one that was already centered.
             f1->SetProperty("centered", true);
             f2->SetProperty("centered", false);
         },
         [&] { EXPECT_FALSE(Widget<v::GUICheckbox>(*fader, "Centered")->IsChecked()); },
         [&] { Tick(Widget<v::GUICheckbox>(*fader, "Centered"), true); },
         1,
         2,
         [&] {
             EXPECT_TRUE(f1->GetPropertyBool("centered", false) && f2->GetPropertyBool("centered", false));
         }},
        {"Toggle Press shown, Momentary picked",
         button.get(),
         {b1, b2},
         [&] {
             // Both buttons hold 2, which the pop-up has to show by its item text. Momentary is 0,
             // so the check adds 0 + 0; the fallback of -1 keeps two missing properties from
             // adding up to the same result.
             b1->SetProperty("buttonType", 2);
             b2->SetProperty("buttonType", 2);
         },
         [&] { EXPECT_EQ(Widget<v::GUIPopup>(*button, "Type")->GetSelectedText(), "Toggle Press"); },
         [&] { Pick(Widget<v::GUIPopup>(*button, "Type"), "Momentary"); },
         1,
         2,
         [&] { EXPECT_EQ(b1->GetPropertyInt("buttonType", -1) + b2->GetPropertyInt("buttonType", -1), 0); }},
        {"mixed shapes show no item and RECTANGLE can be picked for both",
         box.get(),
         {x1, x2},
         [&] {
             // The check after this case reads x2, because x1 holds RECTANGLE before the pick and
             // would prove nothing. The next case prepares nothing and relies on both boxes having
             // been left as RECTANGLE here.
             x1->SetProperty("shape", static_cast<int32_t>(ZBControlShape::RECTANGLE));
             x2->SetProperty("shape", static_cast<int32_t>(ZBControlShape::HEXAGON));
         },
         [&] { EXPECT_EQ(Widget<v::GUIPopup>(*box, "Shape")->GetSelectedIndex(), -1); },
         [&] { Pick(Widget<v::GUIPopup>(*box, "Shape"), "RECTANGLE"); },
         1,
         2,
         [&] { EXPECT_EQ(x2->GetPropertyInt("shape", -1), ZBControlShape::RECTANGLE); }},
        {"one shape shown by name, CIRCLE picked",
         box.get(),
         {x1, x2},
         none,
         [&] { EXPECT_EQ(Widget<v::GUIPopup>(*box, "Shape")->GetSelectedText(), "RECTANGLE"); },
         [&] { Pick(Widget<v::GUIPopup>(*box, "Shape"), "CIRCLE"); },
         1,
         2,
         [&] { EXPECT_EQ(x1->GetPropertyInt("shape", -1) + x2->GetPropertyInt("shape", -1), 4); }},
        {"label sizes 12 and 14 show 8, lengths 5 and 9 show 0",
         label.get(),
         {l1, l2},
         [&] {
             l1->SetProperty("textSize", 12);
             l2->SetProperty("textSize", 14);
             l1->SetProperty("textLength", 5);
             l2->SetProperty("textLength", 9);
         },
         [&] {
             // Differing values put each stepper on its own minimum: 8 for the size, 0 for the
             // length.
             EXPECT_EQ(Widget<v::GUIStepper<int>>(*label, "Size")->GetValue(), 8);
             EXPECT_EQ(Widget<v::GUIStepper<int>>(*label, "Length")->GetValue(), 0);
         },
         none,
         0,
         0,
         none},
        {"alignments LEFT and RIGHT show no item and LEFT can be picked for both",
         label.get(),
         {l1, l2},
         [&] {
             // l1 is LEFT from the start, so the check reads l2, the label that the pick has to
             // move from RIGHT.
             l1->SetProperty("textAlignH", static_cast<int32_t>(v::AlignH::LEFT));
             l2->SetProperty("textAlignH", static_cast<int32_t>(v::AlignH::RIGHT));
         },
         [&] { EXPECT_EQ(Widget<v::GUIPopup>(*label, "Alignment", 0)->GetSelectedIndex(), -1); },
         [&] { Pick(Widget<v::GUIPopup>(*label, "Alignment", 0), "LEFT"); },
         1,
         2,
         [&] { EXPECT_EQ(l2->GetPropertyInt("textAlignH", -1), v::AlignH::LEFT); }},
        {"bar sizes 40 and 60 show 10, one step up gives both 11",
         pager.get(),
         {p1, p2},
         [&] {
             // The step up counts from the value shown, not from each pager's own size. 40 and 60
             // show as 10, one step makes 11, and both pagers receive 11, which gives the sum of
             // 22; stepping each by itself would give 41 and 61.
             p1->SetProperty("tabbarSize", 40);
             p2->SetProperty("tabbarSize", 60);
         },
         [&] { EXPECT_EQ(Widget<v::GUIStepper<int>>(*pager, "Bar Size")->GetValue(), 10); },
         [&] {
             bool released = false;
             auto* stepper = Widget<v::GUIStepper<int>>(*pager, "Bar Size");
             // Notifies the up button's own event, so the stepper does the increment and reports
             // it itself. That is why no Fire follows here.
             stepper->GetUpButton()->Pressed.Notify(stepper->GetUpButton(), released);
         },
         1,
         2,
         [&] { EXPECT_EQ(p1->GetPropertyInt("tabbarSize", 0) + p2->GetPropertyInt("tabbarSize", 0), 22); }},
        {"each step a stepper reports is its own step",
         pager.get(),
         {p1},
         none,
         none,
         [&] {
             auto* stepper = Widget<v::GUIStepper<int>>(*pager, "Bar Size");
             // p1 starts at the 11 left by the case before, so three increments end at 14. Each
             // report has to become its own undo step with one action; merging them would give 1
             // step instead of 3.
             for (int i = 0; i < 3; ++i) {
                 stepper->Increment();
                 Fire(stepper->ValueChanged, stepper);
             }
         },
         3,
         1,
         [&] { EXPECT_EQ(p1->GetPropertyInt("tabbarSize", 0), 14); }},
        {"a typed bar size 5 gives 10",
         pager.get(),
         {p1},
         none,
         none,
         [&] { Type(Widget<v::GUIStepper<int>>(*pager, "Bar Size"), "5"); },
         1,
         1,
         [&] { EXPECT_EQ(p1->GetPropertyInt("tabbarSize", 0), 10); }},
        {"a typed text size 1000 gives 100",
         pager.get(),
         {p1},
         none,
         none,
         [&] { Type(Widget<v::GUIStepper<int>>(*pager, "Text Size", 1), "1000"); },
         1,
         1,
         [&] { EXPECT_EQ(p1->GetPropertyInt("textSizeOn", 0), 100); }},
        {"Double Tap on three pagers",
         pager.get(),
         {p1, p2, p3},
         none,
         none,
         [&] { Tick(Widget<v::GUICheckbox>(*pager, "Double Tap"), true); },
         1,
         3,
         [&] { EXPECT_TRUE(p3->GetPropertyBool("tabbarDoubleTap", false)); }},
        {"a pager and a group: nothing shown or edited",
         pager.get(),
         {p1, world.group},
         [&] { p1->SetProperty("tabbarSize", 77); },
         [&] { EXPECT_EQ(Widget<v::GUIStepper<int>>(*pager, "Bar Size")->GetValue(), 10); },
         [&] { Tick(Widget<v::GUICheckbox>(*pager, "Labels"), true); },
         0,
         0,
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The selection comes after prepare and the update after the selection, so the widgets are
        // filled from the finished state. The edit then starts from what they show, which matters
        // for relative edits such as a step up.
        world.Select(c.selection);
        c.section->Update();
        c.shown();
        // Taken after everything that sets the case up, so the difference below belongs to the
        // edit alone.
        const int before = world.Steps();
        c.edit();
        // An assertion that leaves the test on failure, since the cases that follow build on the
        // state this edit should have produced.
        ASSERT_EQ(world.Steps() - before, c.steps);
        // With no new step, the newest one belongs to an earlier case and its action count says
        // nothing about this one.
        if (c.steps > 0)
            EXPECT_EQ(NewestActions(), c.actions);
        c.check();
    }
}

// The same selection, a single grid, is given to two sections that must reach different targets:
// the fader section writes to the grid's children, the grid section to the grid itself.
TEST_F(Sections, AGridOfFadersEditsItsCellsInTheFaderSectionAndItselfInTheGridSection) {
    ZBPanelControlFader::Ptr fader{new ZBPanelControlFader(source), false};
    ZBPanelControlGrid::Ptr grid{new ZBPanelControlGrid(source), false};
    world.grid->SetProperty("gridX", 2);
    world.Select({world.grid});
    fader->Update();
    grid->Update();
    const size_t cells = world.grid->GetChildren().size();
    // With a single cell, the action count below would be 1 either way and could not tell an edit
    // of the cells from an edit of the grid.
    ASSERT_GT(cells, 1u);
    Tick(Widget<v::GUICheckbox>(*fader, "Centered"), true);
    EXPECT_EQ(world.Steps(), 1);
    // One action for each cell and none for the grid, all within a single undo step.
    EXPECT_EQ(NewestActions(), cells);
    for (const auto& cell : world.grid->GetChildren())
        EXPECT_TRUE(cell->GetPropertyBool("centered", false)) << cell->GetName();

    auto* columns = Widget<v::GUIStepper<int>>(*grid, "X");
    EXPECT_EQ(columns->GetValue(), 2);
    columns->SetValue(3);
    Fire(columns->ValueChanged, columns);
    EXPECT_EQ(world.Steps(), 2);
    EXPECT_EQ(world.grid->GetPropertyInt("gridX", 0), 3);
    // One action, for the grid alone; the cells add none to this step.
    EXPECT_EQ(NewestActions(), 1u);

    // Grids of two cell types show no type, so FADER can be picked for both; a cell type the
    // pop-up does not offer leaves it as it was.
    ZBControl::Ptr other = New(ZBControlType::GRID, 300);
    world.view->SetDocument(world.document);
    world.Select({other});
    // Acts on the current selection, which is why other is selected by itself first. The first
    // grid keeps its fader cells, so selecting both afterwards gives two different cell types.
    world.view->SetGridChildType(ZBControlType::BUTTON);
    world.Select({world.grid, other});
    grid->Update();
    auto* cellType = Widget<v::GUIPopup>(*grid, "Type");
    EXPECT_EQ(cellType->GetSelectedIndex(), -1);
    // Read only now, so that any step made while setting the cell type is left out of the count.
    const int before = world.Steps();
    Pick(cellType, "FADER");
    EXPECT_EQ(world.Steps(), before + 1);
    EXPECT_EQ(other->GetPropertyInt("gridType", -1), ZBControlType::FADER);
    world.Select({other});
    // The type that the pop-up does not offer. The pop-up must still read FADER afterwards, the
    // text left by the earlier pick, rather than go blank.
    world.view->SetGridChildType(ZBControlType::RADIO);
    world.Select({other});
    grid->Update();
    EXPECT_EQ(cellType->GetSelectedText(), "FADER");

    // An XY's gridX is a check box.
    ZBPanelControlXY::Ptr xy{new ZBPanelControlXY(source), false};
    ZBControl::Ptr pad = New(ZBControlType::XY, 0);
    world.Select({pad});
    xy->Update();
    auto* gridX = Widget<v::GUICheckbox>(*xy, "Grid X", 0);
    Tick(gridX, !gridX->IsChecked());
    // The fallback is the opposite of the expected value, so a property that was not written fails
    // the comparison instead of passing by chance.
    EXPECT_EQ(pad->GetPropertyBool("gridX", !gridX->IsChecked()), gridX->IsChecked());
    EXPECT_GE(world.Steps(), 3);
}

// Follows a colour edit through its two events: ColorChanged writes the colour to the controls
// without recording, and EditingEnded turns the whole edit into one undo step.
TEST_F(Sections, GridColourPreviewsLiveAndRecordsOneStepBackToEachFadersColour) {
    ZBPanelControlFader::Ptr section{new ZBPanelControlFader(source), false};
    ZBControl::Ptr f1 = New(ZBControlType::FADER, 0), f2 = New(ZBControlType::FADER, 50);
    // The two faders start with different colours, so undo passes only if an old value is kept for
    // each control and not one for the whole selection.
    f1->SetProperty("gridColor", v::ColorRGBA(1, 0, 0, 1));
    f2->SetProperty("gridColor", v::ColorRGBA(0, 1, 0, 1));
    world.Select({f1, f2});
    section->Update();
    auto* chooser = Widget<v::GUIColorChooser>(*section, "Grid Color");
    // Opening and closing without a change records nothing.
    Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world.Steps(), 0);
    // The blue part runs from 0 to 0.875 in eighths, which a float holds exactly, so the colours
    // can be compared for equality. Dividing by 8.0f also avoids integer division, which would
    // give 0 every time.
    for (int i = 0; i < 8; ++i) {
        chooser->SetColor(v::ColorRGBA(0, 0, i / 8.0f, 1));
        Fire(chooser->ColorChanged, chooser);
        EXPECT_EQ(f1->GetPropertyColor("gridColor", {}), v::ColorRGBA(0, 0, i / 8.0f, 1));
    }
    // This last colour is set without a ColorChanged event, so the recorded value has to come from
    // the chooser when editing ends: blue 1, not the last preview of 0.875.
    chooser->SetColor(v::ColorRGBA(0, 0, 1, 1));
    Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world.Steps(), 1);
    EXPECT_EQ(f2->GetPropertyColor("gridColor", {}), v::ColorRGBA(0, 0, 1, 1));
    // Undo has to go back to the colours from before the first preview, not to the last previewed
    // one.
    world.view->Undo();
    EXPECT_EQ(f1->GetPropertyColor("gridColor", {}), v::ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(f2->GetPropertyColor("gridColor", {}), v::ColorRGBA(0, 1, 0, 1));
}

// The Size stepper took 8 to 200 where a label keeps 8 to 100: a size above 100 typed a second
// time recorded a step that changed nothing.
TEST_F(Sections, TheSizeStepperKeepsTheLabelsRangeAndARepeatedSizeRecordsNothing) {
    ZBPanelControlLabel::Ptr label{new ZBPanelControlLabel(source), false};
    ZBControl::Ptr l1 = New(ZBControlType::LABEL, 0);
    world.Select({l1});
    label->Update();
    auto* size = Widget<v::GUIStepper<int>>(*label, "Size");
    EXPECT_EQ(size->GetMin(), 8);
    EXPECT_EQ(size->GetMax(), 100);
    const int steps = world.Steps();
    Type(size, "150");
    EXPECT_EQ(l1->GetPropertyInt("textSize", 0), 100);
    // 150 is cut to the maximum of 100, and storing that is one step. This holds because a new
    // label's size is not 100 to begin with.
    EXPECT_EQ(world.Steps(), steps + 1);
    // Refills the stepper from the label before the same text is typed again. The second 150 is
    // again cut to 100, which the label now holds, so there is nothing to record.
    label->Update();
    Type(size, "150");
    EXPECT_EQ(world.Steps(), steps + 1);
    EXPECT_EQ(size->GetValue(), 100);
}

// A colour dialog closed after its control was deleted recorded a step on the detached control,
// and with the control's document closed meanwhile, a step in another document's history.
TEST_F(Sections, AColourDialogWhoseControlIsGoneChangesNothing) {
    ZBPanelControlFader::Ptr section{new ZBPanelControlFader(source), false};
    const v::ColorRGBA red(1, 0, 0, 1);
    struct Case {
        const char* name;
        // Runs between the preview and the end of editing. The second case only changes what
        // source returns; world.view stays alive, so its step count can still be read.
        std::function<void(const ZBControl::Ptr&)> goAway;
    };
    ZBDocument::Ptr other(new ZBDocument());
    other->Init();
    ZBEditorDocumentView::Ptr otherView(new ZBEditorDocumentView(other, world.host));
    const Case cases[] = {
        {"deleted", [&](const ZBControl::Ptr&) { world.view->Delete(); }},
        {"its document closed, another active", [&](const ZBControl::Ptr&) { active = otherView.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case leaves active on the other view, so it is set back before the section is
        // updated for this case.
        active = world.view.get();
        // This local pointer keeps the fader alive after the view deletes it, so its colour can
        // still be read at the end.
        ZBControl::Ptr f1 = New(ZBControlType::FADER, 0);
        f1->SetProperty("gridColor", red);
        world.Select({f1});
        section->Update();
        auto* chooser = Widget<v::GUIColorChooser>(*section, "Grid Color");
        chooser->SetColor(v::ColorRGBA(0, 0, 1, 1));
        Fire(chooser->ColorChanged, chooser);
        // Makes sure the preview reached the control; without that, finding red at the end would
        // not show that anything was taken back.
        ASSERT_EQ(f1->GetPropertyColor("gridColor", {}), v::ColorRGBA(0, 0, 1, 1));
        c.goAway(f1);
        // Counted after the control has gone, so a step made by the deletion itself is not blamed
        // on the dialog.
        const int steps = world.Steps();
        const int otherSteps = other->GetUndoManager().GetStack().GetIndex() + 1;
        // A third colour, so the final value tells the outcomes apart: red is the original, blue a
        // preview left in place, green a late commit.
        chooser->SetColor(v::ColorRGBA(0, 1, 0, 1));
        Fire(chooser->EditingEnded, chooser);
        EXPECT_EQ(world.Steps(), steps);
        EXPECT_EQ(other->GetUndoManager().GetStack().GetIndex() + 1, otherSteps);
        // The preview is taken back: the control is as it was before the dialog opened.
        EXPECT_EQ(f1->GetPropertyColor("gridColor", {}), red);
    }
}

// The rows show, after a selection of faders that agree, disagree, lack a property or hold it as
// another type, what the per-name read of the selection's common properties gives: the Control
// section and the Fader section, row by row; an empty selection leaves the rows as they were.
TEST_F(Sections, TheRowsShowWhatThePerNameReadOfTheSelectionGives) {
    // Two pairs of the same sections: the first works without a shared reader, the second shares
    // one. Both pairs are checked against the same expectations.
    ZBPanelControlFader::Ptr fader{new ZBPanelControlFader(source), false};
    ZBEditorPanelControl::Ptr control{new ZBEditorPanelControl(source), false};
    ZBPanelControlFader::Ptr sharedFader{new ZBPanelControlFader(source), false};
    ZBEditorPanelControl::Ptr sharedControl{new ZBEditorPanelControl(source), false};
    const auto reader = std::make_shared<ZBCommonProperties>();
    sharedControl->ShareReader(reader);
    sharedFader->ShareReader(reader);
    ZBControl::Ptr f1 = New(ZBControlType::FADER, 0), f2 = New(ZBControlType::FADER, 50),
                   f3 = New(ZBControlType::FADER, 100);
    // INT32_MIN marks that the selection has no common value. It works as a marker because no
    // property in this test is given that value.
    const auto common = [&](const std::string& name) {
        return world.Selection().GetCommonProperty<int32_t>(name, INT32_MIN);
    };
    const auto flag = [&](const std::string& name) {
        return world.Selection().GetCommonProperty<bool>(name, false);
    };
    // An index pop-up's item, -1 where the controls disagree; a stepper's value, its minimum there.
    const auto index = [&](const std::string& name) { return common(name) == INT32_MIN ? -1 : common(name); };
    const auto steps = [&](const std::string& name, int minimum) {
        return common(name) == INT32_MIN ? minimum : common(name);
    };
    // The expected values are read from the world's current selection at the time of the call, so
    // the sections passed in have to be updated for that same selection first.
    const auto expectRows = [&](ZBPanelControlSection& faderRows, ZBEditorPanelControl& controlRows) {
        const ZBSelection& s = world.Selection();
        EXPECT_EQ(Widget<v::GUICheckbox>(faderRows, "Cursor", 0)->IsChecked(), flag("cursor"));
        EXPECT_EQ(Widget<v::GUIPopup>(faderRows, "Cursor", 1)->GetSelectedIndex(), index("cursorDisplay"));
        EXPECT_EQ(Widget<v::GUICheckbox>(faderRows, "Bar", 0)->IsChecked(), flag("bar"));
        EXPECT_EQ(Widget<v::GUIPopup>(faderRows, "Bar", 1)->GetSelectedIndex(), index("barDisplay"));
        EXPECT_EQ(Widget<v::GUICheckbox>(faderRows, "Centered")->IsChecked(), flag("centered"));
        EXPECT_EQ(Widget<v::GUIPopup>(faderRows, "Response")->GetSelectedIndex(), index("response"));
        EXPECT_EQ(Widget<v::GUIStepper<int>>(faderRows, "Factor")->GetValue(), steps("responseFactor", 1));
        // Needs a common response of exactly 1. Faders that disagree give INT32_MIN here, so the
        // row is hidden for them as well.
        EXPECT_EQ(faderRows.FindView("Factor")->IsVisible(), common("response") == 1);
        EXPECT_EQ(Widget<v::GUICheckbox>(faderRows, "Grid", 0)->IsChecked(), flag("grid"));
        EXPECT_EQ(Widget<v::GUIStepper<int>>(faderRows, "Grid", 1)->GetValue(), steps("gridSteps", 2));
        EXPECT_EQ(Widget<v::GUIColorChooser>(faderRows, "Grid Color")->GetColor(),
                  s.GetCommonProperty<v::ColorRGBA>("gridColor", v::ColorRGBA(0, 0, 0, 0)));

        EXPECT_EQ(Widget<v::GUITextField>(controlRows, "Name")->GetText(),
                  s.GetCommonProperty<std::string>("name", ""));
        EXPECT_EQ(Widget<v::GUITextField>(controlRows, "Tag")->GetText(),
                  s.GetCommonProperty<std::string>("tag", ""));
        // The fallback is opaque black, while the grid colour above falls back to black with alpha
        // 0; the two rows show different colours when the controls disagree.
        EXPECT_EQ(Widget<v::GUIColorChooser>(controlRows, "Color")->GetColor(),
                  s.GetCommonProperty<v::ColorRGBA>("color", v::ColorRGBA(0, 0, 0, 1)));
        // The third value is what the box shows when the controls disagree: checked for the first
        // three rows, unchecked for the other two.
        for (const auto& [row, name, fallback] : {std::tuple{"Locked", "locked", true},
                                                  {"Visible", "visible", true},
                                                  {"Interactive", "interactive", true},
                                                  {"Background", "background", false},
                                                  {"Grab Focus", "grabFocus", false}})
            EXPECT_EQ(Widget<v::GUICheckbox>(controlRows, row)->IsChecked(),
                      s.GetCommonProperty<bool>(name, fallback))
                << row;
        EXPECT_EQ(Widget<v::GUICheckbox>(controlRows, "Outline", 0)->IsChecked(), flag("outline"));
        EXPECT_EQ(Widget<v::GUIPopup>(controlRows, "Outline", 1)->GetSelectedIndex(), index("outlineStyle"));
        EXPECT_EQ(Widget<v::GUIPopup>(controlRows, "Pointer")->GetSelectedIndex(), index("pointerPriority"));
        EXPECT_EQ(Widget<v::GUIPopup>(controlRows, "Orientation")->GetSelectedIndex(), index("orientation"));
        // The radius is a float but the stepper holds an int, so the expected value drops the
        // fraction: 3.0 shows as 3, and disagreeing controls show 0.
        EXPECT_EQ(Widget<v::GUIStepper<int>>(controlRows, "Corner")->GetValue(),
                  static_cast<int>(s.GetCommonProperty<float>("cornerRadius", 0.0f)));
    };
    // The changes made by prepare add up from case to case, since the three faders are shared by
    // the whole table.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        ZBControl::ControlList selection;
    };
    const Case cases[] = {
        {"one fader with a tag, a relative response and its own colours",
         [&] {
             f1->SetProperty("tag", std::string("t"));
             f1->SetProperty("response", 1);
             f1->SetProperty("responseFactor", 40);
             f1->SetProperty("gridColor", v::ColorRGBA(0, 1, 0, 1));
             f1->SetProperty("cornerRadius", 3.0f);
         },
         {f1}},
        {"faders that agree but for their names", [] {}, {f2, f3}},
        {"faders that disagree in every row",
         [&] {
             // Only f1 changes, so it differs from f2 and f3, which are still as created. Its tag,
             // response, factor, grid colour and corner radius already differ from the first case
             // and are not repeated here.
             f1->SetProperty("cursor", false);
             f1->SetProperty("cursorDisplay", 2);
             f1->SetProperty("bar", false);
             f1->SetProperty("barDisplay", 1);
             f1->SetProperty("centered", true);
             f1->SetProperty("grid", false);
             f1->SetProperty("gridSteps", 7);
             f1->SetProperty("locked", true);
             f1->SetProperty("visible", false);
             f1->SetProperty("interactive", false);
             f1->SetProperty("background", false);
             f1->SetProperty("outline", false);
             f1->SetProperty("outlineStyle", 2);
             f1->SetProperty("grabFocus", false);
             f1->SetProperty("pointerPriority", 1);
             f1->SetProperty("orientation", 3);
             f1->SetColor(v::ColorRGBA(0, 0, 1, 1));
         },
         {f1, f2, f3}},
        {"a relative response on all, factors that differ",
         [&] {
             // f1 has been relative with a factor of 40 since the first case. All three now share
             // response 1 while the factors are 40, 20 and 40, so the factor row is visible and
             // shows 1.
             f2->SetProperty("response", 1);
             f3->SetProperty("response", 1);
             f2->SetProperty("responseFactor", 20);
             f3->SetProperty("responseFactor", 40);
         },
         {f1, f2, f3}},
        {"faders lacking a property: false or zero where the others hold one, which is common",
         [&] {
             // Erases the entries themselves instead of setting them to a default, so f3 really
             // has no such property to read.
             for (const char* name : {"centered", "grid", "gridColor", "responseFactor", "tag", "locked"})
                 f3->GetProperties().erase(name);
             // Gives f2 the false that a missing flag counts as, so the two faders agree. The
             // locked row shows the difference best: agreement on false leaves it unchecked,
             // whereas disagreement would check it.
             f2->SetProperty("grid", false);
             f2->SetProperty("centered", false);
             f2->SetProperty("locked", false);
         },
         {f2, f3}},
        {"properties held as text and as another number",
         [&] {
             // The same values in different types: text against a number for the grid and the tag,
             // text against a float for the steps. No result is written down here; the rows only
             // have to match what the per-name read makes of them.
             f2->SetProperty("grid", std::string("true"));
             f3->SetProperty("grid", 1);
             f2->SetProperty("gridSteps", std::string("7"));
             f3->SetProperty("gridSteps", 7.0f);
             f2->SetProperty("tag", 5);
             f3->SetProperty("tag", std::string("5"));
         },
         {f2, f3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        world.Select(c.selection);
        fader->Update();
        control->Update();
        expectRows(*fader, *control);
        // Sharing one reader, as the side panel's sections do, the two sections walk the
        // selection once between them and show the same.
        const std::uint64_t walks = reader->GetWalks();
        // The first update walks the selection and the second has to reuse that result. Two walks
        // would mean the reader is not shared, and none that values from the previous case were
        // used again.
        sharedControl->Update();
        sharedFader->Update();
        EXPECT_EQ(reader->GetWalks() - walks, 1u);
        expectRows(*sharedFader, *sharedControl);
    }
    // Nothing selected: each section keeps the rows of the last selection.
    const int factor = Widget<v::GUIStepper<int>>(*fader, "Grid", 1)->GetValue();
    const std::string tag = Widget<v::GUITextField>(*control, "Tag")->GetText();
    // Values are saved before the selection is emptied and compared after both updates, so a
    // section that cleared or refilled its rows for an empty selection would be noticed.
    world.Select({});
    fader->Update();
    control->Update();
    EXPECT_EQ(Widget<v::GUIStepper<int>>(*fader, "Grid", 1)->GetValue(), factor);
    EXPECT_EQ(Widget<v::GUITextField>(*control, "Tag")->GetText(), tag);
}

} // namespace
