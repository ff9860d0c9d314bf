// The program's tool table as "tools/list" gives it and as "tools/call" applies each tool's kind.
#include "ZBMCP_testutil.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the program's own tool table, which the server uses when it is built from the host alone.
// One test pins the names, order, schemas and hints of the list; the other calls each listed tool
// without arguments, first outside editor mode and then without a document, and looks at which
// ones refuse. Call sends the request and unwraps its "result", and Text takes the message out of
// that. The host's fields are set directly between the calls.
class ZBMCPToolTest : public ::testing::Test {
protected:
    /// The result of "tools/call" of the tool without arguments.
    Poco::JSON::Object::Ptr Call(const std::string& name) {
        // The name goes into the JSON unescaped and must be one of the table's. An unknown name is
        // answered with "error" instead of "result", which would make the returned pointer null.
        return ParseJSON(server.HandleMessage(R"({"id":1,"method":"tools/call","params":{"name":")" + name +
                                              "\"}}"))
            .extract<Poco::JSON::Object::Ptr>()
            ->getObject("result");
    }
    // Needs a result that is not null; reads the first content item, where a tool's answer has its
    // text.
    static std::string Text(const Poco::JSON::Object::Ptr& result) {
        return result->getArray("content")->getObject(0)->getValue<std::string>("text");
    }

    // Comes before the server, which is built from it and must be destroyed first.
    TestMCPHost host;
    ZBMCPServer server{host};
};

// The order counts, not just the set of names. A new tool needs its name at its place in this
// list, and also in readOnly when it is of the READ kind.
TEST_F(ZBMCPToolTest, ListsTheFortyOneToolsInOrderWithTheirHints) {
    const char* const names[] = {"get_document",
                                 "get_control",
                                 "find_controls",
                                 "get_selection",
                                 "get_script_include",
                                 "set_document_size",
                                 "set_document_color",
                                 "set_document_routing",
                                 "set_document_meta",
                                 "add_script_include",
                                 "delete_script_include",
                                 "move_script_include",
                                 "rename_script_include",
                                 "set_script_include_source",
                                 "create_control",
                                 "delete_controls",
                                 "move_control",
                                 "group_controls",
                                 "ungroup_controls",
                                 "align_controls",
                                 "distribute_controls",
                                 "set_control_properties",
                                 "set_control_frame",
                                 "set_control_value",
                                 "add_page",
                                 "delete_page",
                                 "move_page",
                                 "add_message",
                                 "update_message",
                                 "remove_message",
                                 "move_message",
                                 "undo",
                                 "redo",
                                 "get_log_view",
                                 "set_log_view",
                                 "get_log",
                                 "clear_log",
                                 "insert_log_marker",
                                 "set_mode",
                                 "list_documents",
                                 "set_active_document"};
    const std::set<std::string> readOnly = {"get_document",  "get_control",        "find_controls",
                                            "get_selection", "get_script_include", "get_log_view",
                                            "get_log",       "list_documents"};
    Poco::JSON::Array::Ptr tools = server.ListTools()->getArray("tools");
    // Stops the test on a mismatch, because the loop uses the same index for names and a longer
    // list would read past its end.
    ASSERT_EQ(tools->size(), std::size(names));
    for (unsigned i = 0; i < tools->size(); ++i) {
        Poco::JSON::Object::Ptr tool = tools->getObject(i);
        // The names come in the order of the object, so this checks the order of the members as
        // well as their presence.
        EXPECT_EQ(tool->getNames(),
                  (std::vector<std::string>{"name", "description", "inputSchema", "annotations"}))
            << i;
        EXPECT_EQ(tool->getValue<std::string>("name"), names[i]);
        EXPECT_FALSE(tool->getValue<std::string>("description").empty()) << names[i];
        Poco::JSON::Object::Ptr schema = tool->getObject("inputSchema");
        ASSERT_TRUE(schema) << names[i];
        EXPECT_EQ(schema->getValue<std::string>("type"), "object") << names[i];
        ASSERT_TRUE(schema->getObject("properties")) << names[i];
        // "required" may be absent, but when it is there it must not be empty.
        if (schema->has("required")) {
            // Every required argument is one of the described ones.
            Poco::JSON::Array::Ptr required = schema->getArray("required");
            ASSERT_TRUE(required && required->size() > 0) << names[i];
            for (unsigned r = 0; r < required->size(); ++r)
                EXPECT_TRUE(schema->getObject("properties")->has(required->getElement<std::string>(r)))
                    << names[i];
        }
        Poco::JSON::Object::Ptr annotations = tool->getObject("annotations");
        EXPECT_EQ(annotations->getNames(),
                  (std::vector<std::string>{"readOnlyHint", "destructiveHint", "openWorldHint"}));
        EXPECT_EQ(annotations->getValue<bool>("readOnlyHint"), readOnly.contains(names[i])) << names[i];
        // Holds for the deleting and clearing tools too, such as delete_controls and clear_log.
        EXPECT_FALSE(annotations->getValue<bool>("destructiveHint")) << names[i];
        EXPECT_FALSE(annotations->getValue<bool>("openWorldHint")) << names[i];
    }
    // Index 3 is get_selection, which takes no arguments. Its schema still has an empty
    // "properties" object.
    EXPECT_EQ(ZBMCPServer::ToJSONText(tools->getObject(3)->get("inputSchema")),
              R"({"properties":{},"type":"object"})");
    const std::string list = server.HandleMessage(R"({"id":1,"method":"tools/list"})");
    // A second request must give the same text, so answering the first one may not alter the list.
    EXPECT_EQ(server.HandleMessage(R"({"id":1,"method":"tools/list"})"), list);
}

// Tools are called without arguments, so many may fail for that reason. Only the exact refusal
// text counts as a refusal, which keeps the two apart.
TEST_F(ZBMCPToolTest, RefusesEditingToolsWhileTheSurfacePlaysAndEveryToolWithoutADocument) {
    const std::string controlSurface = "Sondrell is in CONTROL_SURFACE mode, the document can only be "
                                       "changed in EDITOR mode. Ask the user whether "
                                       "to switch to the editor (set_mode), then retry.";
    host.editor = false;
    std::set<std::string> refused;
    Poco::JSON::Array::Ptr tools = server.ListTools()->getArray("tools");
    for (unsigned i = 0; i < tools->size(); ++i) {
        const std::string name = tools->getObject(i)->getValue<std::string>("name");
        Poco::JSON::Object::Ptr result = Call(name);
        // The mode has to stay off through the whole loop. set_active_document comes after
        // set_mode in the list, so its refusal also shows that set_mode without arguments did not
        // switch the mode.
        if (Text(result) == controlSurface) {
            EXPECT_TRUE(result->getValue<bool>("isError"));
            refused.insert(name);
        }
    }
    // Of the 41 tools, 8 only read and 4 act on the application (set_mode, set_log_view, clear_log
    // and insert_log_marker), which leaves 29 that edit.
    EXPECT_EQ(refused.size(), 29u);
    for (const char* name : {"undo", "redo", "set_active_document", "set_document_meta", "create_control"})
        EXPECT_TRUE(refused.contains(name)) << name;
    // set_mode must stay usable here, since the refusal text names it as the way back to the
    // editor.
    for (const char* name :
         {"set_mode", "set_log_view", "clear_log", "insert_log_marker", "get_document", "list_documents"})
        EXPECT_FALSE(refused.contains(name)) << name;

    // Back in editor mode, so that the mode cannot be the reason for the refusals below.
    host.editor = true;
    host.document = nullptr;
    for (unsigned i = 0; i < tools->size(); ++i) {
        const std::string name = tools->getObject(i)->getValue<std::string>("name");
        Poco::JSON::Object::Ptr result = Call(name);
        // Without a document even set_mode and list_documents refuse, and the text is the same for
        // all, ahead of any complaint about arguments.
        EXPECT_EQ(Text(result), "No active document") << name;
        EXPECT_TRUE(result->getValue<bool>("isError")) << name;
    }
}

} // namespace
