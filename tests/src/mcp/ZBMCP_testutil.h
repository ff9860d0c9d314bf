#pragma once

// The MCP server's test ground: a host whose documents (made in an environment of its own), mode, dialog,
// editor network client and log view the test sets and whose switches it counts, and a small tool table (a
// reader that echoes its arguments, an editor that counts its runs, a tool that fails with a library
// exception).

#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBControlFactory.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPHost.h"
#include "mcp/ZBMCPMessageForms.h"
#include "mcp/ZBMCPServer.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "views/logs/ZBLogView.h"

#include <Poco/JSON/ParseHandler.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

class TestMCPHost : public ZBMCPHost {
public:
    TestMCPHost() : document(new ZBDocument(environment)) { document->GetRoot()->SetID("root"); }
    /// Empties the documents' histories, whose steps hold their documents.
    ~TestMCPHost() override {
        for (ZBDocument::Ptr open : documents)
            open->Clear();
        if (document)
            document->Clear();
    }

    ZBDocument::Ptr GetActiveDocument() override { return document; }
    std::vector<ZBDocument::Ptr> GetDocuments() override {
        return documents.empty() ? ZBMCPHost::GetDocuments() : documents;
    }
    size_t GetActiveIndex() override { return activeIndex; }
    bool IsEditorMode() const override { return editor; }
    std::string GetAppName() const override { return "Sondrell"; }
    std::string GetAppVersionString() const override { return "1.2.3.4"; }
    void SetActiveDocument(size_t index) override {
        ++documentSwitches;
        activeIndex = index;
        if (index < documents.size())
            document = documents[index];
    }
    bool IsDialogShown() const override { return dialog; }
    v::Config* GetConfig() const override { return config; }
    /// A switch to the editor turns a client off, as the application's does.
    void ToggleEditor() override {
        ++modeSwitches;
        if (stuck)
            return;
        editor = !editor;
        if (editor)
            networkClient = connected = false;
    }
    bool IsEditorNetworkClient() const override { return networkClient; }
    bool IsEditorNetworkConnected() const override { return networkClient && connected; }
    void TurnEditorNetworkOff() override {
        ++networkOffs;
        networkClient = connected = false;
    }
    void ToggleLogView() override {
        logView = logView ? ZBLogView::Ptr() : ZBLogView::Ptr(new ZBLogView(nullptr, 0));
    }
    ZBLogView* GetLogView() override { return logView.get(); }
    ZBEditorDocumentView* GetEditorDocumentView() override { return editorView; }

    /// The environment the host's documents are made in, whose settings they read (the host
    /// hands its own store, config, to the tools), and whose scripts get the script API as the
    /// application's do.
    zbtest::WithScriptAPI<ZBTestEnvironment> environment;
    ZBDocument::Ptr document;
    /// The open documents when a test opens several; the active one is also "document".
    std::vector<ZBDocument::Ptr> documents;
    size_t activeIndex = 0;
    bool editor = true;
    /// A modal dialog shows.
    bool dialog = false;
    /// The mode switch stops at a dialog and changes nothing.
    bool stuck = false;
    bool networkClient = false;
    bool connected = false;
    ZBLogView::Ptr logView;
    ZBEditorDocumentView* editorView = nullptr;
    /// The application's settings store the tools read and write; none by default.
    v::Config* config = nullptr;
    int documentSwitches = 0;
    int modeSwitches = 0;
    int networkOffs = 0;
};

/// A control made with the editor's defaults, its id and name fixed, appended to the parent.
inline ZBControl::Ptr AddControl(ZBControl::Ptr parent, ZBControlType::Type type, const std::string& id,
                                 const std::string& name) {
    ZBControl::Ptr control = ZBControlFactory::CreateControl(type);
    control->SetID(id);
    control->SetName(name);
    parent->AddChild(control);
    return control;
}

inline int gTestEditRuns = 0;

inline const ZBMCPTool kTestTools[] = {
    {"echo", "Gives its arguments back.", R"({"type":"object","properties":{}})", ZBMCPTool::READ,
     [](ZBMCPServer&, const ZBDocument::Ptr&, const Poco::JSON::Object::Ptr& args) -> Poco::Dynamic::Var {
         return args;
     }},
    {"edit", "Counts its runs.",
     R"({"type":"object","properties":{"n":{"type":"integer"}},"required":["n"]})", ZBMCPTool::EDIT,
     [](ZBMCPServer&, const ZBDocument::Ptr&, const Poco::JSON::Object::Ptr& args) -> Poco::Dynamic::Var {
         ++gTestEditRuns;
         Poco::JSON::Object::Ptr result = ZBMCPServer::NewObject();
         result->set("n", ZBMCPServer::GetIndex(args, "n", 3));
         return result;
     }},
    {"broken", "Fails.", R"({"type":"object","properties":{}})", ZBMCPTool::APPLICATION,
     [](ZBMCPServer&, const ZBDocument::Ptr&, const Poco::JSON::Object::Ptr&) -> Poco::Dynamic::Var {
         throw Poco::InvalidArgumentException("no good");
     }},
};

/// The JSON value of a text.
inline Poco::Dynamic::Var ParseJSON(const std::string& text) {
    Poco::JSON::Parser parser;
    return parser.parse(text);
}

/// The JSON value of a text, objects keeping their members in the order of the text.
inline Poco::Dynamic::Var ParseJSONInOrder(const std::string& text) {
    Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(true));
    return parser.parse(text);
}

/// Two JSON values alike: the same members (in any order) and items, numbers equal as floats.
inline bool JSONEqual(const Poco::Dynamic::Var& a, const Poco::Dynamic::Var& b) {
    using Object = Poco::JSON::Object::Ptr;
    using Array = Poco::JSON::Array::Ptr;
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    if (a.type() == typeid(Object) || b.type() == typeid(Object)) {
        if (a.type() != b.type())
            return false;
        const Object x = a.extract<Object>(), y = b.extract<Object>();
        if (x->size() != y->size())
            return false;
        for (const auto& [key, value] : *x) {
            if (!y->has(key) || !JSONEqual(value, y->get(key)))
                return false;
        }
        return true;
    }
    if (a.type() == typeid(Array) || b.type() == typeid(Array)) {
        if (a.type() != b.type())
            return false;
        const Array x = a.extract<Array>(), y = b.extract<Array>();
        if (x->size() != y->size())
            return false;
        for (unsigned i = 0; i < x->size(); ++i) {
            if (!JSONEqual(x->get(i), y->get(i)))
                return false;
        }
        return true;
    }
    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.extract<std::string>() == b.extract<std::string>();
    if (a.isBoolean() || b.isBoolean())
        return a.isBoolean() && b.isBoolean() && a.convert<bool>() == b.convert<bool>();
    return a.isNumeric() && b.isNumeric() && a.convert<float>() == b.convert<float>();
}

/// The answer of one tool call made through the message handler: whether it failed, and its text.
struct ToolAnswer {
    bool failed = true;
    std::string text;

    /// The text decoded, objects in the order of the text.
    Poco::Dynamic::Var Value() const { return ParseJSONInOrder(text); }
    Poco::JSON::Object::Ptr Object() const { return Value().extract<Poco::JSON::Object::Ptr>(); }
    Poco::JSON::Array::Ptr Array() const { return Value().extract<Poco::JSON::Array::Ptr>(); }
};

inline ToolAnswer CallTool(ZBMCPServer& server, const std::string& name, const std::string& arguments) {
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + name +
                             R"(","arguments":)" + (arguments.empty() ? std::string("{}") : arguments) + "}}";
    const Poco::JSON::Object::Ptr result =
        ParseJSON(server.HandleMessage(body)).extract<Poco::JSON::Object::Ptr>()->getObject("result");
    ToolAnswer answer;
    if (!result)
        return answer;
    answer.failed = result->getValue<bool>("isError");
    answer.text = result->getArray("content")->getObject(0)->getValue<std::string>("text");
    return answer;
}

/// The member names of an object, in its order.
inline std::vector<std::string> MemberNames(const Poco::JSON::Object::Ptr& object) {
    return object->getNames();
}

/// One tool call of a table and what it must answer: a JSON value, or "!" and the refusal's text.
struct ToolCase {
    const char* tool;
    const char* args;
    const char* expected;
};

/// Runs a table in order and reports each case that answers otherwise.
inline void RunToolCases(ZBMCPServer& server, std::span<const ToolCase> cases) {
    for (const ToolCase& c : cases) {
        const ToolAnswer answer = CallTool(server, c.tool, c.args);
        const std::string expected = c.expected;
        if (!expected.empty() && expected.front() == '!') {
            EXPECT_TRUE(answer.failed) << c.tool << " " << c.args << " answered " << answer.text;
            EXPECT_EQ(answer.text, expected.substr(1)) << c.tool << " " << c.args;
        } else {
            EXPECT_FALSE(answer.failed) << c.tool << " " << c.args << " failed: " << answer.text;
            if (!answer.failed)
                EXPECT_TRUE(JSONEqual(answer.Value(), ParseJSON(expected)))
                    << c.tool << " " << c.args << "\n answered " << answer.text << "\n expected " << expected;
        }
    }
}

// Tools that reach the edit scope and the message forms the way the editing tools of the table
// do, so that their tests go through the message handler too.
/// The control named by the "id" argument.
inline ZBControl::Ptr ControlOfID(const ZBDocument::Ptr& document, const Poco::JSON::Object::Ptr& args) {
    return ZBMCPServer::FindControl(document,
                                    ZBMCPServer::ToString(ZBMCPServer::GetArgument(args, "id"), "id"));
}

inline Poco::Dynamic::Var TestSetProperties(ZBMCPServer&, const ZBDocument::Ptr& document,
                                            const Poco::JSON::Object::Ptr& args) {
    const ZBControl::Ptr control = ControlOfID(document, args);
    ZBMCPEditScope scope(document, false);
    scope.SetControlProperties(control, ZBMCPServer::GetObject(args, "properties"));
    scope.Commit();
    return ZBMCPForms::ControlTreeToJSON(*control, 0);
}

inline Poco::Dynamic::Var TestValidate(ZBMCPServer&, const ZBDocument::Ptr& document,
                                       const Poco::JSON::Object::Ptr& args) {
    const size_t minimum = static_cast<size_t>(ZBMCPServer::GetInt(args, "minimum", 1));
    return ZBMCPForms::ControlListToJSON(ZBMCPEditScope::ValidateControlList(document, args, minimum));
}

// Gives each listed control of one GROUP its frame of the "frames" list, as one step.
inline Poco::Dynamic::Var TestApplyFrames(ZBMCPServer&, const ZBDocument::Ptr& document,
                                          const Poco::JSON::Object::Ptr& args) {
    const ZBControl::ControlList controls = ZBMCPEditScope::ValidateControlList(document, args, 1);
    const Poco::JSON::Array::Ptr given = ZBMCPServer::GetArray(args, "frames");
    std::vector<v::Rectangle<float>> frames;
    for (size_t i = 0; i < controls.size(); ++i)
        frames.push_back(ZBMCPForms::ParseRectangle(given->get(static_cast<unsigned>(i)), "frames",
                                                    controls[i]->GetFrame()));
    ZBMCPEditScope scope(document, false);
    scope.ApplyFrames(controls, frames);
    scope.Commit();
    return ZBMCPForms::ControlListToJSON(controls);
}

inline Poco::Dynamic::Var TestRequireClosed(ZBMCPServer&, const ZBDocument::Ptr& document,
                                            const Poco::JSON::Object::Ptr& args) {
    const ZBControl::Ptr control = ControlOfID(document, args);
    ZBMCPEditScope::RequireNotOpenInEditor(document, *control);
    return ZBMCPServer::NewObject();
}

// Patches a copy of one message with the input form; answers whether it differs from the stored
// one and the copy's entry form. The stored message is never touched.
inline Poco::Dynamic::Var TestApplyMessage(ZBMCPServer&, const ZBDocument::Ptr& document,
                                           const Poco::JSON::Object::Ptr& args) {
    const ZBControl::Ptr control = ControlOfID(document, args);
    const std::string kind = ZBMCPServer::ToString(ZBMCPServer::GetArgument(args, "kind"), "kind");
    const Poco::JSON::Object::Ptr message = ZBMCPServer::GetObject(args, "message");
    Poco::JSON::Object::Ptr result = ZBMCPServer::NewObject();
    auto answer = [&](const auto& stored, auto copy, auto apply, auto write) {
        apply(document, message, *copy);
        result->set("changed", *copy != *stored);
        result->set("message", write(*control, *copy, 0));
        return result;
    };
    using F = ZBMCPMessageForms;
    if (kind == "midi") {
        const auto& stored = control->GetMIDIMessages().at(0);
        return answer(stored, v::RefPtr<ZBMIDIMessageDesc>(new ZBMIDIMessageDesc(*stored)),
                      &F::ApplyMIDIMessageJSON, &F::MIDIMessageEntryToJSON);
    }
    if (kind == "osc") {
        const auto& stored = control->GetOSCMessages().at(0);
        return answer(stored, v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc(*stored)),
                      &F::ApplyOSCMessageJSON, &F::OSCMessageEntryToJSON);
    }
    if (kind == "local") {
        const auto& stored = control->GetLocalMessages().at(0);
        return answer(stored, v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc(*stored)),
                      &F::ApplyLocalMessageJSON, &F::LocalMessageEntryToJSON);
    }
    const auto& stored = control->GetGamePadMessages().at(0);
    return answer(stored, v::RefPtr<ZBGamePadMessageDesc>(new ZBGamePadMessageDesc(*stored)),
                  &F::ApplyGamePadMessageJSON, &F::GamePadMessageEntryToJSON);
}

/// The program's tool table followed by the test tools above.
inline std::span<const ZBMCPTool> CatalogueWithTestTools() {
    static const std::vector<ZBMCPTool> tools = [] {
        std::vector<ZBMCPTool> all(ZBMCPTool::Catalogue().begin(), ZBMCPTool::Catalogue().end());
        const char* schema = R"({"type":"object","properties":{}})";
        all.push_back({"test_set_properties", "", schema, ZBMCPTool::EDIT, &TestSetProperties});
        all.push_back({"test_validate", "", schema, ZBMCPTool::EDIT, &TestValidate});
        all.push_back({"test_apply_frames", "", schema, ZBMCPTool::EDIT, &TestApplyFrames});
        all.push_back({"test_require_closed", "", schema, ZBMCPTool::EDIT, &TestRequireClosed});
        all.push_back({"test_apply_message", "", schema, ZBMCPTool::EDIT, &TestApplyMessage});
        return all;
    }();
    return tools;
}

/// A document for the tool tests: under the root "root" a fader "f1" named fader1, an empty group
/// "g", a group "outer" holding a group "inner" with a fader "f2", a pager "p" and a grid "grid";
/// fader "f2" and group "outer" are both named "shared", as is a box "b" inside "inner".
struct ZBMCPDocumentFixture : ::testing::Test {
    ZBMCPDocumentFixture() {
        root = host.document->GetRoot();
        fader = AddControl(root, ZBControlType::FADER, "f1", "fader1");
        group = AddControl(root, ZBControlType::GROUP, "g", "group1");
        outer = AddControl(root, ZBControlType::GROUP, "outer", "shared");
        inner = AddControl(outer, ZBControlType::GROUP, "inner", "inner");
        nested = AddControl(inner, ZBControlType::FADER, "f2", "shared");
        box = AddControl(inner, ZBControlType::BOX, "b", "shared");
        pager = AddControl(root, ZBControlType::PAGER, "p", "pager1");
        grid = AddControl(root, ZBControlType::GRID, "grid", "grid1");
    }
    ~ZBMCPDocumentFixture() override { host.document->Clear(); }

    ToolAnswer Call(const std::string& tool, const std::string& args = "{}") {
        return CallTool(server, tool, args);
    }

    TestMCPHost host;
    ZBMCPServer server{host, CatalogueWithTestTools()};
    ZBControl::Ptr root, fader, group, outer, inner, nested, box, pager, grid;
};

/// A call, what it answers (as in ToolCase), and whether it leaves a new step on top of the
/// document's history.
struct HistoryCase {
    const char* tool;
    const char* args;
    const char* expected;
    bool step;
};

/// Runs a table in order on the host's active document and reports each case that answers
/// otherwise or records a step where it should not (or none where it should).
inline void RunHistoryCases(ZBMCPServer& server, ZBDocument& document, std::span<const HistoryCase> cases) {
    for (const HistoryCase& c : cases) {
        const v::UndoableAction::Ptr top = document.GetUndoManager().GetUndoAction();
        const ToolCase call{c.tool, c.args, c.expected};
        RunToolCases(server, std::span<const ToolCase>(&call, 1));
        EXPECT_EQ(document.GetUndoManager().GetUndoAction() != top, c.step) << c.tool << " " << c.args;
    }
}
