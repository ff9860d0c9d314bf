/*
 * Gives the editor its access to the application: displays, documents, fonts, events, and the side
 * panel and browsers shown in the editor shell. Most calls forward to the application, while the
 * view factories build objects that call back into this host later, so it has to outlive them. The
 * network state is set from outside through SetEditorNetworkState, and its changes are passed on
 * as the host's own event.
 */
#include "shell/ZBEditorAppHost.h"

#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorView.h"
#include "panels/ZBEditorPanel.h"
#include "panels/ZBFileBrowserView.h"
#include "panels/ZBStockBrowserView.h"
#include "shell/Zub.h"
#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "views/logs/ZBLogView.h"

#include <vector>

// The host passes itself to ZBEditorHost as the document environment, so both bases answer from
// one object. It keeps its own mApp because the one in ZBAppEnvironment is private.
ZBEditorAppHost::ZBEditorAppHost(Zub& app)
    : ZBAppEnvironment(app), ZBEditorHost(static_cast<const ZBDocumentEnvironment&>(*this)), mApp(app) {}

// Replaces the network subscription with an empty one while the whole object still exists, so no
// state change is delivered to a partly destroyed host.
ZBEditorAppHost::~ZBEditorAppHost() {
    SetEditorNetworkState(nullptr);
}

// The state is borrowed: whoever set it should pass null here before destroying it. Setting
// another state replaces the earlier subscription.
void ZBEditorAppHost::SetEditorNetworkState(ZBEditorNetworkState* state) {
    mNetworkState = state;
    mNetworkStateSubscription =
        state == nullptr ? v::Subscription()
                         : state->StateChanged.Connect(this, &ZBEditorAppHost::OnNetworkStateChanged);
}

// The new state is not passed along; listeners learn only that something changed and can ask
// IsEditorNetworkServer again.
bool ZBEditorAppHost::OnNetworkStateChanged(void* /*sender*/, ZBEditorNetworkState::Type& /*state*/) {
    GetEditorNetworkChanged().Notify(this);
    return false;
}

void ZBEditorAppHost::ShowErrorDialog(const std::string& text) {
    mApp.ShowErrorDialog(text);
}

void ZBEditorAppHost::RefreshPanel() {
    if (mEditorView != nullptr)
        mEditorView->RefreshPanel();
}

// The first display in the application's list counts as the main one; the list is empty while no
// window exists, and the result is then null.
v::Display* ZBEditorAppHost::GetMainDisplay() {
    const std::vector<v::Display*> displays = mApp.GetDisplays();
    return displays.empty() ? nullptr : displays.front();
}

v::GUI* ZBEditorAppHost::GetMainGUI() {
    v::Display* display = GetMainDisplay();
    return display != nullptr ? display->GetGUI() : nullptr;
}

void ZBEditorAppHost::SetActiveDocument(size_t index) {
    mApp.SetActiveDocument(index);
}

void ZBEditorAppHost::CloseDocument(size_t index) {
    mApp.CloseDocument(Zub::CLOSE, index);
}

// Without a network state the editor counts as not being a server.
bool ZBEditorAppHost::IsEditorNetworkServer() {
    return mNetworkState != nullptr && mNetworkState->GetState() == ZBEditorNetworkState::SERVER;
}

int32_t ZBEditorAppHost::GetIconFont() {
    // The faces are opened with the main window's render device.
    if (GetMainDisplay() == nullptr)
        return 0;
    // A negative id means the face is not there and becomes 0: -1 gives 0, while 3 stays 3. A
    // result of 0 therefore does not prove that the icon face was found.
    const int32_t font = v::Graphics2DResources::GetInstance().FindFont("IcoMoonFree");
    return font >= 0 ? font : 0;
}

v::Event<v::VoidEventArg>& ZBEditorAppHost::GetActiveDocumentChanged() {
    return mApp.ActiveDocumentChanged;
}

v::Event<v::VoidEventArg>& ZBEditorAppHost::GetClipboardChanged() {
    return mApp.ClipboardChanged;
}

v::GUIView::Ptr ZBEditorAppHost::MakeSidePanel(ZBEditorView& shell) {
    // The panel may outlive the shell while someone holds it: it reaches the shell by a link.
    v::GUIViewLink<ZBEditorView> link(&shell);
    // The document view is asked for at each use and not captured once, so the panel follows a
    // change of the active document and gets null when the shell is gone.
    return v::GUIView::Ptr(new ZBEditorPanel(*this,
                                             [link]() -> ZBEditorDocumentView* {
                                                 ZBEditorView* view = link.Get();
                                                 return view != nullptr ? view->GetActiveDocumentView()
                                                                        : nullptr;
                                             }),
                           false);
}

v::GUIView::Ptr ZBEditorAppHost::MakeFileBrowser(ZBEditorView& shell) {
    ZBFileBrowserView::Environment environment;
    // The folder is read from the application on each call, so a later change of the document path
    // is seen. Both callbacks capture this host, not a copy of its data.
    environment.folder = [this] { return mApp.GetDocPath(); };
    environment.postOutgoing = [this](v::Notification* notification) { mApp.PostNotification(notification); };
    return v::GUIView::Ptr(new ZBFileBrowserView(*this, &shell, environment), false);
}

v::GUIView::Ptr ZBEditorAppHost::MakeStockBrowser(ZBEditorView& shell) {
    return v::GUIView::Ptr(new ZBStockBrowserView(*this, &shell), false);
}

void ZBEditorAppHost::LoadStock(const std::string& fileName) {
    mApp.LoadStock(fileName);
}

// A panel of another type is left alone, since the cast then gives null.
void ZBEditorAppHost::RebuildSidePanel(v::GUIView& panel) {
    if (auto* side = dynamic_cast<ZBEditorPanel*>(&panel))
        side->Rebuild();
}

void ZBEditorAppHost::SaveSidePanelState(v::GUIView& panel) {
    if (auto* side = dynamic_cast<ZBEditorPanel*>(&panel))
        side->SaveExpandState();
}

ZBMessageMenus* ZBEditorAppHost::GetMessageMenus() {
    return mApp.GetMessageMenus();
}

v::GUIView* ZBEditorAppHost::OpenLogView() {
    // Toggled only when no view is open, because toggling an open log would close it. The view is
    // then fetched again, as the pointer tested before was null.
    if (mApp.GetLogView() == nullptr)
        mApp.ToggleLogView();
    return mApp.GetLogView();
}
