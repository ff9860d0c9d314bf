// The values section on a small document in the editor: the rows of the first selected control (of
// a grid, of its template cell) with "touch" last, which widgets a value is edited in, every edit
// one step of the value commands, and no step for text the user did not change, also where the
// text area reports a change at a focus loss. Clicks go through the GUI.

#include "panels/ZBEditorPanelValues.h"

#include "files/ZBDocumentLoader.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIPanelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ZBEditorPanelValuesTest : public paneltest::SectionFixture {
protected:
    void SetUp() override {
        paneltest::SectionFixture::SetUp();
        values = new ZBEditorPanelValues(world->host, Source());
        Place(values.get());
    }
    void Show(const ZBControl::ControlList& controls) {
        world->Select(controls);
        Rebuild();
    }
    void Rebuild() {
        values->Update();
        Render();
    }
    v::GUIPanelList* List() const { return values->GetList(); }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (size_t i = 0; i < List()->GetPanelCount(); ++i)
            if (List()->GetPanel(i)->IsVisible())
                titles.push_back(List()->GetPanelHeader(i)->GetTitle());
        return titles;
    }
    // The row of the value, opened so that its widgets take clicks.
    ZBEditorPanelValue* Row(const std::string& key) {
        for (size_t i = 0; i < List()->GetPanelCount(); ++i)
            if (List()->GetPanel(i)->IsVisible() && values->GetRow(i)->GetKey() == key) {
                if (!List()->IsPanelOpen(i))
                    List()->SetPanelOpen(i, true, false);
                Render();
                return values->GetRow(i);
            }
        ADD_FAILURE() << "no row " << key;
        return values->GetRow(0);
    }
    static const ZBControlValue& Value(const ZBControl::Ptr& control, const std::string& key) {
        return control->GetValueMap().at(key);
    }
    static bool Shown(const v::GUIView* widget) { return widget->GetParent()->IsVisible(); }

    ZBEditorPanelValues::Ptr values;
};

TEST_F(ZBEditorPanelValuesTest, TheFirstSelectedControlsValuesWithTouchLast) {
    Show({world->fader, world->button});
    EXPECT_EQ(Titles(), (std::vector<std::string>{"x", "touch"}));
    EXPECT_EQ(values->GetRow(0)->GetControl(), world->fader);
    EXPECT_EQ(List()->GetPanelHeader(0)->GetBackgroundColor(),
              v::ColorRGBA(0x37 / 255.0f, 0x48 / 255.0f, 0x5A / 255.0f, 1.0f));
    ZBEditorPanelValue* x = Row("x");
    EXPECT_EQ(x->GetTypeLabel()->GetText(), "FLOAT");
    EXPECT_EQ(x->GetCurrentField()->GetText(), Value(world->fader, "x").ToString(ValueField::CURRENT, -1));
    EXPECT_EQ(Row("touch")->GetTypeLabel()->GetText(), "BOOLEAN");

    // An edit goes to the first selected control only.
    const std::string other = Value(world->button, "x").ToString(ValueField::DEFAULT, -1);
    x = Row("x");
    x->GetDefaultField()->SetText("0.25");
    paneltest::Fire(x->GetDefaultField()->TextChanged, x->GetDefaultField());
    EXPECT_EQ(Value(world->fader, "x").ToString(ValueField::DEFAULT, -1), "0.25");
    EXPECT_EQ(Value(world->button, "x").ToString(ValueField::DEFAULT, -1), other);

    // No selection hides every row; a control without values hides the list.
    Show({});
    EXPECT_TRUE(Titles().empty());
    EXPECT_TRUE(values->GetRow(0)->GetControl().isNull());
    world->box->GetValueMap().clear();
    Show({world->box});
    EXPECT_FALSE(List()->IsVisible());
}

TEST_F(ZBEditorPanelValuesTest, DefaultPullOnlyForAFloatInStepsOf20) {
    Show({world->fader});
    ZBEditorPanelValue* x = Row("x");
    EXPECT_TRUE(Shown(x->GetPullStepper()));
    v::GUIStepper<int>* pull = x->GetPullStepper();
    std::vector<int> seen{pull->GetValue()};
    for (int i = 0; i < 6; ++i) {
        Click(pull->GetUpButton());
        seen.push_back(pull->GetValue());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 20, 40, 60, 80, 100, 100}));
    EXPECT_EQ(Value(world->fader, "x").GetDefaultPull(), 100);
    EXPECT_FALSE(Shown(Row("touch")->GetPullStepper()));
}

TEST_F(ZBEditorPanelValuesTest, AGridShowsItsFirstCellAndAnEditMarksTheGridChanged) {
    Show({world->grid});
    ASSERT_FALSE(world->grid->GetChildren().empty());
    const ZBControl::Ptr cell = world->grid->GetChildren().front();
    ZBEditorPanelValue* x = Row("x");
    EXPECT_EQ(x->GetControl(), cell);
    world->grid->SetChanged(false);
    const int steps = world->Steps();
    x->GetCurrentField()->SetText("0.5");
    paneltest::Fire(x->GetCurrentField()->TextChanged, x->GetCurrentField());
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_TRUE(world->grid->IsChanged());
}

TEST_F(ZBEditorPanelValuesTest, ATextControlsStringIsEditedInAreasAnyOtherValueInFields) {
    const ZBControl::Ptr text = editortest::Add(world->root, ZBControlType::TEXT, "text1", {0, 0, 40, 40});
    const ZBControl::Ptr label = editortest::Add(world->root, ZBControlType::LABEL, "label1", {0, 0, 40, 40});
    struct Case {
        ZBControl::Ptr control;
        const char* key;
        bool areas;
    };
    for (const Case& c : {Case{text, "text", true}, Case{label, "text", false}, Case{text, "touch", false},
                          Case{world->fader, "x", false}}) {
        SCOPED_TRACE(c.control->GetName() + "." + c.key);
        Show({c.control});
        ZBEditorPanelValue* row = Row(c.key);
        EXPECT_EQ(Shown(row->GetDefaultArea()), c.areas);
        EXPECT_EQ(Shown(row->GetCurrentArea()), c.areas);
        EXPECT_EQ(Shown(row->GetDefaultField()), !c.areas);
        EXPECT_EQ(Shown(row->GetCurrentField()), !c.areas);
    }
}

// The area expands tabs, ends its text in a line break and reports a change at every focus loss
// after a new text: clicking into a value and out again changes nothing.
TEST_F(ZBEditorPanelValuesTest, ClickingIntoAValueAndOutRecordsNothing) {
    const ZBControl::Ptr text = editortest::Add(world->root, ZBControlType::TEXT, "text1", {0, 0, 40, 40});
    for (const std::string stored : {"abc", "a\tb"}) {
        SCOPED_TRACE(stored);
        world->view->SetValueCurrent(text, "text", stored);
        world->view->SetValueDefault(text, "text", stored);
        Show({text});
        const int steps = world->Steps();
        ZBEditorPanelValue* row = Row("text");
        for (v::GUITextArea* area : {row->GetDefaultArea(), row->GetCurrentArea()}) {
            Click(area);
            ASSERT_TRUE(area->IsFocused());
            Click(row->GetTypeLabel());
            ASSERT_FALSE(area->IsFocused());
        }
        EXPECT_EQ(world->Steps(), steps);
        EXPECT_EQ(Value(text, "text").ToString(ValueField::CURRENT, -1), stored);
        EXPECT_EQ(Value(text, "text").ToString(ValueField::DEFAULT, -1), stored);
    }

    // A real edit is written without the line end the area adds.
    ZBEditorPanelValue* row = Row("text");
    const int steps = world->Steps();
    row->GetCurrentArea()->SetText("two\nlines");
    paneltest::Fire(row->GetCurrentArea()->TextChanged, row->GetCurrentArea());
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Value(text, "text").ToString(ValueField::CURRENT, -1), "two\nlines");
}

TEST_F(ZBEditorPanelValuesTest, ACompletedClickOnTheLockFlipsTheDefaultCurrentLockInOneStep) {
    Show({world->fader});
    ZBEditorPanelValue* x = Row("x");
    ASSERT_FALSE(Value(world->fader, "x").IsLockedDefaultCurrent());
    const int steps = world->Steps();
    PressAndSlideOff(x->GetLockButton());
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_FALSE(Value(world->fader, "x").IsLockedDefaultCurrent());

    Click(x->GetLockButton());
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_TRUE(Value(world->fader, "x").IsLockedDefaultCurrent());
    Rebuild();
    EXPECT_TRUE(Row("x")->GetLockButton()->IsOn());
    Click(Row("x")->GetLockButton());
    EXPECT_EQ(world->Steps(), steps + 2);
    EXPECT_FALSE(Value(world->fader, "x").IsLockedDefaultCurrent());
    world->document->GetUndoManager().Undo();
    EXPECT_TRUE(Value(world->fader, "x").IsLockedDefaultCurrent());

    // The locked box is its own step.
    x = Row("x");
    Click(x->GetLockedBox());
    EXPECT_TRUE(Value(world->fader, "x").IsLocked());
}

TEST_F(ZBEditorPanelValuesTest, OpenRowsStayOpenByPositionAcrossSelections) {
    Show({world->fader});
    Click(List()->GetPanelHeader(1));
    ASSERT_TRUE(List()->IsPanelOpen(1));
    Show({});
    Show({world->button});
    EXPECT_TRUE(List()->IsPanelOpen(1));
    EXPECT_FALSE(List()->IsPanelOpen(0));
}

// The row showed another value between the press and the release, and the release flipped it.
TEST_F(ZBEditorPanelValuesTest, ALockClickWhoseRowWasShownAnotherValueMeanwhileDoesNothing) {
    Show({world->fader});
    const glm::vec2 at = Centre(Row("x")->GetLockButton());
    const int steps = world->Steps();
    Pointer(v::Pointer::DOWN, at);
    Show({world->button});
    ASSERT_EQ(Row("x")->GetControl(), world->button);
    Pointer(v::Pointer::UP, at);
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_FALSE(Value(world->button, "x").IsLockedDefaultCurrent());
    EXPECT_FALSE(Value(world->fader, "x").IsLockedDefaultCurrent());
}

// Undoing a Values edit of a grid's template cell left the other cells edited: defaults went
// 0 0 0 0, then 0.5 four times, then after the undo 0 0.5 0.5 0.5.
TEST_F(ZBEditorPanelValuesTest, UndoAndRedoOfAGridTemplatesValueGiveEveryCellItsValue) {
    world->grid->SetProperty("gridType", static_cast<int32_t>(ZBControlType::FADER));
    world->grid->UpdateGrid();
    Show({world->grid});
    const auto defaults = [this] {
        std::vector<std::string> texts;
        for (const auto& cell : world->grid->GetChildren())
            texts.push_back(Value(cell, "x").ToString(ValueField::DEFAULT, -1));
        return texts;
    };
    const auto bytes = [this] { return ZBDocumentLoader::WriteDocument(*world->document, false); };
    const std::vector<std::string> before = defaults();
    ASSERT_GE(before.size(), 4u);
    ASSERT_EQ(before.front(), "0");
    const std::string bytesBefore = bytes();
    ZBEditorPanelValue* x = Row("x");
    ASSERT_EQ(x->GetControl(), world->grid->GetChildren().front());
    x->GetDefaultField()->SetText("0.5");
    paneltest::Fire(x->GetDefaultField()->TextChanged, x->GetDefaultField());
    Rebuild();
    const std::vector<std::string> after(before.size(), "0.5");
    EXPECT_EQ(defaults(), after);
    const std::string bytesAfter = bytes();
    ASSERT_NE(bytesAfter, bytesBefore);
    for (int round = 0; round < 2; ++round) {
        world->view->Undo();
        Rebuild();
        EXPECT_EQ(defaults(), before) << round;
        EXPECT_EQ(bytes(), bytesBefore) << round;
        world->view->Redo();
        Rebuild();
        EXPECT_EQ(defaults(), after) << round;
        EXPECT_EQ(bytes(), bytesAfter) << round;
    }
}

// An edit that changed nothing recorded an empty step: "Default Pull" stepped up at 100, a text a
// FLOAT cannot take, the text the default already has.
TEST_F(ZBEditorPanelValuesTest, AnEditThatChangesNothingRecordsNothing) {
    world->fader->GetValueMap().at("x").SetDefaultPull(100);
    Show({world->fader});
    const std::string stored = Value(world->fader, "x").ToString(ValueField::DEFAULT, -1);
    const int steps = world->Steps();
    ZBEditorPanelValue* x = Row("x");
    Click(x->GetPullStepper()->GetUpButton());
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(x->GetPullStepper()->GetValue(), 100);
    for (const std::string& text : {std::string("abc"), stored, " " + stored}) {
        SCOPED_TRACE(text);
        x = Row("x");
        x->GetDefaultField()->SetText(text);
        paneltest::Fire(x->GetDefaultField()->TextChanged, x->GetDefaultField());
        EXPECT_EQ(world->Steps(), steps);
        EXPECT_EQ(Value(world->fader, "x").ToString(ValueField::DEFAULT, -1), stored);
        // The row shows what the value holds again.
        EXPECT_EQ(Row("x")->GetDefaultField()->GetText(), stored);
    }
    // A real change is still one step.
    x = Row("x");
    Click(x->GetPullStepper()->GetDownButton());
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Value(world->fader, "x").GetDefaultPull(), 80);
}

// A rebuild caused by an edit from elsewhere put the stored text over what the user was typing.
TEST_F(ZBEditorPanelValuesTest, AnEditFromElsewhereLeavesTypingInAValueField) {
    Show({world->fader});
    ZBEditorPanelValue* x = Row("x");
    v::GUITextField* field = x->GetDefaultField();
    Click(field);
    ASSERT_TRUE(field->IsFocused());
    field->MoveToEndOfDocument();
    gui->OnDisplayText("7");
    const std::string typed = field->GetText();
    world->view->SetControlStringProperty(world->fader, "tag", "elsewhere");
    Rebuild();
    EXPECT_EQ(Row("x")->GetDefaultField()->GetText(), typed);
    // Another control's rebuild shows that control's value.
    Show({world->button});
    EXPECT_EQ(Row("x")->GetDefaultField()->GetText(),
              Value(world->button, "x").ToString(ValueField::DEFAULT, -1));
}

// Showing a selection's values reads them and changes no control: a control whose revision moved
// on would be drawn anew by every picture that keeps it (the editor canvas draws its whole picture
// again for a container), after each change of the selection.
TEST_F(ZBEditorPanelValuesTest, ShowingTheValuesChangesNoControl) {
    for (const ZBControl::ControlList& shown :
         {ZBControl::ControlList{world->fader}, ZBControl::ControlList{world->button, world->fader}}) {
        world->Select(shown);
        const std::uint64_t latest = ZBControl::GetLatestRevision();
        Rebuild();
        EXPECT_EQ(ZBControl::GetLatestRevision(), latest);
        EXPECT_FALSE(Titles().empty());
    }
}

} // namespace
