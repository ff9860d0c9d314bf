/*
 * Connects the editor network to the running application by passing each request on to mApp.
 * Requests about pointers are dropped while there is no control surface view, and the GUI is null
 * while there is no main window. No result is stored between calls.
 */
#include "shell/ZBEditorNetworkAppHost.h"

#include "editor/ZBNotifications.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/Zub.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_display/v_Display.h"

ZBDocument* ZBEditorNetworkAppHost::GetActiveDocument() {
    // The pointer carries no ownership and may be null or outdated after the active document is
    // replaced.
    return mApp.GetActiveDocument().get();
}

v::Event<v::VoidEventArg>& ZBEditorNetworkAppHost::GetActiveDocumentChanged() {
    return mApp.ActiveDocumentChanged;
}

void ZBEditorNetworkAppHost::ReplaceActiveDocument(const ZBDocument::Ptr& document) {
    mApp.ReplaceActiveDocument(document);
}

void ZBEditorNetworkAppHost::ResetPointers() {
    if (ZBControlSurfaceView* view = mApp.GetControlSurfaceView())
        view->ResetPointers();
}

void ZBEditorNetworkAppHost::ReleaseControlPointers(const ZBControl* control) {
    if (ZBControlSurfaceView* view = mApp.GetControlSurfaceView())
        view->ReleaseControlPointers(control);
}

void ZBEditorNetworkAppHost::NewDocument() {
    mApp.NewDocument();
}

void ZBEditorNetworkAppHost::ToggleEditor() {
    mApp.ToggleEditor();
}

void ZBEditorNetworkAppHost::ShowNetworkDialog() {
    mApp.GetNotificationQueue()->Post(new ZBEditorNetworkDialogNotification());
}

void ZBEditorNetworkAppHost::ShowReceiveError(const std::string& text) {
    mApp.ShowErrorDialog(text);
}

v::GUI* ZBEditorNetworkAppHost::GetGUI() {
    v::Display* display = mApp.GetMainDisplay();
    return display != nullptr ? display->GetGUI() : nullptr;
}

const ZBDocumentEnvironment& ZBEditorNetworkAppHost::GetDocumentEnvironment() {
    // The editor host itself plays the environment's role, so its reference converts directly and
    // no separate object is made.
    return mApp.GetEditorHost();
}
