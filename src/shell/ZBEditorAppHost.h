#pragma once

// The editor's view of the running application (Zub): the document list's events, the main window, the icon
// face, the error dialog, the shell's side panel, the editor network state and closing a document through the
// application's prompt. It is also the application's environment (ZBAppEnvironment), so the one object the
// application hangs on each window's GUI answers both what a view asks of the editor host and what it asks
// of the environment (its settings, its queue, the active document). The application makes one, hands it to
// the documents, loaders and views it builds, and hands it the shell and the network state once they exist;
// until then those parts answer like the default host. It also holds the menus the side panel's message
// editors pick names from (the application's, once its window is built). Main thread only.

#include "editor/ZBEditorHost.h"
#include "network/ZBEditorNetworkState.h"
#include "panels/ZBMessageMenus.h"
#include "shell/ZBAppEnvironment.h"
#include "v_base/v_Role.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

class Zub;

class ZBEditorAppHost : public ZBAppEnvironment, public ZBEditorHost, public ZBMessageMenusOwner {
public:
    explicit ZBEditorAppHost(Zub& app);
    ~ZBEditorAppHost() override;

    /// The shell whose side panel RefreshPanel rebuilds (null: none).
    void SetEditorView(ZBEditorView* view) { mEditorView = view; }
    /// The network state whose changes fire the editor network event (null: none).
    void SetEditorNetworkState(ZBEditorNetworkState* state);

    void ShowErrorDialog(const std::string& text) override;
    void RefreshPanel() override;
    v::GUI* GetMainGUI() override;
    void SetActiveDocument(size_t index) override;
    void CloseDocument(size_t index) override;
    bool IsEditorNetworkServer() override;
    v::Display* GetMainDisplay() override;
    /// The application's "IcoMoonFree" face; the framework's face without a window.
    int32_t GetIconFont() override;
    /// The application's own events.
    v::Event<v::VoidEventArg>& GetActiveDocumentChanged() override;
    v::Event<v::VoidEventArg>& GetClipboardChanged() override;
    /// The side panel (ZBEditorPanel), editing through the shell's active document view.
    v::GUIView::Ptr MakeSidePanel(ZBEditorView& shell) override;
    /// The file browser and the stock-layout browser, hiding themselves through the shell.
    v::GUIView::Ptr MakeFileBrowser(ZBEditorView& shell) override;
    v::GUIView::Ptr MakeStockBrowser(ZBEditorView& shell) override;
    /// Zub::LoadStock.
    void LoadStock(const std::string& fileName) override;
    /// Zub::ToggleLogView when the log is closed; the open ZBLogView.
    v::GUIView* OpenLogView() override;
    void RebuildSidePanel(v::GUIView& panel) override;
    void SaveSidePanelState(v::GUIView& panel) override;
    /// Zub::GetMessageMenus.
    ZBMessageMenus* GetMessageMenus() override;

    bool OnNetworkStateChanged(void* sender, ZBEditorNetworkState::Type& state);

private:
    Zub& mApp;
    ZBEditorView* mEditorView = nullptr;
    ZBEditorNetworkState* mNetworkState = nullptr;
    /// The state's changes; re-assigned with the state.
    v::Subscription mNetworkStateSubscription;
};

// Every part the application's context promises, which the views on its windows and the documents
// it is handed to find by their interface (v::FindRole): a part it stops playing fails here.
static_assert(v::kPlaysRoles<ZBEditorAppHost, ZBEditorHost, ZBControlEnvironment, ZBDocumentEnvironment,
                             ZBMessageMenusOwner, ZBControlFontSource, ZBLocalLogSource, ZBMotionSensorOwner,
                             ZBPointerSourceOwner>);
