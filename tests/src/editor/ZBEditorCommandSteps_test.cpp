/*
 * Drives the editor view's commands from a table and checks how each one behaves with the undo
 * stack. A row pairs a setup, which brings a fresh World into a starting state, with a command and
 * the number of undo steps that command must record. The single test at the end walks the table:
 * it runs the setup, captures the state, runs the command, then compares step counts and states.
 * Rows that record a step also go through undo, redo and undo again. Each row builds its own
 * World, so rows share no document.
 */
#include "ZBEditorCommands_testutil.h"

#include "model/ZBGamePadMessageDesc.h"

#include <functional>
#include <string>

namespace {

using namespace editortest;

// One command on a fresh small document: the steps it records (0 where nothing may happen), and
// for a recorded step, undo gives back exactly the state before and redo the state after.
struct Case {
    const char* name;
    // Runs before the first capture and step count, so whatever it changes belongs to the baseline
    // and is not charged to the command.
    std::function<void(World&)> setup;
    std::function<void(World&)> command;
    // Must be 0 or 1: the test calls Undo once and then expects the starting state back.
    int steps;
    // False for the steps the rules let record no change.
    bool changes = true;
};

// Rows that need no preparation still need something callable, because the test invokes setup
// without a check and an empty std::function would throw.
void Nothing(World&) {}

// The fader's x with its current and default slots apart, then tied together.
void TieDefaultToCurrent(World& w) {
    ZBControlValue& x = w.fader->GetValueMap().at("x");
    // The two slots start at 0.25 and 0.5. The rows using this setup write 0.75, which differs
    // from both, so the edit is a real change whichever slot it goes to.
    x.Set<float>(0.25f, ValueField::CURRENT, -1);
    x.Set<float>(0.5f, ValueField::DEFAULT, -1);
    x.SetLockedDefaultCurrent(true);
}

// Returns a new object on each call, so no two rows hand the same message to their documents.
v::RefPtr<ZBGamePadMessageDesc> NewGamePad() {
    return v::RefPtr<ZBGamePadMessageDesc>(new ZBGamePadMessageDesc());
}

const Case kCases[] = {
    // Structure
    {"insert a fader", Nothing,
     [](World& w) {
         // World leaves root as the current container, so this fader lands there.
         w.view->InsertNewControl(ZBControlType::FADER, {30, 40});
     },
     1},
    {"insert a button into a pager", [](World& w) { w.document->SetCurrentContainer(w.pager); },
     [](World& w) {
         // A pager takes pages only. The next row inserts a GROUP into the same pager and does get
         // its step.
         w.view->InsertNewControl(ZBControlType::BUTTON, {0, 0});
     },
     0},
    {"insert a page into a pager", [](World& w) { w.document->SetCurrentContainer(w.pager); },
     [](World& w) {
         w.view->InsertNewControl(ZBControlType::GROUP, {0, 0});
     },
     1},
    {"insert into a box", [](World& w) { w.document->SetCurrentContainer(w.box); },
     [](World& w) {
         // The current container is a box, which takes no children, so the command must leave the
         // tree as it is.
         w.view->InsertNewControl(ZBControlType::FADER, {0, 0});
     },
     0},
    {"delete two",
     [](World& w) {
         // Two controls go in one step, so a single undo has to bring both back.
         w.Select({w.fader, w.button});
     },
     [](World& w) { w.view->Delete(); }, 1},
    {"delete nothing", Nothing, [](World& w) { w.view->Delete(); }, 0},
    {"cut", [](World& w) { w.Select({w.group}); }, [](World& w) { w.view->Cut(); }, 1},
    {"copy", [](World& w) { w.Select({w.group}); }, [](World& w) { w.view->Copy(); }, 0},
    {"paste",
     [](World& w) {
         w.Select({w.button, w.fader});
         // Copying in the setup keeps the counted step to the paste alone. The next row pastes in
         // a new World and expects nothing, so what is copied here must not outlive this World.
         w.view->Copy();
     },
     [](World& w) { w.view->Paste(); }, 1},
    {"paste an empty clipboard", Nothing, [](World& w) { w.view->Paste(); }, 0},
    {"group",
     [](World& w) {
         // These are the first and last of root's five children, so undo has to put them back at
         // opposite ends of the order.
         w.Select({w.button, w.grid});
     },
     [](World& w) { w.view->Group(); }, 1},
    {"group one", [](World& w) { w.Select({w.button}); }, [](World& w) { w.view->Group(); }, 0},
    {"ungroup a group and a pager",
     [](World& w) {
         w.Select({w.group, w.pager});
     },
     [](World& w) { w.view->Ungroup(); }, 1},
    {"ungroup a pager whose pages differ in their outlines",
     [](World& w) {
         ZBControl::Ptr outlined = w.pager->GetChildren()[0], bare = w.pager->GetChildren()[1];
         outlined->SetProperty("outline", true);
         // Erased rather than set to false, so one page has the property and the other lacks the
         // key altogether. Undo must give back that difference too.
         bare->GetProperties().erase("outline");
         w.Select({w.pager});
     },
     [](World& w) { w.view->Ungroup(); }, 1},
    {"ungroup a button",
     [](World& w) {
         // The group alone could be ungrouped, but the button cannot, and one unfit control makes
         // the command refuse the whole selection instead of handling part of it.
         w.Select({w.group, w.button});
     },
     [](World& w) { w.view->Ungroup(); }, 0},
    {"grid cell type", [](World& w) { w.Select({w.grid}); },
     [](World& w) { w.view->SetGridChildType(ZBControlType::BUTTON); }, 1},
    {"grid cell type unchanged", [](World& w) { w.Select({w.grid}); },
     [](World& w) { w.view->SetGridChildType(ZBControlType::FADER); }, 1, false},
    {"grid cell type with a fader",
     [](World& w) {
         // Same rule as for ungrouping: the grid alone would take the new cell type, but the fader
         // beside it in the selection stops the command.
         w.Select({w.grid, w.fader});
     },
     [](World& w) { w.view->SetGridChildType(ZBControlType::BUTTON); }, 0},
    {"add a page", Nothing, [](World& w) { w.view->AddPage(w.pager); }, 1},
    {"add a page to a group", Nothing, [](World& w) { w.view->AddPage(w.group); }, 0},
    {"delete a page", [](World& w) { w.pager->SetCurrentPage(2, ZBValueSource::NONE); },
     [](World& w) { w.view->DeletePage(w.pager, 2); }, 1},
    {"delete a page out of range", Nothing, [](World& w) { w.view->DeletePage(w.pager, 3); }, 0},
    {"swap pages", [](World& w) { w.pager->SetCurrentPage(1, ZBValueSource::NONE); },
     [](World& w) { w.view->SwapPages(w.pager, 0, 2); }, 1},
    {"select all", Nothing, [](World& w) { w.view->SelectAll(); }, 0},
    {"select next", Nothing, [](World& w) { w.view->SelectNext(); }, 0},
    {"select previous", Nothing, [](World& w) { w.view->SelectPrevious(); }, 0},
    {"select by id", Nothing, [](World& w) { w.view->SelectControlByID(w.box->GetID()); }, 0},
    // Arrangement
    {"bring to front",
     [](World& w) {
         // Root's children run from back to front in the order World adds them: button1, fader1,
         // group1, pager1, grid1. Both controls chosen here lie behind grid1, so there is
         // something to move.
         w.Select({w.button, w.group});
     },
     [](World& w) { w.view->BringToFront(); }, 1},
    {"bring the front to front", [](World& w) { w.Select({w.grid}); },
     [](World& w) { w.view->BringToFront(); }, 0},
    {"move forward", [](World& w) { w.Select({w.fader}); }, [](World& w) { w.view->MoveForward(); }, 1},
    {"move the front forward", [](World& w) { w.Select({w.grid}); }, [](World& w) { w.view->MoveForward(); },
     0},
    {"move backward", [](World& w) { w.Select({w.pager}); }, [](World& w) { w.view->MoveBackward(); }, 1},
    {"move the back backward", [](World& w) { w.Select({w.button}); },
     [](World& w) { w.view->MoveBackward(); }, 0},
    {"send to back",
     [](World& w) {
         w.Select({w.grid, w.pager});
     },
     [](World& w) { w.view->SendToBack(); }, 1},
    {"send the back to back",
     [](World& w) {
         // These two are already the rearmost children, so the order would not change and no step
         // is due.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->SendToBack(); }, 0},
    {"align left",
     [](World& w) {
         // The left edges are at 10 and 100, so at least one control has to move.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->AlignHorizontal(1); }, 1},
    {"align centre",
     [](World& w) {
         // The centres lie at 35 (10 + 25) and 125 (100 + 25).
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->AlignHorizontal(2); }, 1},
    {"align one right", [](World& w) { w.Select({w.button}); }, [](World& w) { w.view->AlignHorizontal(3); },
     1},
    {"align bottom",
     [](World& w) {
         // The bottom edges are at 60 (10 + 50) and 220 (20 + 200).
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->AlignVertical(3); }, 1},
    {"align an unknown kind",
     [](World& w) {
         // The other rows use kinds 1 to 3. A kind outside them must leave the frames alone and
         // record nothing.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->AlignVertical(4); }, 0},
    {"align aligned",
     [](World& w) {
         // Moves the fader from x 100 to the button's x of 10, keeping the rest of its frame, so
         // aligning left finds nothing to do.
         w.fader->SetFrame(Rect(10, 20, 50, 200));
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->AlignHorizontal(1); }, 0},
    {"distribute",
     [](World& w) {
         // The three are unevenly spaced on both axes, with left edges at 10, 100 and 200 and tops
         // at 10, 20 and 50, so distributing them must move something.
         w.Select({w.button, w.fader, w.group});
     },
     [](World& w) { w.view->Distribute(0); }, 1},
    {"distribute two",
     [](World& w) {
         // With two controls there is none between the outer ones to space out, so the command
         // does nothing.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->Distribute(0); }, 0},
    {"move to",
     [](World& w) {
         w.Select({w.button, w.fader});
     },
     [](World& w) {
         w.view->MoveSelectionTo({0, 0});
     },
     1},
    {"move to where it is",
     [](World& w) {
         w.Select({w.button, w.fader});
     },
     [](World& w) {
         // The point is the top left corner of the selection as a whole: the button supplies both
         // its x and y of 10. The fader sits at (100, 20), yet no step is due.
         w.view->MoveSelectionTo({10, 10});
     },
     0},
    {"set x", [](World& w) { w.Select({w.fader}); }, [](World& w) { w.view->SetSelectionX(7); }, 1},
    {"set y", [](World& w) { w.Select({w.fader}); }, [](World& w) { w.view->SetSelectionY(7); }, 1},
    {"set width",
     [](World& w) {
         // Together the two span x 10 to 150, a width of 140, and each is 50 wide. 280 differs
         // from both figures.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->SetSelectionWidth(280); }, 1},
    {"set height", [](World& w) { w.Select({w.fader}); }, [](World& w) { w.view->SetSelectionHeight(100); },
     1},
    {"set the same height", [](World& w) { w.Select({w.fader}); },
     [](World& w) { w.view->SetSelectionHeight(200); }, 0},
    {"set frames", [](World& w) { w.Select({w.button}); },
     [](World& w) { w.view->SetSelectionFrames({Rect(1, 2, 30, 40)}); }, 1},
    {"document colour", Nothing, [](World& w) { w.view->SetDocumentColor(v::ColorRGBA(0, 0, 0, 0.5f)); }, 1},
    {"document colour unchanged", Nothing, [](World& w) { w.view->SetDocumentColor(w.document->GetColor()); },
     0},
    {"document routing", Nothing,
     [](World& w) {
         w.view->SetDocumentRouting({1, 2, 3, 4, 5});
     },
     1},
    {"document routing over the short text it was written with",
     [](World& w) { w.root->SetProperty("routing", std::string("1111111111111111")); },
     [](World& w) {
         // The setup wrote the property directly, so undo must give back that exact 16-character
         // text, not a rewritten form of it.
         w.view->SetDocumentRouting({1, 2, 3, 4, 5});
     },
     1},
    {"document routing over a text it refused",
     [](World& w) { w.root->SetProperty("routing", std::string("11x1")); },
     [](World& w) {
         // Undo has to restore the refused text as it stood, even though the document could not
         // use it.
         w.view->SetDocumentRouting({1, 2, 3, 4, 5});
     },
     1},
    {"document size", Nothing, [](World& w) { w.view->SetDocumentSize(320, 480); }, 1},
    {"document size unchanged", Nothing, [](World& w) { w.view->SetDocumentSize(640, 860); }, 0},
    {"zoom to fit", Nothing, [](World& w) { w.view->ZoomToFit(); }, 0},
    // Messages
    {"add a MIDI message", [](World& w) { w.Select({w.fader}); },
     [](World& w) { w.view->AddMIDIMessage(ZBControlFactory::CreateMIDIMessage(w.fader)); }, 1},
    {"add an OSC message", [](World& w) { w.Select({w.fader}); },
     [](World& w) { w.view->AddOSCMessage(ZBControlFactory::CreateOSCMessage(w.fader)); }, 1},
    {"add a local message", [](World& w) { w.Select({w.fader}); },
     [](World& w) { w.view->AddLocalMessage(v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc())); }, 1},
    {"add a local message to a grid", Nothing,
     [](World& w) {
         // A grid accepts no local message, though a row below adds a gamepad message to the same
         // grid and gets a step.
         w.view->AddLocalMessageToControl(w.grid, v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc()));
     },
     0},
    {"add a gamepad message", [](World& w) { w.Select({w.button}); },
     [](World& w) { w.view->AddGamePadMessage(NewGamePad()); }, 1},
    {"add a gamepad message to a control", Nothing,
     [](World& w) { w.view->AddGamePadMessageToControl(w.grid, NewGamePad()); }, 1},
    {"change a MIDI message", [](World& w) { w.Select({w.fader}); },
     [](World& w) {
         // Edits a copy, because the live message must stay untouched until the view applies the
         // change. Altering it directly would change the document outside the step, and undo would
         // then miss the starting state.
         ZBMIDIMessageDesc edited(*w.fader->GetMIDIMessages()[0]);
         edited.SetEnabled(false);
         w.view->ChangeMIDIMessage(w.fader->GetMIDIMessages()[0], edited);
     },
     1},
    {"change a MIDI message to itself", [](World& w) { w.Select({w.fader}); },
     [](World& w) {
         // Passing the message's own contents as the edit must be recognised as no change.
         w.view->ChangeMIDIMessage(w.fader->GetMIDIMessages()[0], *w.fader->GetMIDIMessages()[0]);
     },
     0},
    {"replace an OSC message", Nothing,
     [](World& w) {
         // The control is passed in, so unlike the MIDI rows above this needs no selection.
         ZBOSCMessageDesc edited(*w.button->GetOSCMessages()[0]);
         edited.SetSend(false);
         w.view->ReplaceOSCMessage(w.button, w.button->GetOSCMessages()[0], edited);
     },
     1},
    {"replace a local message", Nothing,
     [](World& w) {
         ZBLocalMessageDesc edited(*w.button->GetLocalMessages()[0]);
         // World aims this message at fader1, so pointing it at the grid is a real change.
         edited.SetTarget(w.grid.get());
         w.view->ReplaceLocalMessage(w.button, w.button->GetLocalMessages()[0], edited);
     },
     1},
    {"remove a MIDI message", [](World& w) { w.Select({w.button}); },
     [](World& w) { w.view->RemoveMIDIMessage(0); }, 1},
    {"remove an OSC message beyond the list", [](World& w) { w.Select({w.button}); },
     [](World& w) { w.view->RemoveOSCMessage(1); }, 0},
    {"remove a local message", Nothing, [](World& w) { w.view->RemoveLocalMessageFromControl(w.button, 0); },
     1},
    {"swap OSC messages",
     [](World& w) {
         v::RefPtr<ZBOSCMessageDesc> second = ZBControlFactory::CreateOSCMessage(w.fader);
         // Makes the second message differ from the button's first. Swapping two equal messages
         // would leave the state the same, and the test would fail a step that shows no change.
         second->SetSend(false);
         w.button->GetOSCMessages().push_back(second);
     },
     [](World& w) { w.view->SwapOSCMessages(w.button, 1, 0); }, 1},
    {"swap a MIDI message with itself", Nothing, [](World& w) { w.view->SwapMIDIMessages(w.button, 0, 0); },
     0},
    {"copy messages", [](World& w) { w.Select({w.button}); }, [](World& w) { w.view->CopyMessages(0); }, 0},
    {"cut messages",
     [](World& w) {
         // Both controls carry MIDI and OSC messages from World, and the cut over the two of them
         // must still be one step.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->CutMessages(0); }, 1},
    {"delete gamepad messages there are none of",
     [](World& w) {
         // World gives these controls MIDI, OSC and local messages but no gamepad ones, so there
         // is nothing to delete.
         w.Select({w.button, w.fader});
     },
     [](World& w) { w.view->DeleteMessages(4); }, 0},
    {"paste messages",
     [](World& w) {
         w.Select({w.button});
         w.view->CopyMessages(0);
         // Selected only after the copy: the button is the source, and the paste goes to whatever
         // is selected when the command runs.
         w.Select({w.fader, w.grid});
     },
     [](World& w) { w.view->PasteMessages(0); }, 1},
    // Values
    {"set a current value", Nothing, [](World& w) { w.view->SetValueCurrent(w.fader, "x", "0.25"); }, 1},
    // An edit that changes nothing records nothing.
    {"set a current value to itself", Nothing,
     [](World& w) { w.view->SetValueCurrent(w.fader, "x", w.fader->GetValueMap().at("x").ToString()); }, 0},
    {"set a default value to a text it cannot take", Nothing,
     [](World& w) { w.view->SetValueDefault(w.fader, "x", "abc"); }, 0},
    {"pull beyond the bound the pull holds",
     [](World& w) { w.fader->GetValueMap().at("x").SetDefaultPull(100); },
     [](World& w) { w.view->SetValuePullDefault(w.fader, "x", 120); }, 0},
    {"set the current value of a locked value",
     [](World& w) { w.fader->GetValueMap().at("x").SetLocked(true); },
     [](World& w) { w.view->SetValueCurrent(w.fader, "x", "0.25"); }, 0},
    {"set the current slot of a value tied to its default", TieDefaultToCurrent,
     [](World& w) { w.view->SetValueCurrent(w.fader, "x", "0.75"); }, 1},
    {"set the default slot of a value tied to its current", TieDefaultToCurrent,
     [](World& w) { w.view->SetValueDefault(w.fader, "x", "0.75"); }, 1},
    {"set a default value", Nothing, [](World& w) { w.view->SetValueDefault(w.fader, "x", "0.75"); }, 1},
    {"lock a value", Nothing, [](World& w) { w.view->SetValueLocked(w.fader, "x", true); }, 1},
    {"tie default and current", Nothing,
     [](World& w) { w.view->SetValueLockedDefaultCurrent(w.fader, "x", true); }, 1},
    {"pull to default", Nothing, [](World& w) { w.view->SetValuePullDefault(w.fader, "x", 40); }, 1},
    {"set a value the control lacks", Nothing,
     [](World& w) { w.view->SetValueCurrent(w.fader, "nope", "1"); }, 0},
    // Shared scripts
    {"add a shared script", Nothing, [](World& w) { w.view->AddScriptInclude(); }, 1},
    {"delete a shared script", Nothing, [](World& w) { w.view->DeleteScriptInclude(0); }, 1},
    {"delete a shared script out of range", Nothing, [](World& w) { w.view->DeleteScriptInclude(1); }, 0},
    {"rename a shared script", Nothing,
     [](World& w) { w.view->RenameScriptInclude(w.document->GetIncludes()[0], "lib"); }, 1},
    {"rename a shared script to its name", Nothing,
     [](World& w) { w.view->RenameScriptInclude(w.document->GetIncludes()[0], "Shared Script 1"); }, 0},
    {"set a shared script's source", Nothing,
     [](World& w) { w.view->SetScriptIncludeSource(w.document->GetIncludes()[0], "return 1"); }, 1},
    {"set a shared script's source unchanged", Nothing,
     [](World& w) { w.view->SetScriptIncludeSource(w.document->GetIncludes()[0], ""); }, 0},
    {"swap shared scripts",
     [](World& w) {
         // World has a single shared script, so a second is needed for index 1 to exist. Its
         // different name makes the swap visible in the state.
         w.document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude("b", "")));
     },
     [](World& w) { w.view->SwapScriptIncludes(0, 1); }, 1},
};

TEST(ZBEditorCommandSteps, EveryCommandIsOneStepThatUndoAndRedoReplay) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new World per row keeps selection, document and undo stack from carrying over. Its
        // destructor clears the document at the end of each pass, including after the continue
        // below.
        World w;
        c.setup(w);
        const State before = Capture(*w.document);
        const int32_t steps = w.Steps();
        c.command(w);
        // An ASSERT leaves the whole test, so a wrong count here also keeps the later rows from
        // running. The EXPECT checks further down let them go on.
        ASSERT_EQ(w.Steps() - steps, c.steps);
        // Steps() comes from the stack's index, while StackSize() counts all its actions. They
        // agree only if no undone action lies beyond the index. For example, one command on an
        // empty stack moves the index from -1 to 0, and both counts become 1.
        ASSERT_EQ(w.StackSize(), static_cast<size_t>(steps + c.steps));
        const State after = Capture(*w.document);
        if (c.steps == 0) {
            // Counting steps is not enough: a command that changed the document without recording
            // it would leave a change that undo cannot reach.
            EXPECT_TRUE(before == after) << "changed without a step";
            // Without a step of the command's own, Undo would have nothing here to act on that the
            // row is about.
            continue;
        }
        // Checks both directions. With changes true the states must differ, and with changes false
        // they must be equal, as when a grid of faders is set to FADER again.
        EXPECT_EQ(before == after, !c.changes)
            << "a step that changes nothing, or a change where none is due";
        w.view->Undo();
        EXPECT_TRUE(Capture(*w.document) == before) << "undo";
        // The captured values are keyed by control ID, so redoing an insert or paste has to bring
        // the controls back under the same IDs, not merely as equal copies.
        w.view->Redo();
        EXPECT_TRUE(Capture(*w.document) == after) << "redo";
        // Catches a redo that reaches the right state but leaves the step unable to be undone
        // again, for instance by putting in new objects while the step still refers to the old
        // ones.
        w.view->Undo();
        EXPECT_TRUE(Capture(*w.document) == before) << "second undo";
    }
}

} // namespace
