#pragma once

// The MCP tools that edit the active document's shared scripts: add, delete, move, rename and set
// the source. Each checks all of its arguments first, then records at most one bare document step
// of the editor's own shared-script action (ZBMCPEditScope::ApplyAndPush); a call that changes
// nothing (a move onto the same place, the same name, the same source) records nothing. The
// actions reload the scripts of the controls that asked for the names they touch. Names are
// unique under byte comparison and never empty. Every refusal is a ZBMCPError. Main thread only,
// inside a tool call.

#include "document/ZBDocument.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <string>

class ZBMCPServer;

class ZBMCPScriptIncludeTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    /// The form without source of the new shared script; without "name" the first free
    /// "Shared Script <n>" counting on from the number of shared scripts.
    static Poco::Dynamic::Var AddScriptInclude(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                               const Args& args);
    /// The undo state.
    static Poco::Dynamic::Var DeleteScriptInclude(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                  const Args& args);
    /// The names in list order after the move.
    static Poco::Dynamic::Var MoveScriptInclude(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                const Args& args);
    /// The form without source under the new name.
    static Poco::Dynamic::Var RenameScriptInclude(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                  const Args& args);
    /// The form without source.
    static Poco::Dynamic::Var SetScriptIncludeSource(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                     const Args& args);

    /// The shared script of exactly that name, or "Shared script not found: '<name>'".
    static ZBScriptInclude::Ptr GetScriptInclude(const ZBDocument& document, const std::string& name);
    /// Refuses an empty name and a name in use.
    static void CheckScriptIncludeName(const ZBDocument& document, const std::string& name);
};
