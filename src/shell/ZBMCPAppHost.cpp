/*
 * Answers the MCP server's questions about the application and carries out its requests through
 * mApp. Parts that may not exist, such as the window, the network state and the editor view, are
 * checked on each call, so a missing one gives false, null or no action.
 */
#include "shell/ZBMCPAppHost.h"

#include "editor/ZBEditorView.h"
#include "network/ZBEditorNetworkState.h"
#include "shell/Zub.h"
#include "v_display/v_Display.h"
#include "v_gui/v_GUI.h"

ZBDocument::Ptr ZBMCPAppHost::GetActiveDocument() {
    return mApp.GetActiveDocument();
}

std::vector<ZBDocument::Ptr> ZBMCPAppHost::GetDocuments() {
    return mApp.GetDocuments();
}

size_t ZBMCPAppHost::GetActiveIndex() {
    return mApp.GetActiveIndex();
}

bool ZBMCPAppHost::IsEditorMode() const {
    return mApp.IsEditorMode();
}

std::string ZBMCPAppHost::GetAppName() const {
    return mApp.GetAppName();
}

std::string ZBMCPAppHost::GetAppVersionString() const {
    return mApp.GetAppVersionString();
}

void ZBMCPAppHost::SetActiveDocument(size_t index) {
    mApp.SetActiveDocument(index);
}

bool ZBMCPAppHost::IsDialogShown() const {
    v::Display* display = mApp.GetMainDisplay();
    v::GUI* gui = display != nullptr ? display->GetGUI() : nullptr;
    // A missing window or a missing GUI counts as no dialog.
    return gui != nullptr && gui->GetModalView() != nullptr;
}

void ZBMCPAppHost::ToggleEditor() {
    mApp.ToggleEditor();
}

bool ZBMCPAppHost::IsEditorNetworkClient() const {
    return mApp.IsEditorNetworkClient();
}

bool ZBMCPAppHost::IsEditorNetworkConnected() const {
    const ZBEditorNetworkState* state = mApp.GetEditorNetworkState();
    // No network state means not connected.
    return state != nullptr && state->IsConnected();
}

void ZBMCPAppHost::TurnEditorNetworkOff() {
    // Without a state there is nothing to turn off.
    if (ZBEditorNetworkState* state = mApp.GetEditorNetworkState())
        state->SetState(ZBEditorNetworkState::OFF);
}

void ZBMCPAppHost::ToggleLogView() {
    mApp.ToggleLogView();
}

ZBLogView* ZBMCPAppHost::GetLogView() {
    return mApp.GetLogView();
}

ZBEditorDocumentView* ZBMCPAppHost::GetEditorDocumentView() {
    ZBEditorView* editor = mApp.GetEditorView();
    // Null when there is no editor view, so callers must check before they use the document view.
    return editor != nullptr ? editor->GetActiveDocumentView() : nullptr;
}

v::Config* ZBMCPAppHost::GetConfig() const {
    // The address of the application's own configuration, so it is not null and not the caller's
    // to delete.
    return &mApp.GetConfig();
}

v::EventQueue* ZBMCPAppHost::GetEventQueue() {
    return mApp.GetEventQueue();
}
