// The side panel on the GUI with the rows of its list sections: a section opened through its header
// and opened once more without animation before the next frame is laid out whole at once, so that a
// press on a row's "x" reaches the row's section and asks below the button. Clicks and popups go
// through the GUI. No main loop runs here: an animation a click starts stays where it began until
// something ends it.

#include "panels/ZBEditorPanel.h"

#include "model/ZBControl.h"
#include "panels/ZBEditorPanelMapping.h"
#include "panels/ZBEditorPanelScriptInclude.h"
#include "panels/ZBPanelControlPages.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using P = ZBEditorPanel;

class ZBEditorPanelSectionRowsTest : public paneltest::SectionFixture {
protected:
    void TearDown() override {
        panel = nullptr;
        paneltest::SectionFixture::TearDown();
    }
    // A side panel of its own on the GUI in place of the last one, with the selection.
    void MakePanel(const ZBControl::ControlList& selection) {
        gui->ClosePopups();
        if (shown != nullptr)
            gui->RemoveView(shown.get());
        panel = new ZBEditorPanel(world->host, Source());
        Place(panel.get());
        // Tall enough for every open section.
        panel->SetFrame({0.0f, 0.0f, 250.0f, 6000.0f});
        world->Select(selection);
        Render();
    }
    template <class Section>
    Section* Get(P::Section index) const {
        return static_cast<Section*>(panel->GetSection(index));
    }

    ZBEditorPanel::Ptr panel;
};

// The section's "x" of its first row reached nothing once the section had been opened by a click on
// its header: the opening's animation held the section at its header's height, and the next
// section's header lay over the rows.
TEST_F(ZBEditorPanelSectionRowsTest, ARowsDeleteButtonAsksAfterTheSectionIsOpenedThroughItsHeader) {
    struct Case {
        const char* name;
        P::Section section;
        std::function<ZBControl::ControlList()> selection;
        std::function<v::GUIPanelList*()> list;
        const char* button;
        std::function<v::GUIMenu*()> confirmation;
    };
    const Case cases[] = {
        {"shared scripts", P::SHARED_SCRIPTS, [] { return ZBControl::ControlList(); },
         [&] { return Get<ZBEditorPanelScriptInclude>(P::SHARED_SCRIPTS)->GetList(); }, "rem",
         [&] { return Get<ZBEditorPanelScriptInclude>(P::SHARED_SCRIPTS)->GetConfirmation(); }},
        {"messages", P::MESSAGES, [&] { return ZBControl::ControlList{world->fader}; },
         [&] { return Get<ZBEditorPanelMapping>(P::MESSAGES)->GetList(ZBEditorPanelMapping::MIDI); },
         "rem_midi", [&] { return Get<ZBEditorPanelMapping>(P::MESSAGES)->GetConfirmation(); }},
        {"pages", P::SELECTED_PAGES, [&] { return ZBControl::ControlList{world->pager}; },
         [&] { return Get<ZBPanelControlPages>(P::SELECTED_PAGES)->GetList(); }, "rem",
         [&] { return Get<ZBPanelControlPages>(P::SELECTED_PAGES)->GetConfirmation(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePanel(c.selection());
        v::GUIPanelList* sections = panel->GetSectionList();
        ASSERT_TRUE(sections->GetPanel(c.section)->IsVisible());
        sections->SetPanelOpen(c.section, false, false);
        Render();
        Click(sections->GetPanelHeader(c.section));
        ASSERT_TRUE(sections->IsPanelOpen(c.section));
        sections->SetPanelOpen(c.section, true, false);
        Render();

        v::GUIView* container = c.list()->GetPanelHeader(0)->FindView("buttonContainer");
        ASSERT_NE(container, nullptr);
        auto* x = dynamic_cast<v::GUIButton*>(container->FindView(c.button));
        ASSERT_NE(x, nullptr);
        ASSERT_TRUE(x->IsEnabled());
        const int steps = world->Steps();
        Click(x);
        const bool asked = Popup() == c.confirmation();
        EXPECT_TRUE(asked) << "the press reached the section's handler";
        if (!asked)
            continue;
        Choose(c.confirmation(), "ok");
        gui->ClosePopups();
        EXPECT_EQ(world->Steps(), steps + 1);
    }
}

} // namespace
