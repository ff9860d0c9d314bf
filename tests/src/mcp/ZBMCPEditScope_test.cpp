// One undo step per editing call: property changes through the edit scope, the rollback of a call
// that fails half-way, and the checks the control tools share, all through the message handler.
#include "ZBMCP_testutil.h"

#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"

#include <gtest/gtest.h>

namespace {

// Drives the editing tools with JSON calls on the fixture's controls and then looks at the
// controls and at the undo history. A call that changes something has to leave one step, while a
// call that changes nothing or fails has to leave the history as it was. Steps are compared by the
// identity of the top action, which tells a new step from an old one even when the values look
// alike. The last test replays a step through an editor view to see which container and selection
// it brings back.
class ZBMCPEditScopeTest : public ZBMCPDocumentFixture {
protected:
    ZBUndoManager& History() { return host.document->GetUndoManager(); }
};

TEST_F(ZBMCPEditScopeTest, RecordsOneStepOnlyWhenSomethingChanges) {
    // Set directly on the control, which leaves no step, so the first call can name exactly the
    // current frame.
    fader->SetFrame(v::Rectangle<float>(10, 20, 50, 50));
    // Every value equal to the current one: no step.
    ToolAnswer same =
        Call("test_set_properties",
             R"({"id":"f1","properties":{"name":"fader1","visible":true,"frame":[10,20,50,50]}})");
    ASSERT_FALSE(same.failed) << same.text;
    EXPECT_FALSE(History().CanUndo());

    // A frame that differs before the setter rounds it is a step, though the frame stays.
    ToolAnswer rounded = Call("test_set_properties", R"({"id":"f1","properties":{"frame":{"x":10.4}}})");
    ASSERT_FALSE(rounded.failed) << rounded.text;
    // The call gives x alone and the other three values are kept. 10.4 is compared with 10 before
    // rounding, so a step is recorded, and the setter then stores 10 again.
    EXPECT_TRUE(History().CanUndo());
    EXPECT_EQ(fader->GetFrame(), v::Rectangle<float>(10, 20, 50, 50));

    // Two changes are one step, which one undo takes back whole.
    const v::UndoableAction::Ptr before = History().GetUndoAction();
    ToolAnswer two =
        Call("test_set_properties", R"({"id":"f1","properties":{"name":"level","cornerRadius":4}})");
    ASSERT_FALSE(two.failed) << two.text;
    EXPECT_NE(History().GetUndoAction(), before);
    EXPECT_EQ(fader->GetName(), "level");
    EXPECT_EQ(fader->GetPropertyFloat("cornerRadius", 0), 4.0f);
    // One undo has to restore both the name and the radius and bring the earlier action back to
    // the top. Had each property been a step of its own, a single undo would leave one of them
    // changed.
    History().Undo();
    EXPECT_EQ(History().GetUndoAction(), before);
    EXPECT_EQ(fader->GetName(), "fader1");
    EXPECT_EQ(fader->GetPropertyFloat("cornerRadius", 0), 1.0f);
}

TEST_F(ZBMCPEditScopeTest, GivesFramesAsOneStepOfTheControlsWhoseFrameDiffers) {
    fader->SetFrame(v::Rectangle<float>(10, 20, 50, 60));
    group->SetFrame(v::Rectangle<float>(100, 20, 80, 80));
    // An empty frame object keeps all four values, so neither control differs and no step may
    // appear.
    ASSERT_FALSE(Call("test_apply_frames", R"({"ids":["f1","g"],"frames":[[10,20,50,60],{}]})").failed);
    EXPECT_FALSE(History().CanUndo());

    const ToolAnswer moved =
        Call("test_apply_frames", R"({"ids":["f1","g"],"frames":[[10,20,50,60],{"x":0}]})");
    ASSERT_FALSE(moved.failed) << moved.text;
    ASSERT_TRUE(History().CanUndo());
    // Looks inside the step: both controls were passed, but the fader's frame is the one it
    // already had, so the group must hold a single action, the one for 'g'.
    const auto* step = dynamic_cast<const ZBUAControlGroup*>(History().GetUndoAction().get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetActions().size(), 1u);
    EXPECT_EQ(group->GetFrame(), v::Rectangle<float>(0, 20, 80, 80));
    History().Undo();
    EXPECT_EQ(group->GetFrame(), v::Rectangle<float>(100, 20, 80, 80));
    EXPECT_EQ(fader->GetFrame(), v::Rectangle<float>(10, 20, 50, 60));
}

TEST_F(ZBMCPEditScopeTest, RefusesPropertiesByTheirExactNames) {
    // Names have to match exactly, so 'Name' is not 'name' and a dotted path such as 'parent.name'
    // is unknown. The meta data names are refused on any control, the fader as well as the root,
    // with a hint to the right tool. The last row has a valid name and fails on its value.
    const ToolCase cases[] = {
        {"test_set_properties", R"({"id":"f1","properties":{"metaComments":"x"}})",
         "!Use set_document_meta to change 'metaComments'"},
        {"test_set_properties", R"({"id":"root","properties":{"metaCreator":"x"}})",
         "!Use set_document_meta to change 'metaCreator'"},
        {"test_set_properties", R"({"id":"f1","properties":{"nope":1}})",
         "!Unknown property 'nope' for control 'f1' (FADER)"},
        {"test_set_properties", R"({"id":"f1","properties":{"Name":"x"}})",
         "!Unknown property 'Name' for control 'f1' (FADER)"},
        {"test_set_properties", R"({"id":"g","properties":{"parent.name":"x"}})",
         "!Unknown property 'parent.name' for control 'g' (GROUP)"},
        {"test_set_properties", R"({"id":"f1","properties":{"cornerRadius":"wide"}})",
         R"(!Invalid value for 'cornerRadius': "wide")"},
    };
    RunToolCases(server, cases);
    EXPECT_FALSE(History().CanUndo());
    EXPECT_EQ(fader->GetName(), "fader1");
}

TEST_F(ZBMCPEditScopeTest, UndoesTheAppliedActionsOfACallThatFailsAndKeepsTheHistory) {
    // A step undone before the call, so that the redo side of the history can be seen to stay.
    ASSERT_FALSE(Call("test_set_properties", R"({"id":"g","properties":{"name":"renamed"}})").failed);
    History().Undo();
    // Kept so that the same action can be recognised after the failing call.
    const v::UndoableAction::Ptr redo = History().GetRedoAction();
    ASSERT_TRUE(redo);
    const v::ColorRGBA color = fader->GetColor();

    // Members run in name order: color and cornerRadius are applied, tag fails.
    const ToolAnswer failed = Call("test_set_properties",
                                   R"({"id":"f1","properties":{"tag":{},"color":[0,1,0],"cornerRadius":5}})");
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.text, "Invalid value for 'tag', expected a string");
    // Both values had been changed by the time 'tag' failed, so finding the old ones here shows
    // the rollback and not merely an early refusal.
    EXPECT_EQ(fader->GetColor(), color);
    EXPECT_EQ(fader->GetPropertyFloat("cornerRadius", 0), 1.0f);
    EXPECT_FALSE(History().CanUndo());
    // A new step would normally discard what can be redone. Finding the very same action shows
    // that the failed call was rolled back without passing through the history.
    EXPECT_EQ(History().GetRedoAction(), redo);
    EXPECT_TRUE(JSONEqual(Call("get_document", R"({"depth":0})").Object()->get("history"),
                          ParseJSON(R"({"canUndo":false,"canRedo":true})")));
}

TEST_F(ZBMCPEditScopeTest, ChecksListsOfControlsInOrder) {
    // The calls address controls by ID, so the pages, and the cells below, get IDs the table can
    // spell out.
    for (size_t i = 0; i < pager->GetChildren().size(); ++i)
        ZBControl::Ptr(pager->GetChildren()[i])->SetID("page" + std::to_string(i));
    ZBControl::Ptr(grid->GetChildren()[0])->SetID("cell0");
    ZBControl::Ptr(grid->GetChildren()[1])->SetID("cell1");
    // The rows fix which complaint wins when several could apply: the root alone with a minimum of
    // 3 is reported as the root, not as too few controls. Without a minimum at least one control
    // is needed. Parents have to be a GROUP, and the message for a pager also points to the page
    // tools.
    const ToolCase cases[] = {
        {"test_validate", R"({"ids":["page0","page1"]})",
         "!Parent 'p' is a PAGER, expected a GROUP (use the page tools for pagers)"},
        {"test_validate", R"({"ids":["cell0","cell1"]})", "!Parent 'grid' is a GRID, expected a GROUP"},
        {"test_validate", R"({"ids":["root"],"minimum":3})", "!The root control can't be used here"},
        {"test_validate", R"({"ids":["f1","g","f1"]})", "!Control 'f1' is listed more than once"},
        {"test_validate", R"({"ids":[]})", "!At least 1 control(s) required"},
        {"test_validate", R"({"ids":["f1","g"],"minimum":3})", "!At least 3 control(s) required"},
        {"test_validate", R"({"ids":["f1","f2"]})", "!All controls need to have the same parent"},
        {"test_validate", R"({"ids":["f1","nope"]})", "!Control not found: 'nope'"},
        {"test_validate", R"({"ids":"f1"})", "!Invalid value for 'ids', expected an array"},
        {"test_validate", R"({"ids":[["f1"]]})", "!Invalid value for 'ids', expected a string"},
    };
    RunToolCases(server, cases);
    // A valid list comes back in the order of the call, 'g' before 'f1'.
    const ToolAnswer listed = Call("test_validate", R"({"ids":["g","f1"]})");
    ASSERT_FALSE(listed.failed) << listed.text;
    ASSERT_EQ(listed.Array()->size(), 2u);
    EXPECT_EQ(listed.Array()->getObject(0)->getValue<std::string>("id"), "g");
    EXPECT_EQ(listed.Array()->getObject(1)->getValue<std::string>("id"), "f1");
}

TEST_F(ZBMCPEditScopeTest, RefusesTheContainerOpenInTheEditorAndItsAncestors) {
    // Opens 'inner', so that it, 'outer' and the root form the path that must be refused. 'f2' and
    // 'g' are not on that path and pass with an empty answer.
    host.document->SetCurrentContainer(inner);
    const ToolCase cases[] = {
        {"test_require_closed", R"({"id":"inner"})",
         "!Control 'inner' is (or contains) the control currently opened in the editor"},
        {"test_require_closed", R"({"id":"outer"})",
         "!Control 'outer' is (or contains) the control currently opened in the editor"},
        {"test_require_closed", R"({"id":"root"})",
         "!Control 'root' is (or contains) the control currently opened in the editor"},
        {"test_require_closed", R"({"id":"f2"})", "{}"},
        {"test_require_closed", R"({"id":"g"})", "{}"},
    };
    RunToolCases(server, cases);
}

TEST_F(ZBMCPEditScopeTest, TheEditorsUndoShowsTheContainerAndSelectionTheCallWasMadeIn) {
    // The container and selection at the time of the call are what the step has to remember, so
    // both are set before it.
    host.document->SetCurrentContainer(inner);
    host.document->GetSelection().Add(nested);
    ASSERT_FALSE(Call("test_set_properties", R"({"id":"f2","properties":{"name":"lead"}})").failed);
    // Leaving the container also empties the selection, as the next line asserts, so whatever is
    // selected after the undo must have come from the step.
    host.document->SetCurrentContainer(root);
    ASSERT_TRUE(host.document->GetSelection().IsEmpty());

    editortest::TestContext context{host.document.get()};
    // Created after the call, so the view can't have noted the container or selection itself.
    ZBEditorDocumentView::Ptr editor(new ZBEditorDocumentView(host.document, context));
    editor->Undo();
    EXPECT_EQ(nested->GetName(), "shared");
    EXPECT_EQ(host.document->GetCurrentContainer(), inner);
    EXPECT_EQ(host.document->GetSelection().GetControls(), ZBControl::ControlList{nested});
    // Moves away once more, so that the redo has to bring back the container and selection by
    // itself and can't pass on what the undo left.
    host.document->SetCurrentContainer(root);
    editor->Redo();
    EXPECT_EQ(nested->GetName(), "lead");
    EXPECT_EQ(host.document->GetCurrentContainer(), inner);
    EXPECT_EQ(host.document->GetSelection().GetControls(), ZBControl::ControlList{nested});
}

} // namespace
