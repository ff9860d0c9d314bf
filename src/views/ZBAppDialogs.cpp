#include "views/ZBAppDialogs.h"

#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUITabPanel.h"

namespace {

// Hides Cancel and Other: the dialog is closed with OK (or Escape).
void KeepOnlyOK(v::GUIDialog& dialog) {
    dialog.GetCancelButton()->SetVisible(false);
    dialog.GetOtherButton()->SetVisible(false);
}

} // namespace

ZBOptionsView::ZBOptionsView() {
    SetTitle("Options");
}

ZBOptionsView::~ZBOptionsView() = default;

ZBDialogFontViewer::ZBDialogFontViewer() {
    SetTitle("Fonts");
    KeepOnlyOK(*this);
}

ZBDialogFontViewer::~ZBDialogFontViewer() = default;
