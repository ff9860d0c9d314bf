// The shared-script tools: names generated and checked, each change one bare step of the history,
// a call that changes nothing no step, and the controls that asked for a name reloaded when it
// comes to exist.
#include "ZBMCPLink_testutil.h"
#include "ZBMCP_testutil.h"
#include "document/ZBControl_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises the shared-script tools by calling them on one document and comparing the script list,
// the undo history and what a control's script sees. The tables run in order on the same document,
// so each case starts from the list the earlier ones left. Scripts put in with AddInclude bypass
// the tools and serve as the starting state. The last two tests look beyond the list, at a control
// that requires a shared script and at a joined network client.
class ZBMCPScriptIncludeToolsTest : public ZBMCPDocumentFixture {
protected:
    void AddInclude(const std::string& name, const std::string& source = std::string()) {
        host.document->GetIncludes().push_back(new ZBScriptInclude(name, source));
    }
    // Returns the names in list order, which is also the order that the tools' indexes refer to.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ZBScriptInclude::Ptr& include : host.document->GetIncludes())
            names.push_back(include->GetName());
        return names;
    }
    void Run(std::span<const HistoryCase> cases) { RunHistoryCases(server, *host.document, cases); }
    ZBUndoManager& History() { return host.document->GetUndoManager(); }
};

TEST_F(ZBMCPScriptIncludeToolsTest, AddsUnderAGeneratedOrAGivenName) {
    // Names differing only in case are different names, so "shared script 1" is accepted beside
    // "Shared Script 1". The insertion range includes the end: with one script, 0 and 1 are
    // allowed and 2 is refused. The last call finds two scripts, so its generated name uses 3.
    const HistoryCase cases[] = {
        {"add_script_include", "{}", R"({"name":"Shared Script 1","index":0})", true},
        {"add_script_include", R"({"name":"Shared Script 1"})",
         "!Shared script name already exists: 'Shared Script 1'", false},
        {"add_script_include", R"({"name":""})", "!Shared script names cannot be empty", false},
        {"add_script_include", R"({"name":"shared script 1","index":2})",
         "!Index 'index' out of range [0, 1]", false},
        {"add_script_include", R"({"name":"x","index":-1})", "!Index 'index' out of range [0, 1]", false},
        {"add_script_include", R"({"name":"x","source":{}})",
         "!Invalid value for 'source', expected a string", false},
        {"add_script_include", R"({"name":"shared script 1","index":0,"source":"return 1"})",
         R"({"name":"shared script 1","index":0})", true},
        {"add_script_include", R"({"index":2})", R"({"name":"Shared Script 3","index":2})", true},
    };
    Run(cases);
    // The second script was inserted at index 0 and pushed the first to index 1.
    EXPECT_EQ(Names(), (std::vector<std::string>{"shared script 1", "Shared Script 1", "Shared Script 3"}));
    EXPECT_EQ(host.document->GetIncludes()[0]->GetSource(), "return 1");
    EXPECT_EQ(host.document->GetIncludes()[1]->GetSource(), "");
}

TEST_F(ZBMCPScriptIncludeToolsTest, GeneratesTheFirstFreeNameAfterTheCount) {
    // With one script the count suggests number 2, which is taken, so 3 is used. Number 1 is free
    // but lies before the starting point and is not considered.
    AddInclude("Shared Script 2");
    const HistoryCase cases[] = {
        {"add_script_include", "{}", R"({"name":"Shared Script 3","index":1})", true},
    };
    Run(cases);
}

TEST_F(ZBMCPScriptIncludeToolsTest, MovesRenamesAndSetsTheSourceOnlyWhenSomethingChanges) {
    // An empty list has no index to move from, which shows as the range [0, -1].
    const HistoryCase none[] = {
        {"move_script_include", R"({"from":0,"to":0})", "!Index 'from' out of range [0, -1]", false},
    };
    Run(none);
    AddInclude("A", "a");
    AddInclude("B", "return 1");
    AddInclude("C", "c");
    // After the first move the order is B, C, A, which is why A is reported at index 2 and B at 0
    // from then on. Renaming A to itself is accepted without a step although the name exists,
    // while changing only its case is a real change. The call for 'Z' lacks the new name too, yet
    // is refused for the unknown script, so the existing name is looked up first.
    const HistoryCase cases[] = {
        {"move_script_include", R"({"from":0,"to":2})", R"(["B","C","A"])", true},
        {"move_script_include", R"({"from":1,"to":1})", R"(["B","C","A"])", false},
        {"move_script_include", R"({"from":1,"to":3})", "!Index 'to' out of range [0, 2]", false},
        {"move_script_include", R"({"to":1})", "!Missing argument 'from'", false},
        {"rename_script_include", R"({"name":"A","newName":"A"})", R"({"name":"A","index":2})", false},
        {"rename_script_include", R"({"name":"A","newName":"B"})", "!Shared script name already exists: 'B'",
         false},
        {"rename_script_include", R"({"name":"A","newName":""})", "!Shared script names cannot be empty",
         false},
        {"rename_script_include", R"({"name":"Z"})", "!Shared script not found: 'Z'", false},
        {"rename_script_include", R"({"name":"A"})", "!Missing argument 'newName'", false},
        {"rename_script_include", R"({"name":"A","newName":"a"})", R"({"name":"a","index":2})", true},
        {"set_script_include_source", R"({"name":"B","source":"return 1"})", R"({"name":"B","index":0})",
         false},
        {"set_script_include_source", R"({"name":"B"})", "!Missing argument 'source'", false},
        {"set_script_include_source", R"({"name":"b","source":"x"})", "!Shared script not found: 'b'", false},
        {"set_script_include_source", R"({"name":"B","source":"return 2"})", R"({"name":"B","index":0})",
         true},
    };
    Run(cases);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "a"}));
    EXPECT_EQ(host.document->GetIncludes()[0]->GetSource(), "return 2");
    // Exactly three cases above made a step, so three undos take back the source, then the rename,
    // then the move.
    History().Undo();
    History().Undo();
    History().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(host.document->GetIncludes()[1]->GetSource(), "return 1");
}

TEST_F(ZBMCPScriptIncludeToolsTest, DeletesAndUndoPutsItBackInItsPlace) {
    AddInclude("A");
    AddInclude("B");
    AddInclude("C");
    // Kept only for comparing addresses: after the undo the list must hold the same object again,
    // not a copy with the same name.
    const ZBScriptInclude* b = host.document->GetIncludes()[1].get();
    // The lookup is by exact case, so 'b' is refused. A successful delete answers with the state
    // of the history, which now has a step to undo and none to redo.
    const HistoryCase cases[] = {
        {"delete_script_include", "{}", "!Missing argument 'name'", false},
        {"delete_script_include", R"({"name":"b"})", "!Shared script not found: 'b'", false},
        {"delete_script_include", R"({"name":"B"})", R"({"canUndo":true,"canRedo":false})", true},
    };
    Run(cases);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    History().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(host.document->GetIncludes()[1].get(), b);
}

TEST_F(ZBMCPScriptIncludeToolsTest, AControlThatAskedForAMissingNameIsReloadedWhenTheNameAppears) {
    // The document is the active one of its environment, where `require` finds its shared scripts.
    host.environment.document = host.document.get();
    // The library is required while the script loads, so a missing one makes the load itself fail.
    // Later the box's name carries what the loaded library answers, which tells the test which
    // source is in effect.
    box->SetProperty("script", std::string("local lib = require('lib')\n"
                                           "function onReceiveNotify(key)\n"
                                           "  self.name = lib.answer()\n"
                                           "end\n"));
    // Loads the script while no shared script exists, so the box has asked for 'lib' before that
    // name appears.
    box->ReloadScript(true);
    // Reports "missing" when the script's error says so, and otherwise asks the script. The name
    // is cleared first, so an answer left from an earlier call cannot pass for a new one.
    auto answer = [&] {
        if (box->GetScriptRuntime().GetErrorText().find("not found") != std::string::npos)
            return std::string("missing");
        box->SetName("");
        box->Notify(nullptr, "ask", 0);
        return box->GetName();
    };
    ASSERT_EQ(answer(), "missing");
    ASSERT_FALSE(Call("add_script_include",
                      R"({"name":"other","source":"return { answer = function() return 'one' end }"})")
                     .failed);
    // A script under another name does not help the box, and the rename that follows is what makes
    // 'lib' exist. From here on the test no longer reloads the box itself, so each changed answer
    // shows that the tool did.
    EXPECT_EQ(answer(), "missing");
    ASSERT_FALSE(Call("rename_script_include", R"({"name":"other","newName":"lib"})").failed);
    EXPECT_EQ(answer(), "one");
    ASSERT_FALSE(Call("set_script_include_source",
                      R"({"name":"lib","source":"return { answer = function() return 'two' end }"})")
                     .failed);
    EXPECT_EQ(answer(), "two");
    ASSERT_FALSE(Call("delete_script_include", R"({"name":"lib"})").failed);
    EXPECT_EQ(answer(), "missing");
    // The controls that asked for a deleted name stay on record: the editor's Undo of the delete
    // reaches them again, and so does a shared script added later under that name.
    History().Undo();
    EXPECT_EQ(answer(), "two");
    // Takes the script away once more, so the add below starts from a missing name after an undo
    // and a redo.
    History().Redo();
    EXPECT_EQ(answer(), "missing");
    ASSERT_FALSE(Call("add_script_include",
                      R"({"name":"lib","source":"return { answer = function() return 'three' end }"})")
                     .failed);
    EXPECT_EQ(answer(), "three");
}

// An editor-network client joined to the editor server that follows the document gets a new shared
// script as the list of shared scripts, once.
TEST_F(ZBMCPScriptIncludeToolsTest, AJoinedEditorNetworkClientGetsTheSharedScripts) {
    JoinedLinkClient link(host.document);
    // Without a completed join there would be no client to receive anything, so the test stops
    // here if it fails.
    ASSERT_TRUE(link.Join());

    ASSERT_FALSE(Call("add_script_include", R"({"name":"lib","source":"return 1"})").failed);
    // The server is updated after the tool call and before the client's messages are read.
    link.server.Update();
    const std::vector<std::string> payloads = link.Received(1);
    // Must stop the test on a mismatch, since the lines below read the first payload. A count of
    // one also shows that the change is not sent twice.
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].substr(0, 1), "i");
    EXPECT_NE(payloads[0].find("lib"), std::string::npos);
}

} // namespace
