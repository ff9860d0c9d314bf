#pragma once

// What the MCP server needs from the running application: the document the tools work on, whether
// the editor is open (documents change only there), and the name and version it announces to a
// client. Asked on the main thread only, while a request is answered.

#include "document/ZBDocument.h"

#include <cstddef>
#include <string>
#include <vector>

class ZBMCPHost {
public:
    virtual ~ZBMCPHost() = default;

    /// The active document, or null when no document is open.
    virtual ZBDocument::Ptr GetActiveDocument() = 0;
    /// The open documents in the order of the application's list; a host of one document lists
    /// the active one.
    virtual std::vector<ZBDocument::Ptr> GetDocuments() {
        ZBDocument::Ptr active = GetActiveDocument();
        return active ? std::vector<ZBDocument::Ptr>{active} : std::vector<ZBDocument::Ptr>{};
    }
    /// The active document's position in GetDocuments.
    virtual size_t GetActiveIndex() { return 0; }
    /// True in EDITOR mode, false while the control surface plays.
    virtual bool IsEditorMode() const = 0;
    /// The product name the server gives in its answer to "initialize".
    virtual std::string GetAppName() const = 0;
    /// The product version, four numbers joined by points.
    virtual std::string GetAppVersionString() const = 0;
};
