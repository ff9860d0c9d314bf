// The routing dialog on a document in the editor: the boxes show the matrix, each click is one
// undoable step through the document view, the dialog follows the document while shown, and
// without a document view it shows nothing and changes nothing. Clicks go through the GUI.

#include "views/dialogs/ZBDialogRouting.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "views/ZBDialog_testutil.h"

#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Masks = ZBDocument::RoutingWords;

enum Source : std::size_t { TOUCH = 0, MIDI = 1, OSC = 2, LOCAL = 3, GAMEPAD = 4 };
enum Kind : std::size_t { TO_MIDI = 0, TO_OSC = 1, TO_LOCAL = 2 };

class RoutingDialogTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        world = std::make_unique<editortest::World>();
        dialog = new ZBDialogRouting(0, [this]() { return activeView; });
        activeView = world->view.get();
    }
    void TearDown() override {
        dialogtest::DialogFixture::TearDown();
        dialog.reset();
        world.reset();
    }
    Masks Matrix() const { return world->document->GetRouter().GetRouting(); }
    // The ticked boxes, row by row, as '1' and '0'.
    std::string Ticks() const {
        std::string ticks;
        for (std::size_t source = 0; source < ZBDialogRouting::kSourceCount; ++source)
            for (std::size_t kind = 0; kind < ZBDialogRouting::kKindCount; ++kind)
                ticks += dialog->GetCheckbox(source, kind)->IsChecked() ? '1' : '0';
        return ticks;
    }
    std::string RoutingText() const { return world->document->GetRoot()->GetPropertyString("routing", ""); }

    std::unique_ptr<editortest::World> world;
    ZBEditorDocumentView* activeView = nullptr;
    ZBDialogRouting::Ptr dialog;
};

TEST_F(RoutingDialogTest, ANewDocumentShowsFifteenTickedBoxesWithCrossesAndOnlyClose) {
    EXPECT_EQ(Matrix(), (Masks{15, 15, 15, 15, 15}));
    Show(dialog.get());
    EXPECT_EQ(Ticks(), "111111111111111");
    for (std::size_t source = 0; source < ZBDialogRouting::kSourceCount; ++source)
        for (std::size_t kind = 0; kind < ZBDialogRouting::kKindCount; ++kind)
            EXPECT_TRUE(dialog->GetCheckbox(source, kind)->IsEnabled());
    EXPECT_EQ(dialog->GetCheckbox(0, 0)->GetIcon()->GetType(), v::GUIStandardIcon::CROSS);
    EXPECT_EQ(dialog->GetCheckbox(5, 0), nullptr);
    EXPECT_EQ(dialog->GetCheckbox(0, 3), nullptr);
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Routing");
    EXPECT_EQ(dialog->GetOKButton()->GetLabel()->GetText(), "Close");
    EXPECT_FALSE(dialog->GetCancelButton()->IsVisible());
    EXPECT_FALSE(dialog->GetOtherButton()->IsVisible());
}

TEST_F(RoutingDialogTest, EachClickIsOneUndoableStepThatKeepsTheOtherBits) {
    Show(dialog.get());
    const int32_t before = world->Steps();
    Click(dialog->GetCheckbox(MIDI, TO_OSC));
    EXPECT_EQ(Matrix(), (Masks{15, 11, 15, 15, 15}));
    EXPECT_EQ(RoutingText(), "11111011111111111111");
    EXPECT_EQ(world->Steps(), before + 1);
    EXPECT_EQ(Ticks(), "111101111111111");

    // Undo while the dialog is open ticks the box again through the document's event.
    world->view->Undo();
    EXPECT_EQ(Matrix(), (Masks{15, 15, 15, 15, 15}));
    EXPECT_EQ(Ticks(), "111111111111111");
    world->view->Redo();
    EXPECT_EQ(Ticks(), "111101111111111");

    // Three clicks, three steps; bit 0 of every mask stays.
    Click(dialog->GetCheckbox(TOUCH, TO_MIDI));
    Click(dialog->GetCheckbox(GAMEPAD, TO_LOCAL));
    Click(dialog->GetCheckbox(TOUCH, TO_MIDI));
    EXPECT_EQ(world->Steps(), before + 4);
    EXPECT_EQ(Matrix(), (Masks{15, 11, 15, 15, 7}));
    EXPECT_EQ(RoutingText(), "11111011111111110111");
    EXPECT_EQ(Ticks(), "111101111111110");
}

TEST_F(RoutingDialogTest, WhileShownItFollowsTheDocumentAndClosedItDoesNot) {
    v::Event<v::VoidEventArg>& changed = world->document->RoutingChanged;
    const size_t handlers = changed.CountHandlers();
    Show(dialog.get());
    EXPECT_EQ(changed.CountHandlers(), handlers + 1);
    world->view->SetDocumentRouting(Masks{1, 3, 5, 9, 15});
    EXPECT_EQ(Ticks(), "000100010001111");

    // Escape closes and keeps every change; the closed dialog no longer follows.
    Key(v::Key::ESCAPE);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_EQ(changed.CountHandlers(), handlers);
    EXPECT_EQ(Matrix(), (Masks{1, 3, 5, 9, 15}));
    world->view->SetDocumentRouting(Masks{15, 15, 15, 15, 14});
    EXPECT_EQ(Ticks(), "000100010001111");
    // Shown again, it shows the matrix of now.
    Show(dialog.get());
    EXPECT_EQ(Ticks(), "111111111111111");
    EXPECT_EQ(changed.CountHandlers(), handlers + 1);
}

TEST_F(RoutingDialogTest, ShownAgainOnAnotherDocumentItLetsGoOfTheFirst) {
    editortest::World second;
    v::Event<v::VoidEventArg>& first = world->document->RoutingChanged;
    const size_t firstHandlers = first.CountHandlers();
    const size_t secondHandlers = second.document->RoutingChanged.CountHandlers();
    Show(dialog.get());
    EXPECT_EQ(first.CountHandlers(), firstHandlers + 1);

    // The dialog is shown again while the other document is active, without being closed first.
    activeView = second.view.get();
    dialog->OnAdded();
    EXPECT_EQ(first.CountHandlers(), firstHandlers);
    EXPECT_EQ(second.document->RoutingChanged.CountHandlers(), secondHandlers + 1);
    second.view->SetDocumentRouting(Masks{3, 3, 3, 3, 3});
    EXPECT_EQ(Ticks(), "100100100100100");
    Key(v::Key::ESCAPE);
    EXPECT_EQ(second.document->RoutingChanged.CountHandlers(), secondHandlers);
    activeView = nullptr;
}

TEST_F(RoutingDialogTest, WithoutADocumentViewTheBoxesAreEmptyAndAClickChangesNothing) {
    activeView = nullptr;
    Show(dialog.get());
    EXPECT_EQ(Ticks(), "000000000000000");
    EXPECT_FALSE(dialog->GetCheckbox(MIDI, TO_OSC)->IsEnabled());
    const int32_t before = world->Steps();
    Click(dialog->GetCheckbox(MIDI, TO_OSC));
    // Even a change event from the box itself (say, raised by code) changes nothing.
    v::VoidEventArg arg;
    dialog->GetCheckbox(OSC, TO_MIDI)->SetChecked(true);
    dialog->GetCheckbox(OSC, TO_MIDI)->Changed.Notify(dialog->GetCheckbox(OSC, TO_MIDI), arg);
    EXPECT_EQ(Ticks(), "000000000000000");
    EXPECT_EQ(Matrix(), (Masks{15, 15, 15, 15, 15}));
    EXPECT_EQ(world->Steps(), before);
    Key(v::Key::ESCAPE);

    // A view whose document is gone counts as none.
    ZBEditorDocumentView::Ptr unlinked(new ZBEditorDocumentView(nullptr, world->host));
    activeView = unlinked.get();
    Show(dialog.get());
    EXPECT_EQ(Ticks(), "000000000000000");
}

} // namespace
