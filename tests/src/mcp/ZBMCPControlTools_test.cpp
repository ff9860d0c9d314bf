// The tools that change the control tree: create, delete, move, group and ungroup, through the
// message handler, each change one step of the history that the editor's Undo takes back.
#include "ZBMCP_testutil.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the tools that restructure a document's control tree and checks the answer, the tree and
// the undo history after each. The fixture gives frames and ids to a small tree whose root holds
// f1, g, outer, p and grid, bottom first, with inner inside outer and f2 and b inside inner. An
// editor view on the same document undoes and redoes what the tools did, which shows that a call
// is a single step in the history the user shares. Refusals are checked against snapshots taken
// before the call. Opening inner in the document makes it and its ancestors off limits to the
// tools that would remove or regroup them.
class ZBMCPControlToolsTest : public ZBMCPDocumentFixture {
protected:
    // The base fixture has built the tree by now; this adds what the expected answers rely on. The
    // frames are the inputs of the sums in the grouping tests, and the ids let a refusal name a
    // page or a grid cell.
    ZBMCPControlToolsTest() {
        host.document->SetSize(400, 300);
        fader->SetFrame({10, 10, 50, 50});
        group->SetFrame({100, 100, 100, 80});
        outer->SetFrame({20, 20, 200, 200});
        // One id for each page, bottom first. The loop runs over the pager's children, so the list
        // must be at least as long as the pager has pages.
        const char* pageIDs[] = {"p0", "p1", "p2"};
        for (size_t i = 0; i < pager->GetChildren().size(); ++i) {
            ZBControl::Ptr page = pager->GetChildren()[i];
            page->SetID(pageIDs[i]);
        }
        // Comes before the first child is fetched, since front() needs a child to exist.
        grid->UpdateGrid();
        ZBControl::Ptr cell = grid->GetChildren().front();
        cell->SetID("cell");
    }

    // The step that undo would take back next. Tests compare the pointer only for identity: the
    // same pointer before and after a call means that no step was added.
    v::UndoableAction* Top() { return host.document->GetUndoManager().GetUndoAction().get(); }

    /// The ids of the parent's children, bottom first.
    static std::vector<std::string> ChildIDs(const ZBControl::Ptr& parent) {
        std::vector<std::string> ids;
        for (const ZBControl::Ptr& child : parent->GetChildren())
            ids.push_back(child->GetID());
        return ids;
    }

    /// The child of the parent with the name.
    static ZBControl::Ptr Named(const ZBControl::Ptr& parent, const std::string& name) {
        return parent->FindByName(name, false);
    }

    /// A call refused with the text, leaving the history and the root's children as they were.
    void ExpectRefused(const std::string& tool, const std::string& args, const std::string& text) {
        // Taken before the call, as a refused call may have changed the tree and then restored it.
        // The child list covers the root alone, so a test that touches deeper containers checks
        // those itself.
        const v::UndoableAction* top = Top();
        const std::vector<std::string> before = ChildIDs(root);
        const ToolAnswer answer = Call(tool, args);
        EXPECT_TRUE(answer.failed) << tool << " " << args << " answered " << answer.text;
        EXPECT_EQ(answer.text, text) << tool << " " << args;
        EXPECT_EQ(Top(), top) << tool << " " << args;
        EXPECT_EQ(ChildIDs(root), before) << tool << " " << args;
    }

    // Declared before the editor, which is built with it. This fixture does not hand the view to
    // the host; the tests use it to undo and redo as the user would.
    editortest::TestContext context{host.document.get()};
    ZBEditorDocumentView::Ptr editor{new ZBEditorDocumentView(host.document, context)};
};

TEST_F(ZBMCPControlToolsTest, CreateRefusesBeforeChangingAnything) {
    // The upper bound is inclusive because a new control may go on top of the existing ones: with
    // 5 children, 0 to 5 are valid, and -1 and 6 are refused.
    const std::string count = std::to_string(root->GetChildren().size());
    const struct {
        std::string args;
        std::string text;
    } cases[] = {
        {R"({})", "Missing argument 'type'"},
        {R"({"type":null})", "Missing argument 'type'"},
        {R"({"type":"  Slider\t"})", "Invalid value for 'type': 'Slider'"},
        {R"({"type":"FADERS"})", "Invalid value for 'type': 'FADERS'"},
        {R"({"type":"fader","parentID":"nope"})", "Control not found: 'nope'"},
        {R"({"type":"fader","parentID":"f1"})", "Parent 'f1' is a FADER, expected a GROUP"},
        {R"({"type":"fader","parentID":"p"})",
         "Parent 'p' is a PAGER, expected a GROUP (use the page tools for pagers)"},
        {R"({"type":"fader","parentID":"grid"})", "Parent 'grid' is a GRID, expected a GROUP"},
        {R"({"type":"fader","index":-1})", "Index 'index' out of range [0, " + count + "]"},
        {R"({"type":"fader","index":)" + std::to_string(root->GetChildren().size() + 1) + "}",
         "Index 'index' out of range [0, " + count + "]"},
        {R"({"type":"fader","frame":"big"})", R"(Invalid rectangle for 'frame': "big")"},
        {R"({"type":"fader","properties":[]})", "Invalid value for 'properties', expected an object"},
    };
    // Each row is refused without a new step. The type is trimmed but quoted back as it was
    // written, and a near miss such as FADERS is not accepted. Of the parents that are not groups,
    // the pager alone gets the hint to use the page tools.
    for (const auto& c : cases)
        ExpectRefused("create_control", c.args, c.text);
}

TEST_F(ZBMCPControlToolsTest, CreatesATypeNamedInAnyCaseOnTopOfTheRootWhileTheEditorShowsAnotherContainer) {
    // Without a parentID the tool must use the root and not the container the user has open, which
    // is why inner is checked for its two children below.
    host.document->SetCurrentContainer(inner);
    const size_t count = root->GetChildren().size();
    const ToolAnswer answer =
        Call("create_control", R"({"type":" fader ","name":"new","frame":{"x":7,"h":120}})");
    ASSERT_FALSE(answer.failed) << answer.text;
    ASSERT_EQ(root->GetChildren().size(), count + 1);
    ZBControl::Ptr created = root->GetChildren().back();
    EXPECT_EQ(created->GetType(), ZBControlType::FADER);
    EXPECT_EQ(created->GetName(), "new");
    // Members left out of the frame keep their defaults: x 7 and h 120 are given, y becomes 0 and
    // w becomes 50.
    EXPECT_EQ(created->GetFrame(), v::Rectangle<float>(7, 0, 50, 120));
    EXPECT_EQ(inner->GetChildren().size(), 2u);
    const Poco::JSON::Object::Ptr result = answer.Object();
    EXPECT_EQ(MemberNames(result), (std::vector<std::string>{"id", "name", "type", "frame"}));
    EXPECT_EQ(result->getValue<std::string>("id"), created->GetID());
    EXPECT_EQ(result->getValue<std::string>("type"), "FADER");

    editor->Undo();
    EXPECT_EQ(root->GetChildren().size(), count);
    EXPECT_EQ(created->GetParent(), nullptr);
    editor->Redo();
    // Redo brings back the same object, not an equal copy, so pointers held to the control stay
    // meaningful.
    EXPECT_EQ(root->GetChildren().back(), created);
}

TEST_F(ZBMCPControlToolsTest, PlacesTheNewControlAtTheIndexIntoAGroupOrAPage) {
    const std::string count = std::to_string(root->GetChildren().size());
    // An index equal to the number of children is the top of the stack, and 0 below is the bottom.
    ASSERT_FALSE(Call("create_control", R"({"type":"box","name":"top","index":)" + count + "}").failed);
    EXPECT_EQ(root->GetChildren().back()->GetName(), "top");
    ASSERT_FALSE(Call("create_control", R"({"type":"box","name":"bottom","index":0})").failed);
    EXPECT_EQ(root->GetChildren().front()->GetName(), "bottom");
    ASSERT_FALSE(
        Call("create_control", R"({"type":"label","name":"middle","parentID":"outer","index":0})").failed);
    EXPECT_EQ(ChildIDs(outer).size(), 2u);
    EXPECT_EQ(outer->GetChildren().front()->GetName(), "middle");
    // A page takes new controls although the pager around it refuses them.
    ASSERT_FALSE(Call("create_control", R"({"type":"button","name":"onPage","parentID":"p1"})").failed);
    ASSERT_EQ(pager->GetChildren()[1]->GetChildren().size(), 1u);
    EXPECT_EQ(pager->GetChildren()[1]->GetChildren().front()->GetName(), "onPage");
    // One step each.
    for (int i = 0; i < 4; ++i) {
        // Four calls, four steps: the loop would stop here if a call had made none, and the check
        // after it would fail if one had made two.
        ASSERT_TRUE(host.document->GetUndoManager().CanUndo());
        editor->Undo();
    }
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "outer", "p", "grid"}));
    EXPECT_TRUE(pager->GetChildren()[1]->GetChildren().empty());
}

TEST_F(ZBMCPControlToolsTest, WithoutANameTheControlGetsTheDocumentsNextDefaultName) {
    ASSERT_FALSE(Call("create_control", R"({"type":"RADIAL"})").failed);
    ASSERT_FALSE(Call("create_control", R"({"type":"RADIAL"})").failed);
    // Without an index both controls went on top, so they are the last two children.
    const size_t n = root->GetChildren().size();
    const std::string first = root->GetChildren()[n - 2]->GetName();
    const std::string second = root->GetChildren()[n - 1]->GetName();
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // The generated name must be free in the whole tree, not only among the siblings.
    EXPECT_EQ(root->FindAllByName(first, true).size(), 1u);
}

TEST_F(ZBMCPControlToolsTest, APropertyTheTypeLacksLeavesNoControlAndNoStep) {
    const size_t count = root->GetChildren().size();
    // The colour is valid and may be applied before the unknown property is met, so the failure
    // has to discard a partly set up control.
    const ToolAnswer answer =
        Call("create_control", R"({"type":"fader","name":"x","properties":{"color":"#ff0000","nope":1}})");
    EXPECT_TRUE(answer.failed);
    // The message contains the id generated for the discarded control, so only the text before and
    // after it can be compared.
    EXPECT_EQ(answer.text.rfind("Unknown property 'nope' for control '", 0), 0u) << answer.text;
    EXPECT_NE(answer.text.find("' (FADER)"), std::string::npos) << answer.text;
    EXPECT_EQ(root->GetChildren().size(), count);
    EXPECT_FALSE(root->FindByName("x", true));
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
}

TEST_F(ZBMCPControlToolsTest, PropertiesAreSetInTheSameStepAndAScriptAnswersItsState) {
    // A script that does not compile is still stored and the control is still made; the error is
    // told in scriptStatus instead of failing the call.
    const ToolAnswer answer =
        Call("create_control",
             R"({"type":"button","name":"b2","properties":{"color":[0,1,0],"script":"if then"}})");
    ASSERT_FALSE(answer.failed) << answer.text;
    ZBControl::Ptr created = Named(root, "b2");
    ASSERT_TRUE(created);
    // Three numbers are enough for a colour, the alpha is then 1.
    EXPECT_EQ(created->GetColor(), v::ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(created->GetScript(), "if then");
    const Poco::JSON::Object::Ptr result = answer.Object();
    EXPECT_EQ(MemberNames(result), (std::vector<std::string>{"id", "name", "type", "frame", "scriptStatus"}));
    EXPECT_FALSE(result->getObject("scriptStatus")->getValue<bool>("ok"));
    EXPECT_TRUE(result->getObject("scriptStatus")->has("error"));
    // Without a script among the properties the answer has no status. This call also adds a step
    // of its own.
    EXPECT_FALSE(Call("create_control", R"({"type":"button","name":"b3","properties":{}})")
                     .Object()
                     ->has("scriptStatus"));
    // One undo for b3 and one for b2. The history is empty after that, so the properties did not
    // become steps apart from the creation.
    editor->Undo();
    editor->Undo();
    EXPECT_FALSE(root->FindByName("b2", true));
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
}

TEST_F(ZBMCPControlToolsTest, NewControlsGetTheDefaultMessagesTheSettingsAskFor) {
    // A null pointer means the setting is absent, which must act like false for both kinds of
    // messages.
    const struct {
        const char* midi;
        const char* osc;
        bool hasMIDI;
        bool hasOSC;
    } cases[] = {
        {nullptr, nullptr, false, false},
        {"true", "false", true, false},
        {"false", "true", false, true},
        {"true", "true", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The settings of the environment the document was made in.
        v::Config& settings = host.environment.Config();
        // The settings outlive a pass of the loop, so both are removed first; otherwise the values
        // of the previous row would leak into this one.
        settings.Remove("editor.auto.create.midi");
        settings.Remove("editor.auto.create.osc");
        if (c.midi != nullptr)
            settings.SetBool("editor.auto.create.midi", std::string(c.midi) == "true");
        if (c.osc != nullptr)
            settings.SetBool("editor.auto.create.osc", std::string(c.osc) == "true");
        const std::string name = "made" + std::to_string(n++);
        ASSERT_FALSE(
            Call("create_control", R"({"type":"fader","parentID":"g","name":")" + name + R"("})").failed);
        ZBControl::Ptr created = Named(group, name);
        ASSERT_TRUE(created);
        EXPECT_EQ(!created->GetMIDIMessages().empty(), c.hasMIDI) << name;
        EXPECT_EQ(!created->GetOSCMessages().empty(), c.hasOSC) << name;
        if (c.hasOSC) {
            // Made in place: the address starts with the parent's name.
            EXPECT_EQ(created->GetOSCMessages().front()->GetPath().size(), 4u) << name;
        }
        // The messages come and go with the control.
        editor->Undo();
        editor->Redo();
        // Looked up again by name, so this checks the control that is in the tree after the redo.
        EXPECT_EQ(!Named(group, name)->GetMIDIMessages().empty(), c.hasMIDI) << name;
    }
}

TEST_F(ZBMCPControlToolsTest, DeleteRefusesAndTakesBackEveryDeletionOfTheCall) {
    // Opens inner, so deleting outer would remove the container the user is working in.
    host.document->SetCurrentContainer(inner);
    // The ids are handled in order. The second f1 is not found because the first was already
    // deleted in the same call, and that deletion has to be taken back. Likewise f1 before the
    // root and g before p1 are valid deletions that must not survive the refusal.
    const struct {
        const char* args;
        const char* text;
    } cases[] = {
        {R"({})", "Missing argument 'ids'"},
        {R"({"ids":"f1"})", "Invalid value for 'ids', expected an array"},
        {R"({"ids":["f1","f1"]})", "Control not found: 'f1'"},
        {R"({"ids":["outer","f2"]})",
         "Control 'outer' is (or contains) the control currently opened in the editor"},
        {R"({"ids":["f1","root"]})", "The root control can't be deleted"},
        {R"({"ids":["g","p1"]})",
         "Parent of 'p1' 'p' is a PAGER, expected a GROUP (use the page tools for pagers)"},
        {R"({"ids":["cell"]})", "Parent of 'cell' 'grid' is a GRID, expected a GROUP"},
        {R"({"ids":["f1",{}]})", "Invalid value for 'ids', expected a string"},
    };
    for (const auto& c : cases)
        ExpectRefused("delete_controls", c.args, c.text);
    // The shared check sees only the root's children, so the pager's pages are counted here, and
    // the fader's link to its parent is checked as well.
    EXPECT_EQ(pager->GetChildren().size(), 3u);
    EXPECT_EQ(fader->GetParent(), root.get());
}

TEST_F(ZBMCPControlToolsTest, DeletesInOrderAsOneStepAndLeavesTheSelection) {
    // Gives the history a step to compare with: an empty list must succeed and leave this very
    // step on top.
    ASSERT_FALSE(Call("set_document_color", R"({"color":"#102030"})").failed);
    const v::UndoableAction* top = Top();
    RunToolCases(server, std::vector<ToolCase>{
                             {"delete_controls", R"({"ids":[]})", R"({"canUndo":true,"canRedo":false})"}});
    EXPECT_EQ(Top(), top);

    // The box sits in inner and the other two in the root, so the deletion and the clearing of the
    // selection reach across two parents.
    host.document->GetSelection().AddAll({fader, group, box});
    RunToolCases(server, std::vector<ToolCase>{{"delete_controls", R"({"ids":["g","b","f1"]})",
                                                R"({"canUndo":true,"canRedo":false})"}});
    EXPECT_NE(Top(), top);
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"outer", "p", "grid"}));
    EXPECT_EQ(ChildIDs(inner), (std::vector<std::string>{"f2"}));
    EXPECT_TRUE(host.document->GetSelection().IsEmpty());
    // One undo restores all three, each in its old parent and at its old place, and the colour
    // step is on top again.
    editor->Undo();
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "outer", "p", "grid"}));
    EXPECT_EQ(ChildIDs(inner), (std::vector<std::string>{"f2", "b"}));
    EXPECT_EQ(Top(), top);
}

TEST_F(ZBMCPControlToolsTest, MoveRefusesBeforeChangingAnything) {
    host.document->SetCurrentContainer(inner);
    // The index counts places after the control has left its parent. Moving f1 within the root
    // leaves 4 siblings, so 0 to 4 are valid and 5 is refused; the empty g offers only 0. Moving
    // outer into inner breaks two rules, and the one about moving into itself is reported.
    const struct {
        const char* args;
        const char* text;
    } cases[] = {
        {R"({})", "Missing argument 'id'"},
        {R"({"id":"nope"})", "Control not found: 'nope'"},
        {R"({"id":"root"})", "The root control can't be moved"},
        {R"({"id":"p1","index":0})",
         "Parent of 'p1' 'p' is a PAGER, expected a GROUP (use the page tools for pagers)"},
        {R"({"id":"f1","parentID":"grid"})", "Parent 'grid' is a GRID, expected a GROUP"},
        {R"({"id":"outer","parentID":"inner"})", "A control can't be moved into itself"},
        {R"({"id":"g","parentID":"g"})", "A control can't be moved into itself"},
        {R"({"id":"outer","parentID":"g"})",
         "Control 'outer' is (or contains) the control currently opened in the editor"},
        {R"({"id":"f1","index":5})", "Index 'index' out of range [0, 4]"},
        {R"({"id":"f1","parentID":"g","index":1})", "Index 'index' out of range [0, 0]"},
    };
    for (const auto& c : cases)
        ExpectRefused("move_control", c.args, c.text);
    // Inside the opened container a control may still change its place.
    ASSERT_FALSE(Call("move_control", R"({"id":"b","index":0})").failed);
    EXPECT_EQ(ChildIDs(inner), (std::vector<std::string>{"b", "f2"}));
}

TEST_F(ZBMCPControlToolsTest, MovesAmongSiblingsAndIntoAnotherGroupKeepingTheFrame) {
    const v::UndoableAction* top = Top();
    // Outer is already at index 2, after f1 and g. The call succeeds and answers the control, but
    // must not add a step.
    const char* unchanged =
        R"({"id":"outer","name":"shared","type":"GROUP","frame":{"x":20,"y":20,"w":200,"h":200},"childCount":1})";
    RunToolCases(server, std::vector<ToolCase>{{"move_control", R"({"id":"outer","index":2})", unchanged}});
    EXPECT_EQ(Top(), top);
    ASSERT_FALSE(Call("move_control", R"({"id":"grid","index":0})").failed);
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"grid", "f1", "g", "outer", "p"}));
    // With neither a parent nor an index the control goes to the top of the parent it has.
    ASSERT_FALSE(Call("move_control", R"({"id":"f1"})").failed);
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"grid", "g", "outer", "p", "f1"}));
    RunToolCases(
        server, std::vector<ToolCase>{
                    {"move_control", R"({"id":"f1","parentID":"inner","index":1})",
                     R"({"id":"f1","name":"fader1","type":"FADER","frame":{"x":10,"y":10,"w":50,"h":50}})"}});
    EXPECT_EQ(ChildIDs(inner), (std::vector<std::string>{"f2", "f1", "b"}));
    // The frame's numbers are kept, not converted: x 10 and y 10 now count from inner's corner, so
    // the fader may show up elsewhere on screen.
    EXPECT_EQ(fader->GetFrame(), v::Rectangle<float>(10, 10, 50, 50));
    // Leaving one parent and joining another is a single step, so one undo corrects both lists.
    editor->Undo();
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"grid", "g", "outer", "p", "f1"}));
    EXPECT_EQ(ChildIDs(inner), (std::vector<std::string>{"f2", "b"}));
    // Takes back the move of f1 to the top and that of the grid, which leaves the history where it
    // began.
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "outer", "p", "grid"}));
    EXPECT_EQ(Top(), top);
}

TEST_F(ZBMCPControlToolsTest, GroupsControlsAtTheirPlacesOnScreenWithAMarginOfFive) {
    ZBControl::Ptr second = AddControl(root, ZBControlType::BOX, "b2", "box2");
    second->SetFrame({100, 10, 50, 50});
    host.document->GetSelection().AddAll({fader, second});
    // The ids are given top first, but the children are answered in their stacking order, f1
    // before b2.
    const ToolAnswer answer = Call("group_controls", R"({"ids":["b2","f1"],"name":"pair"})");
    ASSERT_FALSE(answer.failed) << answer.text;
    const Poco::JSON::Object::Ptr result = answer.Object();
    EXPECT_EQ(result->getValue<std::string>("name"), "pair");
    // The two frames span x 10 to 150 and y 10 to 60. A margin of 5 on each side gives x 5, y 5, a
    // width of 140 + 10 and a height of 50 + 10. The children move by the group's origin, so their
    // x values 10 and 100 become 5 and 95.
    EXPECT_TRUE(JSONEqual(result->get("frame"), ParseJSON(R"({"x":5,"y":5,"w":150,"h":60})")));
    EXPECT_TRUE(JSONEqual(
        result->get("children"),
        ParseJSON(R"([{"id":"f1","name":"fader1","type":"FADER","frame":{"x":5,"y":5,"w":50,"h":50}},
                      {"id":"b2","name":"box2","type":"BOX","frame":{"x":95,"y":5,"w":50,"h":50}}])")))
        << answer.text;
    // Where the topmost of them was, transparent, and out of the selection with its children.
    ZBControl::Ptr made = Named(root, "pair");
    ASSERT_TRUE(made);
    // The topmost member, b2, was the last child of the root, so the new group comes last as well.
    // Its id is generated and has to be read from the control.
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"g", "outer", "p", "grid", made->GetID()}));
    EXPECT_EQ(made->GetColor(), v::ColorRGBA(0, 0, 0, 0));
    EXPECT_TRUE(host.document->GetSelection().IsEmpty());
    editor->Undo();
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "outer", "p", "grid", "b2"}));
    // The undo must also bring the frames back to the root's coordinates, not just put the
    // controls back under their parent.
    EXPECT_EQ(fader->GetFrame(), v::Rectangle<float>(10, 10, 50, 50));
    EXPECT_EQ(second->GetFrame(), v::Rectangle<float>(100, 10, 50, 50));
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
}

TEST_F(ZBMCPControlToolsTest, GroupingOneControlKeepsTheFactorysNameAndRefusesWhatTheListCheckRefuses) {
    const ToolAnswer answer = Call("group_controls", R"({"ids":["g"]})");
    ASSERT_FALSE(answer.failed) << answer.text;
    // A single control gets the same margin: 100 - 5 gives 95 for x and y, and 100 x 80 grows to
    // 110 x 90.
    EXPECT_TRUE(JSONEqual(answer.Object()->get("frame"), ParseJSON(R"({"x":95,"y":95,"w":110,"h":90})")));
    EXPECT_EQ(group->GetFrame(), v::Rectangle<float>(5, 5, 100, 80));
    // The old group now sits one level deeper, with the new group between it and the root.
    EXPECT_EQ(group->GetParent()->GetParent(), root.get());
    EXPECT_EQ(answer.Object()->getValue<std::string>("name"), group->GetParent()->GetName());

    // Opened only now, so that the last row below is refused because of outer; f1 and f2 are
    // refused for their different parents, the root and inner.
    host.document->SetCurrentContainer(inner);
    const struct {
        const char* args;
        const char* text;
    } cases[] = {
        {R"({"ids":[]})", "At least 1 control(s) required"},
        {R"({"ids":["f1","f2"]})", "All controls need to have the same parent"},
        {R"({"ids":["p0"]})", "Parent 'p' is a PAGER, expected a GROUP (use the page tools for pagers)"},
        {R"({"ids":["f1","outer"]})",
         "Control 'outer' is (or contains) the control currently opened in the editor"},
    };
    for (const auto& c : cases)
        ExpectRefused("group_controls", c.args, c.text);
}

TEST_F(ZBMCPControlToolsTest, UngroupingPutsTheChildrenAtTheGroupsPlaceInTheStackingOrder) {
    group->SetFrame({100, 100, 100, 80});
    ZBControl::Ptr one = AddControl(group, ZBControlType::BOX, "c1", "one");
    ZBControl::Ptr two = AddControl(group, ZBControlType::BOX, "c2", "two");
    // Frames relative to the group at 100, 100. Ungrouped, they gain its origin: 5, 5 becomes 105,
    // 105 and 30, 40 becomes 130, 140, while the sizes stay.
    one->SetFrame({5, 5, 20, 20});
    two->SetFrame({30, 40, 20, 20});
    host.document->GetSelection().Add(group);
    const ToolAnswer answer = Call("ungroup_controls", R"({"ids":["g"]})");
    ASSERT_FALSE(answer.failed) << answer.text;
    EXPECT_TRUE(JSONEqual(answer.Value(), ParseJSON(R"([
        {"id":"c1","name":"one","type":"BOX","frame":{"x":105,"y":105,"w":20,"h":20}},
        {"id":"c2","name":"two","type":"BOX","frame":{"x":130,"y":140,"w":20,"h":20}}])")))
        << answer.text;
    // The children take the slot g had, between f1 and outer, and keep their order among
    // themselves.
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "c1", "c2", "outer", "p", "grid"}));
    EXPECT_TRUE(host.document->GetSelection().IsEmpty());
    editor->Undo();
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "outer", "p", "grid"}));
    EXPECT_EQ(ChildIDs(group), (std::vector<std::string>{"c1", "c2"}));
    // One undo restores the group, its children and their frames relative to it, and the history
    // is then empty.
    EXPECT_EQ(one->GetFrame(), v::Rectangle<float>(5, 5, 20, 20));
    EXPECT_FALSE(host.document->GetUndoManager().CanUndo());
}

TEST_F(ZBMCPControlToolsTest, UngroupsSeveralContainersAPagerGivingUpItsPages) {
    pager->SetFrame({10, 20, 100, 100});
    // The pager is named first, yet the answer below lists outer's child before the pages: it
    // follows the stacking order, not the order of the ids.
    const ToolAnswer answer = Call("ungroup_controls", R"({"ids":["p","outer"]})");
    ASSERT_FALSE(answer.failed) << answer.text;
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "inner", "p0", "p1", "p2", "grid"}));
    std::vector<std::string> answered;
    for (unsigned i = 0; i < answer.Array()->size(); ++i)
        answered.push_back(answer.Array()->getObject(i)->getValue<std::string>("id"));
    EXPECT_EQ(answered, (std::vector<std::string>{"inner", "p0", "p1", "p2"}));
    // Outer stands at x 20, and inner's x in the root includes that offset.
    EXPECT_EQ(inner->GetFrame().x, 20.0f);
    // The pages were moved out, not copied. The undone step below has to give them back to this
    // same pager.
    EXPECT_EQ(pager->GetChildren().size(), 0u);
    editor->Undo();
    EXPECT_EQ(ChildIDs(root), (std::vector<std::string>{"f1", "g", "outer", "p", "grid"}));
    EXPECT_EQ(ChildIDs(pager), (std::vector<std::string>{"p0", "p1", "p2"}));

    host.document->SetCurrentContainer(inner);
    // The valid g must not be ungrouped when f1, after it in the list, is refused.
    ExpectRefused("ungroup_controls", R"({"ids":["g","f1"]})", "Control 'f1' is a FADER, not a container");
    ExpectRefused("ungroup_controls", R"({"ids":["outer"]})",
                  "Control 'outer' is (or contains) the control currently opened in the editor");
}

} // namespace
