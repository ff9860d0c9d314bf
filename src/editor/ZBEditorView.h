#pragma once

// The editor shell: the EDITOR-mode content of the main window. The toolbar sits above a split
// view whose first pane holds one tab per open document, each with its document view, and whose
// second pane holds the side panel and, in its place when asked, the file or the stock-layout
// browser. The shell owns the Create menu that the toolbar and the canvases open, keeps the tabs
// in step with the application's document list (tab i shows document i), forwards the editing
// commands to the document view of the selected tab and answers the arrange, align and
// distribute commands from the application's notification queue.
//
// What the shell needs of the application (closing a document through its prompt, the clipboard
// event, the side area's views, and through the host's environment the settings and the queue) it
// asks of the ZBEditorHost its owner hands it, which outlives the shell; the shell hands the same
// host to its toolbar and document views. A command without a selected tab, and a tab index out
// of range, does nothing; nothing here fails.
// Handlers run at once on the main thread, notifications in the application's next update. Main
// thread only.

#include "document/ZBDocument.h"
#include "editor/ZBNotifications.h"
#include "files/ZBFileNotification.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIDialog.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class ZBEditorDocumentView;
class ZBEditorHost;
class ZBEditorToolbarView;

namespace v {
class GUICheckbox;
class GUIMenu;
class GUISplitView;
class GUITabPanel;
} // namespace v

/// The warning shown when a message's feedback flag is switched on: a text, a link to the manual
/// and a "Don't show again" box bound to the setting editor.warn.feedback. One instance per
/// process, made on first use and kept.
class ZBDialogWarningFeedback : public v::GUIDialogAlert {
public:
    using Ptr = v::RefPtr<ZBDialogWarningFeedback>;

    /// The manual page the link opens.
    static constexpr const char* kManualLink =
        "https://sondrell.app/sondrell/manual/editor-messages-midi#feedback";

    ZBDialogWarningFeedback();
    ~ZBDialogWarningFeedback() override;

    /// Each time the dialog is shown the box shows the opposite of the setting.
    void OnAdded() override;
    /// The box's change: the setting becomes the opposite of the box.
    bool OnDontShowAgain(void* sender, v::VoidEventArg& arg);

    v::GUICheckbox* GetCheckbox() const { return mCheckbox; }

private:
    v::GUICheckbox* mCheckbox = nullptr;
    v::Subscription mCheckboxSubscription;
};

class ZBEditorView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorView>;

    explicit ZBEditorView(ZBEditorHost& host);
    ~ZBEditorView() override;

    // --- Document tabs

    /// Adds a tab for the document; the tab is not selected here.
    void OpenDocument(const ZBDocument::Ptr& document);
    /// Removes the tab at the index.
    void CloseDocumentTab(size_t index);
    /// Selects the tab at the index and gives its canvas the keyboard focus.
    void SelectDocumentTab(size_t index);
    /// Re-reads the names of the documents into the tab titles.
    void UpdateTabTitles();
    /// The document view of the selected tab, or null.
    ZBEditorDocumentView* GetActiveDocumentView();
    /// The document view of the tab at the index, or null.
    ZBEditorDocumentView* GetDocumentView(size_t index) const;
    size_t GetTabCount() const;

    // --- Editing commands on the selected tab's document view; nothing without a tab. Copy, Cut
    // and Paste then fire the application's clipboard event, also when nothing was copied.
    void Undo();
    void Redo();
    void SelectAll();
    void Delete();
    void Copy();
    void Paste();
    void Cut();
    void CopyMessages(int kind);
    void PasteMessages(int kind);
    void CutMessages(int kind);
    void DeleteMessages(int kind);

    // --- Side area and view state

    /// Rebuilds the side panel for the current selection.
    void RefreshPanel();
    /// Shows the file browser in the side panel's place (true) or the side panel again (false).
    void ShowFileBrowser(bool show);
    /// Shows the stock-layout browser in the side panel's place (true) or the side panel again.
    void ShowStockBrowser(bool show);
    /// Shows the file browser and lists the documents folder for opening a file of the kind, or
    /// for saving under a name (empty: the active document's); nothing else shows these.
    void ShowFileOpen(int32_t fileKind, const v::RefPtr<ZBFileNotification>& request);
    void ShowFileSave(int32_t fileKind, const std::string& name,
                      const v::RefPtr<ZBFileNotification>& request);
    /// Stores the split ratio in general.ui.window.split.1, then the side panel's section states.
    void SaveSplitPosition();
    /// Shows the feedback warning on the window that shows the view unless editor.warn.feedback
    /// (read through that window's environment) is off; nothing outside a window.
    static void ShowFeedbackWarning(const v::GUIView& from);

    // --- Handlers

    bool OnTabSelected(void* sender, v::VoidEventArg& arg);
    bool OnTabCloseRequested(void* sender, std::uint64_t& index);
    /// A release on a tab's close button closes that tab's document; a press does nothing.
    bool OnCloseButton(void* sender, bool& pressed);
    bool OnDocumentChanged(void* sender, v::VoidEventArg& arg);
    /// Shows each tab's close button exactly when that tab is selected.
    void UpdateCloseButtons();
    void OnArrangeNotification(ZBArrangeNotification* notification);
    void OnAlignNotification(ZBAlignNotification* notification);
    void OnDistributeNotification(ZBDistributeNotification* notification);

    // --- Parts

    /// The Create menu: a disabled title, a separator, the thirteen control types, then the
    /// hidden separator "ascend_sep" and item "ascend" (Exit Container).
    v::GUIMenu* GetCreateMenu() { return mCreateMenu.get(); }
    ZBEditorToolbarView* GetToolbar() const { return mToolbar; }
    v::GUITabPanel* GetTabPanel() const { return mTabPanel; }
    v::GUISplitView* GetSplitView() const { return mSplitView; }
    v::GUIView* GetSidePanel() { return mSidePanel.get(); }
    v::GUIView* GetFileBrowser() { return mFileBrowser.get(); }
    v::GUIView* GetStockBrowser() { return mStockBrowser.get(); }
    /// The host the shell was handed.
    ZBEditorHost& GetHost() const { return mHost; }
    /// The feedback warning once it was first shown, else null.
    static ZBDialogWarningFeedback* GetFeedbackWarning();

private:
    /// Shows exactly one of the side panel and the two browsers.
    void ShowSideView(v::GUIView* shown);
    /// Calls the member of the selected tab's document view; false without one.
    template <typename Call>
    bool Forward(Call call);
    void FireClipboardChanged();

    ZBEditorHost& mHost;
    v::RefPtr<v::GUIMenu> mCreateMenu;
    ZBEditorToolbarView* mToolbar = nullptr;
    v::GUITabPanel* mTabPanel = nullptr;
    v::GUIView::Ptr mSidePanel;
    v::GUIView::Ptr mFileBrowser;
    v::GUIView::Ptr mStockBrowser;
    v::GUIView* mContent = nullptr;
    v::GUISplitView* mSplitView = nullptr;
    /// The tab panel's events and the queue's commands, for the shell's life.
    v::Subscriptions mSubscriptions;
    /// Each tab's close button and its document's name, by document view; ended with the tab.
    std::unordered_map<const ZBEditorDocumentView*, v::Subscriptions> mTabSubscriptions;
};
