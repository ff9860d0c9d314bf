#pragma once

// What the MCP server needs from the running application: the document the tools work on, whether
// the editor is open (documents change only there), and the name and version it announces to a
// client. Asked on the main thread only, while a request is answered.

#include "document/ZBDocument.h"

#include <string>

class ZBMCPHost {
public:
    virtual ~ZBMCPHost() = default;

    /// The active document, or null when no document is open.
    virtual ZBDocument::Ptr GetActiveDocument() = 0;
    /// True in EDITOR mode, false while the control surface plays.
    virtual bool IsEditorMode() const = 0;
    /// The product name the server gives in its answer to "initialize".
    virtual std::string GetAppName() const = 0;
    /// The product version, four numbers joined by points.
    virtual std::string GetAppVersionString() const = 0;
};
