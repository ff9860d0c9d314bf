/*
 * Drives the editor view's commands for messages, control values and shared scripts, and checks
 * the model, the number of undo steps and what undo gives back. The fixture adds two message
 * helpers to the shared World, whose document, view and host the tests use. Many commands act on
 * the selection, so a test selects its controls before it calls them. Copied messages travel
 * through the host's clipboard, and refusals show up in its list of errors. The last test runs a
 * real script, so that its answer shows when a shared script was reloaded.
 */
#include "ZBEditorCommands_testutil.h"

#include "model/ZBGamePadMessageDesc.h"

#include <string>

namespace {

using namespace editortest;

struct Messages : ::testing::Test, World {
    // Builds a message that differs from others of this helper only in data1, so that number can
    // serve as its identity in a list.
    v::RefPtr<ZBMIDIMessageDesc> Midi(int data1) {
        v::RefPtr<ZBMIDIMessageDesc> message = ZBControlFactory::CreateMIDIMessage(fader);
        message->SetMessage(v::MIDIMessage(0, 176, data1, 0));
        return message;
    }
    // Reduces a control's MIDI list to its data1 numbers in list order, so one comparison checks
    // both content and order.
    static std::vector<int> Data1(const ZBControl::Ptr& control) {
        std::vector<int> values;
        for (const auto& message : control->GetMIDIMessages())
            values.push_back(message->GetMessage().GetData1());
        return values;
    }
};

// An equal copy records nothing. A different one is written into the live object instead of
// replacing it, so pointers held elsewhere stay valid through edit and undo.
TEST_F(Messages, ChangeRecordsOnlyADifferenceAndUndoKeepsTheObject) {
    Select({fader});
    v::RefPtr<ZBMIDIMessageDesc> live = fader->GetMIDIMessages()[0];
    const ZBMIDIMessageDesc original(*live);
    view->ChangeMIDIMessage(live, ZBMIDIMessageDesc(*live));
    EXPECT_EQ(Steps(), 0);
    ZBMIDIMessageDesc edited(*live);
    edited.SetFeedback(true);
    view->ChangeMIDIMessage(live, edited);
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(live->IsFeedback());
    view->Undo();
    EXPECT_EQ(fader->GetMIDIMessages()[0], live);
    EXPECT_TRUE(*live == original);
}

// The fader starts with one OSC message, so two more give indexes 0 to 2 and index 3 is the first
// one past the end.
TEST_F(Messages, RemoveBeyondTheListAndMoveWithinIt) {
    Select({fader});
    fader->GetOSCMessages().push_back(ZBControlFactory::CreateOSCMessage(fader));
    fader->GetOSCMessages().push_back(ZBControlFactory::CreateOSCMessage(fader));
    view->RemoveOSCMessage(3);
    EXPECT_EQ(fader->GetOSCMessages().size(), 3u);
    EXPECT_EQ(Steps(), 0);

    ZBControl::LocalMessageList abc;
    for (int i = 0; i < 3; ++i)
        abc.emplace_back(new ZBLocalMessageDesc());
    fader->GetLocalMessages() = abc;
    // This is a move, not an exchange: taking index 0 to index 2 turns a, b, c into b, c, a, where
    // an exchange would give c, b, a.
    view->SwapLocalMessages(fader, 0, 2);
    EXPECT_EQ(fader->GetLocalMessages(), (ZBControl::LocalMessageList{abc[1], abc[2], abc[0]}));
    EXPECT_EQ(Steps(), 1);
    view->Undo();
    EXPECT_EQ(fader->GetLocalMessages(), abc);
}

// Both ways of adding, to a named control and to the selection, leave a grid untouched and record
// no step, while a paste does reach it. The pasted message is a new object that still points at
// the control the original targeted.
TEST_F(Messages, LocalMessagesAreNotAddedToAGridButArePastedOntoIt) {
    view->AddLocalMessageToControl(grid, v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc()));
    Select({grid});
    view->AddLocalMessage(v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc()));
    EXPECT_TRUE(grid->GetLocalMessages().empty());
    EXPECT_EQ(Steps(), 0);
    Select({button});
    view->CopyMessages(3);
    Select({grid});
    view->PasteMessages(3);
    ASSERT_EQ(grid->GetLocalMessages().size(), 1u);
    EXPECT_NE(grid->GetLocalMessages()[0], button->GetLocalMessages()[0]);
    EXPECT_EQ(grid->GetLocalMessages()[0]->GetTarget(), fader.get()); // the copied target
}

TEST_F(Messages, CopiedMessagesPasteAfterThoseThereInCopyOrder) {
    button->GetMIDIMessages() = {Midi(1), Midi(2)}; // m1, m2 on the lower control
    fader->GetMIDIMessages() = {Midi(3)};           // m3
    ZBControl::Ptr target = Add(root, ZBControlType::FADER, "target", Rect(0, 0, 50, 200));
    target->GetMIDIMessages() = {Midi(9)}; // x
    // The fader is selected first, yet the button's messages are pasted first: the order comes
    // from the controls' places, not from the selection. The target's own 9 stays in front, which
    // gives 9, 1, 2, 3.
    Select({fader, button});
    view->CopyMessages(1);
    ZBMessageClipboard& clipboard = host.GetMessageClipboard();
    EXPECT_EQ(clipboard.midi.size(), 3u);
    EXPECT_TRUE(clipboard.osc.empty());
    Select({target});
    view->PasteMessages(1);
    EXPECT_EQ(Data1(target), (std::vector<int>{9, 1, 2, 3}));
    EXPECT_NE(target->GetMIDIMessages()[1], button->GetMIDIMessages()[0]);

    // Selector 2 empties every clipboard list before it copies OSC messages.
    clipboard.local.emplace_back(new ZBLocalMessageDesc());
    clipboard.gamepad.emplace_back(new ZBGamePadMessageDesc());
    Select({group}); // no messages at all
    // The group adds nothing, and the clipboard still holds the three MIDI messages of the first
    // copy beside the two entries planted above, so only the clearing can leave it empty.
    view->CopyMessages(2);
    EXPECT_TRUE(clipboard.IsEmpty());
}

// Selector 0 takes the MIDI, OSC and local messages together. The three targets form a single
// step, so one undo empties them all, and each gets objects of its own, so a later edit on one
// cannot show on another.
TEST_F(Messages, PasteOntoThreeControlsIsOneStepOfOwnCopies) {
    Select({button});
    view->CopyMessages(0);
    ZBControl::Ptr a = Add(root, ZBControlType::BOX, "a", Rect(0, 0, 10, 10));
    ZBControl::Ptr b = Add(root, ZBControlType::BOX, "b", Rect(0, 0, 10, 10));
    ZBControl::Ptr c = Add(root, ZBControlType::BOX, "c", Rect(0, 0, 10, 10));
    Select({a, b, c});
    view->PasteMessages(0);
    EXPECT_EQ(Steps(), 1);
    for (const auto& control : {a, b, c}) {
        EXPECT_EQ(control->GetMIDIMessages().size(), 1u);
        EXPECT_EQ(control->GetOSCMessages().size(), 1u);
        EXPECT_EQ(control->GetLocalMessages().size(), 1u);
    }
    EXPECT_NE(a->GetMIDIMessages()[0], b->GetMIDIMessages()[0]);
    EXPECT_TRUE(*a->GetMIDIMessages()[0] == *button->GetMIDIMessages()[0]);
    view->Undo();
    for (const auto& control : {a, b, c})
        EXPECT_TRUE(control->GetMIDIMessages().empty());
}

TEST_F(Messages, ValueEditsFollowTheLockRules) {
    ZBControlValue& x = fader->GetValueMap().at("x");
    x.SetLocked(true);
    view->SetValueCurrent(fader, "x", "0.5");
    EXPECT_EQ(Steps(), 0);
    view->SetValueDefault(fader, "x", "0.5"); // the default of a locked value is open
    EXPECT_EQ(Steps(), 1);
    x.SetLockedDefaultCurrent(true);
    view->SetValueDefault(fader, "x", "0.75"); // tied to the locked current slot
    EXPECT_EQ(Steps(), 1);
    view->SetValueLocked(fader, "x", false);
    EXPECT_EQ(Steps(), 2);
    EXPECT_FALSE(x.IsLocked());
    const std::string present = x.ToString();
    // Giving the current value its own text still records a step, so the count goes from 2 to 3.
    view->SetValueCurrent(fader, "x", present);
    EXPECT_EQ(Steps(), 3);
    // The pull is capped at 100, so 150 is stored as 100.
    view->SetValuePullDefault(fader, "x", 150);
    EXPECT_EQ(x.GetDefaultPull(), 100);
}

TEST_F(Messages, NewSharedScriptsTakeTheFirstFreeNumber) {
    document->GetIncludes().clear();
    for (const char* name : {"Shared Script 1", "Shared Script 2", "Shared Script 4"})
        document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude(name, "")));
    view->AddScriptInclude();
    ASSERT_EQ(document->GetIncludes().size(), 4u);
    // With 1, 2 and 4 taken the new script is number 5; the gap at 3 is not filled.
    EXPECT_EQ(document->GetIncludes().back()->GetName(), "Shared Script 5");
    EXPECT_EQ(document->GetIncludes().back()->GetErrorLine(), -1);
}

TEST_F(Messages, RenamingToNothingOrATakenNameIsRefused) {
    document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude("lib", "")));
    const ZBScriptInclude::Ptr first = document->GetIncludes()[0];
    struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"", "Invalid script name!\n\nShared script names cannot be empty. Please choose a different name."},
        {"lib",
         "Shared script name already exists!\n\nShared script names need to be unique. Please choose a "
         "different name."},
    };
    int refreshes = 0;
    for (const auto& c : cases) {
        host.errors.clear();
        view->RenameScriptInclude(first, c.name);
        EXPECT_EQ(host.errors, (std::vector<std::string>{c.text}));
        // Each refusal refreshes the host exactly once, while the name and the undo stack stay as
        // they were.
        EXPECT_EQ(host.refreshes, ++refreshes);
        EXPECT_EQ(first->GetName(), "Shared Script 1");
        EXPECT_EQ(Steps(), 0);
    }
    // A script's present name does not count as taken by another: this call records nothing, and
    // the single step counted below is the rename to "tools".
    view->RenameScriptInclude(first, "Shared Script 1");
    view->RenameScriptInclude(first, "tools");
    EXPECT_EQ(first->GetName(), "tools");
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(host.refreshes, refreshes);
}

TEST_F(Messages, SharedScriptCommandsReloadTheControlsThatRequireThem) {
    ZBScriptInclude::Ptr lib = document->GetIncludes()[0];
    lib->SetSource("return { answer = function() return 'old' end }");
    // The require runs when the script loads and its result is kept in a local, so a new source
    // reaches the answer only once the box's script is loaded again.
    box->SetProperty("script", std::string("local lib = require('Shared Script 1')\n"
                                           "function onReceiveNotify(key)\n"
                                           "  self.name = lib.answer()\n"
                                           "end\n"));
    box->ReloadScript(true);
    // The answer, or "missing" when the script stopped at a require that found nothing.
    const auto answer = [this] {
        if (box->GetScriptRuntime().GetErrorText().find("not found") != std::string::npos)
            return std::string("missing");
        // The name is emptied first, so an answer left from an earlier call cannot pass for a new
        // one.
        box->SetName("");
        box->Notify(nullptr, "ask", 0);
        return box->GetName();
    };
    ASSERT_EQ(answer(), "old");
    view->SetScriptIncludeSource(lib, "return { answer = function() return 'new' end }");
    EXPECT_EQ(answer(), "new");
    view->RenameScriptInclude(lib, "renamed");
    EXPECT_EQ(answer(), "missing");
    // The record under the name the control knows stays, so undo finds the control again.
    EXPECT_EQ(document->GetRequireTable().count("Shared Script 1"), 1u);
    // The first undo takes back the rename and the second the new source, so the answers go from
    // "new" to "old".
    view->Undo();
    EXPECT_EQ(answer(), "new");
    view->Undo();
    EXPECT_EQ(answer(), "old");
    view->DeleteScriptInclude(0);
    EXPECT_EQ(answer(), "missing");
    view->Undo();
    EXPECT_EQ(answer(), "old");
}

} // namespace
