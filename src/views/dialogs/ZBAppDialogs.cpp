/*
 * Assembles the options dialog from eight pages, which get the environment and, where they need
 * it, the host; nothing is collected from them or applied here.
 */
#include "views/dialogs/ZBAppDialogs.h"

#include "model/ZBUIText.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/options/ZBOptionsMIDIView.h"
#include "views/options/ZBOptionsPages.h"

#include <utility>

namespace {

// A page handed to the dialog, which keeps it.
template <class T, class... A>
void AddOwnPage(v::GUIDialogPreferences& dialog, const std::string& title, A&&... arguments) {
    // The local reference keeps the new page alive until AddPage has taken it over.
    v::RefPtr<T> page(new T(std::forward<A>(arguments)...));
    dialog.AddPage(title, page.get());
}

} // namespace

ZBOptionsView::ZBOptionsView(ZBOptionsHost& host, const ZBControlEnvironment* environment) {
    SetTitle(ZBUIText::Get(ZBUITextRow::PREFERENCES));
    GetOKButton()->GetLabel()->SetText(ZBUIText::Get(ZBUITextRow::DONE));
    // The order of these calls gives the tab indexes and must match the Tab enum in the header:
    // GENERAL is 0, MCP is 7. A page inserted here needs its enumerator at the same place.
    AddOwnPage<ZBOptionsGeneralView>(*this, ZBUIText::Get(ZBUITextRow::GENERAL), environment, host);
    AddOwnPage<ZBOptionsEditorView>(*this, ZBUIText::Get(ZBUITextRow::EDITOR_PREFERENCES), environment);
    AddOwnPage<ZBOptionsControlSurfaceView>(*this, ZBUIText::Get(ZBUITextRow::CONTROL_SURFACE), environment);
    AddOwnPage<ZBOptionsScriptView>(*this, ZBUIText::Get(ZBUITextRow::SCRIPT), environment);
    AddOwnPage<ZBOptionsLogView>(*this, "Log View", environment);
    AddOwnPage<ZBOptionsImportView>(*this, ZBUIText::Get(ZBUITextRow::IMPORT), environment);
    AddOwnPage<ZBOptionsMIDIView>(*this, ZBUIText::Get(ZBUITextRow::MIDI), environment, host);
    AddOwnPage<ZBOptionsMCPView>(*this, "MCP Server", environment, host);
    GetTabPanel()->SelectTab(0);
}

ZBOptionsView::~ZBOptionsView() = default;
