// The JSON-RPC layer: one request body in, the text of its answer out, with a test host and a
// small tool table.
#include "ZBMCP_testutil.h"

#include "v_base/v_Text.h"

#include <gtest/gtest.h>

namespace {

// Pins what the server answers to a request body, mostly by comparing the whole text. The fixture
// joins a host, whose mode and document a test changes between calls, to a server over the small
// table kTestTools, and requests go in through HandleMessage. The tests without the fixture call
// the server's static writers directly: ToolResponseText, ToJSONText and ValidUTF8. The edit tool
// raises the global gTestEditRuns, so the count has to be cleared before a test reads it.
class ZBMCPJSONRPCTest : public ::testing::Test {
protected:
    // The edit tool counts a run before it reads its argument, so a call that fails on a bad "n"
    // raises the counter too. Without this reset the expected counts would depend on which tests
    // ran earlier in the process.
    void SetUp() override { gTestEditRuns = 0; }

    // Declared before the server, which is built from it: members are constructed in this order
    // and destroyed in reverse, so the host outlives the server.
    TestMCPHost host;
    ZBMCPServer server{host, kTestTools};
};

struct RPCCase {
    const char* body;
    const char* answer; // the exact answer text; empty when nothing is answered
};

// Whether a message is answered depends on its "id". An object without one gets no answer, even
// when its method is malformed, while an id of null counts as present and is answered. Messages
// carrying "result" or "error" are replies and stay unanswered. A value that is no object gets an
// error with a null id. A batch collects the answers of its items in order, and when there are
// none the text is empty instead of "[]".
TEST_F(ZBMCPJSONRPCTest, AnswersEachMessageAsTheTableSays) {
    // The rows also separate two kinds of failure. An unknown tool, a missing name or "arguments"
    // that are a list give a protocol "error"; a tool that throws gives a "result" with isError
    // true. Null "params" or "arguments" count as empty, other non-objects are refused. A method
    // of 5 is read as the text "5" and not found, while an object or a list is an invalid value.
    // Echoed arguments come back sorted by name: {"b":1,"a":"x"} returns with "a" first.
    const RPCCase cases[] = {
        {"5", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {"5 ", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"("text")", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"id":7,"method":"foo"})",
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found: foo"}})"},
        {R"({"id":7,"method":5})",
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found: 5"}})"},
        {R"({"id":"x","method":"Ping"})",
         R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"Method not found: Ping"}})"},
        {R"({"jsonrpc":"2.0","id":"a","method":"tools/call","params":{"name":"nope"}})",
         R"({"jsonrpc":"2.0","id":"a","error":{"code":-32602,"message":"Unknown tool: nope"}})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":[1]}})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid value for 'arguments', expected an object"}})"},
        {R"({"id":1,"method":"tools/call","params":{}})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Missing argument 'name'"}})"},
        {R"({"id":1,"method":"ping","params":3})",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"Invalid value for 'params', expected an object"}})"},
        {R"({"id":2,"method":{"a":1}})",
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid value for 'method', expected a string"}})"},
        {R"({"id":2,"method":[1]})",
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Invalid value for 'method', expected a string"}})"},
        {R"({"method":{"a":1}})", ""},
        {R"({"id":3,"result":{}})", ""},
        {R"({"id":3,"error":{"code":1,"message":"m"}})", ""},
        {R"({"id":3})", R"({"jsonrpc":"2.0","id":3,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"id":null,"method":null})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({})", ""},
        {R"({"method":"notifications/initialized"})", ""},
        {R"({"id":null,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {R"({"id":"p","method":"ping"})", R"({"jsonrpc":"2.0","id":"p","result":{}})"},
        {"[]", ""},
        {R"([{"method":"a"},{"id":1,"result":1}])", ""},
        {R"([{"id":1,"method":"ping"},{"method":"notifications/initialized"},{"id":"b","method":"nope"}])",
         R"([{"jsonrpc":"2.0","id":1,"result":{}},{"jsonrpc":"2.0","id":"b","error":{"code":-32601,"message":"Method not found: nope"}}])"},
        {R"([1,{"id":2,"method":"ping"}])",
         R"([{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}},{"jsonrpc":"2.0","id":2,"result":{}}])"},
        {R"({"id":4,"method":"tools/call","params":{"name":"echo","arguments":{"b":1,"a":"x"}}})",
         R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"{\"a\":\"x\",\"b\":1}"}],"isError":false}})"},
        {R"({"id":4,"method":"tools/call","params":{"name":"echo","arguments":null}})",
         R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})"},
        {R"({"id":5,"method":"tools/call","params":{"name":"broken"}})",
         R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"Invalid argument: no good"}],"isError":true}})"},
        {R"({"id":6,"method":"tools/call","params":{"name":"edit","arguments":{"n":"abc"}}})",
         R"({"jsonrpc":"2.0","id":6,"result":{"content":[{"type":"text","text":"Invalid value for 'n': \"abc\""}],"isError":true}})"},
        // A tool's answer with escapes and text beyond ASCII, under ids of each kind and in a batch.
        {R"({"id":"i\"d/","method":"tools/call","params":{"name":"echo","arguments":{"a":"é/\n\t"}}})",
         R"({"jsonrpc":"2.0","id":"i\"d/","result":{"content":[{"type":"text","text":"{\"a\":\"é/\\n\\t\"}"}],"isError":false}})"},
        {R"({"id":2.5,"method":"tools/call","params":{"name":"echo","arguments":{}}})",
         R"({"jsonrpc":"2.0","id":2.5,"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})"},
        {R"({"id":null,"method":"tools/call","params":{"name":"broken"}})",
         R"({"jsonrpc":"2.0","id":null,"result":{"content":[{"type":"text","text":"Invalid argument: no good"}],"isError":true}})"},
        {R"([{"id":-3,"method":"tools/call","params":{"name":"echo","arguments":{"a":1}}},{"id":2,"method":"ping"}])",
         R"([{"jsonrpc":"2.0","id":-3,"result":{"content":[{"type":"text","text":"{\"a\":1}"}],"isError":false}},{"jsonrpc":"2.0","id":2,"result":{}}])"},
        {R"({"id":true,"method":"tools/call","params":{"name":"echo","arguments":{}}})",
         R"({"jsonrpc":"2.0","id":true,"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})"},
        {R"({"id":18446744073709551615,"method":"tools/call","params":{"name":"echo"}})",
         R"({"jsonrpc":"2.0","id":18446744073709551615,"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})"},
        {R"({"id":{"k":[1]},"method":"tools/call","params":{"name":"echo"}})",
         R"({"jsonrpc":"2.0","id":{"k":[1]},"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})"},
        {R"({"id":7,"method":"tools/call","params":null})",
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"Missing argument 'name'"}})"},
        // The parser refuses invalid UTF-8 and quotes the byte it stopped at: the answer carries it
        // as U+FFFD.
        {"\x97", "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":"
                 "\"Parse error: JSON Exception: unexpected byte '\xef\xbf\xbd' in value\"}}"},
        {"[\"\xe2\x82\xac\", \xe2\x82]",
         "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":"
         "\"Parse error: JSON Exception: unexpected byte '\xef\xbf\xbd' in value\"}}"},
    };
    // The rows share one server and are compared byte by byte, so member order and spacing count.
    // A failing row prints its body and the later rows still run.
    for (const RPCCase& c : cases)
        EXPECT_EQ(server.HandleMessage(c.body), c.answer) << c.body;
}

// Checks the parts of a parse error that hold for any bad text: a null id, the code and the start
// of the message. The rest of the message comes from the parser and differs from body to body.
TEST_F(ZBMCPJSONRPCTest, AnswersTextThatIsNotJSONWithAParseError) {
    // The last body is a complete ping followed by "x". The text after the value spoils the whole
    // body, so the ping is not run and its id 1 does not appear in the answer. Likewise "1,2" must
    // not pass as the number 1.
    for (const char* body : {"not json", "", "1,2", "{", R"({"id":1,"method":"ping"} x)"}) {
        Poco::JSON::Object::Ptr answer =
            ParseJSON(server.HandleMessage(body)).extract<Poco::JSON::Object::Ptr>();
        // isNull is also true for a member that is absent, so has is needed to prove that the id
        // is written out as null.
        EXPECT_TRUE(answer->has("id") && answer->isNull("id")) << body;
        Poco::JSON::Object::Ptr error = answer->getObject("error");
        // getObject gives a null pointer when the member is absent, and the lines below
        // dereference it.
        ASSERT_TRUE(error) << body;
        EXPECT_EQ(error->getValue<int>("code"), -32700) << body;
        const std::string message = error->getValue<std::string>("message");
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the message begins with the prefix.
        EXPECT_EQ(message.rfind("Parse error: ", 0), 0u) << body;
        // Something must follow the prefix, so that the client learns a reason.
        EXPECT_GT(message.size(), std::string("Parse error: ").size()) << body;
    }
}

// The first request names no version and gets "2025-06-18", the same one that an unknown version
// falls back to.
TEST_F(ZBMCPJSONRPCTest, InitializeAnnouncesTheServerAndChoosesAKnownVersion) {
    const std::string answer = server.HandleMessage(R"({"id":1,"method":"initialize"})");
    // Stops right before the value of "instructions", whose long text is checked by its length,
    // start and end below.
    const std::string head =
        R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"Sondrell","version":"1.2.3.4"},"instructions":)";
    ASSERT_EQ(answer.substr(0, head.size()), head);
    const std::string instructions =
        ParseJSON(answer).extract<Poco::JSON::Object::Ptr>()->getObject("result")->getValue<std::string>(
            "instructions");
    // The length in bytes guards the middle of the text, which the two prefix and suffix checks do
    // not see. A change to the instructions has to change this number as well.
    EXPECT_EQ(instructions.size(), 1327u);
    EXPECT_EQ(
        instructions.rfind("Sondrell is the MIDI/OSC control surface editor running on this computer.", 0),
        0u);
    const std::string tail = "when the user asked for it or agreed to it.";
    EXPECT_EQ(instructions.substr(instructions.size() - tail.size()), tail);

    // The first three versions are known and come back as requested. "2099-01-01" and the empty
    // text are not, and get "2025-06-18" instead of an error.
    const struct {
        const char* requested;
        const char* chosen;
    } versions[] = {{"2024-11-05", "2024-11-05"},
                    {"2025-03-26", "2025-03-26"},
                    {"2025-06-18", "2025-06-18"},
                    {"2099-01-01", "2025-06-18"},
                    {"", "2025-06-18"}};
    for (const auto& v : versions) {
        // The version is pasted into the JSON without escaping, so a new row must not contain
        // quotes or backslashes.
        const std::string body =
            std::string(R"({"id":1,"method":"initialize","params":{"protocolVersion":")") + v.requested +
            "\"}}";
        const std::string version = ParseJSON(server.HandleMessage(body))
                                        .extract<Poco::JSON::Object::Ptr>()
                                        ->getObject("result")
                                        ->getValue<std::string>("protocolVersion");
        EXPECT_EQ(version, v.chosen) << v.requested;
    }
}

// The steps build on each other: one run in editor mode, a refusal outside it, then refusals
// without a document. The counter stays at 1 after the first step, which proves that a refused
// tool was not run at all, not merely that its answer was replaced.
TEST_F(ZBMCPJSONRPCTest, RunsEditingToolsOnlyInTheEditorAndToolsOnlyWithADocument) {
    // The same request is sent in both modes, so the host's state alone accounts for the different
    // answers.
    const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"edit","arguments":{"n":2}}})";
    EXPECT_EQ(
        server.HandleMessage(call),
        R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"{\"n\":2}"}],"isError":false}})");
    EXPECT_EQ(gTestEditRuns, 1);

    // Sets the field directly while the server exists. The changed answer shows that the server
    // asks the host at each call and does not remember the mode it started with.
    host.editor = false;
    EXPECT_EQ(
        server.HandleMessage(call),
        R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"Sondrell is in CONTROL_SURFACE mode, the document can only be changed in EDITOR mode. Ask the user whether to switch to the editor (set_mode), then retry."}],"isError":true}})");
    EXPECT_EQ(gTestEditRuns, 1);
    // The echo tool is of the READ kind and keeps working outside editor mode.
    EXPECT_EQ(
        server.HandleMessage(R"({"id":1,"method":"tools/call","params":{"name":"echo"}})"),
        R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"{}"}],"isError":false}})");

    // Editor mode is restored first, so that the refusals below can come only from the absent
    // document.
    host.editor = true;
    host.document = nullptr;
    // One tool of each kind. "broken" would answer "Invalid argument: no good" if it ran, so its
    // answer here shows that the document is checked before the tool is called.
    for (const char* name : {"echo", "edit", "broken"}) {
        EXPECT_EQ(
            server.HandleMessage(std::string(R"({"id":1,"method":"tools/call","params":{"name":")") + name +
                                 "\"}}"),
            R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"No active document"}],"isError":true}})")
            << name;
    }
    EXPECT_EQ(gTestEditRuns, 1);
}

// Tools keep the order of the table and their own members a fixed order, but the members of a
// schema come out sorted by name: the table writes "type" first, the answer writes "properties"
// first. Only the READ tool has readOnlyHint true; the EDIT and APPLICATION tools both have false.
TEST_F(ZBMCPJSONRPCTest, ListsTheToolsOfItsTableInOrder) {
    const std::string list =
        server.HandleMessage(R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})");
    EXPECT_EQ(
        list,
        R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)"
        R"({"name":"echo","description":"Gives its arguments back.","inputSchema":{"properties":{},"type":"object"},"annotations":{"readOnlyHint":true,"destructiveHint":false,"openWorldHint":false}},)"
        R"({"name":"edit","description":"Counts its runs.","inputSchema":{"properties":{"n":{"type":"integer"}},"required":["n"],"type":"object"},"annotations":{"readOnlyHint":false,"destructiveHint":false,"openWorldHint":false}},)"
        R"({"name":"broken","description":"Fails.","inputSchema":{"properties":{},"type":"object"},"annotations":{"readOnlyHint":false,"destructiveHint":false,"openWorldHint":false}}]}})");
    // A request without a cursor gives the same text, so the cursor above had no effect on the
    // list.
    EXPECT_EQ(server.HandleMessage(R"({"id":1,"method":"tools/list"})"), list);
}

// A tool's response is written without building its tree of objects: the same bytes as the tree
// written by the JSON writer, for ids and texts of every kind, every byte value among them.
TEST(ZBMCPToolResponse, IsTheTextOfTheResponseTree) {
    std::string everyByte;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    // The empty Var is the null id. The last two strings are not valid UTF-8, so ids need the same
    // repair as texts.
    const Poco::Dynamic::Var ids[] = {
        Poco::Dynamic::Var(),    0,        -17, 2.5, true, std::string("id"), std::string("q\"\\/\n\x01é"),
        std::string("\xff\xc3"), everyByte};
    // Covers the empty text, the characters JSON must escape, valid sequences of two to four bytes
    // and broken ones. The zero byte is appended as a string of length 1, since a literal would
    // end at it.
    const std::string texts[] = {"",
                                 everyByte,
                                 "\\\\//\"\"" + everyByte.substr(0, 32) + "\x7f",
                                 "plain",
                                 R"({"name":"renamed","frame":{"x":1,"y":2}})",
                                 "quote \" backslash \\ slash / tab \t nul " + std::string(1, '\0'),
                                 "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9a",
                                 "stray \x97 and cut \xe2\x82"};
    // 9 ids, 8 texts and 2 outcomes make 144 comparisons.
    for (const Poco::Dynamic::Var& id : ids) {
        for (const std::string& text : texts) {
            for (const bool failed : {false, true}) {
                // Builds the long way the response that ToolResponseText writes directly. Members
                // are set in the order the answer has them, "type" before "text" and "content"
                // before "isError"; another order would make the bytes differ.
                Poco::JSON::Object::Ptr item = ZBMCPServer::NewObject();
                item->set("type", std::string("text"));
                item->set("text", text);
                Poco::JSON::Array::Ptr content(new Poco::JSON::Array());
                content->add(item);
                Poco::JSON::Object::Ptr result = ZBMCPServer::NewObject();
                result->set("content", content);
                result->set("isError", failed);
                const std::string tree = ZBMCPServer::ToJSONText(ZBMCPServer::MakeResultResponse(id, result));
                const std::string written = ZBMCPServer::ToolResponseText(id, text, failed);
                EXPECT_EQ(written, tree) << id.toString() << " " << text << " " << failed;
                // Equal texts could both carry a bad byte, so validity is checked on its own.
                EXPECT_TRUE(v::IsValidUTF8(written)) << written;
            }
        }
    }
}

// Every invalid sequence becomes one U+FFFD, whatever text surrounds it; a valid text is kept as it is.
TEST(ZBMCPValidUTF8, ReplacesEachInvalidSequence) {
    // The fields are std::string because one case holds a zero byte, which would cut a C string
    // short. Its lengths are given by hand: 7 bytes in, 9 out, as the one stray byte becomes the
    // three of U+FFFD.
    const struct {
        std::string text;
        std::string valid;
    } cases[] = {
        {"", ""},
        {"plain ASCII {\"a\":1}", "plain ASCII {\"a\":1}"},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9a", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\x9a"},
        {"\xff", "\xef\xbf\xbd"},
        {"\xffxyz", "\xef\xbf\xbdxyz"},
        {"abc\x97", "abc\xef\xbf\xbd"},
        {"ab\xe2\x82", "ab\xef\xbf\xbd"},
        {"ab\xe2\x82z\x80\x80", "ab\xef\xbf\xbdz\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc0\xafx", "\xef\xbf\xbdx"},
        {"\xed\xa0\x80.", "\xef\xbf\xbd."},
        {std::string("nul \0 \xc3", 7), std::string("nul \0 \xef\xbf\xbd", 9)},
    };
    // A sequence is not the same as a byte. The cut "\xe2\x82" gives one U+FFFD, as do the
    // overlong "\xc0\xaf" and the surrogate "\xed\xa0\x80", but two lone continuation bytes give
    // two.
    for (const auto& c : cases)
        EXPECT_EQ(ZBMCPServer::ValidUTF8(c.text), c.valid) << c.text;
}

// A value the writer gives up on half-way leaves nothing in the next text written.
TEST(ZBMCPToJSONText, WritesEachValueFromTheStart) {
    // The pair has no conversion to text, so the writer throws on reaching "b". By then "a" is
    // written, being first both by insertion and by name.
    Poco::JSON::Object::Ptr unwritable = ZBMCPServer::NewObject();
    unwritable->set("a", std::string("written first"));
    unwritable->set("b", Poco::Dynamic::Var(std::pair<int, int>(1, 2)));
    EXPECT_THROW(ZBMCPServer::ToJSONText(unwritable), Poco::Exception);
    Poco::JSON::Object::Ptr value = ZBMCPServer::NewObject();
    value->set("c", 3);
    // Would begin with remains of the failed object if the writer kept its text between calls.
    EXPECT_EQ(ZBMCPServer::ToJSONText(value), R"({"c":3})");
    // The same check for the tool response, with the object that cannot be written as the id. The
    // next response must again be whole.
    EXPECT_THROW(ZBMCPServer::ToolResponseText(unwritable, "t", false), Poco::Exception);
    EXPECT_EQ(
        ZBMCPServer::ToolResponseText(value, "t", false),
        R"({"jsonrpc":"2.0","id":{"c":3},"result":{"content":[{"type":"text","text":"t"}],"isError":false}})");
}

// Checks that the answer is valid UTF-8 and parses, whatever its wording. The last body carries
// its broken bytes in the id and in an argument that the tool echoes.
TEST_F(ZBMCPJSONRPCTest, AnswersInvalidUTF8WithJSON) {
    // Stray bytes in the body reach the answer through the parser's message or an echoed name.
    for (const char* body : {"\x97", "\x97\x83\"d\":3}", "{\"id\":1,\"method\":\"\xff\"}",
                             "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"\xc3\"}}",
                             "{\"id\":\"\xff\",\"method\":\"tools/"
                             "call\",\"params\":{\"name\":\"echo\",\"arguments\":{\"a\":\"\xe2\x82\"}}}"}) {
        const std::string answer = server.HandleMessage(body);
        EXPECT_TRUE(v::IsValidUTF8(answer)) << answer;
        EXPECT_NO_THROW(ParseJSON(answer)) << answer;
    }
}

} // namespace
