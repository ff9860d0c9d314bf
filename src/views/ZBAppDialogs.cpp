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

ZBAboutView::ZBAboutView() {
    SetTitle("About");
    KeepOnlyOK(*this);
    v::RefPtr<v::GUITabPanel> panel(new v::GUITabPanel());
    mTabPanel = panel.get();
    for (const char* title : {"About", "Licenses", "Updates"}) {
        v::GUIView::Ptr page(new v::GUIView());
        mTabPanel->AddTab(title, page.get());
    }
    SetContent(mTabPanel);
}

ZBAboutView::~ZBAboutView() = default;

ZBOptionsView::ZBOptionsView() {
    SetTitle("Options");
}

ZBOptionsView::~ZBOptionsView() = default;

ZBDialogFontViewer::ZBDialogFontViewer() {
    SetTitle("Fonts");
    KeepOnlyOK(*this);
}

ZBDialogFontViewer::~ZBDialogFontViewer() = default;
