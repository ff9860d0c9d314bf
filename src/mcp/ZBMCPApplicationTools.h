#pragma once

// The MCP tools that act on the application rather than on one document's contents: switching the
// active document and the mode, undo and redo on the history the editor shares, and the log view
// (its state, opening and closing it, its tab and time stamps, reading, clearing and marking its
// logs). They reach the application, and its open ZBLogView, through the server's host. The active
// document and the mode are never switched while a modal dialog shows, and switching to the editor
// as a connected editor network client needs the caller's "disconnect": true. Every refusal is a
// ZBMCPError and comes before anything changes, except that a mode switch stopped by a dialog
// leaves what the switch did. Main thread only, inside a tool call.

#include "document/ZBDocument.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <string>

class ZBLogView;
class ZBMCPHost;
class ZBMCPServer;
namespace v {
class GUITabPanel;
} // namespace v

class ZBMCPApplicationTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    /// By "index" or by "name" (trimmed, without ASCII case), exactly one; the document list.
    static Poco::Dynamic::Var SetActiveDocument(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                const Args& args);
    /// "EDITOR" or "CONTROL_SURFACE" in any ASCII case; {"note"?, "mode"}.
    static Poco::Dynamic::Var SetMode(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args& args);
    /// Through the editor's view of the document when its selected tab shows it; the undo state.
    static Poco::Dynamic::Var Undo(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args& args);
    static Poco::Dynamic::Var Redo(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args& args);

    // --- Log view

    static Poco::Dynamic::Var GetLogViewState(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);
    static Poco::Dynamic::Var SetLogView(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                         const Args& args);
    /// The newest lines of one tab, oldest first.
    static Poco::Dynamic::Var GetLog(ZBMCPServer& server, const ZBDocument::Ptr& document, const Args& args);
    static Poco::Dynamic::Var ClearLog(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                       const Args& args);
    static Poco::Dynamic::Var InsertLogMarker(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);

    /// The host's open log view, or the refusal that asks to open it.
    static ZBLogView& GetLogView(ZBMCPHost& host);
    /// The log view's tab panel, or "The log view has no tabs".
    static v::GUITabPanel& GetLogTabPanel(const ZBLogView& view);
    /// The first tab whose label equals the name trimmed, without ASCII case.
    static int FindLogTab(const v::GUITabPanel& panel, const std::string& name);
    static Poco::JSON::Array::Ptr LogTabsToJSON(const v::GUITabPanel& panel);
    /// {"visible"} when closed; open: {"visible","tabs","tab","logging","timestamps"}, the last
    /// from the host's settings store (false without one).
    static Poco::JSON::Object::Ptr LogViewStateToJSON(ZBMCPHost& host);
    /// The lines of a text as a line reader gives them: no empty line after a final line feed.
    static std::vector<std::string> SplitLines(const std::string& text);
};
