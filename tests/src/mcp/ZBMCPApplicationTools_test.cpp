// The application tools: the active document by index or name, the mode with its dialog and
// editor-network-client rules, undo and redo on the shared history (through the editor's view of
// the document when it shows it), and the log view's state, tabs, lines, clearing and markers.
#include "ZBMCP_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"

#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBScriptLogView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends tool calls through the server to a test host and checks both the answer and what the host
// recorded. A test sets the host's flags, such as dialog, connected or stuck, before a call and
// reads its counters and pointers afterwards, so that a refusal can be told from a change that was
// made all the same. In the tables an expected text starting with '!' stands for a failed call
// with the rest as its message. Rows share one host and run in order, so a later row sees what an
// earlier one left. The log tests build on the same fixture and need the view open before they can
// feed lines.
class ZBMCPApplicationToolsTest : public ZBMCPDocumentFixture {
protected:
    /// Three open documents: an unsaved one, "Live Set" and another unsaved one; the first active.
    void OpenDocuments() {
        named = new ZBDocument(host.environment);
        named->SetFilePath("/tmp/sets/Live Set.sndr");
        second = new ZBDocument(host.environment);
        // The order fixes the numbers in the expected texts: the unsaved documents sit at 0 and 2,
        // the saved one at 1.
        host.documents = {host.document, named, second};
    }
    // Runs before the base fixture is destroyed, so the host's environment still exists while the
    // documents are cleared. Tests that open no further documents leave both pointers null, hence
    // the checks.
    ~ZBMCPApplicationToolsTest() override {
        if (named)
            named->Clear();
        if (second)
            second->Clear();
    }
    void Run(std::span<const ToolCase> cases) { RunToolCases(server, cases); }

    // The host hands its settings store to the tools; the documents read their environment's.
    ZBTestEnvironment& settings = host.environment;
    // An initializer used for its side effect: the config is handed over while the fixture is
    // constructed, before the test body runs. It must stay below settings, because members are
    // initialized in the order of their declaration and this one reads that reference.
    bool handed = (host.config = &settings.Config()) != nullptr;
    ZBDocument::Ptr named, second;
};

TEST_F(ZBMCPApplicationToolsTest, SwitchesTheActiveDocumentByIndexOrByName) {
    OpenDocuments();
    // A null argument counts as absent, so two nulls get the same refusal as an empty object. With
    // three documents the last valid index is 2. The name is trimmed and compared without regard
    // to case, and a name that fits two documents is refused with their indexes instead of taking
    // the first.
    const ToolCase cases[] = {
        {"set_active_document", R"({"index":1,"name":"x"})", "!Either 'index' or 'name' is required"},
        {"set_active_document", "{}", "!Either 'index' or 'name' is required"},
        {"set_active_document", R"({"index":null,"name":null})", "!Either 'index' or 'name' is required"},
        {"set_active_document", R"({"index":3})", "!Index 'index' out of range [0, 2]"},
        {"set_active_document", R"({"name":" untitled "})",
         "!More than one document is named 'untitled', use 'index' instead: [0,2]"},
    };
    Run(cases);
    // The name matches the file name without its folder and extension, again trimmed and in any
    // case.
    const ToolAnswer found = Call("set_active_document", R"({"name":" LIVE set "})");
    ASSERT_FALSE(found.failed) << found.text;
    EXPECT_EQ(found.text, ZBMCPServer::ToJSONText(ZBMCPForms::DocumentListToJSON(host.documents, 1)));
    // The expected text above comes from the same form the tool answers with, so the active flag
    // is also read on its own.
    EXPECT_TRUE(found.Array()->getObject(1)->getValue<bool>("active"));
    EXPECT_EQ(host.activeIndex, 1u);
    // A count of one shows that none of the refused rows before reached the host's switch.
    EXPECT_EQ(host.documentSwitches, 1);
    const ToolAnswer missing = Call("set_active_document", R"({"name":"Other"})");
    EXPECT_TRUE(missing.failed);
    // The failed lookup lists the open documents with index 1 still active, so the caller can pick
    // a valid name from the answer.
    EXPECT_EQ(missing.text, "Document not found: 'Other', open documents: " +
                                ZBMCPServer::ToJSONText(ZBMCPForms::DocumentListToJSON(host.documents, 1)));
}

TEST_F(ZBMCPApplicationToolsTest, FindsTheOneUnsavedDocumentAndRefusesBehindADialog) {
    named = new ZBDocument(host.environment);
    named->SetFilePath("/tmp/sets/Live Set.sndr");
    // With the unsaved document at index 1 the name is unambiguous, and finding it takes a real
    // switch.
    host.documents = {named, host.document};
    const ToolAnswer found = Call("set_active_document", R"({"name":" untitled "})");
    ASSERT_FALSE(found.failed) << found.text;
    EXPECT_EQ(host.activeIndex, 1u);
    EXPECT_EQ(host.documentSwitches, 1);
    // The active index changes nothing, yet a dialog still refuses it.
    ASSERT_FALSE(Call("set_active_document", R"({"index":1})").failed);
    // Still the one switch from the lookup by name: asking for the active index succeeds without
    // calling the host.
    EXPECT_EQ(host.documentSwitches, 1);
    host.dialog = true;
    const ToolCase cases[] = {
        {"set_active_document", R"({"index":1})",
         "!Sondrell is showing a dialog, the user needs to close it before switching documents."},
        {"set_active_document", R"({"index":0})",
         "!Sondrell is showing a dialog, the user needs to close it before switching documents."},
    };
    Run(cases);
    EXPECT_EQ(host.activeIndex, 1u);
}

TEST_F(ZBMCPApplicationToolsTest, SwitchesTheModeUnlessADialogOrAConnectedClientStandsInTheWay) {
    // The dialog is up for all four rows, yet only the last is refused for it: the current mode is
    // answered as it is, and a bad or absent mode is reported before the dialog is considered.
    host.dialog = true;
    const ToolCase same[] = {
        {"set_mode", R"({"mode":"editor"})", R"({"mode":"EDITOR"})"},
        {"set_mode", R"({"mode":"Foo"})", "!Invalid value for 'mode': 'FOO'"},
        {"set_mode", "{}", "!Missing argument 'mode'"},
        {"set_mode", R"({"mode":"control_surface"})",
         "!Sondrell is showing a dialog, the user needs to close it before the mode can be switched."},
    };
    Run(same);
    EXPECT_EQ(host.modeSwitches, 0);
    host.dialog = false;
    // Mode names are read in any case and answered in capitals.
    const ToolCase play[] = {{"set_mode", R"({"mode":"Control_Surface"})", R"({"mode":"CONTROL_SURFACE"})"}};
    Run(play);
    EXPECT_FALSE(host.editor);

    // A connected client stays connected without the caller's consent.
    host.networkClient = host.connected = true;
    // Leaving out 'disconnect' and passing false are the same refusal, so only an explicit true
    // counts as consent.
    const ToolCase refused[] = {
        {"set_mode", R"({"mode":"EDITOR"})",
         "!Sondrell is connected to an editor server as an editor network client. Switching to the editor "
         "disconnects it from the server. Ask the user to confirm, then call set_mode again with "
         "'disconnect': true."},
        {"set_mode", R"({"mode":"EDITOR","disconnect":false})",
         "!Sondrell is connected to an editor server as an editor network client. Switching to the editor "
         "disconnects it from the server. Ask the user to confirm, then call set_mode again with "
         "'disconnect': true."},
    };
    Run(refused);
    EXPECT_TRUE(host.connected);
    EXPECT_FALSE(host.editor);
    // The refusals must come before any side effect: the client is still connected and was not
    // told to turn off.
    EXPECT_EQ(host.networkOffs, 0);
    // With consent the client is turned off through the host first, which the counter below
    // records, and the answer carries a note about it.
    const ToolAnswer switched = Call("set_mode", R"({"mode":"EDITOR","disconnect":true})");
    ASSERT_FALSE(switched.failed) << switched.text;
    EXPECT_EQ(switched.text, R"({"note":"Editor network client mode was turned off.","mode":"EDITOR"})");
    EXPECT_EQ(host.networkOffs, 1);
    EXPECT_TRUE(host.editor);

    // A client that is not connected is turned off by the switch itself, with the note.
    host.editor = false;
    host.networkClient = true;
    const ToolAnswer unconnected = Call("set_mode", R"({"mode":"EDITOR"})");
    EXPECT_EQ(unconnected.text, R"({"note":"Editor network client mode was turned off.","mode":"EDITOR"})");
    // The count still stands at 1 from the connected case, so no separate turn-off was made here;
    // the flag below was cleared by the mode switch.
    EXPECT_EQ(host.networkOffs, 1);
    EXPECT_FALSE(host.networkClient);
}

TEST_F(ZBMCPApplicationToolsTest, ASwitchStoppedByADialogIsReported) {
    host.stuck = true;
    const ToolCase cases[] = {
        {"set_mode", R"({"mode":"CONTROL_SURFACE"})",
         "!Sondrell could not switch modes right now, it is waiting for the user in a dialog."},
    };
    Run(cases);
    // Unlike the refusal behind a known dialog, which leaves this count at 0, the switch was tried
    // here. The tool has to look at the outcome afterwards to report that the mode did not change.
    EXPECT_EQ(host.modeSwitches, 1);
}

TEST_F(ZBMCPApplicationToolsTest, UndoesAndRedoesTheSharedHistory) {
    const ToolCase fresh[] = {{"undo", "{}", "!Nothing to undo"}, {"redo", "{}", "!Nothing to redo"}};
    Run(fresh);
    ASSERT_FALSE(Call("add_message", R"({"id":"g","kind":"local"})").failed);
    // One message makes one step, so each undo or redo empties its side of the history and the
    // repeated call is refused. The rows depend on this order.
    const ToolCase cases[] = {
        {"undo", "{}", R"({"canUndo":false,"canRedo":true})"},
        {"undo", "{}", "!Nothing to undo"},
        {"redo", "{}", R"({"canUndo":true,"canRedo":false})"},
        {"redo", "{}", "!Nothing to redo"},
    };
    Run(cases);
    EXPECT_EQ(group->GetLocalMessages().size(), 1u);
}

TEST_F(ZBMCPApplicationToolsTest, UndoGoesThroughTheEditorsViewWhenItShowsTheDocument) {
    // The step remembers the container open when it was made; only the editor's undo restores it.
    editortest::TestContext context{host.document.get()};
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(host.document, context));
    // The same sequence runs without a view and then with one: the step is made while group is
    // open, outer is opened, and the step is undone. Without the view outer stays open, with it
    // group comes back.
    for (bool shown : {false, true}) {
        host.editorView = shown ? view.get() : nullptr;
        host.document->SetCurrentContainer(group);
        ASSERT_FALSE(Call("add_message", R"({"id":"f1","kind":"gamepad"})").failed);
        host.document->SetCurrentContainer(outer);
        ASSERT_FALSE(Call("undo").failed);
        EXPECT_EQ(host.document->GetCurrentContainer(), shown ? group : outer) << shown;
    }
    // A view of another document is passed by.
    ZBDocument::Ptr other(new ZBDocument());
    ZBEditorDocumentView::Ptr otherView(new ZBEditorDocumentView(other, context));
    host.editorView = otherView.get();
    host.document->SetCurrentContainer(group);
    ASSERT_FALSE(Call("add_message", R"({"id":"f1","kind":"gamepad"})").failed);
    host.document->SetCurrentContainer(outer);
    ASSERT_FALSE(Call("undo").failed);
    EXPECT_EQ(host.document->GetCurrentContainer(), outer);
    // Passing by the view must not skip the undo itself: the message is gone although the open
    // container was left alone.
    EXPECT_TRUE(fader->GetGamePadMessages().empty());
    // The host outlives the views local to this test, so it must let go of the pointer first. The
    // other document is not one the fixture's destructor clears.
    host.editorView = nullptr;
    other->Clear();
}

// --- Log view

class ZBMCPLogToolsTest : public ZBMCPApplicationToolsTest {
protected:
    // Opens the view through the tool, as a caller would. A fatal assertion in here leaves only
    // this helper, not the test that called it.
    void Open() {
        ASSERT_FALSE(Call("set_log_view", R"({"visible":true})").failed);
        ASSERT_TRUE(host.logView);
    }
    void FeedLocal(int count, const std::string& prefix) {
        for (int i = 0; i < count; ++i)
            host.logView->GetLocalLog()->AddLine(prefix + std::to_string(i));
    }
};

TEST_F(ZBMCPLogToolsTest, TellsTheStateOfAClosedAndAnOpenView) {
    // No row opens the view. Hiding a closed view is accepted as already done, but a tab or
    // timestamps need it open, even next to 'visible': false. The last row asks to open it with an
    // unknown tab, which must be refused before the view is created.
    const ToolCase closed[] = {
        {"get_log_view", "{}", R"({"visible":false})"},
        {"get_log", "{}", "!The log view is not open, open it with set_log_view first"},
        {"clear_log", "{}", "!The log view is not open, open it with set_log_view first"},
        {"insert_log_marker", "{}", "!The log view is not open, open it with set_log_view first"},
        {"set_log_view", "{}", "!Nothing to change"},
        {"set_log_view", R"({"visible":false})", R"({"visible":false})"},
        {"set_log_view", R"({"tab":"MIDI"})", "!The log view is not open, pass 'visible': true to open it"},
        {"set_log_view", R"({"visible":false,"timestamps":true})",
         "!The log view is not open, pass 'visible': true to open it"},
        {"set_log_view", R"({"visible":true,"tab":"nope"})",
         R"(!Log tab not found: 'nope', available tabs: ["MIDI","OSC","LOCAL","GAMEPAD","SCRIPT"])"},
    };
    Run(closed);
    EXPECT_FALSE(host.logView);
    const ToolAnswer open = Call("set_log_view", R"({"visible":true,"tab":" script ","timestamps":true})");
    ASSERT_FALSE(open.failed) << open.text;
    // Compared as text, so the order of the members counts too. The tab is answered by its title,
    // not as the caller wrote it.
    EXPECT_EQ(open.text, R"({"visible":true,"tabs":["MIDI","OSC","LOCAL","GAMEPAD","SCRIPT"],"tab":"SCRIPT",)"
                         R"("logging":true,"timestamps":true})");
    ASSERT_TRUE(host.logView);
    EXPECT_EQ(host.logView->GetTabPanel()->GetSelectedIndex(), ZBLogView::SCRIPT_TAB);
    // The option lands in the settings store handed over by the fixture. The default passed here
    // is false, so an unwritten setting would fail.
    EXPECT_TRUE(settings.Config().GetBool("log.timestamps", false));
    const ToolCase shown[] = {
        {"set_log_view", R"({"tab":"Gamepad","timestamps":false})",
         R"({"visible":true,"tabs":["MIDI","OSC","LOCAL","GAMEPAD","SCRIPT"],"tab":"GAMEPAD","logging":true,"timestamps":false})"},
        {"set_log_view", R"({"visible":false})", R"({"visible":false})"},
    };
    Run(shown);
    EXPECT_FALSE(host.logView);
}

TEST_F(ZBMCPLogToolsTest, ReadsTheNewestLinesOfATab) {
    Open();
    FeedLocal(3, "line ");
    const ToolCase cases[] = {
        {"get_log", R"({"tab":"local","lines":0})", "!Invalid value for 'lines', needs to be at least 1"},
        {"get_log", R"({"tab":"local","lines":5})",
         R"({"tab":"LOCAL","logging":true,"totalLines":3,"lines":["line 0","line 1","line 2"]})"},
        {"get_log", R"({"tab":"LOCAL","lines":2})",
         R"({"tab":"LOCAL","logging":true,"totalLines":3,"lines":["line 1","line 2"]})"},
        {"get_log", "{}", R"({"tab":"MIDI","logging":true,"totalLines":0,"lines":[]})"},
        {"get_log", R"({"tab":"x"})",
         R"(!Log tab not found: 'x', available tabs: ["MIDI","OSC","LOCAL","GAMEPAD","SCRIPT"])"},
    };
    Run(cases);
}

TEST_F(ZBMCPLogToolsTest, ALogKeepsItsLineLimitAndGivesTheNewest) {
    // The limit is in the settings before the view is opened. Of the lines n0 to n149 the newest
    // 100 remain, n50 to n149, and the last five of those are n145 to n149.
    settings.Config().SetInt("log.lines", 100);
    Open();
    FeedLocal(150, "n");
    const ToolAnswer answer = Call("get_log", R"({"tab":"LOCAL","lines":5})");
    ASSERT_FALSE(answer.failed) << answer.text;
    EXPECT_EQ(
        answer.text,
        R"({"tab":"LOCAL","logging":true,"totalLines":100,"lines":["n145","n146","n147","n148","n149"]})");
}

TEST_F(ZBMCPLogToolsTest, ClearsAndMarksEveryTab) {
    Open();
    FeedLocal(2, "x");
    // Gives a second tab something to lose, so clearing just one log would show.
    host.logView->GetScriptLog()->AddMessage(nullptr, "printed");
    ASSERT_FALSE(Call("clear_log").failed);
    for (const char* tab : {"MIDI", "OSC", "LOCAL", "GAMEPAD", "SCRIPT"}) {
        const ToolAnswer answer = Call("get_log", std::string(R"({"tab":")") + tab + "\"}");
        EXPECT_EQ(answer.Object()->getValue<int32_t>("totalLines"), 0) << tab;
        EXPECT_EQ(answer.Object()->getArray("lines")->size(), 0u) << tab;
    }
    // Puts a line into the emptied local log, so the marker has to come after existing text there
    // and not merely be the only line.
    FeedLocal(1, "y");
    const ToolAnswer marked = Call("insert_log_marker");
    ASSERT_FALSE(marked.failed) << marked.text;
    EXPECT_TRUE(marked.Object()->getValue<bool>("visible"));
    for (const char* tab : {"MIDI", "OSC", "LOCAL", "GAMEPAD", "SCRIPT"}) {
        const ToolAnswer answer = Call("get_log", std::string(R"({"tab":")") + tab + "\"}");
        const Poco::JSON::Array::Ptr lines = answer.Object()->getArray("lines");
        // Has to be fatal: with no lines the index below, size minus one, would wrap around.
        ASSERT_GT(lines->size(), 0u) << tab;
        EXPECT_NE(lines->getElement<std::string>(static_cast<unsigned>(lines->size() - 1)).find("MARKER"),
                  std::string::npos)
            << tab;
    }
}

TEST_F(ZBMCPLogToolsTest, ATabWithoutALogCannotBeRead) {
    Open();
    v::GUITabPanel* panel = host.logView->GetTabPanel();
    // The panel does not keep its tabs' views: the test keeps this one past the log view.
    v::GUIView::Ptr notes(new v::GUIView());
    panel->AddTab("Notes", notes.get());
    // The built-in tabs take the indexes 0 to 4, so the added one is 5.
    panel->SelectTab(5);
    // Reading without a tab means the selected one, here the tab that has no log. Switching away
    // from it still works, and its title is listed with the others.
    const ToolCase cases[] = {
        {"get_log", "{}", "!Reading log tab 'Notes' is not supported"},
        {"set_log_view", R"({"tab":"osc"})",
         R"({"visible":true,"tabs":["MIDI","OSC","LOCAL","GAMEPAD","SCRIPT","Notes"],"tab":"OSC","logging":true,"timestamps":false})"},
    };
    Run(cases);
    // Drops the log view while notes is still alive; left to the fixture, it would go only after
    // this test's locals.
    host.logView = nullptr;
}

} // namespace
