// The message tools: add, update, remove and move on each kind's list of one control, each
// changing call one step of the history, a refused call or a call that changes nothing none.
#include "ZBMCP_testutil.h"

#include "editor/undo/ZBUAControlMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Starts each test with all four lists of the fader empty, so indexes and the ranges named in
// refusals follow only from what the test adds. Messages added by the fixture go straight into the
// list and not through a tool, which leaves the undo history empty for the tests to count steps
// in.
class ZBMCPMessageToolsTest : public ZBMCPDocumentFixture {
protected:
    ZBMCPMessageToolsTest() {
        fader->GetMIDIMessages().clear();
        fader->GetOSCMessages().clear();
        fader->GetLocalMessages().clear();
        fader->GetGamePadMessages().clear();
    }

    /// Appends MIDI messages to the fader, told apart by their channels.
    void AddMIDI(std::initializer_list<int32_t> channels) {
        // The channel serves as the message's name in these tests, so a test should give each
        // message a different one.
        for (int32_t channel : channels) {
            v::RefPtr<ZBMIDIMessageDesc> message = ZBControlFactory::CreateMIDIMessage(fader);
            message->GetMessage().SetChannel(channel);
            fader->GetMIDIMessages().push_back(message);
        }
    }

    // Gives the list's order as channels, so one comparison checks the count, the content and the
    // order.
    std::vector<int32_t> Channels() const {
        std::vector<int32_t> channels;
        for (const auto& message : fader->GetMIDIMessages())
            channels.push_back(message->GetMessage().GetChannel());
        return channels;
    }

    // Each case holds the tool, its arguments, the expected answer ("!" and the text for a
    // refusal) and whether the call records a step.
    void Run(std::span<const HistoryCase> cases) { RunHistoryCases(server, *host.document, cases); }
    ZBUndoManager& History() { return host.document->GetUndoManager(); }
};

// Adding accepts one index more than there are messages, since the end is a valid place to insert:
// with two messages the range is [0, 2]. The tools that need an existing message stop at the size
// minus one.
TEST_F(ZBMCPMessageToolsTest, AddsAtTheIndexOrAppendsAndRefusesBeyondTheEnd) {
    AddMIDI({1, 2});
    // The cases also fix the order of the checks. An unknown control is reported before a bad
    // kind. The kind is lowered before it is looked up, so "NONE" is reported as 'none', but
    // blanks around it are not removed.
    const HistoryCase cases[] = {
        {"add_message", R"({"id":"f1","kind":"midi","index":3})", "!Index 'index' out of range [0, 2]",
         false},
        {"add_message", R"({"id":"f1","kind":"midi","index":-1})", "!Index 'index' out of range [0, 2]",
         false},
        {"add_message", R"({"id":"f1","kind":" midi"})", "!Invalid value for 'kind': ' midi'", false},
        {"add_message", R"({"id":"f1","kind":"NONE"})", "!Invalid value for 'kind': 'none'", false},
        {"add_message", R"({"id":"nope","kind":"NONE"})", "!Control not found: 'nope'", false},
        {"add_message", R"({"kind":"midi"})", "!Missing argument 'id'", false},
        {"add_message", R"({"id":"f1"})", "!Missing argument 'kind'", false},
        // The index is checked before the message, and a refused field adds nothing.
        {"add_message", R"({"id":"f1","kind":"midi","index":9,"message":{"message":{"channel":16}}})",
         "!Index 'index' out of range [0, 2]", false},
        {"add_message", R"({"id":"f1","kind":"midi","message":[]})",
         "!Invalid value for 'message', expected an object", false},
    };
    Run(cases);
    EXPECT_EQ(Channels(), (std::vector<int32_t>{1, 2}));

    // The upper-case kind is accepted, and without an index the message goes behind the two
    // others, to index 2.
    ToolAnswer appended =
        Call("add_message", R"({"id":"f1","kind":"MIDI","message":{"message":{"channel":7}}})");
    ASSERT_FALSE(appended.failed) << appended.text;
    EXPECT_EQ(appended.Object()->getValue<int32_t>("index"), 2);
    EXPECT_EQ(Channels(), (std::vector<int32_t>{1, 2, 7}));
    ToolAnswer first = Call("add_message", R"({"id":"f1","kind":"midi","index":0})");
    ASSERT_FALSE(first.failed) << first.text;
    EXPECT_EQ(first.Object()->getValue<int32_t>("index"), 0);
    // The message added without a patch has channel 0, and the three others have moved up by one.
    EXPECT_EQ(Channels(), (std::vector<int32_t>{0, 1, 2, 7}));
    History().Undo();
    History().Undo();
    EXPECT_EQ(Channels(), (std::vector<int32_t>{1, 2}));
    // Two undos use up the history, so neither the refused calls above nor the fixture's own
    // additions left a step in it.
    EXPECT_FALSE(History().CanUndo());
}

TEST_F(ZBMCPMessageToolsTest, NewMessagesOfEachKindStartFromTheEditorsDefaults) {
    struct Case {
        const char* kind;
        const char* member;
        const char* expected;
    };
    // Only members whose defaults matter to a user of the tool are listed; the others may change
    // without failing this test.
    const Case cases[] = {
        {"gamepad", "type", "BUTTON_A"}, {"gamepad", "targetVar", "x"}, {"gamepad", "targetType", "VALUE"},
        {"local", "value", "x"},         {"midi", "enabled", "true"},   {"osc", "enabled", "true"},
    };
    std::map<std::string, Poco::JSON::Object::Ptr> added;
    for (const char* kind : {"midi", "osc", "local", "gamepad"}) {
        const ToolAnswer answer = Call("add_message", std::string(R"({"id":"f1","kind":")") + kind + "\"}");
        ASSERT_FALSE(answer.failed) << answer.text;
        // Adding answers with the new entry itself, so its members are read directly from the
        // answer.
        added[kind] = answer.Object();
    }
    for (const Case& c : cases)
        EXPECT_EQ(added[c.kind]->get(c.member).toString(), c.expected) << c.kind << " " << c.member;
    ASSERT_EQ(fader->GetLocalMessages().size(), 1u);
    // The value "x" alone would not show that the message reacts to anything, so the trigger is
    // checked on the stored message.
    EXPECT_EQ(fader->GetLocalMessages()[0]->GetTriggers().count("x"), 1u);
    ASSERT_EQ(fader->GetGamePadMessages().size(), 1u);
    EXPECT_EQ(fader->GetGamePadMessages()[0]->GetConnections(), ZBConnectionBits<4>::All());
    // One undo takes one message back.
    History().Undo();
    // The gamepad message was added last, so it is the one the undo takes; the local message added
    // before it stays.
    EXPECT_TRUE(fader->GetGamePadMessages().empty());
    EXPECT_EQ(fader->GetLocalMessages().size(), 1u);
}

// Covers three outcomes of an update: refused, accepted without effect, and changed. Only the last
// records a step, and it changes the stored message in place instead of putting a new one in the
// list.
TEST_F(ZBMCPMessageToolsTest, UpdatesOnlyWhatDiffersAndKeepsTheStoredDescription) {
    // The range is printed as 0 to the size minus one, so an empty list gives [0, -1]. This has to
    // run before a message is added.
    const HistoryCase empty[] = {
        {"update_message", R"({"id":"f1","kind":"midi","index":0,"message":{}})",
         "!Index 'index' out of range [0, -1]", false},
    };
    Run(empty);
    AddMIDI({3});
    // Kept only to compare addresses, to see that the update and its undo leave the same object in
    // the list.
    const ZBMIDIMessageDesc* stored = fader->GetMIDIMessages()[0].get();
    // A program change carries a single data byte, so data2 can be stored but is not sent. That
    // makes a patch of data2 a change without effect.
    fader->GetMIDIMessages()[0]->GetMessage().SetType(v::MIDIMessage::PROGRAMCHANGE);
    fader->GetMIDIMessages()[0]->GetMessage().SetData2(5);
    const HistoryCase cases[] = {
        {"update_message", R"({"id":"f1","kind":"midi","index":0})", "!Missing argument 'message'", false},
        {"update_message", R"({"id":"f1","kind":"midi","index":1,"message":{}})",
         "!Index 'index' out of range [0, 0]", false},
        {"update_message", R"({"id":"f1","kind":"midi","index":0,"message":{"message":{"channel":16}}})",
         "!Invalid MIDI channel 16, valid range [0, 15]", false},
    };
    Run(cases);
    // Nothing changes: an empty patch and a second data byte the type does not send.
    for (const char* patch : {"{}", R"({"message":{"data2":9}})"}) {
        const ToolAnswer answer = Call(
            "update_message", std::string(R"({"id":"f1","kind":"midi","index":0,"message":)") + patch + "}");
        ASSERT_FALSE(answer.failed) << answer.text;
        // The patch asked for 9, yet the answer shows the 5 that is still stored.
        EXPECT_EQ(answer.Object()->getObject("message")->getValue<int32_t>("data2"), 5) << patch;
        EXPECT_FALSE(History().CanUndo()) << patch;
    }
    EXPECT_EQ(Channels(), (std::vector<int32_t>{3}));

    const ToolAnswer changed =
        Call("update_message", R"({"id":"f1","kind":"midi","index":0,"message":{"message":{"channel":9}}})");
    ASSERT_FALSE(changed.failed) << changed.text;
    EXPECT_EQ(changed.Object()->getObject("message")->getValue<int32_t>("channel"), 9);
    // The channel is new but the address is not, so others who hold this message see the update.
    EXPECT_EQ(fader->GetMIDIMessages()[0].get(), stored);
    EXPECT_EQ(Channels(), (std::vector<int32_t>{9}));
    History().Undo();
    EXPECT_EQ(fader->GetMIDIMessages()[0].get(), stored);
    EXPECT_EQ(Channels(), (std::vector<int32_t>{3}));
}

TEST_F(ZBMCPMessageToolsTest, RemovesAndUndoPutsTheSameMessageBack) {
    AddMIDI({4});
    const ZBMIDIMessageDesc* only = fader->GetMIDIMessages()[0].get();
    // The refused calls come first, while the message is still there; the last case empties the
    // list and answers with what remains, "[]".
    const HistoryCase cases[] = {
        {"remove_message", R"({"id":"f1","kind":"midi","index":1})", "!Index 'index' out of range [0, 0]",
         false},
        {"remove_message", R"({"id":"f1","kind":"osc","index":0})", "!Index 'index' out of range [0, -1]",
         false},
        {"remove_message", R"({"id":"f1","kind":"midi"})", "!Missing argument 'index'", false},
        {"remove_message", R"({"id":"f1","kind":"midi","index":0})", "[]", true},
    };
    Run(cases);
    History().Undo();
    ASSERT_EQ(fader->GetMIDIMessages().size(), 1u);
    // The undo must put back the very object that was removed, not a copy with equal content.
    EXPECT_EQ(fader->GetMIDIMessages()[0].get(), only);
}

// The target index counts in the list after the message was taken out. Moving 0 to 2 in {0, 1, 2}
// leaves {1, 2} and then inserts at the end, giving {1, 2, 0}.
TEST_F(ZBMCPMessageToolsTest, MovesOneMessageAndTheOthersShift) {
    AddMIDI({0, 1, 2}); // A, B, C
    struct Case {
        const char* args;
        std::vector<int32_t> after;
        bool step;
    };
    // Each case starts from the list the one before it left, so they cannot be reordered or
    // removed singly. Moving a message to its own place changes nothing and records no step.
    const Case cases[] = {
        {R"({"id":"f1","kind":"midi","from":0,"to":2})", {1, 2, 0}, true},
        {R"({"id":"f1","kind":"midi","from":2,"to":0})", {0, 1, 2}, true},
        {R"({"id":"f1","kind":"midi","from":2,"to":0})", {2, 0, 1}, true},
        {R"({"id":"f1","kind":"midi","from":1,"to":1})", {2, 0, 1}, false},
        {R"({"id":"f1","kind":"midi","from":3,"to":0})", {2, 0, 1}, false},
        {R"({"id":"f1","kind":"midi","from":0,"to":3})", {2, 0, 1}, false},
    };
    for (const Case& c : cases) {
        const v::UndoableAction::Ptr top = History().GetUndoAction();
        const ToolAnswer answer = Call("move_message", c.args);
        // Checked for refused moves too, which have to leave the order as it was.
        EXPECT_EQ(Channels(), c.after) << c.args;
        EXPECT_EQ(History().GetUndoAction() != top, c.step) << c.args;
        if (!answer.failed) {
            // A successful move answers with the whole list in its new order, so its first entry
            // must match the first expected channel.
            ASSERT_EQ(answer.Array()->size(), 3u);
            EXPECT_EQ(answer.Array()->getObject(0)->getObject("message")->getValue<int32_t>("channel"),
                      c.after[0]);
        }
    }
    // Both indexes are out of range here, and the text names 'from', which shows that it is
    // checked first.
    const ToolAnswer late = Call("move_message", R"({"id":"f1","kind":"midi","from":5,"to":9})");
    EXPECT_EQ(late.text, "Index 'from' out of range [0, 2]");
    const ToolAnswer to = Call("move_message", R"({"id":"f1","kind":"midi","from":0,"to":9})");
    EXPECT_EQ(to.text, "Index 'to' out of range [0, 2]");
    // Three of the six cases recorded a step, so three undos lead back to the starting order.
    History().Undo();
    History().Undo();
    History().Undo();
    EXPECT_EQ(Channels(), (std::vector<int32_t>{0, 1, 2}));
}

// With the host out of its editing state the tool refuses a call that would otherwise succeed, and
// the fader's list stays empty.
TEST_F(ZBMCPMessageToolsTest, RefusesWhileTheControlSurfacePlays) {
    host.editor = false;
    const ToolAnswer answer = Call("add_message", R"({"id":"f1","kind":"midi"})");
    EXPECT_TRUE(answer.failed);
    EXPECT_TRUE(fader->GetMIDIMessages().empty());
}

} // namespace
