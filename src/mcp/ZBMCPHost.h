#pragma once

// What the MCP server needs from the running application: the document the tools work on, whether
// the editor is open (documents change only there), the name and version it announces to a
// client, and the application state its application tools read and switch (the active document,
// the mode, a modal dialog, the editor network client, the log view, the editor's document view,
// the settings store), and the main thread's event queue, which a queued request wakes.
// The defaults are those of a host without a window: nothing to switch and no dialog. Asked on the
// main thread only, while a request is answered.

#include "document/ZBDocument.h"

#include <cstddef>
#include <string>
#include <vector>

class ZBEditorDocumentView;
class ZBLogView;
namespace v {
class Config;
class EventQueue;
} // namespace v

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

    // --- Application state

    /// Makes the document at the index active and selects its editor tab.
    virtual void SetActiveDocument(size_t /*index*/) {}
    /// True while the main window shows a modal dialog.
    virtual bool IsDialogShown() const { return false; }
    /// Switches between EDITOR and CONTROL_SURFACE mode; the switch may stop at a dialog.
    virtual void ToggleEditor() {}
    /// True while this instance is an editor network client, connected or not.
    virtual bool IsEditorNetworkClient() const { return false; }
    /// True while that client is connected to an editor.
    virtual bool IsEditorNetworkConnected() const { return false; }
    /// Sets the editor network state to OFF.
    virtual void TurnEditorNetworkOff() {}
    /// Opens the log view when it is closed, closes and discards it when it is open.
    virtual void ToggleLogView() {}
    /// The open log view, or null while it is closed (always, by default).
    virtual ZBLogView* GetLogView() { return nullptr; }
    /// The editor's view of the document its selected tab shows, or null.
    virtual ZBEditorDocumentView* GetEditorDocumentView() { return nullptr; }
    /// The application's settings store, which the log view's tools read and write; none by
    /// default.
    virtual v::Config* GetConfig() const { return nullptr; }
    /// The main thread's event queue: the server's request event is bound to it, so that a request
    /// a handler thread queues ends the main loop's wait. None by default (nothing is woken).
    virtual v::EventQueue* GetEventQueue() { return nullptr; }
};
