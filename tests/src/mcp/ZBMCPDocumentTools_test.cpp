// The document tools: size, colour and routing as one undo step each when they change something,
// the meta data outside the history, and the history shared with the editor.
#include "ZBMCP_testutil.h"

#include "editor/ZBEditorContext_testutil.h"
#include "editor/ZBEditorDocumentView.h"
#include "files/ZBDocumentLoader.h"

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

namespace {

// A call, what it answers, and whether it leaves a new step on top of the history.
struct StepCase {
    const char* tool;
    const char* args;
    // What the tool has to answer: JSON for a call that succeeds, or a leading '!' followed by the
    // error text for a call that has to be refused.
    const char* expected;
    // True when the top undo action has to be a different one after the call, so refusals and
    // calls that change nothing both carry false.
    bool step;
};

// Adds a check of the undo history to the plain tool cases. The rows of one table share the
// fixture's document and run in order, so each row starts from what the rows before it left
// behind, and moving a row can change which others count as a step.
class ZBMCPDocumentToolsTest : public ZBMCPDocumentFixture {
protected:
    // Passes the cases on one at a time, because the top of the undo history has to be read before
    // and after each call. Comparing the action itself shows that something was pushed, but not
    // how many steps; the undos that follow a table check that.
    void Run(std::span<const StepCase> cases) {
        for (const StepCase& c : cases) {
            const v::UndoableAction::Ptr top = host.document->GetUndoManager().GetUndoAction();
            const ToolCase call{c.tool, c.args, c.expected};
            RunToolCases(server, std::span<const ToolCase>(&call, 1));
            EXPECT_EQ(host.document->GetUndoManager().GetUndoAction() != top, c.step)
                << c.tool << " " << c.args;
        }
    }
};

TEST_F(ZBMCPDocumentToolsTest, SetsTheSizeAsTheRootFrameStoresIt) {
    // The same size as the first row asks for, so that row has to leave the history alone.
    host.document->SetSize(320, 200);
    // A side of 1 is accepted but stored as 10, while 0.5 and 0 are refused outright. The refused
    // rows leave the size at 10 x 10, which is why 320 x 200 is no step in the first row but is
    // one near the end. The last row asks for 320.4, which differs from 320 before it is stored,
    // so it is a step although the answer stays 320. A null argument counts as missing.
    const StepCase cases[] = {
        {"set_document_size", R"({"width":320,"height":200})", R"({"x":0,"y":0,"w":320,"h":200})", false},
        {"set_document_size", R"({"width":1,"height":1})", R"({"x":0,"y":0,"w":10,"h":10})", true},
        {"set_document_size", R"({"width":0.5,"height":100})", "!Invalid document size", false},
        {"set_document_size", R"({"width":100,"height":0})", "!Invalid document size", false},
        {"set_document_size", R"({})", "!Missing argument 'height'", false},
        {"set_document_size", R"({"height":100,"width":null})", "!Missing argument 'width'", false},
        {"set_document_size", R"({"width":"x","height":100})", R"(!Invalid value for 'width': "x")", false},
        {"set_document_size", R"({"width":"inf","height":100})", R"(!Invalid value for 'width': "inf")",
         false},
        {"set_document_size", R"({"width":320,"height":200})", R"({"x":0,"y":0,"w":320,"h":200})", true},
        {"set_document_size", R"({"width":320.4,"height":200})", R"({"x":0,"y":0,"w":320,"h":200})", true},
    };
    Run(cases);
    // The table leaves three steps: 10 x 10, 320 x 200 and the 320.4 request. Undoing the last two
    // has to bring back the width of 10.
    host.document->GetUndoManager().Undo();
    host.document->GetUndoManager().Undo();
    EXPECT_EQ(host.document->GetSize().x, 10.0f);
}

TEST_F(ZBMCPDocumentToolsTest, SetsTheColourOnlyWhenItChanges) {
    host.document->SetColor(v::ColorRGBA(0, 0, 1, 1));
    // A missing alpha is taken as 1, so [0,0,1] equals the starting blue and is no step. In the
    // last row red 2 is limited to 1, which gives the red already set, so that is no step either.
    const StepCase cases[] = {
        {"set_document_color", R"({"color":[0,0,1]})", R"({"r":0,"g":0,"b":1,"a":1})", false},
        {"set_document_color", R"({"color":"#ff0000"})", R"({"r":1,"g":0,"b":0,"a":1})", true},
        {"set_document_color", R"({})", "!Missing argument 'color'", false},
        {"set_document_color", R"({"color":null})", "!Missing argument 'color'", false},
        {"set_document_color", R"({"color":{"r":2,"g":0,"b":0}})", R"({"r":1,"g":0,"b":0,"a":1})", false},
    };
    Run(cases);
    // The red was the one step of the table, so a single undo has to reach the starting blue.
    host.document->GetUndoManager().Undo();
    EXPECT_EQ(host.document->GetColor(), v::ColorRGBA(0, 0, 1, 1));
}

TEST_F(ZBMCPDocumentToolsTest, ReplacesTheTargetsOfTheNamedSourcesOnly) {
    // Every source sends everywhere; bit 0 and bit 4 carry no target and must stay.
    host.document->SetRouting({15, 31, 14, 14, 14});
    const char* all = R"(["midi","osc","local"])";
    // Builds the complete answer, which lists all five sources even when the call names one. Just
    // midi and osc vary, since no successful row changes the targets of the other three.
    auto form = [&](const std::string& midi, const std::string& osc) {
        return std::string(R"({"touch":)") + all + R"(,"midi":)" + midi + R"(,"osc":)" + osc +
               R"(,"local":)" + all + R"(,"gamepad":)" + all + "}";
    };
    // The table keeps c_str() pointers into these two strings, so they have to be named variables
    // that live until Run is done.
    const std::string noMIDI = form("[]", all);
    const std::string twoOSC = form("[]", R"(["midi","local"])");
    // A source that is named gets its whole target list replaced, and one that is not named keeps
    // its own. Targets form a set: duplicates collapse, the answer uses a fixed order, and the
    // same targets in another order are no step. 'gamepad' is valid as a source but not as a
    // target. The row that fails on 'x' also names gamepad and local with empty lists, and the
    // next row's answer shows that neither was cleared.
    const StepCase cases[] = {
        {"set_document_routing", R"({"routing":{"midi":[]}})", noMIDI.c_str(), true},
        {"set_document_routing", R"({"routing":{"osc":["local","midi","local"]}})", twoOSC.c_str(), true},
        {"set_document_routing", R"({"routing":{"MIDI":["osc"]}})", "!Invalid routing source 'MIDI'", false},
        {"set_document_routing", R"({"routing":{"midi":["gamepad"]}})", "!Invalid routing target 'gamepad'",
         false},
        {"set_document_routing", R"({"routing":{"midi":"osc"}})",
         "!Invalid routing for 'midi', expected an array", false},
        {"set_document_routing", R"({"routing":{"midi":[{}]}})",
         "!Invalid value for 'midi', expected a string", false},
        {"set_document_routing", R"({"routing":{"gamepad":[],"local":[],"touch":["x"]}})",
         "!Invalid routing target 'x'", false},
        {"set_document_routing", R"({"routing":{}})", twoOSC.c_str(), false},
        {"set_document_routing", R"({"routing":{"touch":["local","osc","midi"],"midi":[]}})", twoOSC.c_str(),
         false},
        {"set_document_routing", R"({"routing":"midi"})", "!Invalid value for 'routing', expected an object",
         false},
        {"set_document_routing", R"({})", "!Missing argument 'routing'", false},
    };
    Run(cases);
    // The midi word 31 loses its targets 2, 4 and 8 and keeps 1 + 16 = 17. The osc word 14 loses
    // 4, its own target bit, and becomes 10.
    EXPECT_EQ(host.document->GetRouter().GetRouting(), (ZBDocument::RoutingWords{15, 17, 10, 14, 14}));
    // One undo for each of the two rows that were steps, which has to restore the full words, bits
    // without a target included.
    host.document->GetUndoManager().Undo();
    host.document->GetUndoManager().Undo();
    EXPECT_EQ(host.document->GetRouter().GetRouting(), (ZBDocument::RoutingWords{15, 31, 14, 14, 14}));
}

TEST_F(ZBMCPDocumentToolsTest, WritesTheMetaDataOutsideTheHistory) {
    int notified = 0;
    // Counts through a reference, so the test can read the total from its own variable.
    struct Counter {
        int& count;
        bool On(void*, v::VoidEventArg&) { return ++count, false; }
    } counter{notified};
    host.document->MetaChanged.AddHandler(v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
    // Puts a known step on the history first, so that there is something to compare the top with
    // and something for the later undo to take back.
    ASSERT_FALSE(Call("set_document_color", R"({"color":"#102030"})").failed);
    const v::UndoableAction::Ptr top = host.document->GetUndoManager().GetUndoAction();
    // Trailing white space is cut off, while leading spaces and the tab inside the text stay:
    // "live\tset\n" is stored as "live\tset". A call needs at least one of the two members, and
    // null counts as not given.
    const StepCase cases[] = {
        {"set_document_meta", R"({"creator":"Bob  "})", R"({"creator":"Bob","comments":""})", false},
        {"set_document_meta", R"({"creator":"Bob "})", R"({"creator":"Bob","comments":""})", false},
        {"set_document_meta", R"({"comments":"live\tset\n"})", R"({"creator":"Bob","comments":"live\tset"})",
         false},
        {"set_document_meta", R"({"creator":"  Al"})", R"({"creator":"  Al","comments":"live\tset"})", false},
        {"set_document_meta", R"({})", "!Either 'creator' or 'comments' is required", false},
        {"set_document_meta", R"({"creator":null,"comments":null})",
         "!Either 'creator' or 'comments' is required", false},
        {"set_document_meta", R"({"creator":"Zoe","comments":{}})",
         "!Invalid value for 'comments', expected a string", false},
    };
    Run(cases);
    EXPECT_EQ(notified, 4);
    EXPECT_EQ(host.document->GetUndoManager().GetUndoAction(), top);
    // The answer holds both members even when the call sets just one.
    EXPECT_EQ(MemberNames(Call("set_document_meta", R"({"comments":"x"})").Object()),
              (std::vector<std::string>{"creator", "comments"}));
    // Takes back the colour step, as the meta calls left none of their own. "Zoe" comes from the
    // last row of the table: that call failed on 'comments', but its creator had already been
    // written and stays.
    host.document->GetUndoManager().Undo();
    EXPECT_EQ(host.document->GetRoot()->GetPropertyString("metaCreator", ""), "Zoe");
    EXPECT_EQ(host.document->GetRoot()->GetPropertyString("metaComments", ""), "x");
    // The counter is a local of this test while the fixture's document outlives the test body, so
    // the handler must not stay registered.
    host.document->MetaChanged.RemoveHandler(
        v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::On));
}

TEST(ZBMCPSharedHistoryTest, TheEditorsUndoTakesBackAToolsEditOfADocumentOpenedFromAFile) {
    const std::string path = Poco::Path::temp() + "zb_mcp_shared_history.sndr";
    // Poco deletes registered files when the process ends, so the file goes away even if an
    // assertion leaves the test early.
    Poco::TemporaryFile::registerForDeletion(path);
    {
        ZBDocument::Ptr original(new ZBDocument());
        original->SetColor(v::ColorRGBA(0, 0, 1, 1));
        ASSERT_TRUE(ZBDocumentLoader::SaveDocumentToXML(original, path, false));
        original->Clear();
    }
    ZBDocumentLoader::DocumentList loaded = ZBDocumentLoader::LoadFromXMLFile(path);
    ASSERT_EQ(loaded.size(), 1u);
    TestMCPHost host;
    host.document = loaded.front();
    host.document->Init();
    host.document->StoreSnapshot(false);
    host.document->SetFilePath(path);
    // The list that list_documents answers from; modified() below reads its first entry.
    host.documents = {host.document};
    ZBMCPServer server{host};
    editortest::TestContext context{host.document.get()};
    // The view gets the same document object as the server, so its Undo and Redo work on the
    // history the tools write to.
    ZBEditorDocumentView::Ptr editor(new ZBEditorDocumentView(host.document, context));
    // Asks the server again on each use, so the flag is read as a client would see it at that
    // moment.
    auto modified = [&] {
        return CallTool(server, "list_documents", "{}").Array()->getObject(0)->getValue<bool>("modified");
    };
    EXPECT_FALSE(modified());

    ASSERT_FALSE(CallTool(server, "set_document_color", R"({"color":"#ff0000"})").failed);
    EXPECT_EQ(host.document->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    EXPECT_TRUE(modified());
    // The undo returns to the blue that was saved in the file, and the document has to count as
    // unmodified again. The flag therefore must not simply stay set once an edit was made.
    editor->Undo();
    EXPECT_EQ(host.document->GetColor(), v::ColorRGBA(0, 0, 1, 1));
    EXPECT_FALSE(modified());
    editor->Redo();
    EXPECT_EQ(host.document->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    host.document->Clear();
}

} // namespace
