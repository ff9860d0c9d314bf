// The document section on a small document in the editor: the size fields' whole numbers, the
// comments star, the colour dialog's live preview and single step, the dialog buttons' requests,
// the switch to another active document, a panel gone before its document, and typing that an edit
// from elsewhere leaves in place.

#include "panels/ZBEditorPanelDocument.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBNotifications.h"
#include "model/ZBUIText.h"
#include "panels/ZBPanelSection_testutil.h"
#include "panels/ZBPostingHost_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_settings/v_Notification.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

class ZBEditorPanelDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = ZBEditorPanelDocument::Ptr(
            new ZBEditorPanelDocument(host, [this] { return world.view.get(); }), false);
    }
    // The text typed into a field and committed, as focus loss commits it.
    void Type(v::GUITextField* field, const std::string& text) {
        field->SetText(text);
        v::VoidEventArg arg;
        field->TextChanged.Notify(field, arg);
    }
    void Activate(ZBDocument* document) {
        host.document = document;
        v::VoidEventArg arg;
        host.GetActiveDocumentChanged().Notify(nullptr, arg);
    }
    std::string Comments() const { return panel->GetCommentsButton()->GetLabel()->GetText(); }

    editortest::World world;
    // The section's own host, apart from the world's: the section follows its events and its
    // active document and posts to it alone.
    paneltest::PostingHost host{world.document.get()};
    ZBEditorPanelDocument::Ptr panel;
};

TEST_F(ZBEditorPanelDocumentTest, SizeFieldsTakeWholeNumbersAndShowTheSizeAgainOtherwise) {
    EXPECT_EQ(panel->GetWidthField()->GetText(), "640");
    EXPECT_EQ(panel->GetHeightField()->GetText(), "860");
    Type(panel->GetWidthField(), "1,024");
    EXPECT_EQ(world.document->GetSize().x, 1024.0f);
    EXPECT_EQ(world.document->GetSize().y, 860.0f);
    EXPECT_EQ(panel->GetWidthField()->GetText(), "1024");
    EXPECT_EQ(world.Steps(), 1);
    for (const char* text : {"800.5", "-10", "abc", "640 ", ""}) {
        Type(panel->GetWidthField(), text);
        EXPECT_EQ(world.document->GetSize().x, 1024.0f) << text;
        EXPECT_EQ(panel->GetWidthField()->GetText(), "1024") << text;
        EXPECT_EQ(world.Steps(), 1) << text;
    }
    Type(panel->GetHeightField(), " +300");
    EXPECT_EQ(world.document->GetSize().y, 300.0f);
    world.view->Undo();
    EXPECT_EQ(panel->GetHeightField()->GetText(), "860");
}

TEST_F(ZBEditorPanelDocumentTest, CommentsShowAStarOnceTheDocumentHasThem) {
    const std::string show = ZBUIText::Get(ZBUITextRow::SHOW);
    EXPECT_EQ(Comments(), show);
    world.root->SetProperty("metaComments", std::string("Notes"));
    v::VoidEventArg arg;
    world.document->MetaChanged.Notify(world.document.get(), arg);
    EXPECT_EQ(Comments(), show + " \x1b"
                                 "cffffff77\x1b\xe2\x98\x85\x1b"
                                 "c\x1b");
    world.root->SetProperty("metaComments", std::string());
    world.root->SetProperty("metaCreator", std::string("Me"));
    world.document->MetaChanged.Notify(world.document.get(), arg);
    EXPECT_NE(Comments(), show);
}

TEST_F(ZBEditorPanelDocumentTest, TheColourDialogPreviewsAndRecordsOneStep) {
    const v::ColorRGBA before = world.document->GetColor();
    v::GUIColorChooserDialog* dialog = panel->GetColorChooser()->GetDialog();
    v::VoidEventArg arg;
    for (const v::ColorRGBA& c :
         {v::ColorRGBA(1, 0, 0, 1), v::ColorRGBA(0, 1, 0, 1), v::ColorRGBA(0, 0, 1, 1)}) {
        dialog->SetColor(c);
        dialog->ColorChanged.Notify(dialog, arg);
        EXPECT_EQ(world.document->GetColor(), c);
    }
    EXPECT_EQ(world.Steps(), 0);
    dialog->Closed.Notify(dialog, arg);
    EXPECT_EQ(world.Steps(), 1);
    EXPECT_EQ(world.document->GetColor(), v::ColorRGBA(0, 0, 1, 1));
    world.view->Undo();
    EXPECT_EQ(world.document->GetColor(), before);
    EXPECT_EQ(panel->GetColorChooser()->GetColor(), before);
    // Closing without a change records nothing.
    dialog->Closed.Notify(dialog, arg);
    EXPECT_EQ(world.Steps(), 0);
}

TEST_F(ZBEditorPanelDocumentTest, TheButtonsAskForTheRoutingAndCommentsDialogsOnRelease) {
    bool pressed = true;
    panel->GetRoutingButton()->Pressed.Notify(panel->GetRoutingButton(), pressed);
    EXPECT_TRUE(host.posted.empty());
    pressed = false;
    panel->GetRoutingButton()->Pressed.Notify(panel->GetRoutingButton(), pressed);
    panel->GetCommentsButton()->Pressed.Notify(panel->GetCommentsButton(), pressed);
    EXPECT_EQ(host.Kinds(), (std::vector<const std::type_info*>{&typeid(ZBRoutingDialogNotification),
                                                                &typeid(ZBCommentsDialogNotification)}));
    EXPECT_EQ(panel->GetRoutingButton()->GetLabel()->GetText(), ZBUIText::Get(ZBUITextRow::EDIT));
}

TEST_F(ZBEditorPanelDocumentTest, AnotherActiveDocumentRefreshesEveryRow) {
    ZBDocument::Ptr other(new ZBDocument());
    other->SetSize(300.0f, 200.0f);
    other->SetColor(v::ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f));
    other->GetRoot()->SetProperty("metaCreator", std::string("Someone"));
    Activate(other.get());
    EXPECT_EQ(panel->GetWidthField()->GetText(), "300");
    EXPECT_EQ(panel->GetHeightField()->GetText(), "200");
    EXPECT_EQ(panel->GetColorChooser()->GetColor(), v::ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_NE(Comments(), ZBUIText::Get(ZBUITextRow::SHOW));
    // The old document's changes no longer reach the panel.
    world.document->SetSize(111.0f, 222.0f);
    EXPECT_EQ(panel->GetWidthField()->GetText(), "300");
    Activate(nullptr);
    EXPECT_EQ(panel->GetWidthField()->GetText(), "");
    EXPECT_EQ(panel->GetColorChooser()->GetColor(), v::ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(Comments(), ZBUIText::Get(ZBUITextRow::SHOW));
    other->Clear();
}

// A panel that dies while its document lives leaves nothing connected to it: the document's later
// changes reach no panel (a handler left behind would run on the dead one).
TEST_F(ZBEditorPanelDocumentTest, APanelGoneBeforeItsDocumentHearsNothingMore) {
    const std::size_t listening = world.document->SizeChanged.CountHandlers();
    ASSERT_GT(listening, 0u);
    panel = nullptr;
    EXPECT_EQ(world.document->SizeChanged.CountHandlers(), listening - 1);
    world.document->SetSize(111.0f, 222.0f);
    world.document->SetColor(v::ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f));
    world.document->GetRoot()->SetProperty("metaCreator", std::string("Someone"));
    world.document->MetaChanged.Notify(nullptr);
}

TEST_F(ZBEditorPanelDocumentTest, LeavingADocumentWhileTheColourDialogPreviewsTakesThePreviewBack) {
    const v::ColorRGBA before = world.document->GetColor();
    v::GUIColorChooserDialog* dialog = panel->GetColorChooser()->GetDialog();
    v::VoidEventArg arg;
    dialog->SetColor(v::ColorRGBA(1, 0, 0, 1));
    dialog->ColorChanged.Notify(dialog, arg);
    ASSERT_EQ(world.document->GetColor(), v::ColorRGBA(1, 0, 0, 1));
    ZBDocument::Ptr other(new ZBDocument());
    Activate(other.get());
    EXPECT_EQ(world.document->GetColor(), before);
    // The dialog closing over the other document records nothing there either.
    dialog->Closed.Notify(dialog, arg);
    EXPECT_EQ(world.Steps(), 0);
    EXPECT_FALSE(other->GetUndoManager().CanUndo());
    Activate(world.document.get());
    other->Clear();
}

// The section on a windowless display's GUI, so that its fields take the focus and typed text.
class DocumentSectionTyping : public paneltest::SectionFixture {
protected:
    void SetUp() override {
        paneltest::SectionFixture::SetUp();
        section = new ZBEditorPanelDocument(world->host, Source());
        Place(section.get());
    }
    // The section leaves before the world whose host it was made with.
    void TearDown() override {
        section = nullptr;
        paneltest::SectionFixture::TearDown();
    }

    ZBEditorPanelDocument::Ptr section;
};

// An edit of the document from elsewhere (the MCP server, the editor network, a script) shows the
// document again: a size field being typed in keeps its text, and the user's commit applies it.
TEST_F(DocumentSectionTyping, AnEditFromElsewhereLeavesTypingInASizeField) {
    v::GUITextField* width = section->GetWidthField();
    v::GUITextField* height = section->GetHeightField();
    Click(width);
    ASSERT_TRUE(width->IsFocused());
    width->MoveToEndOfDocument();
    gui->OnDisplayText("7");
    ASSERT_EQ(width->GetText(), "6407");
    world->view->SetDocumentColor(v::ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f));
    world->view->SetDocumentSize(640.0f, 500.0f);
    Render();
    EXPECT_EQ(width->GetText(), "6407");
    // The field not being typed in shows the new value.
    EXPECT_EQ(height->GetText(), "500");
    Click(height);
    ASSERT_FALSE(width->IsFocused());
    Render();
    EXPECT_EQ(world->document->GetSize().x, 6407.0f);
    EXPECT_EQ(world->document->GetSize().y, 500.0f);
}

} // namespace
