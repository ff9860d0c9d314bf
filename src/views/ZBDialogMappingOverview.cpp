/*
 * Keeps four text tables, one per tab, and turns the selected one into CSV text. SetTable stores
 * rows by tab index, the tab panel decides which table is current, and ToCSV reads that one. The
 * export button writes nothing itself: it posts a notification, which carries only the kind and
 * not the text.
 */
#include "views/ZBDialogMappingOverview.h"

#include "editor/ZBNotifications.h"
#include "model/ZBControlEnvironment.h"
#include "v/v_NotificationQueue.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"

namespace {

// The kinds of the tabs, in tab order.
constexpr const char* kTabTitles[] = {"MIDI", "OSC", "LOCAL", "GAMEPAD"};
// Must equal the size of mTables, since it guards the indexing there, and the number of titles
// above.
constexpr int kTabCount = 4;

// What the extra button asks the application for: the CSV export of the visible table.
constexpr int32_t kExportMappingKind = 2;

} // namespace

ZBDialogMappingOverview::ZBDialogMappingOverview() {
    SetTitle("Mapping Overview");
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->GetLabel()->SetText("Export...");
    // Holds the panel until SetContent has it; mTabPanel is a plain pointer and keeps nothing
    // alive.
    v::RefPtr<v::GUITabPanel> panel(new v::GUITabPanel());
    mTabPanel = panel.get();
    for (const char* title : kTabTitles) {
        v::GUIView::Ptr page(new v::GUIView());
        mTabPanel->AddTab(title, page.get());
    }
    mTabPanel->SelectTab(0);
    SetContent(mTabPanel);
    ButtonPressed.AddHandler(v::EventHandler<ZBDialogMappingOverview, v::GUIDialogButton::Type>(
        this, &ZBDialogMappingOverview::OnDialogButton));
}

ZBDialogMappingOverview::~ZBDialogMappingOverview() {
    ButtonPressed.RemoveHandler(v::EventHandler<ZBDialogMappingOverview, v::GUIDialogButton::Type>(
        this, &ZBDialogMappingOverview::OnDialogButton));
}

int ZBDialogMappingOverview::GetCurrentTab() const {
    return mTabPanel->GetSelectedIndex();
}

void ZBDialogMappingOverview::SetCurrentTab(int index) {
    if (index >= 0 && index < kTabCount)
        mTabPanel->SelectTab(index);
}

void ZBDialogMappingOverview::SetTable(int tab, const Table& rows) {
    if (tab >= 0 && tab < kTabCount)
        mTables[tab] = rows;
}

std::string ZBDialogMappingOverview::ToCSV() const {
    const int tab = GetCurrentTab();
    if (tab < 0 || tab >= kTabCount)
        return std::string();
    std::string text;
    for (const std::vector<std::string>& row : mTables[tab]) {
        // The separator goes before each cell but the first: the rows {a, b} and {c} become the
        // lines "a;b" and "c". An empty row becomes a blank line.
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += ';';
            text += row[i];
        }
        text += '\n';
    }
    return text;
}

bool ZBDialogMappingOverview::OnDialogButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    if (button != v::GUIDialogButton::OTHER)
        return false;
    // Without a queue nothing is posted, yet the method still returns true.
    if (v::NotificationQueue* queue = ZBControlEnvironment::Get().GetNotificationQueue())
        queue->Post(new ZBExportNotification(kExportMappingKind));
    return true;
}
