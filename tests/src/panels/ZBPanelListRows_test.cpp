// A menu asked for below a button of a section opens on the window that shows the button: its own
// GUI, or for a button in a modal view the main window of the host that window carries; nowhere
// for a button no window shows.

#include "panels/ZBPanelListRows.h"

#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIMenu.h"

#include <gtest/gtest.h>

namespace {

class ZBPanelListRowsTest : public paneltest::SectionFixture {
protected:
    void TearDown() override {
        gui->ClosePopups();
        while (gui->GetModalView() != nullptr)
            gui->CloseModal(nullptr);
        paneltest::SectionFixture::TearDown();
    }
    v::GUIButton* NewButton(v::GUIView& parent) {
        auto* button = new v::GUIButton();
        button->SetFrame({10.0f, 10.0f, 40.0f, 20.0f});
        parent.AddView(button);
        button->Release();
        return button;
    }

    v::RefPtr<v::GUIMenu> menu = ZBPanelListRows::NewConfirmation("Sure?");
};

TEST_F(ZBPanelListRowsTest, AMenuBelowAButtonOpensOnTheWindowThatShowsTheButton) {
    // The editor's installed host knows no window: only the window's own host can answer.
    world->host.gui = nullptr;
    v::GUIView::Ptr holder(new v::GUIView(), false);
    holder->SetFrame({0.0f, 0.0f, 200.0f, 200.0f});
    v::GUIButton* loose = NewButton(*holder);
    ZBPanelListRows::PopUpBelow(*menu, *loose);
    EXPECT_TRUE(gui->GetPopups().empty()) << "no window shows the button";

    Place(holder.get());
    ZBPanelListRows::PopUpBelow(*menu, *loose);
    ASSERT_EQ(gui->GetPopups().size(), 1u);
    EXPECT_EQ(gui->GetPopups()[0], menu.get());
    gui->ClosePopups();
    gui->RemoveView(holder.get());

    gui->ShowModal(holder.get(), false, false);
    ASSERT_EQ(loose->GetGUI(), nullptr);
    ZBPanelListRows::PopUpBelow(*menu, *loose);
    ASSERT_EQ(gui->GetPopups().size(), 1u) << "a modal view's button uses the window host's main GUI";
    EXPECT_EQ(gui->GetPopups()[0], menu.get());
}

} // namespace
