#pragma once

// The MCP server's test ground: a host whose document and mode the test sets, and a small tool
// table (a reader that echoes its arguments, an editor that counts its runs, a tool that fails with
// a library exception).

#include "editor/ZBControlFactory.h"
#include "mcp/ZBMCPHost.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/JSON/Parser.h>

#include <string>

class TestMCPHost : public ZBMCPHost {
public:
    TestMCPHost() : document(new ZBDocument()) { document->GetRoot()->SetID("root"); }

    ZBDocument::Ptr GetActiveDocument() override { return document; }
    bool IsEditorMode() const override { return editor; }
    std::string GetAppName() const override { return "Sondrell"; }
    std::string GetAppVersionString() const override { return "1.2.3.4"; }

    ZBDocument::Ptr document;
    bool editor = true;
};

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
