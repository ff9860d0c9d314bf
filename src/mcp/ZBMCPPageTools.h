#pragma once

// The MCP tools that add, delete and reorder the pages of a PAGER, through the editor's own page
// actions inside an edit scope: a changing call is one step that also brings back the editor's
// container, page and selection when undone; a move onto the same place records nothing. The
// last page is never deleted, nor a page that is or holds the control opened in the editor. Every
// refusal is a ZBMCPError and comes before the document changes. Main thread only, inside a tool
// call.

#include "document/ZBDocument.h"
#include "model/ZBControl.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

class ZBMCPServer;

class ZBMCPPageTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    /// The compact form of the new page.
    static Poco::Dynamic::Var AddPage(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args& args);
    /// The compact form of the pager with its pages.
    static Poco::Dynamic::Var DeletePage(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                         const Args& args);
    /// The compact form of the pager with its pages.
    static Poco::Dynamic::Var MovePage(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                       const Args& args);

    /// The PAGER of "pagerID", or "Control '<id>' is not a PAGER".
    static ZBControl::Ptr GetPager(const ZBDocument::Ptr& document, const Args& args);
};
