// The shared scripts section on a small document in the editor, alone and inside the side panel:
// its rows, deleting after a confirmation and moving by a header drag, each one step, and the
// full-size editor, and typing that an edit from elsewhere leaves in place. Clicks, drags and popups
// go through the GUI.

#include "panels/ZBEditorPanelScriptInclude.h"

#include "panels/ZBEditorPanel.h"
#include "panels/ZBEditorPanelScriptIncludeView.h"
#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "views/ZBScriptEditorView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ZBEditorPanelScriptIncludeTest : public paneltest::SectionFixture {
protected:
    void SetUp() override {
        paneltest::SectionFixture::SetUp();
        for (const char* name : {"two", "three"})
            world->document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude(name, "")));
    }
    void MakeAlone() {
        section = new ZBEditorPanelScriptInclude(&windowHost, 0, Source());
        Place(section.get());
        Rebuild();
    }
    void Rebuild() {
        section->Update();
        Render();
    }
    v::GUIButton* Button(size_t row, const char* name) const {
        v::GUIView* container = section->GetList()->GetPanelHeader(row)->FindView("buttonContainer");
        return container != nullptr ? dynamic_cast<v::GUIButton*>(container->FindView(name)) : nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& include : world->document->GetIncludes())
            names.push_back(include->GetName());
        return names;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (size_t i = 0; i < section->GetList()->GetPanelCount(); ++i)
            if (section->GetList()->GetPanel(i)->IsVisible())
                titles.push_back(section->GetList()->GetPanelHeader(i)->GetTitle());
        return titles;
    }

    // The whole side panel on the GUI with nothing selected at the top level.
    ZBEditorPanel::Ptr MakePanel() {
        ZBEditorPanel::Ptr panel(new ZBEditorPanel(world->host, Source()));
        Place(panel.get());
        world->Select({});
        Render();
        return panel;
    }
    static ZBEditorPanelScriptInclude* SharedSection(const ZBEditorPanel& panel) {
        return dynamic_cast<ZBEditorPanelScriptInclude*>(panel.GetSection(ZBEditorPanel::SHARED_SCRIPTS));
    }

    ZBEditorPanelScriptInclude::Ptr section;
};

TEST_F(ZBEditorPanelScriptIncludeTest, OneClosedRowPerSharedScriptAndNoListWithoutThem) {
    MakeAlone();
    EXPECT_TRUE(section->GetList()->IsVisible());
    EXPECT_EQ(Titles(), Names());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(section->GetList()->IsPanelOpen(i)) << i;
        EXPECT_EQ(section->GetRow(i)->GetScriptInclude(), world->document->GetIncludes()[i]) << i;
        EXPECT_EQ(section->GetList()->GetPanelHeader(i)->GetBackgroundColor(),
                  v::ColorRGBA(0x57 / 255.0f, 0x37 / 255.0f, 0x37 / 255.0f, 1.0f));
    }
    world->document->GetIncludes().clear();
    Rebuild();
    EXPECT_FALSE(section->GetList()->IsVisible());
    EXPECT_TRUE(Titles().empty());
    EXPECT_TRUE(section->GetRow(0)->GetScriptInclude().isNull());
}

TEST_F(ZBEditorPanelScriptIncludeTest, DeletingAsksBelowTheButtonAndOKDeletesInOneStep) {
    MakeAlone();
    const std::vector<std::string> names = Names();
    const int steps = world->Steps();
    PressAndSlideOff(Button(1, "rem"));
    EXPECT_EQ(Popup(), nullptr);
    Click(Button(1, "rem"));
    ASSERT_EQ(Popup(), section->GetConfirmation());
    EXPECT_EQ(section->GetConfirmation()->GetItemText(0), "Delete...");
    Render();
    v::GUIButton* x = Button(1, "rem");
    EXPECT_GE(Popup()->GetFrame().y,
              x->GetParent()->ConvertToGUI({0.0f, x->GetFrame().y + x->GetFrame().h}).y - 1.0f);
    gui->ClosePopups();
    EXPECT_EQ(Names(), names);

    Click(Button(1, "rem"));
    Choose(section->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{names[0], names[2]}));
    Rebuild();
    EXPECT_EQ(Titles(), Names());
    world->document->GetUndoManager().Undo();
    EXPECT_EQ(Names(), names);
}

TEST_F(ZBEditorPanelScriptIncludeTest, DraggingTheFirstRowOntoTheThirdMovesItThere) {
    MakeAlone();
    const std::vector<std::string> names = Names();
    const int steps = world->Steps();
    DragHeader(section->GetList(), 0, 2);
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{names[1], names[2], names[0]}));
    Rebuild();
    EXPECT_EQ(Titles(), Names());
}

TEST_F(ZBEditorPanelScriptIncludeTest, TheFullSizeButtonShowsTheEditorAloneTitledWithTheName) {
    ZBEditorPanel::Ptr panel = MakePanel();
    ZBEditorPanelScriptInclude* shared = SharedSection(*panel);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(panel->GetSectionList()->GetPanelHeader(ZBEditorPanel::SHARED_SCRIPTS)->GetTitle(),
              "Shared Scripts \x1b"
              "cffffff77\x1b(3)\x1b"
              "c\x1b");
    // Only this section open, so that its rows are in sight.
    for (size_t i = 0; i < ZBEditorPanel::SECTION_COUNT; ++i)
        panel->GetSectionList()->SetPanelOpen(i, i == ZBEditorPanel::SHARED_SCRIPTS, false);
    Render();
    v::GUIView* container = shared->GetList()->GetPanelHeader(1)->FindView("buttonContainer");
    auto* full = dynamic_cast<v::GUIButton*>(container->FindView("full"));
    ASSERT_NE(full, nullptr);
    PressAndSlideOff(full);
    EXPECT_FALSE(panel->GetFullSizeView()->IsVisible());
    Click(full);
    ASSERT_TRUE(panel->GetFullSizeView()->IsVisible());
    ZBScriptEditorView* editor = shared->GetRow(1)->GetScriptEditor();
    EXPECT_EQ(editor->GetParent(), panel->GetFullSizeView());
    auto* header = dynamic_cast<v::GUIPanelHeader*>(panel->GetFullSizeView()->FindView("header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetTitle(), "Script \x1b"
                                  "cffffff77\x1b(two)\x1b"
                                  "c\x1b");
    EXPECT_EQ(header->GetBackgroundColor(), v::ColorRGBA(0x57 / 255.0f, 0x37 / 255.0f, 0x37 / 255.0f, 1.0f));
    panel->ExitFullSize();
    EXPECT_EQ(editor->GetParent(), shared->GetRow(1));
}

// The "full" button took the script at its index without checking it.
TEST_F(ZBEditorPanelScriptIncludeTest, AFullSizeButtonWhoseIndexNamesNoScriptDoesNothing) {
    ZBEditorPanel::Ptr panel(new ZBEditorPanel(world->host, Source()));
    Place(panel.get());
    world->Select({});
    auto* shared =
        dynamic_cast<ZBEditorPanelScriptInclude*>(panel->GetSection(ZBEditorPanel::SHARED_SCRIPTS));
    v::GUIView* container = shared->GetList()->GetPanelHeader(2)->FindView("buttonContainer");
    auto* full = dynamic_cast<v::GUIButton*>(container->FindView("full"));
    ASSERT_NE(full, nullptr);
    // The scripts shrank before the rows were rebuilt.
    world->document->GetIncludes().pop_back();
    paneltest::Click(full);
    EXPECT_FALSE(panel->GetFullSizeView()->IsVisible());
    full->Properties["index"] = -1;
    paneltest::Click(full);
    EXPECT_FALSE(panel->GetFullSizeView()->IsVisible());
}

// The popup stayed open while the scripts changed, and "OK" deleted whatever then stood at the
// asked index.
TEST_F(ZBEditorPanelScriptIncludeTest, AConfirmationDeletesNothingOnceItsScriptIsNoLongerThere) {
    MakeAlone();
    Click(Button(1, "rem"));
    ASSERT_EQ(Popup(), section->GetConfirmation());
    world->view->DeleteScriptInclude(0);
    const int steps = world->Steps();
    Choose(section->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "three"}));
}

// After an undo rebound the rows, the full-size editor kept its title and edited whichever script
// its row then showed; with the shown script removed, typing was silently dropped.
TEST_F(ZBEditorPanelScriptIncludeTest, TheFullSizeEditorFollowsItsScriptOrCloses) {
    ZBEditorPanel::Ptr panel = MakePanel();
    ZBEditorPanelScriptInclude* shared = SharedSection(*panel);
    ASSERT_NE(shared, nullptr);
    const ZBScriptInclude::Ptr two = world->document->GetIncludes()[1];
    ASSERT_EQ(two->GetName(), "two");
    paneltest::Click(dynamic_cast<v::GUIButton*>(
        shared->GetList()->GetPanelHeader(1)->FindView("buttonContainer")->FindView("full")));
    ASSERT_TRUE(panel->GetFullSizeView()->IsVisible());
    auto* header = dynamic_cast<v::GUIPanelHeader*>(panel->GetFullSizeView()->FindView("header"));
    ASSERT_NE(header, nullptr);
    const std::string title = "Script \x1b"
                              "cffffff77\x1b(two)\x1b"
                              "c\x1b";
    // The full-size editor is the one of the row that shows the script, and edits it.
    const auto shownRow = [&]() -> ZBEditorPanelScriptIncludeView* {
        for (size_t i = 0; i < shared->GetList()->GetPanelCount(); ++i)
            if (shared->GetRow(i)->GetScriptEditor()->GetParent() == panel->GetFullSizeView())
                return shared->GetRow(i);
        return nullptr;
    };
    ASSERT_NE(shownRow(), nullptr);
    EXPECT_EQ(shownRow()->GetScriptInclude(), two);

    // The first script goes: the rows move up, the full-size editor follows "two".
    world->view->DeleteScriptInclude(0);
    ASSERT_TRUE(panel->GetFullSizeView()->IsVisible());
    ASSERT_NE(shownRow(), nullptr);
    EXPECT_EQ(shownRow()->GetScriptInclude(), two);
    EXPECT_EQ(header->GetTitle(), title);
    // And after the undo that brings it back.
    world->view->Undo();
    ASSERT_NE(shownRow(), nullptr);
    EXPECT_EQ(shownRow()->GetScriptInclude(), two);
    EXPECT_EQ(header->GetTitle(), title);
    // What the user types there goes to "two".
    v::GUITextArea* area = shownRow()->GetScriptEditor()->GetTextArea();
    area->SetText("return 2");
    paneltest::Fire(area->TextChanged, area);
    EXPECT_EQ(two->GetSource(), "return 2");
    EXPECT_EQ(world->document->GetIncludes()[0]->GetSource(), "");

    // A rename is shown in the title.
    world->view->RenameScriptInclude(two, "renamed");
    EXPECT_EQ(header->GetTitle(), "Script \x1b"
                                  "cffffff77\x1b(renamed)\x1b"
                                  "c\x1b");
    // Once the script is gone, full size ends and every editor is back in its row.
    world->view->DeleteScriptInclude(1);
    EXPECT_FALSE(panel->GetFullSizeView()->IsVisible());
    EXPECT_TRUE(panel->GetScrollPanel()->IsVisible());
    EXPECT_EQ(shownRow(), nullptr);
    for (size_t i = 0; i < shared->GetList()->GetPanelCount(); ++i)
        EXPECT_EQ(shared->GetRow(i)->GetScriptEditor()->GetParent(), shared->GetRow(i)) << i;
}

// An edit of the shared scripts from elsewhere (the MCP server, the editor network) rebuilds the rows:
// a row's name field and source being typed in keep their texts, and the user's commits apply them.
TEST_F(ZBEditorPanelScriptIncludeTest, AnEditFromElsewhereLeavesTypingInARowsFields) {
    MakeAlone();
    section->GetList()->SetPanelOpen(1, true, false);
    Render();
    const ZBScriptInclude::Ptr two = world->document->GetIncludes()[1];
    ZBEditorPanelScriptIncludeView* row = section->GetRow(1);
    ASSERT_EQ(row->GetScriptInclude(), two);
    v::GUITextField* name = row->GetNameField();
    Click(name);
    ASSERT_TRUE(name->IsFocused());
    name->MoveToEndOfDocument();
    gui->OnDisplayText("x");
    ASSERT_EQ(name->GetText(), "twox");
    world->view->SetScriptIncludeSource(world->document->GetIncludes()[0], "return 0");
    world->view->RenameScriptInclude(world->document->GetIncludes()[2], "renamed");
    Rebuild();
    EXPECT_EQ(row->GetNameField()->GetText(), "twox");
    // Leaving the field commits it.
    v::GUITextArea* area = row->GetScriptEditor()->GetTextArea();
    Click(area);
    ASSERT_FALSE(name->IsFocused());
    Rebuild();
    EXPECT_EQ(two->GetName(), "twox");
    // The same for the source.
    ASSERT_TRUE(area->IsFocused());
    gui->OnDisplayText("y");
    const std::string typed = area->GetText();
    world->view->RenameScriptInclude(world->document->GetIncludes()[0], "first");
    Rebuild();
    EXPECT_EQ(section->GetRow(1)->GetScriptEditor()->GetTextArea()->GetText(), typed);
}

} // namespace
