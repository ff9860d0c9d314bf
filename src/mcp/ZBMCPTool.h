#pragma once

// One entry of the MCP server's constant tool table: its name, the description the assistant
// reads, the JSON Schema of its arguments as text, its kind (which decides whether it runs while
// the control surface plays) and its handler. Handlers run on the main thread; they report a
// refusal by raising ZBMCPError. A handler answers a JSON value, or its answer already written
// (ZBMCPServer::WrittenJSON) where building the value would cost more than writing it.

#include "document/ZBDocument.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <cstdint>
#include <span>

class ZBMCPServer;

struct ZBMCPTool {
    enum Kind : int32_t {
        READ = 0,        ///< Reads only; runs in both modes.
        EDIT = 1,        ///< Changes the document; runs in EDITOR mode only.
        APPLICATION = 2, ///< Changes the application's state; runs in both modes.
    };
    using Handler = Poco::Dynamic::Var (*)(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                           const Poco::JSON::Object::Ptr& args);

    const char* name;
    const char* description;
    const char* inputSchema;
    Kind kind;
    Handler handler;

    /// The program's tool table, in the order "tools/list" gives it.
    static std::span<const ZBMCPTool> Catalogue();
};
