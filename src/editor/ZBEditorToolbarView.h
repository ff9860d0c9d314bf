#pragma once

// The thin bar at the top of the editor shell: undo and redo, copy, paste and delete, the Create
// menu, entering and leaving containers, a zoom stepper with 1:1 and Fit, the grid menu, and the
// buttons that switch to play mode, open the connections dialog and open the editor network
// dialog. It follows the application's active document (at most one at a time, re-attached on
// every active-document event) and keeps its buttons' enabled states in step with that
// document's history, selection and zoom, with the control clipboard and with the editor
// network state. Commands without a document or document view do nothing; nothing here fails.
// Events run their handlers at once; the grid menu's check marks follow the settings through the
// application's notification queue. Main thread only.

#include "document/ZBDocument.h"
#include "document/ZBUndoManager.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIStepper.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"

#include <array>
#include <cstddef>

class ZBEditorHost;
class ZBEditorView;

namespace v {
class GUIButton;
class GUIMenu;
} // namespace v

class ZBEditorToolbarView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorToolbarView>;

    /// The fourteen buttons, left to right.
    enum Button {
        UNDO,
        REDO,
        COPY,
        PASTE,
        DELETE,
        CREATE,
        ENTER_CONTAINER,
        EXIT_CONTAINER,
        ONE_TO_ONE,
        FIT,
        GRID,
        PLAY,
        CONNECTIONS,
        NETWORK,
        BUTTON_COUNT
    };

    /// The network button's background while this instance is the editor network server.
    static constexpr v::ColorRGBA kServerColor{0.10f, 0.17f, 0.10f, 1.0f};

    /// A toolbar of the shell, whose editing commands and Create menu its buttons use.
    explicit ZBEditorToolbarView(ZBEditorView& shell);
    ~ZBEditorToolbarView() override;

    void OnLayout() override {}

    /// A click (a release inside a button) acts; a press does nothing.
    bool OnCommand(void* sender, bool& pressed);
    /// The shell's Create menu inserts a control at (10, 10), the zoom stepper sets the zoom, the
    /// grid menu flips its setting.
    bool OnMenuOrStepper(void* sender, v::VoidEventArg& arg);
    /// Follows the application's active document.
    bool AttachActiveDocument(void* sender, v::VoidEventArg& arg);
    bool UpdateUndoButtons(void* sender, ZBUndoAction::Type& type);
    bool UpdateSelectionButtons(void* sender, v::VoidEventArg& arg);
    bool UpdateZoomStepper(void* sender, v::VoidEventArg& arg);
    bool UpdatePasteButton(void* sender, v::VoidEventArg& arg);
    bool UpdateNetworkButton(void* sender, v::VoidEventArg& arg);
    /// editor.grid, editor.grid.snap and editor.rulers set their check marks.
    void OnConfigNotification(v::ConfigNotification* notification);

    v::GUIButton* GetButton(Button button) const { return mButtons[button]; }
    v::GUIStepper<int>* GetZoomStepper() const { return mZoomStepper; }
    /// Items "grid_show", "grid_snap" and "rulers_show".
    v::GUIMenu* GetGridMenu() { return mGridMenu.get(); }
    /// The followed document, or null.
    ZBDocument* GetDocument() const { return mDocument.Get(); }
    v::GUIView* GetBar() const { return mBar; }

private:
    void AddButton(Button button, const char* label, float width, int32_t font, int32_t size);
    void AddSpacer();
    void RefreshUndo();
    void RefreshSelection();
    void RefreshZoom();
    void RefreshPaste();
    void RefreshNetwork();
    /// The check mark of the grid menu's item from the setting.
    void RefreshCheck(const char* item, const char* key);
    /// Shows the menu as a popup below the button.
    void ShowMenuBelow(v::GUIMenu& menu, v::GUIButton& button);

    ZBEditorView& mShell;
    // The shell's host, kept apart: the toolbar is torn down after the shell's own part is.
    ZBEditorHost& mHost;
    v::Link<ZBDocument> mDocument;
    v::GUIView* mBar = nullptr;
    std::array<v::GUIButton*, BUTTON_COUNT> mButtons{};
    v::GUIStepper<int>* mZoomStepper = nullptr;
    v::RefPtr<v::GUIMenu> mGridMenu;
    /// The host's events, the settings, the buttons, the stepper and the grid menu.
    v::Subscriptions mSubscriptions;
    /// The shell's Create menu once the toolbar showed it; the menu may outlive the toolbar.
    v::Subscription mCreateMenuSubscription;
    /// The followed document's undo steps, selection and zoom; re-assigned when it changes.
    v::Subscriptions mDocumentSubscriptions;
};
