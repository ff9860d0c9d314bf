#include "views/dialogs/ZBAppDialogs.h"

#include "model/ZBUIText.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/options/ZBOptionsMIDIView.h"
#include "views/options/ZBOptionsPages.h"

#include <utility>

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

// A page handed to the dialog, which keeps it.
template <class T, class... A>
void AddOwnPage(v::GUIDialogPreferences& dialog, const std::string& title, A&&... arguments) {
    v::RefPtr<T> page(new T(std::forward<A>(arguments)...));
    dialog.AddPage(title, page.get());
}

} // namespace

ZBOptionsView::ZBOptionsView(ZBOptionsHost& host, const ZBControlEnvironment* environment) {
    SetTitle(ZBUIText::Get(TEXT_PREFERENCES));
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(TEXT_DONE));
    AddOwnPage<ZBOptionsGeneralView>(*this, ZBUIText::Get(TEXT_GENERAL), environment, host);
    AddOwnPage<ZBOptionsEditorView>(*this, ZBUIText::Get(TEXT_EDITOR), environment);
    AddOwnPage<ZBOptionsControlSurfaceView>(*this, ZBUIText::Get(TEXT_CONTROL_SURFACE), environment);
    AddOwnPage<ZBOptionsScriptView>(*this, ZBUIText::Get(TEXT_SCRIPT), environment);
    AddOwnPage<ZBOptionsLogView>(*this, "Log View", environment);
    AddOwnPage<ZBOptionsImportView>(*this, ZBUIText::Get(TEXT_IMPORT), environment);
    AddOwnPage<ZBOptionsMIDIView>(*this, ZBUIText::Get(TEXT_MIDI), environment, host);
    AddOwnPage<ZBOptionsMCPView>(*this, "MCP Server", environment, host);
    GetTabPanel()->SelectTab(0);
}

ZBOptionsView::~ZBOptionsView() = default;
