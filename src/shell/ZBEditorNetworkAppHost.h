#pragma once

// The editor network's view of the running application (Zub): its active document and the event fired
// when another one becomes active, replacing the active document by one received from a server,
// the play-mode view's pointers, the mode switch, the Editor Network dialog and the error dialog
// for a document that could not be received. The link's events are
// delivered at once, on the main thread that runs the link. Main thread only.

#include "network/ZBEditorNetworkHost.h"

class Zub;

class ZBEditorNetworkAppHost : public ZBEditorNetworkHost {
public:
    explicit ZBEditorNetworkAppHost(Zub& app) : mApp(app) {}

    ZBDocument* GetActiveDocument() override;
    v::Event<v::VoidEventArg>& GetActiveDocumentChanged() override;
    void ReplaceActiveDocument(const ZBDocument::Ptr& document) override;
    void ResetPointers() override;
    void ReleaseControlPointers(const ZBControl* control) override;
    void NewDocument() override;
    void ToggleEditor() override;
    void ShowNetworkDialog() override;
    void ShowReceiveError(const std::string& text) override;
    v::GUI* GetGUI() override;
    /// The application's environment, which its other documents are made in too.
    const ZBDocumentEnvironment& GetDocumentEnvironment() override;

private:
    Zub& mApp;
};
