// Every editing tool of the table once, in a row, on one document: each call is one step of the
// history, and the editor's Undo of that step gives back the document's snapshot bytes from before
// the call, its Redo those from after.
#include "ZBMCP_testutil.h"

#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string SnapshotBytes(const ZBDocument& document) {
    msgpack::sbuffer buffer;
    document.WriteSnapshot(buffer, true, true);
    return std::string(buffer.data(), buffer.size());
}

class ZBMCPEditingHistoryTest : public ZBMCPDocumentFixture {
protected:
    ZBMCPEditingHistoryTest() {
        fader->SetFrame({10, 10, 50, 50});
        group->SetFrame({100, 10, 50, 50});
        grid->SetFrame({400, 10, 50, 50});
    }

    /// One call that must change the document as exactly one step which the editor takes back and
    /// puts in again byte for byte; the answer.
    ToolAnswer Step(const std::string& tool, const std::string& args) {
        const std::string before = SnapshotBytes(*host.document);
        const int32_t index = History().GetStack().GetIndex();
        const ToolAnswer answer = Call(tool, args);
        EXPECT_FALSE(answer.failed) << tool << " " << args << ": " << answer.text;
        EXPECT_EQ(History().GetStack().GetIndex(), index + 1) << tool << " " << args;
        const std::string after = SnapshotBytes(*host.document);
        EXPECT_NE(after, before) << tool << " " << args << " changed nothing the snapshot holds";
        editor->Undo();
        EXPECT_EQ(SnapshotBytes(*host.document), before) << tool << " " << args << " undone";
        EXPECT_EQ(History().GetStack().GetIndex(), index) << tool << " " << args;
        editor->Redo();
        EXPECT_EQ(SnapshotBytes(*host.document), after) << tool << " " << args << " redone";
        tools.insert(tool);
        return answer;
    }

    ZBUndoManager& History() { return host.document->GetUndoManager(); }

    editortest::TestContext context{host.document.get()};
    ZBEditorDocumentView::Ptr editor{new ZBEditorDocumentView(host.document, context)};
    std::set<std::string> tools;
};

TEST_F(ZBMCPEditingHistoryTest, EachEditingToolIsOneStepThatTheEditorTakesBackToTheSameBytes) {
    Step("set_document_size", R"({"width":640,"height":480})");
    Step("set_document_color", R"({"color":"#102030"})");
    Step("set_document_routing", R"({"routing":{"touch":["midi"]}})");

    Step("add_script_include", R"({"name":"lib","source":"return 1"})");
    Step("rename_script_include", R"({"name":"lib","newName":"lib2"})");
    Step("set_script_include_source", R"({"name":"lib2","source":"return 2"})");
    Step("add_script_include", "{}");
    Step("move_script_include", R"({"from":0,"to":1})");
    Step("delete_script_include", R"({"name":"lib2"})");

    const ToolAnswer made = Step("create_control", R"({"type":"FADER","parentID":"g","name":"made"})");
    const std::string madeID = made.failed ? std::string() : made.Object()->getValue<std::string>("id");
    Step("set_control_properties", R"({"id":"f1","properties":{"name":"renamed","color":"#ff0000"}})");
    Step("set_control_frame", R"({"id":"f1","x":5})");
    Step("set_control_value", R"({"id":"f1","key":"x","current":0.5})");
    Step("align_controls", R"({"ids":["f1","g"],"horizontal":"LEFT"})");
    Step("distribute_controls", R"({"ids":["f1","g","grid"],"direction":"HORIZONTAL"})");
    Step("move_control", R"({"id":")" + madeID + R"(","parentID":"outer"})");
    const ToolAnswer grouped = Step("group_controls", R"({"ids":["f1","grid"],"name":"pair"})");
    const std::string pairID = grouped.failed ? std::string() : grouped.Object()->getValue<std::string>("id");
    Step("ungroup_controls", R"({"ids":[")" + pairID + R"("]})");
    Step("delete_controls", R"({"ids":["f2"]})");

    Step("add_page", R"({"pagerID":"p"})");
    Step("move_page", R"({"pagerID":"p","from":0,"to":1})");
    Step("delete_page", R"({"pagerID":"p","index":0})");

    Step("add_message", R"({"id":"f1","kind":"osc"})");
    Step("add_message", R"({"id":"f1","kind":"midi","index":0,"message":{"message":{"channel":3}}})");
    Step("add_message", R"({"id":"f1","kind":"midi","index":0})");
    Step("update_message", R"({"id":"f1","kind":"midi","index":1,"message":{"message":{"channel":5}}})");
    Step("move_message", R"({"id":"f1","kind":"midi","from":0,"to":1})");
    Step("remove_message", R"({"id":"f1","kind":"midi","index":0})");

    // Every tool that edits the document through its history was called: all EDIT tools but the
    // meta data (written outside the history, as the editor's comments dialog does), the
    // history's own walk and the switch of the active document.
    const std::set<std::string> outside = {"set_document_meta", "undo", "redo", "set_active_document"};
    for (const ZBMCPTool& tool : ZBMCPTool::Catalogue()) {
        if (tool.kind == ZBMCPTool::EDIT && !outside.contains(tool.name))
            EXPECT_TRUE(tools.contains(tool.name)) << tool.name << " was not called";
    }
}

} // namespace
