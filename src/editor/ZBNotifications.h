#pragma once

// The application's own commands. The menu bar, the shortcuts, the toolbar and the views post them
// on the application's notification queue; the application object and the editor shell handle
// them in the next update, on the main thread.

#include "v_settings/v_Notification.h"

#include <cstdint>
#include <string>

/// A command without payload; the type says what is asked.
class ZBCommandNotification : public v::Notification {};

/// A command with one number (a kind, a type or a direction).
class ZBKindNotification : public v::Notification {
public:
    explicit ZBKindNotification(int32_t kind = 0) : mKind(kind) {}

    int32_t GetKind() const { return mKind; }

private:
    int32_t mKind;
};

/// A command with one text (a file name, an error message or a page title).
class ZBTextNotification : public v::Notification {
public:
    explicit ZBTextNotification(const std::string& text = std::string()) : mText(text) {}

    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

/// Save (2) or save as (3) the active document.
class ZBFileMenuNotification : public ZBKindNotification {
    using ZBKindNotification::ZBKindNotification;
};
/// Opens the stock layout of that file name.
class ZBStockMenuNotification : public ZBTextNotification {
    using ZBTextNotification::ZBTextNotification;
};
/// Shows a file error in the error dialog.
class ZBFileErrorNotification : public ZBTextNotification {
    using ZBTextNotification::ZBTextNotification;
};
/// Exports: 0 screenshot, 1 XML, 2 mapping overview as CSV.
class ZBExportNotification : public ZBKindNotification {
    using ZBKindNotification::ZBKindNotification;
};
/// Switches between the editor and the control surface.
class ZBToggleEditorNotification : public ZBCommandNotification {};
/// Opens or closes the log.
class ZBToggleLogNotification : public ZBCommandNotification {};
class ZBMappingOverviewDialogNotification : public ZBCommandNotification {};
class ZBFontViewerDialogNotification : public ZBCommandNotification {};
class ZBRoutingDialogNotification : public ZBCommandNotification {};
class ZBCommentsDialogNotification : public ZBCommandNotification {};
class ZBEditorNetworkDialogNotification : public ZBCommandNotification {};
/// Opens the connections view at the page of that title (empty: the page it shows).
class ZBConnectionsDialogNotification : public ZBTextNotification {
    using ZBTextNotification::ZBTextNotification;
};
class ZBSelectNoneNotification : public ZBCommandNotification {};
class ZBSelectNextNotification : public ZBCommandNotification {};
class ZBSelectPrevNotification : public ZBCommandNotification {};
class ZBGroupNotification : public ZBCommandNotification {};
class ZBUngroupNotification : public ZBCommandNotification {};
/// Arrange the selection: 0 bring to front, 1 move forward, 2 move backward, 3 send to back.
class ZBArrangeNotification : public ZBKindNotification {
    using ZBKindNotification::ZBKindNotification;
};
/// Align the selection: 0 left, 1 centre, 2 right, 3 top, 4 middle, 5 bottom.
class ZBAlignNotification : public ZBKindNotification {
    using ZBKindNotification::ZBKindNotification;
};
/// Distribute the selection: 0 horizontally, 1 vertically.
class ZBDistributeNotification : public ZBKindNotification {
    using ZBKindNotification::ZBKindNotification;
};

/// A message clipboard command: action 0 copy, 1 paste, 2 cut, 3 delete; kind 0 all, 1 MIDI,
/// 2 OSC, 3 local, 4 gamepad.
class ZBMessageClipboardNotification : public v::Notification {
public:
    ZBMessageClipboardNotification(int32_t action = 0, int32_t kind = 0) : mAction(action), mKind(kind) {}

    int32_t GetAction() const { return mAction; }
    int32_t GetKind() const { return mKind; }

private:
    int32_t mAction;
    int32_t mKind;
};
