/*
 * Forwards document, pointer, mode and dialog requests to the application behind mApp. No method
 * stores a result, so each answer reflects the application at the time of the call.
 */
#include "shell/ZBEditorLinkAppHost.h"

#include "editor/ZBNotifications.h"
#include "shell/Zub.h"
#include "surface/ZBControlSurfaceView.h"
#include "v/v_Display.h"

ZBDocument* ZBEditorLinkAppHost::GetActiveDocument() {
    // The bare pointer carries no ownership, so a caller that needs the document beyond a
    // replacement must take its own reference.
    return mApp.GetActiveDocument().get();
}

v::Event<v::VoidEventArg>& ZBEditorLinkAppHost::GetActiveDocumentChanged() {
    return mApp.ActiveDocumentChanged;
}

void ZBEditorLinkAppHost::ReplaceActiveDocument(const ZBDocument::Ptr& document) {
    mApp.ReplaceActiveDocument(document);
}

void ZBEditorLinkAppHost::ResetPointers() {
    // Without a control surface view the request does nothing.
    if (ZBControlSurfaceView* view = mApp.GetControlSurfaceView())
        view->ResetPointers();
}

void ZBEditorLinkAppHost::ReleaseControlPointers(const ZBControl* control) {
    if (ZBControlSurfaceView* view = mApp.GetControlSurfaceView())
        view->ReleaseControlPointers(control);
}

void ZBEditorLinkAppHost::NewDocument() {
    mApp.NewDocument();
}

void ZBEditorLinkAppHost::ToggleEditor() {
    mApp.ToggleEditor();
}

void ZBEditorLinkAppHost::ShowNetworkDialog() {
    mApp.GetNotificationQueue()->Post(new ZBEditorNetworkDialogNotification());
}

void ZBEditorLinkAppHost::ShowReceiveError(const std::string& text) {
    mApp.ShowErrorDialog(text);
}

v::GUI* ZBEditorLinkAppHost::GetGUI() {
    v::Display* display = mApp.GetMainDisplay();
    // Null while there is no main window, so callers have to check.
    return display != nullptr ? display->GetGUI() : nullptr;
}
