#pragma once

// The MCP tools that read the documents and those that change the document itself. The read tools
// change nothing and run in either mode; the document tools change the active document's size,
// colour, routing and meta data. Each takes the server, the active document and the "arguments"
// object, answers a JSON value (get_document its text, written without building the control tree
// as objects) and raises ZBMCPError with a text for the assistant. Size, colour
// and routing are one undo step each when they change something and none when they do not; a
// refused call changes nothing. The meta data is written outside the history, as the editor's
// comments dialog does, and "comments" is written after "creator", so a refused comment leaves a
// new creator in place. Main thread only.

#include "document/ZBDocument.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

class ZBMCPServer;

class ZBMCPDocumentTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    // --- Read tools

    static Poco::Dynamic::Var ListDocuments(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                            const Args& args);
    static Poco::Dynamic::Var GetDocument(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                          const Args& args);
    static Poco::Dynamic::Var GetControl(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                         const Args& args);
    static Poco::Dynamic::Var FindControls(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                           const Args& args);
    static Poco::Dynamic::Var GetSelection(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                           const Args& args);
    static Poco::Dynamic::Var GetScriptInclude(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                               const Args& args);

    // --- Document tools

    static Poco::Dynamic::Var SetDocumentSize(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);
    static Poco::Dynamic::Var SetDocumentColor(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                               const Args& args);
    static Poco::Dynamic::Var SetDocumentRouting(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                 const Args& args);
    static Poco::Dynamic::Var SetDocumentMeta(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);
};
