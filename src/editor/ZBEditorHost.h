#pragma once

// What the editor and the views above it reach of the application. The application hangs its
// host on each window's GUI root, and a view asks the GUI that shows it (v::FindRole); a view that
// needs the host while it is built or torn down is handed it by its owner. A host serves the
// environment it is made with (GetEnvironment): the views read settings, the queue and the active
// document through it. There is no process-wide host. The editor draws with the surface layer's
// renderer.

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "document/ZBSelection.h"
#include "model/ZBControl.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace v {
class Config;
class Display;
class GUI;
class Notification;
class NotificationQueue;
} // namespace v
class ZBEditorView;

/// The four lists of message copies of the message clipboard, one per kind.
struct ZBMessageClipboard {
    ZBControl::MIDIMessageList midi;
    ZBControl::OSCMessageList osc;
    ZBControl::LocalMessageList local;
    ZBControl::GamePadMessageList gamepad;

    bool IsEmpty() const { return midi.empty() && osc.empty() && local.empty() && gamepad.empty(); }
    void Clear() {
        midi.clear();
        osc.clear();
        local.clear();
        gamepad.clear();
    }
};

/// What the editor reaches of the application: the control clipboard and the message clipboard
/// that every document view shares, the error dialog and the rebuild of the side panel, and for
/// the editor shell, its toolbar and canvases the tab commands that go through the application,
/// the events they follow (the active document itself is the environment's, see GetEnvironment),
/// the main window, the notification queue and the views of the side area (which live in later
/// layers). The application hangs its own host on its windows and hands it to what it builds. This
/// base holds the clipboards and three events of its own, shows errors in the platform's message
/// box, has no main window and no panel, and posts to the notification queue of the environment
/// it serves (GetEnvironment). Main thread only.
///
/// The host found on a window (v::FindRole<ZBEditorHost>) is null while no GUI shows the view
/// (before it is added, after it is removed, in a closed modal view) or when that GUI carries no
/// editor host. There is no fallback: a caller decides what a view outside a window does.
class ZBEditorHost : public v::GUIContext {
public:
    /// A host alone, whose views work as without an application (no settings store, no queue, no
    /// active document).
    ZBEditorHost() = default;
    /// A host serving the environment, which outlives it: the application's one object is both and
    /// hands itself, constructed as an environment first.
    explicit ZBEditorHost(const ZBDocumentEnvironment& environment) : mEnvironment(&environment) {}
    ZBEditorHost(const ZBEditorHost&) = delete;
    ZBEditorHost& operator=(const ZBEditorHost&) = delete;
    ~ZBEditorHost() override = default;

    /// The environment of the application this host serves, through which a view handed the host
    /// reads the settings, the queue and the active document; null for a host alone.
    const ZBDocumentEnvironment* GetEnvironment() const { return mEnvironment; }
    /// The environment's settings store, queue and active document; null without an environment.
    v::Config* GetEnvironmentConfig() const {
        const ZBDocumentEnvironment* environment = GetEnvironment();
        return environment != nullptr ? environment->GetConfig() : nullptr;
    }
    v::NotificationQueue* GetEnvironmentQueue() const {
        const ZBDocumentEnvironment* environment = GetEnvironment();
        return environment != nullptr ? environment->GetNotificationQueue() : nullptr;
    }
    ZBDocument* GetEnvironmentDocument() const {
        const ZBDocumentEnvironment* environment = GetEnvironment();
        return environment != nullptr ? environment->GetActiveDocument() : nullptr;
    }

    /// Deep copies of controls made by Copy and Cut; it belongs to no document.
    ZBSelection& GetControlClipboard() { return mControlClipboard; }
    /// Copies of message descriptions, never objects that belong to a control.
    ZBMessageClipboard& GetMessageClipboard() { return mMessageClipboard; }

    /// Shows an error dialog titled "Error" with the text.
    virtual void ShowErrorDialog(const std::string& text);
    /// Rebuilds the side panel so that its fields show the document again.
    virtual void RefreshPanel() {}
    /// The main window's GUI, whose focused text view a selection step commits; none by default.
    virtual v::GUI* GetMainGUI() { return nullptr; }

    // --- The application around the editor shell

    /// Makes the document at the index active (the application then selects its tab).
    virtual void SetActiveDocument(size_t /*index*/) {}
    /// Closes the document at the index through the unsaved-changes prompt.
    virtual void CloseDocument(size_t /*index*/) {}
    /// True while this instance is the editor network server.
    virtual bool IsEditorNetworkServer() { return false; }
    /// Posts a command on the application's notification queue, taking the caller's reference;
    /// without a queue (see ZBControlEnvironment) the notification is released unposted.
    virtual void PostNotification(v::Notification* notification);
    /// Delivers a command to the handlers of the application's notification queue at once, taking
    /// the caller's reference: a shortcut's command acts in its place among the keys and characters
    /// typed around it. Without a queue the notification is released undelivered.
    virtual void DeliverNotification(v::Notification* notification);
    /// The main window, whose magnify gestures and modifier keys the canvases follow; none by
    /// default.
    virtual v::Display* GetMainDisplay() { return nullptr; }
    /// Opens the stock layout of the file name (see ZBStockLayouts) as a new active document; by
    /// default a stock-menu command is posted.
    virtual void LoadStock(const std::string& fileName);
    /// The font id of the icon face of the toolbar's glyphs; the framework's face by default.
    virtual int32_t GetIconFont() { return 0; }
    /// Fired after every change of the active document and when the editor is entered.
    virtual v::Event<v::VoidEventArg>& GetActiveDocumentChanged() { return mActiveDocumentChanged; }
    /// Fired after copy, cut and paste of controls.
    virtual v::Event<v::VoidEventArg>& GetClipboardChanged() { return mClipboardChanged; }
    /// Fired on every change of the editor network state.
    virtual v::Event<v::VoidEventArg>& GetEditorNetworkChanged() { return mEditorNetworkChanged; }
    /// Opens the application's log view when it is closed and answers the open view (a ZBLogView
    /// of a later layer); none by default, and then nothing opens.
    virtual v::GUIView* OpenLogView() { return nullptr; }

    // --- The side area of the editor shell

    /// The side panel beside the document tabs; an empty view by default.
    virtual v::GUIView::Ptr MakeSidePanel(ZBEditorView& shell);
    /// The file and stock-layout browsers that take the side panel's place; empty views by
    /// default.
    virtual v::GUIView::Ptr MakeFileBrowser(ZBEditorView& shell);
    virtual v::GUIView::Ptr MakeStockBrowser(ZBEditorView& shell);
    /// Rebuilds the side panel for the current selection.
    virtual void RebuildSidePanel(v::GUIView& /*panel*/) {}
    /// Stores the state of the side panel's sections in the settings.
    virtual void SaveSidePanelState(v::GUIView& /*panel*/) {}

private:
    const ZBDocumentEnvironment* mEnvironment = nullptr;
    ZBSelection mControlClipboard;
    ZBMessageClipboard mMessageClipboard;
    v::Event<v::VoidEventArg> mActiveDocumentChanged;
    v::Event<v::VoidEventArg> mClipboardChanged;
    v::Event<v::VoidEventArg> mEditorNetworkChanged;
};
