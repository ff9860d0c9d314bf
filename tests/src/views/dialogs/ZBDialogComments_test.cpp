// The comments dialog on the active document: it shows the creator and the comments, OK's click
// stores them trimmed with one change event and no undo step, Escape and a press slid off OK store
// nothing, the check box writes its setting at once, and without a document nothing is applied.
// Clicks and keys go through the GUI.

#include "views/dialogs/ZBDialogComments.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "files/ZBSavedText_testutil.h"
#include "views/ZBDialog_testutil.h"

#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The tests compare two sides that must not be mixed up: the widgets of the one dialog, which a
// test may show several times, and the document's root, which Stored reads directly. OnMeta counts
// the document's change events beside them, so a test can tell a write from a mere display.
class CommentsDialogTest : public dialogtest::DialogFixture {
protected:
    // The active document and a known true setting are in place before the dialog is constructed.
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        world = std::make_unique<editortest::World>();
        // The dialog's window has the world's document active.
        context.document = world->document.get();
        settings->Config().SetBool("general.comments.show", true);
        settings->Dispatch();
        dialog = new ZBDialogComments(0);
        world->document->MetaChanged.AddHandler(
            v::EventHandler<CommentsDialogTest, v::VoidEventArg>(this, &CommentsDialogTest::OnMeta));
    }
    // The dialog goes while the document it worked on still exists, and the world goes last
    // because removing the handler reaches through it.
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        dialog.reset();
        // Removal takes a second handler built from the same object and method as the one added in
        // SetUp, so both must name the same pair.
        world->document->MetaChanged.RemoveHandler(
            v::EventHandler<CommentsDialogTest, v::VoidEventArg>(this, &CommentsDialogTest::OnMeta));
        world.reset();
    }
    bool OnMeta(void*, v::VoidEventArg&) {
        ++metaEvents;
        return false;
    }
    // The default tells a property that was never written from one stored as an empty text.
    std::string Stored(const char* property) const {
        return world->document->GetRoot()->GetPropertyString(property, "<none>");
    }

    std::unique_ptr<editortest::World> world;
    // Points at the fixture's own context and owns nothing, so settings and context.document
    // belong to the same object.
    editortest::TestContext* settings = &context;
    ZBDialogComments::Ptr dialog;
    int metaEvents = 0;
};

TEST_F(CommentsDialogTest, ItShowsTheDocumentsTextsAndTheSetting) {
    // The trailing space shows that trimming belongs to OK and not to showing.
    world->root->SetProperty<std::string>("metaCreator", "Ann ");
    world->root->SetProperty<std::string>("metaComments", "Line 1\nLine 2");
    Show(dialog.get());
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Comments");
    EXPECT_EQ(dialog->GetCreatorField()->GetText(), "Ann ");
    EXPECT_EQ(ZBDialogComments::TrimEnd(dialog->GetCommentsArea()->GetText()), "Line 1\nLine 2");
    EXPECT_TRUE(dialog->GetCreatorField()->IsEnabled());
    EXPECT_TRUE(dialog->GetShowCheckbox()->IsChecked());
    EXPECT_EQ(dialog->GetShowCheckbox()->GetText(), "Show after loading");
    EXPECT_EQ(dialog->GetButtonBar()->GetChild(0), dialog->GetShowCheckbox());
    EXPECT_FALSE(dialog->GetCancelButton()->IsVisible());
    EXPECT_EQ(dialog->GetFrame().h, 305.0f);
    Key(v::Key::ESCAPE);
    // The setting changes while the dialog is closed, so the unchecked box below must come from
    // the second showing.
    settings->Config().SetBool("general.comments.show", false);
    Show(dialog.get());
    EXPECT_FALSE(dialog->GetShowCheckbox()->IsChecked());
}

TEST_F(CommentsDialogTest, OKsClickStoresTheTrimmedTextsOnceWithoutAnUndoStep) {
    Show(dialog.get());
    EXPECT_EQ(dialog->GetCreatorField()->GetText(), "");
    // Counted before the edits, so the comparison below covers both the typing and OK.
    const int32_t steps = world->Steps();
    dialog->GetCreatorField()->SetText("Bob ");
    dialog->GetCommentsArea()->SetText("Plays the faders.\n\n\n");
    Click(dialog->GetOKButton());
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_EQ(Stored("metaCreator"), "Bob");
    EXPECT_EQ(Stored("metaComments"), "Plays the faders.");
    // Two properties changed, yet they share a single event.
    EXPECT_EQ(metaEvents, 1);
    EXPECT_EQ(world->Steps(), steps);

    // OK without a change stores nothing and says nothing.
    Show(dialog.get());
    Click(dialog->GetOKButton());
    EXPECT_EQ(metaEvents, 1);

    // A text stored with a trailing space by another path is shown with it and stored without.
    world->root->SetProperty<std::string>("metaCreator", "Bob\t");
    Show(dialog.get());
    EXPECT_EQ(dialog->GetCreatorField()->GetText(), "Bob\t");
    Click(dialog->GetOKButton());
    EXPECT_EQ(Stored("metaCreator"), "Bob");
    // The count runs on through the test: 1 from the first OK, 0 from the unchanged one, 1 from
    // cutting the tab. Setting the property directly on the root added none.
    EXPECT_EQ(metaEvents, 2);
}

TEST_F(CommentsDialogTest, ATextPastTheDocumentsLimitIsRefusedAndStaysTyped) {
    ZBControl::Ptr filler = ZBControlFactory::CreateControl(ZBControlType::BOX);
    world->root->AddChild(filler);
    // The filler uses up the document's text allowance except for 3, so the five characters of
    // "Notes" no longer fit.
    savedtext::LeaveRoom(world->document, *filler, 3);
    const std::string before = Stored("metaComments");
    Show(dialog.get());
    dialog->GetCommentsArea()->SetText("Notes");
    Click(dialog->GetOKButton());
    // A refused OK keeps the dialog modal, so the typed text can still be shortened.
    EXPECT_EQ(gui->GetModalView(), dialog.get());
    EXPECT_EQ(ZBDialogComments::TrimEnd(dialog->GetCommentsArea()->GetText()), "Notes");
    EXPECT_EQ(Stored("metaComments"), before);
    EXPECT_EQ(metaEvents, 0);
    // An ASSERT, because the next line indexes the first error.
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_EQ(context.errors[0], "Document limit reached!\n\n" + ZBDocumentLimits::TextSizeRefusal());
    Key(v::Key::ESCAPE);
    world->root->RemoveChild(filler.get());
}

TEST_F(CommentsDialogTest, EscapeAndAPressSlidOffOKStoreNothing) {
    Show(dialog.get());
    dialog->GetCreatorField()->SetText("Eve");
    dialog->GetCommentsArea()->SetText("Notes");
    // The release lands outside the button, so the press does not count as a click and the dialog
    // stays open.
    PressAndSlideOff(dialog->GetOKButton());
    EXPECT_EQ(gui->GetModalView(), dialog.get());
    EXPECT_EQ(Stored("metaCreator"), "<none>");
    EXPECT_EQ(Stored("metaComments"), "<none>");
    Key(v::Key::ESCAPE);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_EQ(Stored("metaCreator"), "<none>");
    EXPECT_EQ(metaEvents, 0);
    // The next showing drops the unapplied edits.
    Show(dialog.get());
    // The dialog object is the same one that held "Eve"; showing it reloads the field, and a
    // creator never stored appears as empty text.
    EXPECT_EQ(dialog->GetCreatorField()->GetText(), "");
}

TEST_F(CommentsDialogTest, TheCheckBoxWritesItsSettingAtOnce) {
    Show(dialog.get());
    Click(dialog->GetShowCheckbox());
    // SetUp stored true and the fallback here is true as well, so false can only come from the
    // click's write. The repeat after Escape shows that closing does not take it back.
    EXPECT_FALSE(settings->Config().GetBool("general.comments.show", true));
    Key(v::Key::ESCAPE);
    EXPECT_FALSE(settings->Config().GetBool("general.comments.show", true));
}

TEST_F(CommentsDialogTest, WithoutADocumentTheFieldsAreEmptyAndOKAppliesNothing) {
    world->root->SetProperty<std::string>("metaCreator", "Ann");
    // Only the context loses its document. The world keeps it, so Stored and the event count would
    // still notice a stray write.
    context.document = nullptr;
    Show(dialog.get());
    EXPECT_EQ(dialog->GetCreatorField()->GetText(), "");
    EXPECT_FALSE(dialog->GetCreatorField()->IsEnabled());
    EXPECT_FALSE(dialog->GetCommentsArea()->IsEnabled());
    // SetText works on the disabled field too, which gives OK a text it could wrongly apply.
    dialog->GetCreatorField()->SetText("Zed");
    Click(dialog->GetOKButton());
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_EQ(Stored("metaCreator"), "Ann");
    EXPECT_EQ(metaEvents, 0);
}

TEST(ZBDialogComments, TrimEndCutsTrailingASCIIWhiteSpaceOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Leading and inner white space stays, and a text of nothing but white space becomes empty. In
    // the last case only the space goes, and both bytes of the accented letter before it remain.
    for (const Case& c : {Case{"", ""}, Case{"Bob ", "Bob"}, Case{"  Bob", "  Bob"},
                          Case{"a \t\n\v\f\r", "a"}, Case{" \n ", ""}, Case{"a\n\nb\n\n", "a\n\nb"},
                          // A byte of 0x80 or above ends the search: the no-break space stays.
                          Case{"a\xC2\xA0", "a\xC2\xA0"}, Case{"\xC3\xA9 ", "\xC3\xA9"}})
        EXPECT_EQ(ZBDialogComments::TrimEnd(c.in), c.out) << c.in;
}

} // namespace
