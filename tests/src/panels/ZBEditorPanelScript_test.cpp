// The control script section on a small document in the editor: which script it shows, edits
// written at a focus loss as one step (none for text the user did not change, but always a
// recompile), the run button, the error and its line, an editor that takes no typing without one
// control, and typing that a rebuild leaves alone. Clicks and typing go through the GUI.

#include "panels/ZBEditorPanelScript.h"

#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "views/ZBScriptEditorView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ZBEditorPanelScriptTest : public paneltest::SectionFixture {
protected:
    void SetUp() override {
        paneltest::SectionFixture::SetUp();
        script = new ZBEditorPanelScript(&windowHost, 0, Source());
        Place(script.get());
    }
    void Show(const ZBControl::ControlList& controls) {
        world->Select(controls);
        Rebuild();
    }
    void Rebuild() {
        script->Update();
        Render();
    }
    v::GUITextArea* Area() const { return script->GetEditorView()->GetTextArea(); }
    std::string Status() const { return script->GetEditorView()->GetStatusLabel()->GetText(); }
    v::GUIButton* RunButton() const { return script->GetEditorView()->GetActionButton(); }
    // Into the area and out again, as the user clicks.
    void ClickInAndOut() {
        Click(Area());
        ASSERT_TRUE(Area()->IsFocused());
        Click(script->GetEditorView()->GetStatusLabel());
        ASSERT_FALSE(Area()->IsFocused());
    }
    // Typed at the end of the text.
    void Type(const std::string& text) {
        Click(Area());
        Area()->MoveToEndOfDocument();
        gui->OnDisplayText(text);
    }
    // The area's text replaced and committed, as at a focus loss after an edit.
    void Edit(const std::string& text) {
        Area()->SetText(text);
        paneltest::Fire(Area()->TextChanged, Area());
    }

    ZBEditorPanelScript::Ptr script;
};

TEST_F(ZBEditorPanelScriptTest, TheRootScriptAtTheTopLevelAndAnEmptyEditorInsideAGroup) {
    world->root->SetProperty("script", std::string("root = 1"));
    world->fader->SetProperty("script", std::string("fader = 1"));
    struct Case {
        const char* name;
        std::function<void()> select;
        std::string text;
        bool editable;
    };
    const Case cases[] = {
        {"nothing at the top level", [&] { Show({}); }, "root = 1\n", true},
        {"one fader", [&] { Show({world->fader}); }, "fader = 1\n", true},
        {"nothing inside a group",
         [&] {
             world->document->SetCurrentContainer(world->group);
             Show({});
         },
         "\n", false},
        {"two selected",
         [&] {
             world->document->SetCurrentContainer(world->root);
             Show({world->fader, world->button});
         },
         "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        EXPECT_EQ(Area()->GetText(), c.text);
        EXPECT_EQ(Area()->IsEditable(), c.editable);
        EXPECT_EQ(script->GetControl().isNull(), !c.editable);
        EXPECT_FALSE(Area()->GetShowErrorLine());
    }
}

// Typed text went nowhere when no single control was held.
TEST_F(ZBEditorPanelScriptTest, WithTwoSelectedTheEditorTakesNoTyping) {
    Show({world->fader, world->button});
    const int steps = world->Steps();
    Type("x = 1");
    EXPECT_EQ(Area()->GetText(), "\n");
    Click(script->GetEditorView()->GetStatusLabel());
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(world->fader->GetScript(), "");

    // One control again: typing goes in.
    Show({world->fader});
    Type("x = 1");
    Click(script->GetEditorView()->GetStatusLabel());
    EXPECT_EQ(world->fader->GetScript(), "x = 1");
    EXPECT_EQ(world->Steps(), steps + 1);
}

TEST_F(ZBEditorPanelScriptTest, TextTheUserDidNotChangeRecordsNoStepButIsRecompiled) {
    for (const std::string stored : {"a = 1\n\tb = = 2", "x = = 1"}) {
        SCOPED_TRACE(stored);
        // Stored without a compile: the error comes only from the section's recompile.
        ZBControl::Ptr fader = editortest::Add(world->root, ZBControlType::FADER, "f", {0, 0, 9, 9});
        fader->SetProperty("script", stored);
        Show({fader});
        ASSERT_EQ(Status(), "");
        const int steps = world->Steps();
        ClickInAndOut();
        EXPECT_EQ(world->Steps(), steps);
        EXPECT_EQ(fader->GetScript(), stored);
        EXPECT_NE(Status(), "") << "recompiled";
        EXPECT_TRUE(Area()->GetShowErrorLine());
    }
    // Only trailing blanks and empty lines added.
    world->fader->SetProperty("script", std::string("y = 2"));
    Show({world->fader});
    const int steps = world->Steps();
    Edit("y = 2  \n\n \n");
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(world->fader->GetScript(), "y = 2");
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Area()->GetShowErrorLine());
}

TEST_F(ZBEditorPanelScriptTest, ASyntaxErrorShowsItsMessageAndMarksItsLineAfterLeavingTheEditor) {
    Show({world->fader});
    const int steps = world->Steps();
    Edit("a = 1\nx = = 1\n\n");
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(world->fader->GetScript(), "a = 1\nx = = 1");
    EXPECT_NE(world->fader->GetScriptRuntime().GetErrorText(), "");
    EXPECT_NE(Status().find("\x1b"), std::string::npos) << Status();
    EXPECT_TRUE(Area()->GetShowErrorLine());
    EXPECT_EQ(Area()->GetErrorLine(), 1);
    EXPECT_EQ(Area()->GetText(), "a = 1\nx = = 1\n");

    Edit("a = 1\n");
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Area()->GetShowErrorLine());
    world->document->GetUndoManager().Undo();
    EXPECT_EQ(world->fader->GetScript(), "a = 1\nx = = 1");
}

TEST_F(ZBEditorPanelScriptTest, TheRunButtonRunsOnceAndRebuildsAndAReleaseOutsideDoesNothing) {
    world->fader->SetProperty("script", std::string("error('boom')"));
    Show({world->fader});
    const int refreshes = windowHost.refreshes;
    PressAndSlideOff(RunButton());
    EXPECT_EQ(windowHost.refreshes, refreshes);
    EXPECT_EQ(Status(), "");

    const int steps = world->Steps();
    Click(RunButton());
    EXPECT_EQ(windowHost.refreshes, refreshes + 1);
    EXPECT_NE(world->fader->GetScriptRuntime().GetErrorText().find("boom"), std::string::npos)
        << world->fader->GetScriptRuntime().GetErrorText();
    EXPECT_NE(Status().find("boom"), std::string::npos) << Status();
    EXPECT_EQ(world->Steps(), steps);
}

// A rebuild after a step pushed from elsewhere put the stored script over the typing.
TEST_F(ZBEditorPanelScriptTest, AnEditPushedFromCodeLeavesUnappliedTypingInPlace) {
    world->fader->SetProperty("script", std::string("a = 1"));
    Show({world->fader});
    Type("\nb = 2");
    ASSERT_EQ(Area()->GetText(), "a = 1\nb = 2\n");
    world->view->SetControlStringProperty(world->fader, "name", "renamed");
    Rebuild();
    EXPECT_EQ(Area()->GetText(), "a = 1\nb = 2\n");
    Click(script->GetEditorView()->GetStatusLabel());
    EXPECT_EQ(world->fader->GetScript(), "a = 1\nb = 2");

    // Another control's rebuild shows that control's script.
    world->button->SetProperty("script", std::string("c = 3"));
    Show({world->fader});
    Type("\nd = 4");
    Show({world->button});
    EXPECT_EQ(Area()->GetText(), "c = 3\n");
}

} // namespace
