// The page lists on a small document in the editor: which rows a pager shows and how its current
// page is marked, choosing, deleting, moving and renaming pages and recolouring their tabs, each
// change one step or none, and the rows' open states by position. Clicks, drags and popups go
// through the GUI.

#include "panels/ZBPanelControlPages.h"

#include "panels/ZBPanelSection_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the page list through the GUI and checks its rows against the pager behind them. A test
// makes the list for one of two sources, the selected pager or the pager whose page is being
// edited inside, sets that selection or container, and calls Rebuild to bring the rows up to date.
// It then clicks, drags, answers a popup or fires a widget's event, and compares the step count
// and the pager's pages, with another Rebuild before it looks at changed rows. Rows stand for
// positions and are reused, so several tests change the pager or its pages underneath a row.
const std::string kCurrent = "\xee\xa9\x92";
// The texts expected on a row's sel button: kCurrent on the row of the page shown, kOther on the
// rest.
const std::string kOther = "\xee\xa9\x93";

// The world, the window host and the click, drag and popup helpers come from the base class. The
// world's pager starts with three pages, which the row numbers used here rely on.
class ZBPanelControlPagesTest : public paneltest::SectionFixture {
protected:
    // The list of the selected pager, or of the pager edited inside.
    void Make(bool currentContainer) {
        pages = new ZBPanelControlPages(0, Source(), currentContainer);
        Place(pages.get());
    }
    void Rebuild() {
        pages->Update();
        Render();
    }
    v::GUIPanelList* List() const { return pages->GetList(); }
    // Finds a header button by name: sel chooses the page, rem asks to delete it. The result is
    // null when the container or the button is missing, or the view found is not a button.
    v::GUIButton* Button(size_t row, const char* name) const {
        v::GUIView* container = List()->GetPanelHeader(row)->FindView("buttonContainer");
        return container != nullptr ? dynamic_cast<v::GUIButton*>(container->FindView(name)) : nullptr;
    }
    // The list keeps surplus rows hidden, so its panel count is not the page count: after five
    // pages and then two it still holds 5 panels, and this returns 0 and 1.
    std::vector<size_t> VisibleRows() const {
        std::vector<size_t> rows;
        for (size_t i = 0; i < List()->GetPanelCount(); ++i)
            if (List()->GetPanel(i)->IsVisible())
                rows.push_back(i);
        return rows;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (size_t i : VisibleRows())
            titles.push_back(List()->GetPanelHeader(i)->GetTitle());
        return titles;
    }
    // A pager of the count of pages at the top level.
    ZBControl::Ptr NewPager(size_t count) {
        // Trims from the back or adds through the view until the count fits; at most one of the
        // loops does any work, and neither when a new pager already has that many pages.
        ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
        world->root->AddChild(pager);
        while (pager->GetChildren().size() > count)
            pager->RemoveChild(pager->GetChildren().back().get());
        while (pager->GetChildren().size() < count)
            world->view->AddPage(pager);
        return pager;
    }
    // Looks up the position at the time of the call, so after a deletion or move the same index
    // can give another page. Tests that follow one page keep its pointer first.
    ZBControl::Ptr Page(size_t index) const { return world->pager->GetChildren()[index]; }

    ZBPanelControlPages::Ptr pages;
};

TEST_F(ZBPanelControlPagesTest, ThreePagesShowThreeRowsWithTheCurrentPageMarked) {
    world->pager->SetCurrentPage(1, ZBValueSource::NONE);
    Make(false);
    world->Select({world->pager});
    Rebuild();
    EXPECT_EQ(pages->GetPager(), world->pager);
    EXPECT_EQ(VisibleRows(), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(Titles(), world->ChildNames(world->pager));
    const std::string marks[] = {kOther, kCurrent, kOther};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Button(i, "sel")->GetLabel()->GetText(), marks[i]) << i;
        EXPECT_TRUE(Button(i, "sel")->IsEnabled()) << i;
        EXPECT_TRUE(Button(i, "rem")->IsEnabled()) << i;
        EXPECT_EQ(pages->GetEditor(i)->GetPage(), Page(i)) << i;
        EXPECT_EQ(pages->GetEditor(i)->GetNameField()->GetText(), Page(i)->GetName()) << i;
    }
    EXPECT_EQ(List()->GetPanelHeader(0)->GetBackgroundColor(),
              v::ColorRGBA(0x5A / 255.0f, 0x47 / 255.0f, 0x37 / 255.0f, 1.0f));

    // Nothing selected, or not a pager: no rows.
    world->Select({world->fader});
    Rebuild();
    EXPECT_TRUE(VisibleRows().empty());
    EXPECT_TRUE(pages->GetPager().isNull());
    // Row 0's editor outlives the pages it showed, so it must let go of its page, or a later field
    // event could still write to it.
    EXPECT_TRUE(pages->GetEditor(0)->GetPage().isNull());
}

TEST_F(ZBPanelControlPagesTest, TheLastPageCannotBeChosenOrDeletedFromTheList) {
    ZBControl::Ptr single = NewPager(1);
    Make(false);
    world->Select({single});
    Rebuild();
    // The braces make a vector with the one element 0, not an empty one.
    ASSERT_EQ(VisibleRows(), std::vector<size_t>{0});
    EXPECT_FALSE(Button(0, "sel")->IsEnabled());
    EXPECT_FALSE(Button(0, "rem")->IsEnabled());
    Click(Button(0, "rem"));
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(single->GetChildren().size(), 1u);
}

TEST_F(ZBPanelControlPagesTest, ChoosingAPageRecordsNothingAndMovesTheEditingViewInItsMode) {
    for (const bool currentContainer : {false, true}) {
        SCOPED_TRACE(currentContainer ? "current container" : "selection");
        world->pager->SetCurrentPage(0, ZBValueSource::NONE);
        world->document->SetCurrentContainer(currentContainer ? Page(0) : world->root);
        if (!currentContainer)
            world->Select({world->pager});
        Make(currentContainer);
        Rebuild();
        ASSERT_EQ(VisibleRows().size(), 3u);
        const int steps = world->Steps();
        const int refreshes = windowHost.refreshes;
        Click(Button(2, "sel"));
        EXPECT_EQ(world->pager->GetCurrentPage(), 2);
        EXPECT_EQ(world->Steps(), steps);
        EXPECT_EQ(windowHost.refreshes, refreshes + 1);
        // In container mode the editing view follows from page 0 to page 2; otherwise it must stay
        // at the root.
        EXPECT_EQ(world->document->GetCurrentContainer(), currentContainer ? Page(2) : world->root);
        Rebuild();
        EXPECT_EQ(Button(2, "sel")->GetLabel()->GetText(), kCurrent);
        EXPECT_EQ(Button(0, "sel")->GetLabel()->GetText(), kOther);
        // The next round makes a second list, and this one would otherwise stay in the GUI beside
        // it.
        gui->RemoveView(pages.get());
    }
}

TEST_F(ZBPanelControlPagesTest, DeletingAsksBelowTheButtonAndOKDeletesInOneStep) {
    Make(false);
    world->Select({world->pager});
    Rebuild();
    const ZBControl::Ptr second = Page(1);
    const std::vector<std::string> names = world->ChildNames(world->pager);
    const int steps = world->Steps();

    // Leaving the popup deletes nothing; a release outside the button opens nothing.
    PressAndSlideOff(Button(1, "rem"));
    EXPECT_EQ(Popup(), nullptr);
    Click(Button(1, "rem"));
    ASSERT_EQ(Popup(), pages->GetConfirmation());
    EXPECT_EQ(pages->GetConfirmation()->GetItemText(0), "Delete Page...");
    EXPECT_FALSE(pages->GetConfirmation()->IsItemEnabled(0));
    Render();
    // The popup must start at or below the button's lower edge: the button's top in GUI
    // coordinates plus its height, with one unit left for rounding.
    EXPECT_GE(Popup()->GetFrame().y,
              Button(1, "rem")->ConvertToGUI({0.0f, Button(1, "rem")->GetFrame().y}).y +
                  Button(1, "rem")->GetFrame().h - 1.0f);
    gui->ClosePopups();
    EXPECT_EQ(world->ChildNames(world->pager), names);
    EXPECT_EQ(world->Steps(), steps);

    Click(Button(1, "rem"));
    Choose(pages->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(world->ChildNames(world->pager), (std::vector<std::string>{names[0], names[2]}));
    Rebuild();
    EXPECT_EQ(Titles(), (std::vector<std::string>{names[0], names[2]}));

    world->document->GetUndoManager().Undo();
    EXPECT_EQ(world->ChildNames(world->pager), names);
    // Undo has to put back the same page object, not an equal copy; the pointer taken at the start
    // keeps it alive in between.
    EXPECT_EQ(Page(1), second);
}

TEST_F(ZBPanelControlPagesTest, DraggingTheFirstOfFourPagesToTheLastPlaceMovesItThereInOneStep) {
    world->view->AddPage(world->pager);
    Make(false);
    world->Select({world->pager});
    Rebuild();
    const std::vector<std::string> names = world->ChildNames(world->pager);
    ASSERT_EQ(names.size(), 4u);
    const int steps = world->Steps();
    DragHeader(List(), 0, 3);
    EXPECT_EQ(world->Steps(), steps + 1);
    // The dragged page goes to the end and the others move up one place; a swap of the first and
    // last would give another order.
    EXPECT_EQ(world->ChildNames(world->pager),
              (std::vector<std::string>{names[1], names[2], names[3], names[0]}));
    Rebuild();
    EXPECT_EQ(Titles(), world->ChildNames(world->pager));
    world->document->GetUndoManager().Undo();
    EXPECT_EQ(world->ChildNames(world->pager), names);
}

TEST_F(ZBPanelControlPagesTest, RowsAreKeptHiddenForLaterAndTheirOpenStatesBelongToThePosition) {
    ZBControl::Ptr five = NewPager(5);
    ZBControl::Ptr two = NewPager(2);
    Make(false);
    world->Select({five});
    Rebuild();
    EXPECT_EQ(VisibleRows().size(), 5u);
    // The user opens row 1.
    Click(List()->GetPanelHeader(1));
    ASSERT_TRUE(List()->IsPanelOpen(1));

    world->Select({two});
    Rebuild();
    EXPECT_EQ(List()->GetPanelCount(), 5u);
    EXPECT_EQ(VisibleRows(), (std::vector<size_t>{0, 1}));
    for (size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(pages->GetEditor(i)->GetPage().isNull()) << i;
    // Row 1 was opened for the five-page pager and is now open for another page: the open state
    // stays with the position, not the page.
    EXPECT_TRUE(List()->IsPanelOpen(1));
    EXPECT_FALSE(List()->IsPanelOpen(0));

    // Closed again, it is closed for the next pager too.
    Click(List()->GetPanelHeader(1));
    world->Select({five});
    Rebuild();
    EXPECT_FALSE(List()->IsPanelOpen(1));
}

TEST_F(ZBPanelControlPagesTest, RenamingAPageRetitlesItsRowAndTheSameNameRecordsNothing) {
    Make(false);
    world->Select({world->pager});
    Rebuild();
    v::GUITextField* name = pages->GetEditor(0)->GetNameField();
    const int steps = world->Steps();
    name->SetText("Intro");
    paneltest::Fire(name->TextChanged, name);
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Page(0)->GetName(), "Intro");
    Rebuild();
    EXPECT_EQ(List()->GetPanelHeader(0)->GetTitle(), "Intro");
    // Fires the event again with the text unchanged; as it equals the stored name, the count stays
    // at one step.
    paneltest::Fire(name->TextChanged, name);
    EXPECT_EQ(world->Steps(), steps + 1);

    v::GUITextField* label = pages->GetEditor(0)->GetLabelField();
    label->SetText("in");
    paneltest::Fire(label->TextChanged, label);
    EXPECT_EQ(Page(0)->GetPropertyString("tabLabel", ""), "in");
    EXPECT_EQ(world->Steps(), steps + 2);
}

// A rebuild caused by an edit from elsewhere put the stored name over what the user was typing.
TEST_F(ZBPanelControlPagesTest, AnEditFromElsewhereLeavesTypingInAPagesFields) {
    Make(false);
    world->Select({world->pager});
    Rebuild();
    // The fields of a closed row take no typing: the user opens it.
    Click(List()->GetPanelHeader(0));
    ASSERT_TRUE(List()->IsPanelOpen(0));
    std::vector<std::string> committed;
    for (v::GUITextField* field :
         {pages->GetEditor(0)->GetNameField(), pages->GetEditor(0)->GetLabelField()}) {
        gui->SetFocus(field);
        ASSERT_TRUE(field->IsFocused());
        field->MoveToEndOfDocument();
        gui->OnDisplayText("x");
        const std::string typed = field->GetText();
        ASSERT_EQ(typed.back(), 'x');
        // Flipping the flag makes a real edit in both rounds, and it touches the pager, not the
        // page whose field has the focus.
        world->view->SetControlBoolProperty(world->pager, "visible",
                                            !world->pager->GetPropertyBool("visible", true));
        Rebuild();
        EXPECT_EQ(field->GetText(), typed);
        gui->SetFocus(nullptr);
        ASSERT_FALSE(field->IsFocused());
        committed.push_back(typed);
        Rebuild();
    }
    // Compared after both rounds, so committing the tab label must also leave the name from the
    // first round in place.
    EXPECT_EQ(committed,
              (std::vector<std::string>{Page(0)->GetName(), Page(0)->GetPropertyString("tabLabel", "")}));
}

TEST_F(ZBPanelControlPagesTest, ATabColourDialogPreviewsLiveAndRecordsOneStepOnlyForAChange) {
    Make(false);
    world->Select({world->pager});
    Rebuild();
    v::GUIColorChooser* chooser = pages->GetEditor(0)->GetChooser(ZBEditorPanelPage::TAB_OFF);
    const v::ColorRGBA before = Page(0)->GetPropertyColor("tabColorOff", v::ColorRGBA(0, 0, 0, 0));
    const v::ColorRGBA picked(0.1f, 0.6f, 0.3f, 1.0f);
    ASSERT_NE(before, picked);
    const int steps = world->Steps();

    // Opened and closed without a change.
    paneltest::Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world->Steps(), steps);

    chooser->SetColor(picked);
    paneltest::Fire(chooser->ColorChanged, chooser);
    // The default passed is a colour that would fail the check, so a property that is not stored
    // cannot pass as the picked one.
    EXPECT_EQ(Page(0)->GetPropertyColor("tabColorOff", before), picked);
    EXPECT_EQ(world->Steps(), steps);
    paneltest::Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Page(0)->GetPropertyColor("tabColorOff", before), picked);
    world->document->GetUndoManager().Undo();
    // The step must hold the colour from before the first preview. If it took the value present
    // when the dialog closed, undo would give back picked.
    EXPECT_EQ(Page(0)->GetPropertyColor("tabColorOff", picked), before);
}

// A rebuild while the dialog was open gave the editor another page, and the close wrote the first
// page's colour onto it.
TEST_F(ZBPanelControlPagesTest, AColourEditEndsOnThePageItStartedOn) {
    ZBControl::Ptr other = NewPager(2);
    Make(false);
    world->Select({world->pager});
    Rebuild();
    ZBEditorPanelPage* editor = pages->GetEditor(0);
    v::GUIColorChooser* chooser = editor->GetChooser(ZBEditorPanelPage::BACKGROUND);
    const v::ColorRGBA first = Page(0)->GetColor();
    const v::ColorRGBA second(0.9f, 0.8f, 0.7f, 1.0f);
    ZBControl::Ptr otherPage = other->GetChildren()[0];
    otherPage->SetColor(second);
    const v::ColorRGBA picked(0.2f, 0.4f, 0.6f, 1.0f);
    ASSERT_NE(first, picked);
    chooser->SetColor(picked);
    paneltest::Fire(chooser->ColorChanged, chooser);
    ASSERT_EQ(Page(0)->GetColor(), picked);

    world->Select({other});
    Rebuild();
    ASSERT_EQ(editor->GetPage(), otherPage);
    const int steps = world->Steps();
    // Closing must record the step for the page the preview began on, although the editor's page
    // is another by now.
    paneltest::Fire(chooser->EditingEnded, chooser);
    EXPECT_EQ(world->Steps(), steps + 1);
    EXPECT_EQ(Page(0)->GetColor(), picked);
    EXPECT_EQ(otherPage->GetColor(), second);
    world->document->GetUndoManager().Undo();
    EXPECT_EQ(Page(0)->GetColor(), first);
}

// The popup stayed open while the pages changed, and "OK" deleted whatever then stood at the
// asked index.
TEST_F(ZBPanelControlPagesTest, AConfirmationDeletesNothingOnceItsPageIsNoLongerThere) {
    Make(false);
    world->Select({world->pager});
    Rebuild();
    const std::vector<std::string> names = world->ChildNames(world->pager);
    Click(Button(1, "rem"));
    ASSERT_EQ(Popup(), pages->GetConfirmation());
    // The question was about the second of three pages. With the first gone, that page stands at
    // index 0 and index 1 holds the former third, so deleting at the asked index would remove the
    // wrong one.
    world->view->DeletePage(world->pager, 0);
    const int steps = world->Steps();
    Choose(pages->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(world->ChildNames(world->pager), (std::vector<std::string>{names[1], names[2]}));

    // Another pager selected meanwhile.
    ZBControl::Ptr other = NewPager(3);
    Rebuild();
    Click(Button(1, "rem"));
    // Index 1 exists in this pager too, so the index alone cannot tell that the question no longer
    // fits.
    world->Select({other});
    Rebuild();
    Choose(pages->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(other->GetChildren().size(), 3u);
}

TEST_F(ZBPanelControlPagesTest, DeletingThePageEditedInsideMovesTheEditingViewToThePageThenShown) {
    world->pager->SetCurrentPage(1, ZBValueSource::NONE);
    world->document->SetCurrentContainer(Page(1));
    Make(true);
    Rebuild();
    ASSERT_EQ(pages->GetPager(), world->pager);
    const ZBControl::Ptr deleted = Page(1);
    const int steps = world->Steps();
    Click(Button(1, "rem"));
    Choose(pages->GetConfirmation(), "ok");
    EXPECT_EQ(world->Steps(), steps + 1);
    ASSERT_EQ(world->pager->GetChildren().size(), 2u);
    const ZBControl::Ptr container = world->document->GetCurrentContainer();
    EXPECT_NE(container, deleted);
    // The container must be a page that is still in the pager, namely the one it shows after the
    // deletion; otherwise editing would go on inside a removed page.
    EXPECT_EQ(container, Page(static_cast<size_t>(world->pager->GetCurrentPage())));
    Rebuild();
    EXPECT_EQ(VisibleRows().size(), 2u);
}

} // namespace
