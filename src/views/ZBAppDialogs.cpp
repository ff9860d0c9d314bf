/*
 * Builds the options dialog: the constructor takes title and button label from the interface text
 * table, then adds the pages one by one. AddOwnPage hands each new page to the dialog and gives up
 * the constructor's own reference to it.
 */
#include "views/ZBAppDialogs.h"

#include "model/ZBUIText.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/ZBOptionsMIDIView.h"
#include "views/ZBOptionsPages.h"

namespace {

// Rows of the interface text table.
enum Row : std::size_t {
    PREFERENCES = 134,
    GENERAL = 135,
    EDITOR = 136,
    CONTROL_SURFACE = 171,
    MIDI = 172,
    DONE = 205,
    IMPORT = 208,
    SCRIPT = 70,
};

// The reference that came with new is dropped here, so afterwards the page lives only through the
// one the dialog holds.
void AddOwnPage(v::GUIDialogPreferences& dialog, const std::string& title, v::GUIView* page) {
    dialog.AddPage(title, page);
    page->Release();
}

} // namespace

ZBOptionsView::ZBOptionsView(ZBOptionsHost& host) {
    SetTitle(ZBUIText::Get(PREFERENCES));
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(DONE));
    AddOwnPage(*this, ZBUIText::Get(GENERAL), new ZBOptionsGeneralView(host));
    AddOwnPage(*this, ZBUIText::Get(EDITOR), new ZBOptionsEditorView());
    AddOwnPage(*this, ZBUIText::Get(CONTROL_SURFACE), new ZBOptionsControlSurfaceView());
    AddOwnPage(*this, ZBUIText::Get(SCRIPT), new ZBOptionsScriptView());
    AddOwnPage(*this, "Log View", new ZBOptionsLogView());
    AddOwnPage(*this, ZBUIText::Get(IMPORT), new ZBOptionsImportView());
    AddOwnPage(*this, ZBUIText::Get(MIDI), new ZBOptionsMIDIView(host));
    AddOwnPage(*this, "MCP Server", new ZBOptionsMCPView());
    // Index 0 is the general page, since it is added first.
    GetTabPanel()->SelectTab(0);
}

ZBOptionsView::~ZBOptionsView() = default;
