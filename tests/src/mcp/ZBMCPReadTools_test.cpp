// The read tools: the document list, the document with its control tree, one control in full,
// searches by name and type, the selection and the shared scripts.
#include "ZBMCP_testutil.h"

#include <gtest/gtest.h>

namespace {

using ZBMCPReadToolsTest = ZBMCPDocumentFixture;

// Collects the IDs in list order, so comparisons against it check the order of an answer as well
// as its content. Each element has to be an object with an "id".
std::vector<std::string> IDs(const Poco::JSON::Array::Ptr& list) {
    std::vector<std::string> ids;
    for (unsigned i = 0; i < list->size(); ++i)
        ids.push_back(list->getObject(i)->getValue<std::string>("id"));
    return ids;
}

// Uses a bare host instead of the fixture, whose controls would fill the tree. It has a suite name
// of its own because GoogleTest does not allow TEST and TEST_F to share one suite.
TEST(ZBMCPReadToolsFreshTest, GivesTheDocumentOfAFreshStartWithItsMembersInOrder) {
    TestMCPHost host;
    ZBMCPServer server{host};
    host.document->SetSize(320, 200);
    // Moves the root off the origin, while the expected document size below still has x and y at
    // 0. The root's own frame is written separately.
    host.document->GetRoot()->SetPosition(ZBControl::Point{5, 7});
    const ToolAnswer answer = CallTool(server, "get_document", "{}");
    ASSERT_FALSE(answer.failed) << answer.text;
    const Poco::JSON::Object::Ptr document = answer.Object();
    // Compares the names as a list, which pins the order of the members and not just their
    // presence.
    EXPECT_EQ(MemberNames(document),
              (std::vector<std::string>{"index", "name", "file", "modified", "mode", "size", "color",
                                        "creator", "comments", "routing", "scriptIncludes",
                                        "topLevelControlID", "history", "root"}));
    // Routing, color and frame are built with the same form writers the expected text relies on,
    // so this test pins where they appear in the answer and not what they contain.
    const std::string routing =
        ZBMCPServer::ToJSONText(ZBMCPForms::RoutingToJSON(host.document->GetRouter().GetRouting()));
    const std::string color = ZBMCPServer::ToJSONText(ZBMCPForms::ColorToJSON(host.document->GetColor()));
    const std::string frame =
        ZBMCPServer::ToJSONText(ZBMCPForms::RectangleToJSON(host.document->GetRoot()->GetFrame()));
    // The modified flag is read from the document instead of being assumed, and the root's name
    // goes through the JSON writer so that it arrives quoted and escaped. The empty root still has
    // a "children" array, since no depth limit was asked for.
    EXPECT_TRUE(JSONEqual(
        answer.Value(),
        ParseJSON(
            R"({"index":0,"name":"Untitled","file":"","modified":)" +
            std::string(host.document->HasChanges() ? "true" : "false") +
            R"(,"mode":"EDITOR","size":{"x":0,"y":0,"w":320,"h":200},"color":)" + color +
            R"(,"creator":"","comments":"","routing":)" + routing +
            R"(,"scriptIncludes":[],"topLevelControlID":"root","history":{"canUndo":false,"canRedo":false},)"
            R"("root":{"id":"root","name":)" +
            ZBMCPServer::ToJSONText(Poco::Dynamic::Var(host.document->GetRoot()->GetName())) +
            R"(,"type":"GROUP","frame":)" + frame + R"(,"children":[]}})")))
        << answer.text;
    EXPECT_EQ(MemberNames(document->getObject("routing")),
              (std::vector<std::string>{"touch", "midi", "osc", "local", "gamepad"}));

    // The mode follows the host's editor flag at the time of the call, so the same document now
    // answers with the other mode.
    host.editor = false;
    EXPECT_EQ(CallTool(server, "get_document", "{}").Object()->getValue<std::string>("mode"),
              "CONTROL_SURFACE");
}

TEST_F(ZBMCPReadToolsTest, WritesTheTreeToTheDepthAsked) {
    const ToolAnswer whole = Call("get_document");
    ASSERT_FALSE(whole.failed) << whole.text;
    // A null depth counts as absent, and a negative one means no limit, so both must give the same
    // text as a call without arguments.
    EXPECT_EQ(Call("get_document", R"({"depth":null})").text, whole.text);
    EXPECT_EQ(Call("get_document", R"({"depth":-5})").text, whole.text);
    // Walks from the root to its third child and then down two first children, which shows that
    // the default reaches at least three levels below the root.
    const Poco::JSON::Object::Ptr nestedForm = whole.Object()
                                                   ->getObject("root")
                                                   ->getArray("children")
                                                   ->getObject(2)
                                                   ->getArray("children")
                                                   ->getObject(0)
                                                   ->getArray("children")
                                                   ->getObject(0);
    EXPECT_EQ(nestedForm->getValue<std::string>("id"), "f2");

    // At depth 0 the root is written without its children, and "childCount" takes the place of the
    // "children" array.
    const Poco::JSON::Object::Ptr top = Call("get_document", R"({"depth":0})").Object()->getObject("root");
    EXPECT_EQ(MemberNames(top), (std::vector<std::string>{"id", "name", "type", "frame", "childCount"}));
    EXPECT_EQ(top->getValue<int>("childCount"), 5);
    EXPECT_EQ(Call("get_document", R"({"depth":"x"})").text, R"(Invalid value for 'depth': "x")");
}

// The tree is written as text, not as objects: the whole response has the same bytes as when the
// tree form's objects are written by the JSON writer, at every depth, for names of every byte,
// frames far from the origin, a pager on its second page, a grid and an empty group; a refused depth
// answers as before.
TEST_F(ZBMCPReadToolsTest, WritesTheTreeAsTheWriterWritesItsObjects) {
    std::string everyByte;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. The string holds the zero byte, quotes, control characters and bytes that are not
    // valid UTF-8 on their own.
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    fader->SetName(everyByte);
    nested->SetName(R"(q"\/ é)");
    box->SetFrame(v::Rectangle<float>(-40, 1234567, 3, 1));
    // Makes sure a page with index 1 exists before it is shown.
    ASSERT_FALSE(Call("add_page", R"({"pagerID":"p"})").failed);
    pager->SetCurrentPage(1, -1);
    // Stops the test if the pager did not switch, because the comparison below would then no
    // longer cover a second page.
    ASSERT_EQ(pager->GetCurrentPage(), 1);
    // Builds the whole JSON-RPC message, since the comparison is made on the raw response. The id
    // 7 has to match the one given to ToolResponseText below.
    const auto request = [](const std::string& args) {
        return R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_document","arguments":)" +
               args + "}}";
    };
    // Pairs the arguments with the depth the tree form needs for the same result: absent, null and
    // -3 all correspond to -1.
    const struct {
        const char* args;
        int32_t depth;
    } cases[] = {{"{}", -1},
                 {R"({"depth":0})", 0},
                 {R"({"depth":1})", 1},
                 {R"({"depth":2})", 2},
                 {R"({"depth":-3})", -1},
                 {R"({"depth":null})", -1}};
    for (const auto& c : cases) {
        // The same call is made twice, once for the raw bytes and once for the decoded answer text
        // from which the expected response is built.
        const std::string response = server.HandleMessage(request(c.args));
        const ToolAnswer answer = CallTool(server, "get_document", c.args);
        ASSERT_FALSE(answer.failed) << answer.text;
        // The members before the tree are written from objects as they always were.
        const size_t tree = answer.text.find(R"(,"root":)");
        // The search takes the first match. The earlier "topLevelControlID":"root" does not match,
        // because there "root" is a value after a colon and not a member name after a comma.
        ASSERT_NE(tree, std::string::npos) << answer.text;
        // Keeps the answer's own text up to the tree, puts the tree written from objects in its
        // place, and closes the document object with the final brace.
        const std::string objects = answer.text.substr(0, tree) + R"(,"root":)" +
                                    ZBMCPServer::ToJSONText(ZBMCPForms::ControlTreeToJSON(*root, c.depth)) +
                                    "}";
        EXPECT_EQ(response, ZBMCPServer::ToolResponseText(7, objects, false)) << c.args;
    }
    // The refused value is quoted in the message, and those quotes are escaped once more because
    // the message is itself a JSON string. The refusal is a normal result with "isError" set, not
    // a JSON-RPC error.
    EXPECT_EQ(
        server.HandleMessage(request(R"({"depth":"x"})")),
        R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"Invalid value for 'depth': \"x\""}],"isError":true}})");
}

TEST_F(ZBMCPReadToolsTest, FindsControlsByIDNameAndType) {
    // An ID made of a digit lets the number 5 be looked up further down, as a numeric argument is
    // read as its text.
    AddControl(group, ZBControlType::BOX, "5", "five");
    // IDs and names match by exact case: 'F1' is refused although "f1" exists, and the name
    // "SHARED" finds nothing. An unmatched name gives an empty list, while an unknown type is
    // refused.
    const ToolCase cases[] = {
        {"get_control", R"({})", "!Missing argument 'id'"},
        {"get_control", R"({"id":null})", "!Missing argument 'id'"},
        {"get_control", R"({"id":[1]})", "!Invalid value for 'id', expected a string"},
        {"get_control", R"({"id":"F1"})", "!Control not found: 'F1'"},
        {"get_control", R"({"id":6})", "!Control not found: '6'"},
        {"find_controls", R"({})", "!Either 'name' or 'type' is required"},
        {"find_controls", R"({"name":null,"type":null})", "!Either 'name' or 'type' is required"},
        {"find_controls", R"({"type":"FADERS"})", "!Invalid value for 'type': 'FADERS'"},
        {"find_controls", R"({"name":{}})", "!Invalid value for 'name', expected a string"},
        {"find_controls", R"({"type":["FADER"]})", "!Invalid value for 'type', expected a string"},
        {"find_controls", R"({"name":"SHARED"})", "[]"},
    };
    RunToolCases(server, cases);

    EXPECT_EQ(Call("get_control", R"({"id":5})").Object()->getValue<std::string>("name"), "five");
    EXPECT_EQ(Call("get_control", R"({"id":"root"})").Object()->getValue<std::string>("path"), "/");

    // Returns an empty list for a failed call instead of parsing the refusal as JSON. The
    // expectation before it has already recorded the failure, so a case that expects an empty list
    // cannot hide it.
    auto found = [&](const char* args) {
        const ToolAnswer answer = Call("find_controls", args);
        EXPECT_FALSE(answer.failed) << args << ": " << answer.text;
        return answer.failed ? std::vector<std::string>{} : IDs(answer.Array());
    };
    EXPECT_EQ(found(R"({"name":"shared"})"), (std::vector<std::string>{"outer", "f2", "b"}));
    // The grid's cells are faders too, and come last in tree order.
    std::vector<std::string> faders{"f1", "f2"};
    // The cell IDs are read from the grid itself, so the expected list does not depend on how many
    // cells there are or how they are named.
    for (const ZBControl::Ptr& cell : grid->GetChildren())
        faders.push_back(cell->GetID());
    ASSERT_EQ(grid->GetChildren().front()->GetType(), ZBControlType::FADER);
    // Type names, unlike names, are matched without regard to case, and the next search shows that
    // spaces around them are ignored.
    EXPECT_EQ(found(R"({"type":"fader"})"), faders);
    EXPECT_EQ(found(R"({"type":" box "})"), (std::vector<std::string>{"5", "b"}));
    // With both arguments a control has to match both: of the three named "shared", only f2 is a
    // fader.
    EXPECT_EQ(found(R"({"name":"shared","type":"FADER"})"), (std::vector<std::string>{"f2"}));
    EXPECT_EQ(found(R"({"name":null,"type":"GRID"})"), (std::vector<std::string>{"grid"}));
    EXPECT_EQ(found(R"({"name":"root"})"), (std::vector<std::string>{}));
    // Even with a matching name the root stays out of the result, so a search covers what lies
    // below the root.
    host.document->GetRoot()->SetName("shared");
    EXPECT_EQ(found(R"({"name":"shared"})"), (std::vector<std::string>{"outer", "f2", "b"}));
}

TEST_F(ZBMCPReadToolsTest, ListsTheSelectionInSelectionOrder) {
    EXPECT_EQ(Call("get_selection").text, "[]");
    // Selected in an order that differs from the expected tree order of an ordinary search, so the
    // answer has to come from the selection's own order.
    host.document->GetSelection().Add(group);
    host.document->GetSelection().Add(fader);
    host.document->GetSelection().Add(outer);
    const ToolAnswer answer = Call("get_selection");
    ASSERT_FALSE(answer.failed) << answer.text;
    EXPECT_EQ(IDs(answer.Array()), (std::vector<std::string>{"g", "f1", "outer"}));
    // Controls are written without their children. A group gives a count even when it is empty,
    // whereas a fader has no "childCount" at all.
    EXPECT_EQ(answer.Array()->getObject(0)->getValue<int>("childCount"), 0);
    EXPECT_FALSE(answer.Array()->getObject(1)->has("childCount"));
    EXPECT_EQ(answer.Array()->getObject(2)->getValue<int>("childCount"), 1);
    // The selection is answered in the same way when the host is not in editor mode.
    host.editor = false;
    EXPECT_EQ(Call("get_selection").text, answer.text);
}

TEST_F(ZBMCPReadToolsTest, GivesASharedScriptWithItsErrorOnlyWhileItsCompileFails) {
    ZBScriptInclude::Ptr first(new ZBScriptInclude("first", "return 1"));
    // The doubled equals sign is a Lua syntax error, so compiling this source fails.
    ZBScriptInclude::Ptr lib(new ZBScriptInclude("lib", "local x = = 1"));
    host.document->GetIncludes().push_back(first);
    host.document->GetIncludes().push_back(lib);
    host.document->CompileScriptInclude(lib, false);
    const Poco::JSON::Object::Ptr failed = Call("get_script_include", R"({"name":"lib"})").Object();
    EXPECT_EQ(failed->getValue<int>("index"), 1);
    EXPECT_EQ(failed->getValue<std::string>("source"), "local x = = 1");
    EXPECT_FALSE(failed->getValue<std::string>("error").empty());
    EXPECT_EQ(failed->getValue<int>("errorLine"), 0);

    // A new source alone is not enough for this check; it is compiled again before the answer is
    // read.
    lib->SetSource("return 2");
    host.document->CompileScriptInclude(lib, false);
    // Compares the whole object, so an "error" or "errorLine" left over from the failed compile
    // would be noticed.
    EXPECT_TRUE(JSONEqual(Call("get_script_include", R"({"name":"lib"})").Value(),
                          ParseJSON(R"({"name":"lib","index":1,"source":"return 2"})")));
    const Poco::JSON::Array::Ptr listed =
        Call("get_document", R"({"depth":0})").Object()->getArray("scriptIncludes");
    // The document lists shared scripts by name and index, and their sources come from
    // get_script_include.
    EXPECT_TRUE(JSONEqual(listed, ParseJSON(R"([{"name":"first","index":0},{"name":"lib","index":1}])")));

    const ToolCase cases[] = {
        {"get_script_include", R"({})", "!Missing argument 'name'"},
        {"get_script_include", R"({"name":"LIB"})", "!Shared script not found: 'LIB'"},
        {"get_script_include", R"({"name":["lib"]})", "!Invalid value for 'name', expected a string"},
    };
    RunToolCases(server, cases);
}

TEST_F(ZBMCPReadToolsTest, ListsTheOpenDocumentsWithTheActiveOne) {
    ZBDocument::Ptr saved(new ZBDocument());
    saved->SetFilePath("/tmp/songs/Live Set.sndr");
    // Taken after the path is set, so that the document counts as unmodified in the expected list.
    // Its name there is the file name without folder and extension.
    saved->StoreSnapshot(false);
    // The host's own document goes second, and the active index has to point at it, since
    // get_document is expected to report index 1 at the end.
    host.documents = {saved, host.document};
    host.activeIndex = 1;
    const ToolAnswer answer = Call("list_documents");
    ASSERT_FALSE(answer.failed) << answer.text;
    EXPECT_TRUE(JSONEqual(
        answer.Value(),
        ParseJSON(
            R"([{"index":0,"name":"Live Set","file":"/tmp/songs/Live Set.sndr","modified":false,"active":false},)"
            R"({"index":1,"name":"Untitled","file":"","modified":)" +
            std::string(host.document->HasChanges() ? "true" : "false") + R"(,"active":true}])")))
        << answer.text;
    EXPECT_EQ(MemberNames(answer.Array()->getObject(0)),
              (std::vector<std::string>{"index", "name", "file", "modified", "active"}));
    EXPECT_EQ(Call("get_document", R"({"depth":0})").Object()->getValue<int>("index"), 1);
}

} // namespace
