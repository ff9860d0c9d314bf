// The application's dialogs as the application object uses them: the tabs of the about view and
// of the mapping overview, the overview's CSV text of the visible table and its export button.

#include "views/ZBAppDialogs.h"
#include "views/ZBDialogMappingOverview.h"

#include "document/ZBSettings_testutil.h"
#include "editor/ZBNotifications.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> TabTitles(v::GUITabPanel* panel) {
    std::vector<std::string> titles;
    for (size_t i = 0; i < panel->GetTabCount(); ++i)
        titles.push_back(panel->GetTabBar()->GetTabTitle(i));
    return titles;
}

TEST(ZBAppDialogs, TheAboutViewHasThreeTabsAndOnlyOK) {
    v::RefPtr<ZBAboutView> about(new ZBAboutView());
    EXPECT_EQ(TabTitles(about->GetTabPanel()), (std::vector<std::string>{"About", "Licenses", "Updates"}));
    EXPECT_TRUE(about->GetOKButton()->IsVisible());
    EXPECT_FALSE(about->GetCancelButton()->IsVisible());
    EXPECT_FALSE(about->GetOtherButton()->IsVisible());
}

TEST(ZBAppDialogs, TheMappingOverviewWritesTheVisibleTable) {
    v::RefPtr<ZBDialogMappingOverview> overview(new ZBDialogMappingOverview());
    EXPECT_EQ(TabTitles(overview->GetTabPanel()),
              (std::vector<std::string>{"MIDI", "OSC", "LOCAL", "GAMEPAD"}));
    EXPECT_EQ(overview->GetCurrentTab(), 0);
    EXPECT_EQ(overview->ToCSV(), "");

    overview->SetTable(0, {{"ch", "cc"}, {"1", "7"}});
    overview->SetTable(3, {{"pad", "", "a;b"}});
    overview->SetTable(4, {{"lost"}});
    EXPECT_EQ(overview->ToCSV(), "ch;cc\n1;7\n");
    overview->SetCurrentTab(3);
    EXPECT_EQ(overview->GetCurrentTab(), 3);
    EXPECT_EQ(overview->ToCSV(), "pad;;a;b\n");
    // Tabs outside the four change nothing.
    overview->SetCurrentTab(4);
    overview->SetCurrentTab(-1);
    EXPECT_EQ(overview->GetCurrentTab(), 3);
}

// Keeps the export requests of the application's queue.
struct Exports {
    std::vector<int> kinds;
    void On(ZBExportNotification* notification) { kinds.push_back(notification->GetKind()); }
};

TEST(ZBAppDialogs, TheExportButtonAsksTheApplicationForTheCSVExport) {
    v::RefPtr<ZBDialogMappingOverview> overview(new ZBDialogMappingOverview());
    bool pressed = false;
    // Without an application nothing is asked.
    overview->OnButton(overview->GetOtherButton(), pressed);

    ScopedSettings settings;
    Exports exports;
    settings.Queue().AddHandler(
        v::NotificationHandler<Exports, ZBExportNotification>(&exports, &Exports::On));
    EXPECT_EQ(overview->GetOtherButton()->GetLabel()->GetText(), "Export...");
    overview->OnButton(overview->GetOtherButton(), pressed);
    overview->OnButton(overview->GetOKButton(), pressed);
    settings.Dispatch();
    EXPECT_EQ(exports.kinds, std::vector<int>{2});
}

} // namespace
