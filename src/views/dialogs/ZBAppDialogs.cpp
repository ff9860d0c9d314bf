#include "views/dialogs/ZBAppDialogs.h"

#include "model/ZBUIText.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/options/ZBOptionsMIDIView.h"
#include "views/options/ZBOptionsPages.h"

namespace {

// Rows of the interface text table.
// Rows of the interface text table; named apart from the dialog's tabs, which its members see first.
enum Row : std::size_t {
    TEXT_SCRIPT = 70,
    TEXT_PREFERENCES = 134,
    TEXT_GENERAL = 135,
    TEXT_EDITOR = 136,
    TEXT_CONTROL_SURFACE = 171,
    TEXT_MIDI = 172,
    TEXT_DONE = 205,
    TEXT_IMPORT = 208,
};

void AddOwnPage(v::GUIDialogPreferences& dialog, const std::string& title, v::GUIView* page) {
    dialog.AddPage(title, page);
    page->Release();
}

} // namespace

ZBOptionsView::ZBOptionsView(ZBOptionsHost& host, const ZBControlEnvironment* environment) {
    SetTitle(ZBUIText::Get(TEXT_PREFERENCES));
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(TEXT_DONE));
    AddOwnPage(*this, ZBUIText::Get(TEXT_GENERAL), new ZBOptionsGeneralView(environment, host));
    AddOwnPage(*this, ZBUIText::Get(TEXT_EDITOR), new ZBOptionsEditorView(environment));
    AddOwnPage(*this, ZBUIText::Get(TEXT_CONTROL_SURFACE), new ZBOptionsControlSurfaceView(environment));
    AddOwnPage(*this, ZBUIText::Get(TEXT_SCRIPT), new ZBOptionsScriptView(environment));
    AddOwnPage(*this, "Log View", new ZBOptionsLogView(environment));
    AddOwnPage(*this, ZBUIText::Get(TEXT_IMPORT), new ZBOptionsImportView(environment));
    AddOwnPage(*this, ZBUIText::Get(TEXT_MIDI), new ZBOptionsMIDIView(environment, host));
    AddOwnPage(*this, "MCP Server", new ZBOptionsMCPView(environment, host));
    GetTabPanel()->SelectTab(0);
}

ZBOptionsView::~ZBOptionsView() = default;
