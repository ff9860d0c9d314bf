#pragma once

// The application object: the one v::App of the program. It owns the settings and
// runs the application's start-up, per-frame update and exit.

#include "editor/ZBNotifications.h"
#include "network/ZBEditorNetworkView.h"
#include "surface/ZBControlRenderer.h"
#include "v_app/v_App.h"
#include "v_base/v_RefCounted.h"
#include "v_display/v_Display.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIDialog.h"
#include "v_render/v_DrawState.h"
#include "views/dialogs/ZBAppDialogs.h"
#include "views/dialogs/ZBDialogMappingOverview.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {
class GamePads;
class GUIDialogAlert;
class GUIMenu;
class MIDI;
} // namespace v

class ZBConnections;
class ZBConnectionsDialogNotification;
class ZBConnectionsView;
class ZBControlSurfaceView;
class ZBDialogNetworkInterfaces;
class ZBDocument;
class ZBDocumentLoaderLegacy;
class ZBEditorNetworkState;
class ZBEditorAppHost;
class ZBEditorNetworkAppHost;
class ZBEditorView;
class ZBLogView;
class ZBMCPAppHost;
class ZBMCPServer;
class ZBMenuProperties;
class ZBMenuValues;
class ZBMenubar;
class ZBMessageMenus;
class ZBRootView;
class ZBToggleEditorNotification;
class ZBToggleLogNotification;
class ZBUpdater;

namespace v {
class Display;
class GUI;
class GUISplitView;
} // namespace v

class Zub : public v::App {
public:
    Zub();
    ~Zub() override;

    /// Fired after every change of the active document and when the editor is entered.
    v::Event<v::VoidEventArg> ActiveDocumentChanged;
    /// Fired after copy, cut and paste of controls.
    v::Event<v::VoidEventArg> ClipboardChanged;

    /// The application object, or null before it is constructed.
    static Zub* GetInstance();

    /// Open, close, save and export requests and answers (a path handed over by a later instance
    /// arrives as an open).
    void OnFileNotification(v::FileNotification* notification) override;
    /// The quit sequence: a prompt for each modified document, then the main loop is asked to quit.
    void OnQuitNotification(v::QuitNotification* notification) override;

    /// Writes what is persisted: "app.cfg" in the configuration folder.
    void SaveConfig();

    /// Opens the documents of a file: they join the list and the last becomes active.
    void LoadDocument(const std::string& path);
    /// Adds an empty document and makes it active.
    void NewDocument();

    /// The active document's pointer; an empty pointer when no document is open.
    v::RefPtr<ZBDocument>& GetActiveDocument();
    /// The application's one context: its editor host, which is also its environment.
    ZBEditorAppHost& GetEditorHost() { return *mEditorHost; }
    /// Makes the document at that index active; an index out of range changes nothing.
    void SetActiveDocument(size_t index);
    const std::vector<v::RefPtr<ZBDocument>>& GetDocuments() const { return mDocuments; }
    size_t GetActiveIndex() const { return mActiveIndex; }

    /// Switches between EDITOR and CONTROL_SURFACE mode; entering CONTROL_SURFACE mode starts the
    /// active document's routes and scripts.
    void ToggleEditor();
    /// True while the editor network state exists and is CLIENT.
    bool IsEditorNetworkClient() const;
    /// True while the editor network state exists and is SERVER.
    bool IsEditorNetworkServer() const;

    /// Follows the settings the application object reacts to itself: debug logging, the script
    /// access action, the log's place, hover tracking, the virtual MIDI ports and the MCP server.
    void OnConfigNotification(v::ConfigNotification* notification) override;

    /// The MIDI manager; made on the first call with create set unless
    /// general.midi.enable is false (the device setup of the last run is read from
    /// "midi.cfg" first). Null when there is none.
    v::MIDI* GetMIDI(bool create);

    /// The gamepad manager; made on the first call with create set unless
    /// general.gamepad.enable is false. Null when there is none.
    v::GamePads* GetGamePads(bool create);

    /// True in EDITOR mode, false in CONTROL_SURFACE mode.
    bool IsEditorShown() const { return mEditor; }
    /// True while a document is being loaded.
    bool IsLoading() const { return mLoading; }

    // --- Start-up, frame, mode switch, log view, settings changes

    /// True in EDITOR mode, false in CONTROL_SURFACE mode.
    bool IsEditorMode() const { return mEditor; }
    /// Full screen on or off for the main window.
    void ToggleFullscreen();
    /// Opens the log (docked, or in its own window when log.window is true) or closes it.
    void ToggleLogView();
    /// Stops the MCP server and starts it on mcp.port when mcp.enabled is true.
    void ApplyMCPSettings();
    /// Opens the connections view at the page of the notification's name.
    void OnConnectionsDialogNotification(ZBConnectionsDialogNotification* notification);
    void OnToggleEditorNotification(ZBToggleEditorNotification* notification);
    void OnToggleLogNotification(ZBToggleLogNotification* notification);

    /// Window events of the main window and the log window.
    bool OnDisplayClose(void* sender, v::VoidEventArg& argument);
    bool OnDisplayResize(void* sender, v::Display::ResizeEventData& size);
    bool OnDisplayOrientation(void* sender, v::DisplayOrientation::Type& orientation);
    /// The editor network prompts and events.
    void ShowConnectingDialog();
    bool OnConnectingDialogButton(void* sender, v::GUIDialogButton::Type& button);
    void ConfirmEditorNetworkDisconnect();
    bool OnDisconnectConfirmButton(void* sender, v::GUIDialogButton::Type& button);
    bool OnEditorNetworkConnected(void* sender, bool& connected);
    bool OnEditorNetworkError(void* sender, std::string& text);
    /// Shows the network information dialog, with the connections view queued behind it.
    void ShowConnections();
    /// An information button of the connections view's OSC page: ShowConnections.
    bool OnNetworkInfoRequested(void* sender, v::VoidEventArg& arg);
    /// Shows the about view at its third tab.
    void ShowAboutPage();
    bool OnUpdaterEvent(void* sender, v::VoidEventArg& argument);
    /// Runs the update check when the updater exists; a silent check shows nothing.
    void CheckForUpdates(bool silent);

    v::Display* GetMainDisplay() const { return mMainDisplay; }
    v::Display* GetLogDisplay() const { return mLogDisplay; }
    ZBLogView* GetLogView();
    ZBRootView* GetRootView();
    ZBControlSurfaceView* GetControlSurfaceView();
    /// The menus the message editors of the window's side panel pick names from: the property
    /// menu and the value menu (null before the window is built).
    ZBMessageMenus* GetMessageMenus();
    /// The faces controls draw their texts in: the interface face and the monospaced face, once
    /// start-up opened them (-1 before).
    ZBControlFonts GetControlFonts() const;
    /// How a frame of the main window is composed and shown: the whole window, swapped; the
    /// whole window, shown without a swap; or only the rectangles that changed.
    enum class FrameKind { WHOLE_SWAPPED, WHOLE_KEPT, CHANGES };
    /// The main window's last frame (WHOLE_SWAPPED before the first).
    FrameKind GetLastFrameKind() const { return mLastFrameKind; }
    ZBEditorView* GetEditorView();
    v::GUISplitView* GetSplitView();
    ZBMenubar* GetMenubar();
    v::GUIMenu* GetConfirmationMenu();
    ZBConnectionsView* GetConnectionsView();
    /// The application's connection set; null before start-up (Init) and once the application
    /// is being destroyed.
    ZBConnections* GetConnections() const { return mConnections.get(); }
    /// The connections view, made on first use; its information buttons call ShowConnections.
    ZBConnectionsView& MakeConnectionsView();
    ZBDialogNetworkInterfaces* GetNetworkInterfacesDialog();
    v::GUIDialogAlert* GetConnectingDialog();
    v::GUIDialogAlert* GetDisconnectDialog();
    ZBEditorNetworkState* GetEditorNetworkState() const { return mEditorNetworkState; }
    ZBMCPServer* GetMCPServer() const { return mMCPServer; }
    ZBUpdater* GetUpdater() const { return mUpdater; }
    const std::string& GetRenderDeviceName() const { return mRenderDeviceName; }
    /// The ids the five application fonts were opened under, or -1.
    int32_t GetFontId(const std::string& name) const;
    /// The font id of the icon face, as its editor host gives it to the views.
    int32_t GetIconFont();

    // --- Documents

    /// The close action waiting for the answer of the unsaved-changes prompt.
    enum PendingCloseAction : int32_t { NONE = 0, QUIT = 1, CLOSE = 2 };

    /// Sets the main window's title from the active document's name.
    void UpdateWindowTitle();
    /// Opens an embedded stock layout by its file name; an unknown or unusable one changes nothing.
    void LoadStock(const std::string& fileName);
    /// Writes the active document compressed to the path (".sndr" appended unless it ends so).
    /// On success the document belongs to that file and counts as saved and a pending close goes
    /// on; on failure nothing of the document changes and a pending close ends.
    void SaveDocument(const std::string& path);
    /// Starts closing one document (CLOSE) or the program (QUIT) through the prompt.
    void CloseDocument(PendingCloseAction action, size_t index);
    /// Runs the pending close one step further: closes, prompts or answers the quit.
    void ContinuePendingClose();
    /// Closes the document at the index without asking; the list never ends up empty.
    void CloseDocumentAt(size_t index);
    /// Ends the pending close; a pending quit is withdrawn on the outgoing queue.
    void CancelPendingClose();
    /// Hands the quit answer (1 quits, 0 withdraws) to the handlers of the outgoing queue at once,
    /// not at its next dispatch: the main loop, which checks for a quit after the turn's work,
    /// ends before the turn's frame, which nobody would see.
    void AnswerQuit(int kind);
    /// Puts the document into the active slot (the old one is released, not cleared).
    void ReplaceActiveDocument(const v::RefPtr<ZBDocument>& document);
    /// Save (2) and save as (3) of the active document.
    void OnFileMenuNotification(ZBFileMenuNotification* notification);
    void OnStockMenuNotification(ZBStockMenuNotification* notification);
    /// Opens each dropped path in order; never consumes the event.
    bool OnFilesDropped(void* sender, std::vector<std::string>& paths);
    /// The answer of the unsaved-changes prompt: OK saves, Cancel ends the pending close, Other
    /// ("Don't Save") goes on without saving. Consumes the event.
    bool OnSavePromptButton(void* sender, v::GUIDialogButton::Type& button);
    PendingCloseAction GetPendingCloseAction() const { return mPendingCloseAction; }
    size_t GetPendingIndex() const { return mPendingIndex; }
    /// The unsaved-changes prompt; null until it was first needed.
    v::GUIDialogAlert* GetSavePrompt() { return mSavePrompt.get(); }

    // --- Commands and dialogs

    /// Shows the shared error dialog with the text.
    void ShowErrorDialog(const std::string& text);
    /// Shows the shared warning dialog with the text. Like every dialog it never waits for the
    /// user: the loop goes on drawing frames.
    void ShowWarningDialog(const std::string& text);
    /// Registers the handlers of the application's own command notifications on its queue.
    void RegisterCommandHandlers();

    void OnAboutNotification(v::AboutNotification* notification) override;
    void OnPreferencesNotification(v::PreferencesNotification* notification) override;
    void OnNewNotification(v::NewNotification* notification) override;
    void OnUndoNotification(v::UndoNotification* notification) override;
    void OnRedoNotification(v::RedoNotification* notification) override;
    void OnSelectAllNotification(v::SelectAllNotification* notification) override;
    void OnDeleteNotification(v::DeleteNotification* notification) override;
    /// Opens the online manual.
    void OnHelpNotification(v::HelpNotification* notification) override;
    void OnClipboardNotification(v::ClipboardNotification* notification) override;
    void OnContactNotification(v::ContactNotification* notification) override;

    void OnFileErrorNotification(ZBFileErrorNotification* notification);
    /// 0 screenshot (after the next frame), 1 XML export, 2 CSV export of the mapping overview.
    void OnExportNotification(ZBExportNotification* notification);
    void OnMappingOverviewDialogNotification(ZBMappingOverviewDialogNotification* notification);
    void OnFontViewerDialogNotification(ZBFontViewerDialogNotification* notification);
    void OnRoutingDialogNotification(ZBRoutingDialogNotification* notification);
    void OnCommentsDialogNotification(ZBCommentsDialogNotification* notification);
    void OnEditorNetworkDialogNotification(ZBEditorNetworkDialogNotification* notification);
    void OnSelectNoneNotification(ZBSelectNoneNotification* notification);
    void OnSelectNextNotification(ZBSelectNextNotification* notification);
    void OnSelectPrevNotification(ZBSelectPrevNotification* notification);
    void OnGroupNotification(ZBGroupNotification* notification);
    void OnUngroupNotification(ZBUngroupNotification* notification);
    void OnMessageClipboardNotification(ZBMessageClipboardNotification* notification);
    /// Escape ends a local-message target pick, else clears the selection of the focused canvas.
    /// Never consumes the key.
    bool OnKey(void* sender, v::Display::KeyEventData& key);

    /// True once after a screenshot was asked for; the render pass takes the request.
    bool TakeScreenshotRequest();
    /// Renders the active document and writes it as a PNG into the documents folder.
    void ExportScreenshot();
    /// Writes RGBA rows (width x height) as "Sondrell <local time>.png" into the documents folder,
    /// made when missing; a name in use gets " (2)", " (3)"... No pixels or a failed write is
    /// logged and shown in the error dialog. The path written, or empty.
    std::string WriteScreenshot(const std::vector<uint8_t>& pixels, int width, int height);

    /// The dialogs made so far; null before their first use.
    v::GUIDialogAlert* GetErrorDialog() { return mErrorDialog.get(); }
    v::GUIDialogAlert* GetWarningDialog() { return mWarningDialog.get(); }
    ZBAboutView* GetAboutView() { return mAboutView.get(); }
    ZBOptionsView* GetOptionsView() { return mOptionsView.get(); }
    ZBDialogMappingOverview* GetMappingOverviewDialog() { return mMappingOverview.get(); }
    ZBDialogFontViewer* GetFontViewerDialog() { return mFontViewer.get(); }
    ZBDialogRouting* GetRoutingDialog() { return mRoutingDialog.get(); }
    ZBDialogComments* GetCommentsDialog() { return mCommentsDialog.get(); }
    /// What the document dialogs ask for the editor's active document view.
    ZBDocumentViewSource ActiveDocumentViewSource();
    ZBEditorNetworkView* GetEditorNetworkView() { return mEditorNetworkView.get(); }

protected:
    void OnInit() override;
    void OnUpdate() override;
    double OnNextUpdateDue(double now) override;
    bool OnPrepareDisplay(v::Display* display) override;
    void OnRenderDisplay(v::Display* display) override;
    void OnExit() override;

private:
    void LoadSettings();
    /// Lets the main loop's wait end for the editor link's sockets as they are now: watches the
    /// descriptors of those that run and stops watching those that went.
    void WatchEditorNetwork();

    // --- Start-up, frame, mode switch, log view, settings changes
    void OpenFonts();
    void BuildViews();
    /// A new window whose GUI carries this object's editor host for the views it shows.
    v::Display* CreateWindowDisplay(int width, int height);
    /// Takes this object's handlers off its windows, which outlive it.
    void UnsubscribeWindows();
    /// Empties the GUIs of its windows, which outlive it, and takes its editor host off them: the
    /// views made with the host leave before it.
    void ReleaseWindowViews();
    void SetDebugLogging(bool on);

    // --- Frames of the main window
    //
    // In play mode, a frame whose only change is in the play view's texture (values that changed)
    // composes the rectangles that changed, scissored, over the back buffer that the window
    // context keeps, and shows only those. Every other change composes and swaps the whole window:
    // the first frame, a resize or expose, a change of what the window shows besides the texture
    // (a page, a property, a menu, a dialog, the log, the pointer over a button), the editor, and
    // a window context that cannot show rectangles. The frame after a swap composes the whole
    // window but shows it without a swap, so that the back buffer stays usable.

    /// How the main window's frame is composed and shown; for CHANGES, rects holds the changed
    /// rectangles (GUI space, none overlapping): in play mode the play view's changes when nothing
    /// else in the window changed, in the editor the rulers when only their pointer markers moved.
    FrameKind ChooseFrame(v::Display& display, v::RenderContext& context, v::GUI& gui,
                          std::vector<v::Rectangle<int>>& rects);
    /// What the main window shows in play mode besides the play view's texture, as numbers that
    /// differ when any of it changes; false when it shows what changed rectangles cannot follow (a
    /// modal view, a popup, the docked log, any view but the play view and its button).
    bool ReadWindowLook(v::Display& display, v::GUI& gui, std::vector<float>& look);

    v::Display* mMainDisplay = nullptr;
    v::Display* mLogDisplay = nullptr;
    std::string mRenderDeviceName;
    // UbuntuRegular, NotoSansCJKjp, NotoEmoji, DejaVuSansMono, IcoMoonFree.
    int32_t mFontIds[5] = {-1, -1, -1, -1, -1};
    // The application's one context: what the editor reaches of the application and what the
    // layers below read of it (its environment), carried by the GUI of each of its windows and
    // handed to the documents, loaders and views it makes. Declared before the views and the
    // documents, which it outlives.
    std::unique_ptr<ZBEditorAppHost> mEditorHost;
    v::RefPtr<ZBLogView> mLogView;
    v::RefPtr<v::GUIMenu> mConfirmationMenu;
    v::RefPtr<ZBConnectionsView> mConnectionsView;
    v::RefPtr<ZBDialogNetworkInterfaces> mNetworkInterfacesDialog;
    v::RefPtr<v::GUIDialogAlert> mConnectingDialog;
    v::RefPtr<v::GUIDialogAlert> mDisconnectDialog;
    v::ClearState mClearState{};
    /// ReadWindowLook of the main window's last frame; empty when it could not be read.
    std::vector<float> mWindowLook;
    FrameKind mLastFrameKind = FrameKind::WHOLE_SWAPPED;
    v::RefPtr<ZBRootView> mRootView;
    v::RefPtr<v::GUISplitView> mSplitView;
    v::RefPtr<ZBControlSurfaceView> mControlSurfaceView;
    v::RefPtr<ZBEditorView> mEditorView;
    v::RefPtr<ZBMenubar> mMenubar;
    v::RefPtr<ZBMenuProperties> mMenuProperties;
    v::RefPtr<ZBMenuValues> mMenuValues;
    v::RefPtr<ZBMessageMenus> mMessageMenus;
    ZBEditorNetworkState* mEditorNetworkState = nullptr;
    /// The editor link's socket descriptors the main loop waits on (WatchEditorNetwork).
    std::vector<int> mWatchedNetworkDescriptors;
    ZBMCPServer* mMCPServer = nullptr;
    ZBUpdater* mUpdater = nullptr;

    // --- Documents
    /// After an opening: offers the comments dialog when asked and the document has comments, and
    /// in CONTROL_SURFACE mode starts its routes and scripts.
    void FinishOpening(ZBDocument& document, bool offerComments);

    /// True while the unsaved-changes prompt is the main window's current modal view.
    bool IsSavePromptShowing() const;
    /// Makes the loaded documents part of the list, activates one and starts it in play mode.
    ZBDocumentLoaderLegacy& GetLegacyLoader();
    void AddLoadedDocuments(std::vector<v::RefPtr<ZBDocument>>& loaded, const std::string& path,
                            bool autosave, bool legacy);

    PendingCloseAction mPendingCloseAction = NONE;
    size_t mPendingIndex = 0;
    v::RefPtr<v::GUIDialogAlert> mSavePrompt;

    // --- Commands and dialogs

    /// The main window's GUI (the first display's while start-up made none); null without one.
    v::GUI* GetMainWindowGUI() const;
    /// Shows a dialog modal on the main window, closed by Escape, not by a click outside.
    void ShowDialog(v::GUIView* dialog);
    /// Offers an editing command to the focused text field first; true when one took it.
    bool TextFieldTakes(v::GUI* gui, const v::Notification& notification);

    bool mScreenshotRequested = false;
    v::RefPtr<v::GUIDialogAlert> mErrorDialog;
    v::RefPtr<v::GUIDialogAlert> mWarningDialog;
    v::RefPtr<ZBAboutView> mAboutView;
    v::RefPtr<ZBOptionsView> mOptionsView;
    v::RefPtr<ZBDialogMappingOverview> mMappingOverview;
    v::RefPtr<ZBDialogFontViewer> mFontViewer;
    v::RefPtr<ZBDialogRouting> mRoutingDialog;
    v::RefPtr<ZBDialogComments> mCommentsDialog;
    v::RefPtr<ZBEditorNetworkView> mEditorNetworkView;

    v::MIDI* mMIDI = nullptr;
    v::GamePads* mGamePads = nullptr;
    /// The application's connection set, made at start-up (Init) and gone with the application.
    std::unique_ptr<ZBConnections> mConnections;
    std::vector<v::RefPtr<ZBDocument>> mDocuments;
    size_t mActiveIndex = 0;
    /// What GetActiveDocument answers without documents.
    v::RefPtr<ZBDocument> mNoDocument;
    bool mEditor = true;
    bool mLoading = false;
    Poco::Logger& mLogger;
    /// The importer of older layouts, made in the application's environment on first use.
    std::unique_ptr<ZBDocumentLoaderLegacy> mLegacyLoader;
    /// What the editor network reaches of the application; outlives the network state.
    std::unique_ptr<ZBEditorNetworkAppHost> mEditorNetworkHost;
    std::unique_ptr<ZBMCPAppHost> mMCPHost;

    // --- Subscriptions, ended before the rest goes
    /// Each window's events; its windows outlive this object.
    v::Subscriptions mMainDisplaySubscriptions;
    v::Subscriptions mLogDisplaySubscriptions;
    v::Subscriptions mEditorNetworkSubscriptions;
    v::Subscription mUpdaterSubscription;
    /// The command notifications; re-assigned when registered again.
    v::Subscriptions mCommandSubscriptions;
    /// The other notifications, the play view's and the dialogs' handlers, for this object's life.
    v::Subscriptions mSubscriptions;
};
