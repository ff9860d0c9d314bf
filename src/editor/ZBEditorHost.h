#pragma once

#include "document/ZBSelection.h"
#include "model/ZBControl.h"

#include <string>

namespace v {
class GUI;
}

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

/// What the editing commands reach of the application: the control clipboard and the message
/// clipboard that every document view shares, the error dialog and the rebuild of the side
/// panel. The application installs its own host; until then a process-wide default one holds the
/// clipboards, shows errors in the platform's message box and has no panel. Main thread only.
class ZBEditorHost {
public:
    ZBEditorHost() = default;
    ZBEditorHost(const ZBEditorHost&) = delete;
    ZBEditorHost& operator=(const ZBEditorHost&) = delete;
    virtual ~ZBEditorHost() = default;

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

    /// The host in use.
    static ZBEditorHost& Get();
    /// Installs a host (kept by the caller); null returns to the default one.
    static void Install(ZBEditorHost* host);

private:
    ZBSelection mControlClipboard;
    ZBMessageClipboard mMessageClipboard;
};
