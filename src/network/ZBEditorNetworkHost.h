#pragma once

// What the editor network needs of the application around it, as an interface: the active document
// and the event fired when another one becomes active, putting a received document in its place,
// the play-mode view's pointers, the mode switch and the Editor Network dialog, telling the user of
// a document that could not be received, the queue the link's connected and error events are
// delivered on, and the clock of its heartbeats and time-outs. The application installs its own
// host; tests use ZBEditorNetworkHost itself, which keeps a document of its own. Main thread only.

#include "document/ZBDocument.h"
#include "v_events/v_Event.h"

#include <Poco/Timestamp.h>

namespace v {
class GUI;
} // namespace v

class ZBEditorNetworkHost {
public:
    ZBEditorNetworkHost() = default;
    ZBEditorNetworkHost(const ZBEditorNetworkHost&) = delete;
    ZBEditorNetworkHost& operator=(const ZBEditorNetworkHost&) = delete;
    virtual ~ZBEditorNetworkHost() = default;

    /// The document the server follows and the client edits; null when there is none.
    virtual ZBDocument* GetActiveDocument() { return mDocument.get(); }
    /// Fired whenever another document becomes the active one.
    virtual v::Event<v::VoidEventArg>& GetActiveDocumentChanged() { return mActiveDocumentChanged; }
    /// Puts the document in the place of the active one; fires the active-document event.
    virtual void ReplaceActiveDocument(const ZBDocument::Ptr& document) {
        mDocument = document;
        mActiveDocumentChanged.Notify(this);
    }
    /// The play-mode view forgets every captured pointer.
    virtual void ResetPointers() {}
    /// The play-mode view releases the pointers captured by one control.
    virtual void ReleaseControlPointers(const ZBControl* /*control*/) {}
    /// Makes a new, empty document the active one (before this instance becomes a client).
    virtual void NewDocument() {}
    /// Switches between the editor and play mode.
    virtual void ToggleEditor() {}
    /// Opens the Editor Network dialog (again, after one of its warnings).
    virtual void ShowNetworkDialog() {}
    /// Tells the user that the server's document could not be received, with the reason; nothing
    /// by default.
    virtual void ShowReceiveError(const std::string& /*text*/) {}
    /// The GUI the Editor Network dialog and its warnings are shown on; none by default.
    virtual v::GUI* GetGUI() { return nullptr; }
    /// Where the connected and error events are delivered; null delivers them at once.
    virtual v::EventQueue* GetEventQueue() { return nullptr; }
    /// The time the heartbeats and time-outs are measured in.
    virtual Poco::Timestamp Now() { return Poco::Timestamp(); }
    /// The environment the documents received from a server are made in (kept by the host); by
    /// default that of working without an application.
    virtual const ZBDocumentEnvironment& GetDocumentEnvironment() {
        return ZBDocumentEnvironment::NoApplication();
    }

private:
    ZBDocument::Ptr mDocument;
    v::Event<v::VoidEventArg> mActiveDocumentChanged;
};
