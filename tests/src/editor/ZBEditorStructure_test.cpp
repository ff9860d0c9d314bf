/*
 * Checks how structural edits made through the document view change the control tree, the
 * selection and the undo history. The fixture tests work on a small world whose root holds
 * button1, fader1, group1, pager1 and grid1 in that order, and the child indices they expect count
 * from there. A typical test selects controls or sets the current container, runs a command of the
 * view, compares children, frames and selection, and often undoes and redoes the step. Inserts and
 * pastes land in the current container, so it has to be set before the command. Tests that need
 * fresh name counters, many controls or several cases build their own document or world.
 */
#include "ZBEditorCommands_testutil.h"

#include "editor/ZBLargeDocument_testutil.h"
#include "routing/ZBOSCTree.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace editortest;

// Deriving from World puts its controls, document and view in reach of the test bodies by plain
// name. The framework builds a new fixture for each test, so edits made in one never show in
// another.
struct Structure : ::testing::Test, World {};

TEST_F(Structure, APagerTakesOnlyNewPages) {
    document->SetCurrentContainer(pager);
    // The button is refused: the pager keeps its three starting pages, and the refusal leaves no
    // undo step behind. The group that follows is accepted as a fourth child and marked as a page.
    view->InsertNewControl(ZBControlType::BUTTON, {0, 0});
    EXPECT_EQ(pager->GetChildren().size(), 3u);
    EXPECT_EQ(Steps(), 0);
    view->InsertNewControl(ZBControlType::GROUP, {0, 0});
    ASSERT_EQ(pager->GetChildren().size(), 4u);
    EXPECT_TRUE(pager->GetChildren().back()->IsPage());
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{pager->GetChildren().back()}));
}

// A document view names the controls it inserts and the pages it adds after its own document,
// also while another document is the active one: the other's counters stay as they were.
TEST(StructureOfANewDocument, AViewNamesNewControlsAfterItsOwnDocumentWhileAnotherIsActive) {
    TestContext context;
    ZBDocument::Ptr document(new ZBDocument(context));
    ZBDocument::Ptr active = context.MakeDocument();
    // Moves the other document's counters to 3 for faders and groups. A view that took names from
    // the wrong document would then give fader4 instead of fader1, so a mix-up cannot pass
    // unnoticed.
    for (int i = 0; i < 3; ++i) {
        active->MakeControlName(ZBControlType::FADER);
        active->MakeControlName(ZBControlType::GROUP);
    }
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(document, context));
    view->InsertNewControl(ZBControlType::FADER, {10, 10});
    view->InsertNewControl(ZBControlType::PAGER, {100, 10});
    const ZBControl::ControlList& made = document->GetRoot()->GetChildren();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->GetName(), "fader1");
    EXPECT_EQ(made[1]->GetName(), "pager1");
    // The pager's three pages took group numbers 1 to 3, the added page the fourth.
    view->AddPage(made[1]);
    EXPECT_EQ(made[1]->GetChildren().size(), 4u);
    // MakeControlName uses up a number each time it is called, so it doubles as a probe of the
    // counter: four pages were named here, which makes the next group5. The other document had
    // handed out three of each type, so it answers fader4 and group4.
    EXPECT_EQ(document->MakeControlName(ZBControlType::GROUP), "group5");
    EXPECT_EQ(active->MakeControlName(ZBControlType::FADER), "fader4");
    EXPECT_EQ(active->MakeControlName(ZBControlType::GROUP), "group4");
    document->Clear();
}

TEST(StructureOfANewDocument, ANewControlInAGroupAnswersBelowItThroughUndoAndRedo) {
    TestContext context;
    ZBDocument::Ptr document = context.MakeDocument();
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(document, context));
    // Handing the document to the factory names the group from that document's counters, and the
    // address expected further down depends on this name being group1.
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
    ASSERT_EQ(group->GetName(), "group1");
    document->GetRoot()->AddChild(group);
    // The insert goes into the current container. Left at the root, the fader would not become a
    // child of the group, and its address would lack the group's part.
    document->SetCurrentContainer(group);
    view->InsertNewControl(ZBControlType::FADER, {12.4f, 30});
    ASSERT_EQ(group->GetChildren().size(), 1u);
    // The strong reference keeps the fader alive while undo has it out of the tree, so the
    // comparison after redo can tell that the very same object came back and not a rebuilt one.
    ZBControl::Ptr fresh = group->GetChildren().back();
    EXPECT_EQ(fresh->GetName(), "fader1");
    // The x of 12.4 lands on the whole number 12, while 30 is whole already. The size of 50 by 200
    // is what a new fader gets, since the insert passes only a position.
    EXPECT_EQ(fresh->GetFrame(), Rect(12, 30, 50, 200));
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{fresh}));
    ASSERT_EQ(fresh->GetOSCMessages().size(), 1u);
    ASSERT_EQ(fresh->GetMIDIMessages().size(), 1u);
    const std::string address = "/group1/fader1";
    EXPECT_EQ(ZBOSCTree::MakeAddress(*fresh, *fresh->GetOSCMessages()[0]), address);
    view->Undo();
    EXPECT_TRUE(group->GetChildren().empty());
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    view->Redo();
    ASSERT_EQ(group->GetChildren().size(), 1u);
    EXPECT_EQ(group->GetChildren().back(), fresh);
    // The message count is checked again because a redo that set the control up a second time
    // would leave it with two OSC messages instead of one.
    ASSERT_EQ(fresh->GetOSCMessages().size(), 1u);
    EXPECT_EQ(ZBOSCTree::MakeAddress(*fresh, *fresh->GetOSCMessages()[0]), address);
    // Redo of an insert restores the selection recorded before it: nothing was selected.
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    document->Clear();
}

TEST_F(Structure, PastePutsCopiesOverTheOriginalsOnTop) {
    Select({fader, button});
    // Copy reorders the selection itself: the fader was selected first, but the button lies lower
    // in the root and comes first afterwards. The copies are added in that same order.
    view->Copy();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{button, fader})); // sorted
    view->Paste();
    // A reference to the live child list, not a copy, so the size checks after the second paste
    // see the new children too.
    const ZBControl::ChildList& children = root->GetChildren();
    ASSERT_EQ(children.size(), 7u);
    // The root had five children, at indices 0 to 4, so the two copies sit at 5 and 6, above the
    // originals. Pasting into the container they were copied from applies no offset, hence the
    // equal frames.
    ZBControl::Ptr copyButton = children[5], copyFader = children[6];
    EXPECT_EQ(copyButton->GetFrame(), button->GetFrame());
    EXPECT_EQ(copyFader->GetFrame(), fader->GetFrame());
    EXPECT_EQ(copyButton->GetType(), ZBControlType::BUTTON);
    // Without an application the copy-name setting reads as off: the copied names stay.
    EXPECT_FALSE(view->IsCopyName());
    EXPECT_EQ(copyButton->GetName(), "button1");
    EXPECT_EQ(copyFader->GetName(), "fader1");
    // The last pasted comes first in the selection.
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{copyFader, copyButton}));

    // A second paste makes other controls again.
    view->Paste();
    ASSERT_EQ(children.size(), 9u);
    // A set drops duplicates, so nine distinct entries mean that no ID is shared between the three
    // originals, two first copies and two second copies, or any other child of the root.
    std::set<std::string> ids;
    for (const auto& child : children)
        ids.insert(child->GetID());
    EXPECT_EQ(ids.size(), 9u);
}

// A delete, a cut, a paste, a group and an ungroup let the selection go before they announce
// their step: the side panel and the tree rebuild on the announcement, and read every selected
// control, removed or about to be replaced. What each leaves selected stays as it was (nothing
// after a delete, a cut or an ungroup, the copies after a paste, the new group after a group), and
// undo brings back the selection the step was made with.
TEST(StructureAnnounced, StepsThatReplaceTheSelectionAreAnnouncedWithoutIt) {
    using List = ZBControl::ControlList;
    // The helpers take the world as a parameter because each case runs in a world of its own,
    // whose controls do not exist yet when the table is built.
    const auto faderAndButton = [](World& w) { return List{w.fader, w.button}; };
    const auto none = [](World&) { return List{}; };
    // The root's last two children, the topmost first.
    const auto lastTwo = [](World& w) {
        const ZBControl::ChildList& children = w.root->GetChildren();
        // After the paste the root has seven children, so this gives the ones at 6 and 5: the copy
        // of the fader, then the copy of the button.
        return List{children[children.size() - 1], children[children.size() - 2]};
    };
    // The group the fader went into.
    const auto fadersGroup = [](World& w) { return List{ZBControl::Ptr(w.fader->GetParent(), true)}; };
    // One row of the table: selected names the controls to start with, command runs the edit, and
    // after works out the expected selection. The last is a function because the new group or the
    // copies exist only once the command has run.
    struct Case {
        const char* name;
        std::function<List(World&)> selected;
        std::function<void(World&)> command;
        std::function<List(World&)> after;
    };
    // Copy records no undo step, so the pair still counts as a single step in the check below.
    const auto copyAndPaste = [](World& w) {
        w.view->Copy();
        w.view->Paste();
    };
    const Case cases[] = {
        {"delete", faderAndButton, [](World& w) { w.view->Delete(); }, none},
        {"cut", faderAndButton, [](World& w) { w.view->Cut(); }, none},
        {"paste over the copied", faderAndButton, copyAndPaste, lastTwo},
        {"group", faderAndButton, [](World& w) { w.view->Group(); }, fadersGroup},
        {"ungroup", [](World& w) { return List{w.group}; }, [](World& w) { w.view->Ungroup(); }, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        const List selected = c.selected(w);
        w.Select(selected);
        std::vector<size_t> selectedAtStep;
        // Connected after the selection is made and before the command, so it hears only the
        // command and the undo. Filtering on PUSH keeps the undo out of the count. It is declared
        // after the world and the vector its handler refers to, and therefore goes out of scope
        // before them.
        v::Subscription heard = w.document->GetUndoManager().Connect([&](ZBUndoAction::Type& kind) {
            if (kind == ZBUndoAction::PUSH)
                selectedAtStep.push_back(w.Selection().GetCount());
            return false;
        });
        c.command(w);
        // The braces make a vector with one element of value 0. The comparison therefore demands
        // two things at once: exactly one step was pushed, and nothing was selected at that
        // moment.
        EXPECT_EQ(selectedAtStep, std::vector<size_t>{0});
        EXPECT_EQ(w.Selection().GetControls(), c.after(w));
        w.view->Undo();
        List restored = w.Selection().GetControls();
        // Undo may bring the controls back in another order than they were selected in, as after a
        // group, where the topmost comes first. Sorting both lists by pointer compares the members
        // alone.
        std::sort(restored.begin(), restored.end());
        List before = selected;
        std::sort(before.begin(), before.end());
        EXPECT_EQ(restored, before);
    }
}

TEST(StructureOfALargeDocument, CopyPasteUndoAndRedoOfEveryControl) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in groups" : "flat");
        LargeEditedDocument large(300, nested);
        // Taken as a list of its own before the paste, so it goes on naming the originals after
        // the root's children have doubled. Its size is used instead of 300, because with groups
        // the top level need not hold that many.
        const ZBControl::ControlList originals = large.TopLevel();
        large.view->SelectAll();
        large.view->Copy();
        // Captured after SelectAll and Copy, so that only the paste lies between this state and
        // the one captured as pasted.
        const State before = Capture(*large.document);
        large.view->Paste();
        const ZBControl::ChildList& children = large.document->GetRoot()->GetChildren();
        ASSERT_EQ(children.size(), 2 * originals.size());
        // The second half of the child list. Holding the copies here keeps them alive after undo
        // takes them out of the root, which lets the test look at their parents and recognise the
        // same objects after redo.
        const ZBControl::ControlList copies(children.begin() + static_cast<std::ptrdiff_t>(originals.size()),
                                            children.end());
        // The originals stay in place; a copy of each follows them, in their order.
        for (size_t i = 0; i < originals.size(); ++i) {
            SCOPED_TRACE(i);
            // Asserting here ends the test at the first original out of place, instead of
            // reporting hundreds of follow-on differences.
            ASSERT_EQ(children[i], originals[i]);
            EXPECT_NE(copies[i]->GetID(), originals[i]->GetID());
            EXPECT_EQ(copies[i]->GetType(), originals[i]->GetType());
            EXPECT_EQ(copies[i]->GetFrame(), originals[i]->GetFrame());
            EXPECT_EQ(copies[i]->GetChildren().size(), originals[i]->GetChildren().size());
            EXPECT_EQ(copies[i]->GetParent(), large.document->GetRoot().get());
        }
        // The topmost copy comes first in the selection.
        EXPECT_EQ(large.document->GetSelection().GetControls(),
                  ZBControl::ControlList(copies.rbegin(), copies.rend()));
        const State pasted = Capture(*large.document);

        large.view->Undo();
        EXPECT_TRUE(Capture(*large.document) == before);
        // Removed controls must not keep pointing at the root they have left, or later parent
        // lookups would go through a container that no longer lists them.
        for (const auto& copy : copies)
            EXPECT_EQ(copy->GetParent(), nullptr);
        large.view->Redo();
        EXPECT_TRUE(Capture(*large.document) == pasted);
        // The lists compare by pointer, so redo has to put back the same copies in the same order.
        // Creating equal new ones would fail.
        EXPECT_EQ(ZBControl::ControlList(children.begin() + static_cast<std::ptrdiff_t>(originals.size()),
                                         children.end()),
                  copies);
        // Undoing once more shows that the redone step can still be taken back in full.
        large.view->Undo();
        EXPECT_TRUE(Capture(*large.document) == before);
    }
}

TEST(StructureOfALargeDocument, DeleteOfEveryControlUndoneAndRedone) {
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "in groups" : "flat");
        LargeEditedDocument large(300, nested);
        ZBControl::ControlList originals = large.TopLevel();
        // Outlines in all three states (on, off, none) must come back as they were.
        for (size_t i = 0; i < originals.size(); ++i) {
            // Splits the controls by index: 0, 3, 6 keep the outline they were created with, 1, 4,
            // 7 get it turned on, and 2, 5, 8 lose the property. Undo has to tell a missing
            // property from one that is set to false.
            if (i % 3 == 1)
                originals[i]->SetProperty("outline", true);
            else if (i % 3 == 2)
                originals[i]->GetProperties().erase("outline");
        }
        large.view->SelectAll();
        // Comes after the outlines are changed and the selection is made, so the undo is measured
        // against exactly what the delete started from.
        const State before = Capture(*large.document);
        large.view->Delete();
        const ZBControl::ChildList& children = large.document->GetRoot()->GetChildren();
        ASSERT_TRUE(children.empty());
        // The second round starts from a redone delete instead of the first one, so state lost
        // during a redo would show up there.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            large.view->Undo();
            EXPECT_TRUE(Capture(*large.document) == before);
            EXPECT_EQ(ZBControl::ControlList(children.begin(), children.end()), originals);
            for (const auto& control : originals)
                EXPECT_EQ(control->GetParent(), large.document->GetRoot().get());
            // Only the number of selected controls is compared, which leaves the order of the
            // restored selection open.
            EXPECT_EQ(large.document->GetSelection().GetControls().size(), originals.size());
            large.view->Redo();
            EXPECT_TRUE(children.empty());
            for (const auto& control : originals)
                EXPECT_EQ(control->GetParent(), nullptr);
        }
    }
}

TEST(StructureWithSettings, PasteNamesCopiesAfterTheSetting) {
    for (const bool copyName : {true, false}) {
        SCOPED_TRACE(copyName);
        World w;
        w.host.Config().SetBool("editor.auto.copy.name", copyName);
        // A changed setting reaches the view as a queued notification. Without the dispatch the
        // view could still answer with the previous value, and the assertion below stops the test
        // if it does.
        w.host.Dispatch();
        ASSERT_EQ(w.view->IsCopyName(), copyName);
        // Worked out before the paste, since naming the copy moves the counter on. A counter
        // standing at 3, for example, makes the expected name fader4.
        const std::string next =
            "fader" + std::to_string(w.document->GetNameCounters().at(ZBControlType::FADER) + 1);
        w.Select({w.fader});
        w.view->Copy();
        w.view->Paste();
        EXPECT_EQ(w.root->GetChildren().back()->GetName(), copyName ? next : "fader1");
    }
}

TEST_F(Structure, PasteIntoASmallerContainerScalesTheBlockOrigin) {
    ZBControl::Ptr half = Add(root, ZBControlType::GROUP, "half", Rect(0, 0, 320, 430));
    ZBControl::Ptr narrow = Add(root, ZBControlType::GROUP, "narrow", Rect(0, 0, 320, 900));
    // The fader gives the block its left edge of 100 and its top of 20. The group lies 100 to the
    // right and 30 below that corner.
    Select({fader, group}); // block origin (100, 20)
    view->Copy();
    EXPECT_EQ(view->GetCopyContainerSize(), (ZBControl::Point{640, 860}));
    struct {
        // half measures 320 by 430 against the 640 by 860 copied from, so the origin (100, 20) is
        // halved to (50, 10). narrow has half the width but a greater height, and there the origin
        // stays at (100, 20) without any scaling.
        ZBControl::Ptr container;
        Rect first;
    } cases[] = {{half, Rect(50, 10, 50, 200)}, {narrow, Rect(100, 20, 50, 200)}};
    for (const auto& c : cases) {
        document->SetCurrentContainer(c.container);
        view->Paste();
        ASSERT_EQ(c.container->GetChildren().size(), 2u);
        EXPECT_EQ(c.container->GetChildren()[0]->GetFrame(), c.first);
        // Sizes never change, and the block keeps its shape.
        EXPECT_EQ(c.container->GetChildren()[1]->GetFrame(), Rect(c.first.x + 100, c.first.y + 30, 100, 100));
    }
}

TEST_F(Structure, PastedLocalMessagesPointAtPastedPartners) {
    ZBControl::Ptr other = Add(root, ZBControlType::BUTTON, "other", Rect(0, 0, 50, 50));
    v::RefPtr<ZBLocalMessageDesc> outward(new ZBLocalMessageDesc());
    // This target is left out of the selection on purpose, while the next message aims at a
    // control that is copied only as a child of its group. Together they cover a partner outside
    // the copied set and one nested inside it.
    outward->SetTarget(other.get());
    fader->GetLocalMessages().push_back(outward);
    v::RefPtr<ZBLocalMessageDesc> inner(new ZBLocalMessageDesc());
    inner->SetTarget(box.get());
    fader->GetLocalMessages().push_back(inner);
    Select({button, fader, group}); // button1 aims at fader1; fader1 at other and at box1 in group1
    view->Copy();
    const ZBControl::ControlList& clipboard = host.GetControlClipboard().GetControls();
    ASSERT_EQ(clipboard.size(), 3u);
    // The links are already redirected inside the clipboard: the copied button aims at the copied
    // fader, not at the one in the document.
    EXPECT_EQ(clipboard[0]->GetLocalMessages()[0]->GetTarget(), clipboard[1].get());
    view->Paste();
    const ZBControl::ChildList& children = root->GetChildren();
    // The copies are the last three children, in the order button, fader, group. The fader's first
    // message still aims at the original other, which was not copied, and its second at the box
    // inside the pasted group.
    ZBControl::Ptr pastedButton = children[children.size() - 3], pastedFader = children[children.size() - 2],
                   pastedGroup = children.back();
    ASSERT_NE(pastedButton, button);
    EXPECT_EQ(pastedButton->GetLocalMessages()[0]->GetTarget(), pastedFader.get());
    EXPECT_EQ(pastedFader->GetLocalMessages()[0]->GetTarget(), other.get());
    EXPECT_EQ(pastedFader->GetLocalMessages()[1]->GetTarget(), pastedGroup->GetChildren()[0].get());
    // The originals are untouched.
    EXPECT_EQ(button->GetLocalMessages()[0]->GetTarget(), fader.get());
}

TEST_F(Structure, GroupKeepsPlacesOnScreenAndOrder) {
    // Five children: button1, fader1, group1, pager1, grid1. Grouping 1 and 3.
    const Rect faderFrame = fader->GetFrame(), pagerFrame = pager->GetFrame();
    const State before = Capture(*document);
    // Selected in reverse, to show that the group orders its children as they lay in the root,
    // fader below pager, and not as they were picked.
    Select({pager, fader});
    view->Group();
    ASSERT_EQ(root->GetChildren().size(), 4u);
    // The group takes the place of its topmost member. The pager was at index 3, and with the
    // fader gone from below it that place becomes 2, between group1 and grid1.
    ZBControl::Ptr made = root->GetChildren()[2];
    EXPECT_EQ(made->GetType(), ZBControlType::GROUP);
    EXPECT_EQ(made->GetColor(), v::ColorRGBA(0, 0, 0, 0));
    // Bounds of (100, 20, 50, 200) and (320, 300, 240, 240) grown by 5.
    EXPECT_EQ(made->GetFrame(), Rect(95, 15, 470, 530));
    EXPECT_EQ(made->GetChildren(), (ZBControl::ChildList{fader, pager}));
    // Frames are relative to the parent, so the fader's own frame changes when it moves into the
    // group. Converted to global coordinates its corner must still be at (100, 20).
    EXPECT_EQ(fader->LocalToGlobal({fader->GetFrame().x, fader->GetFrame().y}),
              (ZBControl::Point{faderFrame.x, faderFrame.y}));
    EXPECT_EQ(pager->LocalToGlobal({pager->GetFrame().x, pager->GetFrame().y}),
              (ZBControl::Point{pagerFrame.x, pagerFrame.y}));
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{made}));
    view->Undo();
    EXPECT_TRUE(Capture(*document) == before);
    EXPECT_EQ(root->GetChildren().size(), 5u);
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{pager, fader})); // topmost first
    // Redo leaves nothing selected, unlike the command itself, which had selected the new group.
    view->Redo();
    EXPECT_TRUE(Selection().IsEmpty());
}

TEST_F(Structure, UngroupLiftsChildrenToTheirPlacesOnScreen) {
    // An origin away from zero makes the conversion visible: the box at (5, 5) has to move to
    // (105, 55), and the second child at (30, 0) to (130, 50).
    group->SetFrame(Rect(100, 50, 100, 100));
    ZBControl::Ptr second = Add(group, ZBControlType::BUTTON, "inner", Rect(30, 0, 10, 10));
    Select({group});
    view->Ungroup();
    // The children fill the slot their group had at index 2, in their own order, so what lay below
    // or above the group still does.
    EXPECT_EQ(ChildNames(root),
              (std::vector<std::string>{"button1", "fader1", "box1", "inner", "pager1", "grid1"}));
    EXPECT_EQ(box->GetFrame(), Rect(105, 55, 20, 20));
    EXPECT_EQ(second->GetFrame(), Rect(130, 50, 10, 10));
    EXPECT_TRUE(Selection().IsEmpty());
    view->Undo();
    EXPECT_EQ(group->GetChildren(), (ZBControl::ChildList{box, second}));
    EXPECT_EQ(box->GetFrame(), Rect(5, 5, 20, 20));
    // The same group object returns to its old index with both children in it and their frames
    // relative to it again.
    EXPECT_EQ(Child(root, 2), group);
}

TEST_F(Structure, NextAndPreviousWrapAndSelectAllLeavesLockedOut) {
    fader->SetProperty("locked", true);
    // With nothing selected, a step forward starts at the first child, and a step back further
    // down starts at the last. From either end the steps wrap around to the other.
    view->SelectNext();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{button}));
    view->SelectNext();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{fader})); // locks do not matter here
    Select({grid});
    view->SelectNext();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{button}));
    view->SelectPrevious();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{grid}));
    view->ClearSelection();
    view->SelectPrevious();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{grid}));
    view->SelectAll();
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{button, group, pager, grid}));
    // Moving the selection is no edit, so the whole sequence leaves the undo history empty.
    EXPECT_EQ(Steps(), 0);
}

// Counts the changes a text field reports.
struct ChangeCounter {
    bool OnChanged(void*, v::VoidEventArg&) {
        ++changes;
        return false;
    }
    int changes = 0;
};

TEST_F(Structure, SelectionStepsCommitTheFocusedTextFieldAndKeepItsFocus) {
    guitest::WindowlessDisplay<400, 300> display;
    v::GUI* gui = display.GetGUI();
    ASSERT_NE(gui, nullptr);
    auto* field = new v::GUITextField();
    gui->AddView(field);
    // Gives up the reference that came with new. From here the field lives through the GUI it was
    // added to.
    field->Release();
    field->SetFrame({0, 0, 200, 24});
    field->SetText("a");
    ChangeCounter counter;
    field->TextChanged.AddHandler(
        v::EventHandler<ChangeCounter, v::VoidEventArg>(&counter, &ChangeCounter::OnChanged));
    host.gui = gui;

    gui->SetFocus(field);
    // Typing leaves the edit pending in the field. The change event comes only with the commit, so
    // the counter tells whether the step forced one.
    gui->OnDisplayText("b");
    Select({button});
    view->SelectNext();
    EXPECT_EQ(counter.changes, 1) << "the pending edit is committed";
    EXPECT_EQ(gui->GetFocusedView(), field);
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{fader}));
    view->SelectPrevious();
    EXPECT_EQ(counter.changes, 1) << "nothing was pending";
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{button}));
    // With an empty selection the step selects without touching the field.
    gui->OnDisplayText("c");
    view->ClearSelection();
    view->SelectNext();
    EXPECT_EQ(counter.changes, 1);

    // The handler holds a pointer to the counter, which is destroyed before the display and its
    // field. It has to be taken off while both still exist.
    field->TextChanged.RemoveHandler(
        v::EventHandler<ChangeCounter, v::VoidEventArg>(&counter, &ChangeCounter::OnChanged));
    gui->SetFocus(nullptr);
    // The host belongs to the fixture and outlives the display of this test, so it must not keep
    // the pointer.
    host.gui = nullptr;
}

TEST_F(Structure, SelectByIDShowsTheControlsPage) {
    ZBControl::Ptr page = Child(pager, 1);
    ZBControl::Ptr inside = Add(page, ZBControlType::BUTTON, "inside", Rect(0, 0, 50, 50));
    ZBControl::Ptr locked = Add(page, ZBControlType::BUTTON, "locked", Rect(0, 0, 50, 50));
    locked->SetProperty("locked", true);
    // Finding a control by ID brings it into view: its pager turns to the page, that page becomes
    // the current container, and then the control is selected.
    view->SelectControlByID(inside->GetID());
    EXPECT_EQ(pager->GetValueInt("page"), 1);
    EXPECT_EQ(document->GetCurrentContainer(), page);
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{inside}));

    // Puts the pager and the container back, so the next lookup has to turn the page itself and
    // cannot pass on what the first one left behind.
    pager->SetCurrentPage(0, ZBValueSource::NONE);
    document->SetCurrentContainer(root);
    view->SelectControlByID(locked->GetID());
    EXPECT_EQ(pager->GetValueInt("page"), 1);
    EXPECT_EQ(document->GetCurrentContainer(), page);
    // A locked control is shown with its page, but it is not selected.
    EXPECT_TRUE(Selection().IsEmpty());

    view->SelectControlByID(Child(pager, 2)->GetID()); // a page itself
    EXPECT_EQ(pager->GetValueInt("page"), 2);
    EXPECT_EQ(document->GetCurrentContainer(), Child(pager, 2));
    EXPECT_TRUE(Selection().IsEmpty());

    view->SelectControlByID(root->GetID());
    EXPECT_EQ(document->GetCurrentContainer(), root);
    // The box lies in a plain group outside the pager, and its container is entered in the same
    // way.
    view->SelectControlByID(box->GetID());
    EXPECT_EQ(document->GetCurrentContainer(), group);
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{box}));
}

TEST_F(Structure, APagerTakesOnlyThePastedPages) {
    ZBControl::Ptr page = ZBControlFactory::CreateControl(ZBControlType::GROUP);
    root->AddChild(page);
    // A mixed selection: the button must be dropped by the pager and only the group taken as a
    // page, which brings the pager from three children to four.
    Select({button, page});
    view->Copy();
    document->SetCurrentContainer(pager);
    view->Paste();
    ASSERT_EQ(pager->GetChildren().size(), 4u);
    EXPECT_EQ(pager->GetChildren().back()->GetType(), ZBControlType::GROUP);
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{pager->GetChildren().back()}));
    for (const auto& selected : Selection().GetControls())
        EXPECT_EQ(selected->GetParent(), pager.get());
    // The page was added to the root directly and not through the view, so the paste is the only
    // step recorded.
    EXPECT_EQ(Steps(), 1);

    // A clipboard the pager takes nothing of records nothing and keeps the selection.
    document->SetCurrentContainer(root);
    Select({button});
    view->Copy();
    document->SetCurrentContainer(pager);
    // Gives the refused paste a selection it could lose.
    Select({Child(pager, 0)});
    view->Paste();
    EXPECT_EQ(pager->GetChildren().size(), 4u);
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{Child(pager, 0)}));
}

TEST_F(Structure, GridCellTypeReplacesTheTemplate) {
    // Fills the grid first, so the type change has existing cells to replace.
    grid->UpdateGrid();
    ASSERT_FALSE(grid->GetChildren().empty());
    Select({grid});
    view->SetGridChildType(ZBControlType::BUTTON);
    // The fallback of -1 makes a missing property fail the comparison instead of passing as some
    // type.
    EXPECT_EQ(grid->GetPropertyInt("gridType", -1), ZBControlType::BUTTON);
    // After the change the grid holds a single child, the new template. Undo has to bring back
    // both the property and a template of the old type.
    ASSERT_EQ(grid->GetChildren().size(), 1u);
    EXPECT_EQ(grid->GetChildren()[0]->GetType(), ZBControlType::BUTTON);
    view->Undo();
    EXPECT_EQ(grid->GetPropertyInt("gridType", -1), ZBControlType::FADER);
    EXPECT_EQ(grid->GetChildren()[0]->GetType(), ZBControlType::FADER);
}

} // namespace
