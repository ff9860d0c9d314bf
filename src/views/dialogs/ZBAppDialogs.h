#pragma once

// The application's own modal dialogs. Each is made once by the application object on first use,
// kept for its lifetime and shown modal on the main window, closed by Escape. Here they carry
// their frame, their title and what the application asks of them; the pages they edit are their
// own. Main thread only; nothing fails.

#include "v_gui/v_GUIDialog.h"
#include "views/ZBAboutView.h"
#include "views/dialogs/ZBDialogComments.h"
#include "views/dialogs/ZBDialogFontViewer.h"
#include "views/dialogs/ZBDialogRouting.h"

#include <string>

namespace v {
class GUITabPanel;
}

class ZBControlEnvironment;
class ZBOptionsHost;

/// The options dialog: eight pages of settings, each in a tab, and one button, "Done". The pages
/// write every change at once, so closing (Done, Escape, the privacy link) neither applies nor
/// reverts anything. Made once and kept: the tab selected when it closes is the one it opens with.
/// The host and the environment whose settings the pages show (null: none) must outlive the
/// dialog.
class ZBOptionsView : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBOptionsView>;

    /// The tabs, in order.
    enum Tab : int { GENERAL = 0, EDITOR, CONTROL_SURFACE, SCRIPT, LOG, IMPORT, MIDI, MCP, TAB_COUNT };

    /// Titled "Preferences", the pages added in tab order, the first selected.
    ZBOptionsView(ZBOptionsHost& host, const ZBControlEnvironment* environment);
    ~ZBOptionsView() override;
};
