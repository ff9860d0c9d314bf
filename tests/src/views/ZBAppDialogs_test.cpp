// The application's dialogs as the application object uses them: the tabs of the about view.

#include "views/ZBAppDialogs.h"

#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUITabPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Titles are gathered in tab order, so one vector comparison checks their number, wording and
// order together.
std::vector<std::string> TabTitles(v::GUITabPanel* panel) {
    std::vector<std::string> titles;
    for (size_t i = 0; i < panel->GetTabCount(); ++i)
        titles.push_back(panel->GetTabBar()->GetTabTitle(i));
    return titles;
}

TEST(ZBAppDialogs, TheAboutViewHasThreeTabsAndOnlyOK) {
    // The reference keeps the view alive for the whole test, as the panel is passed on as a raw
    // pointer.
    v::RefPtr<ZBAboutView> about(new ZBAboutView());
    EXPECT_EQ(TabTitles(about->GetTabPanel()), (std::vector<std::string>{"About", "Licenses", "Updates"}));
    EXPECT_TRUE(about->GetOKButton()->IsVisible());
    // The unused buttons still exist and are merely hidden, so visibility is checked, not null.
    EXPECT_FALSE(about->GetCancelButton()->IsVisible());
    EXPECT_FALSE(about->GetOtherButton()->IsVisible());
}

} // namespace
