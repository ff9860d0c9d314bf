#pragma once

// The application's own modal dialogs. Each is made once by the application object on first use,
// kept for its lifetime and shown modal on the main window, closed by Escape. Here they carry
// their frame, their title and what the application asks of them; the pages they edit are their
// own. Main thread only; nothing fails.

#include "v_gui/v_GUIDialog.h"
#include "views/ZBAboutView.h"
#include "views/ZBDialogComments.h"
#include "views/ZBDialogFontViewer.h"
#include "views/ZBDialogRouting.h"

#include <string>

namespace v {
class GUITabPanel;
}

/// The options dialog: a preferences dialog whose pages are selected by their tab title.
class ZBOptionsView : public v::GUIDialogPreferences {
public:
    using Ptr = v::RefPtr<ZBOptionsView>;

    /// Titled "Options".
    ZBOptionsView();
    ~ZBOptionsView() override;
};
