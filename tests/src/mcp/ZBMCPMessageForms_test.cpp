// The JSON forms of a control's messages: written by get_control, patched back onto a copy of a
// stored message key by key, with the edge cases of every shared sub-form and enumeration.
#include "ZBMCP_testutil.h"
#include "v_base/v_Text.h"
#include "v_midi/v_MIDIMessage.h"

#include <gtest/gtest.h>

namespace {

// Gives the fader "f1" one message of each kind, so every test can patch or read index 0 of any
// list without setting it up first. The tests count on exactly one entry per kind; a second one
// added here fails the size check of the round trip.
class ZBMCPMessageFormsTest : public ZBMCPDocumentFixture {
protected:
    ZBMCPMessageFormsTest() {
        ZBControlFactory::AddMIDIMessages(fader);
        ZBControlFactory::AddOSCMessage(fader);
        v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
        // Value, trigger and target are all filled in, so the round trip has real content to carry
        // for the local message and not just empty fields.
        local->SetValue("x");
        local->GetTriggers()["x"] = ZBTriggerCondition::RISE;
        // The target is held as a control but written as its id, which is why the first test
        // expects "g" under dstID.
        local->SetTarget(group.get());
        local->SetDstVar("visible");
        local->SetDstType(ZBMessagePartSource::PROPERTY);
        fader->GetLocalMessages().push_back(local);
        v::RefPtr<ZBGamePadMessageDesc> gamepad(new ZBGamePadMessageDesc());
        gamepad->SetTargetVar("x");
        fader->GetGamePadMessages().push_back(gamepad);
    }
};

// A patch of the first message of a kind, the member of the patched entry looked at (a dotted
// path), and its expected JSON, or "!" and the refusal's text.
struct MessageCase {
    // Put between quotes in the call's JSON as it stands, so it has to be a plain word that needs
    // no escaping.
    const char* kind;
    // Raw JSON text, pasted into the call as the value of "message"; it is not always an object,
    // since some cases test the refusal of another type.
    const char* message;
    // The path starts at the root of the answer, so it begins with "message". Refusal cases leave
    // it empty because it is not read for them.
    const char* member;
    // Must not be empty, as the loop looks at its first character to tell a refusal from a value.
    const char* expected;
};

// Follows the path one key at a time, each step replacing the value by its member. For
// "message.type" the first dot is at 7, so the key is "message"; the search goes on at 8, finds no
// dot, and "type" is the last key. A key missing midway makes the next extract throw, which fails
// the test.
Poco::Dynamic::Var Member(Poco::Dynamic::Var value, const std::string& path) {
    size_t start = 0;
    // Equality is let in so that start may stand just behind the last character, where substr
    // still gives an empty key; one further and substr would throw.
    while (start <= path.size()) {
        const size_t dot = path.find('.', start);
        const std::string key =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Every value but the last has to hold an object pointer, since extract does not convert
        // from other types.
        value = value.extract<Poco::JSON::Object::Ptr>()->get(key);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return value;
}

// Reads each entry with get_control and applies it to the same message again. Nothing may count as
// changed, which also shows that a client can send back a whole entry, including the keys "index"
// and "description", without trimming it.
TEST_F(ZBMCPMessageFormsTest, SendsAnEntryBackUnchangedWithoutAChange) {
    const Poco::JSON::Object::Ptr messages =
        Call("get_control", R"({"id":"f1"})").Object()->getObject("messages");
    for (const char* kind : {"midi", "osc", "local", "gamepad"}) {
        ASSERT_EQ(messages->getArray(kind)->size(), 1u) << kind;
        const std::string entry = ZBMCPServer::ToJSONText(messages->getArray(kind)->getObject(0));
        // The entry is already JSON text, so it goes in without quotes around it.
        const ToolAnswer answer = Call("test_apply_message", std::string(R"({"id":"f1","kind":")") + kind +
                                                                 R"(","message":)" + entry + "}");
        ASSERT_FALSE(answer.failed) << kind << ": " << answer.text;
        EXPECT_FALSE(answer.Object()->getValue<bool>("changed")) << kind << ": " << entry;
        EXPECT_TRUE(JSONEqual(answer.Object()->get("message"), ParseJSON(entry))) << kind;
    }
    EXPECT_EQ(messages->getArray("local")->getObject(0)->getValue<std::string>("dstID"), "g");
    // These comparisons are exact: a key added to the form, dropped from it or listed in another
    // order fails here, so a change of the form has to be made in these lists too.
    EXPECT_EQ(
        MemberNames(messages->getArray("midi")->getObject(0)),
        (std::vector<std::string>{"enabled", "send", "receive", "feedback", "noDuplicates", "connections",
                                  "triggers", "message", "values", "index", "description"}));
    // No "sysex" is listed, as this message holds no sysex bytes.
    EXPECT_EQ(MemberNames(messages->getArray("midi")->getObject(0)->getObject("message")),
              (std::vector<std::string>{"type", "channel", "data1", "data2"}));
    EXPECT_EQ(MemberNames(messages->getArray("local")->getObject(0)),
              (std::vector<std::string>{"enabled", "triggers", "type", "value", "conversion", "scaleMin",
                                        "scaleMax", "dstID", "dstType", "dstVar", "index", "description"}));
    EXPECT_EQ(MemberNames(messages->getArray("gamepad")->getObject(0)),
              (std::vector<std::string>{"enabled", "connections", "type", "conversion", "scaleMin",
                                        "scaleMax", "targetType", "targetVar", "index", "description"}));
}

// Runs each patch through test_apply_message, which answers with the patched entry and leaves the
// stored message alone. The cases are therefore independent of their order: one sets data2's
// scaleMax to 100, and a later one that patches only data2's key still expects 127.
TEST_F(ZBMCPMessageFormsTest, ReadsEachKeyAsTheFormSays) {
    // Accepted connections come back in ascending order and once each, so [3,3] gives [3] and
    // [10,1] gives [1,10]. Gamepad messages have four connections where the other kinds tested
    // have ten, hence 5 is refused for them.
    const MessageCase cases[] = {
        // Connections: replaced whole, by number.
        {"midi", R"({"connections":[]})", "message.connections", "[]"},
        {"midi", R"({"connections":[3,3]})", "message.connections", "[3]"},
        {"osc", R"({"connections":[10,1]})", "message.connections", "[1,10]"},
        {"midi", R"({"connections":[0]})", "", "!Invalid connection 0, valid range [1, 10]"},
        {"midi", R"({"connections":[11]})", "", "!Invalid connection 11, valid range [1, 10]"},
        {"gamepad", R"({"connections":[5]})", "", "!Invalid connection 5, valid range [1, 4]"},
        {"gamepad", R"({"connections":[4,2]})", "message.connections", "[2,4]"},
        {"midi", R"({"connections":"1"})", "", "!Invalid value for 'connections', expected an array"},
        // Triggers: replaced whole, conditions in any letter case.
        {"midi", R"({"triggers":{}})", "message.triggers", "{}"},
        {"local", R"({"triggers":{"x":"rise"}})", "message.triggers", R"({"x":"RISE"})"},
        {"local", R"({"triggers":{"x":"UP"}})", "", "!Invalid value for 'triggers.x': 'UP'"},
        // Enumerations: member names only, blanks around ignored.
        {"local", R"({"conversion":" float "})", "message.conversion", R"("FLOAT")"},
        {"local", R"({"conversion":"integer"})", "message.conversion", R"("INTEGER")"},
        {"local", R"({"conversion":"DOUBLE"})", "", "!Invalid value for 'conversion': 'DOUBLE'"},
        {"gamepad", R"({"type":""})", "message.type", R"("")"},
        {"gamepad", R"({"type":"  "})", "message.type", R"("")"},
        {"gamepad", R"({"type":"button_a"})", "message.type", R"("BUTTON_A")"},
        {"gamepad", R"({"type":"button_z"})", "", "!Invalid value for 'type': 'button_z'"},
        // The MIDI template and value slots.
        {"midi", R"({"message":{"type":"unknown"}})", "message.message.type", R"("UNKNOWN")"},
        {"midi", R"({"message":{"type":"NOTE"}})", "", "!Invalid value for 'message.type': 'NOTE'"},
        {"midi", R"({"message":{"channel":16}})", "", "!Invalid MIDI channel 16, valid range [0, 15]"},
        {"midi", R"({"message":{"channel":-1}})", "", "!Invalid value for 'channel': -1"},
        {"midi", R"({"message":{"data1":300}})", "message.message.data1", "300"},
        {"midi", R"({"message":{"type":"note_on","channel":15}})", "message.message",
         R"({"type":"NOTE_ON","channel":15,"data1":0,"data2":0})"},
        {"midi", R"({"message":{"type":"SYSTEMEXCLUSIVE","sysex":"F0 01 F7"}})", "message.message.sysex",
         R"("F001F7")"},
        {"midi", R"({"message":{"sysex":"f0-7e-f7"}})", "message.message.sysex", R"("F07EF7")"},
        {"midi", R"({"message":{"sysex":"F0 1"}})", "", R"(!Invalid value for 'sysex': "F0 1")"},
        {"midi", R"({"message":{"sysex":"F0 GG F7"}})", "", R"(!Invalid value for 'sysex': "F0 GG F7")"},
        {"midi", R"({"message":{"sysex":[240]}})", "", "!Invalid value for 'sysex', expected a string"},
        {"midi", R"({"message":"x"})", "", "!Invalid value for 'message', expected an object"},
        {"midi", R"({"values":{"data2":{"type":"LEVEL"}}})", "", "!Invalid value for 'data2.type': 'LEVEL'"},
        {"midi", R"({"values":{"data2":{"scaleMax":100}}})", "message.values.data2.scaleMax", "100"},
        {"midi", R"({"values":{"data1":{"key":"y"}}})", "message.values.data1.key", R"("y")"},
        {"midi", R"({"values":{"data2":{"scaleMax":100}}})", "message.values.data1",
         R"({"type":"INDEX","key":"","scaleMin":0,"scaleMax":1})"},
        {"midi", R"({"values":{"data2":{"key":"y"}}})", "message.values.data2",
         R"({"type":"VALUE","key":"y","scaleMin":0,"scaleMax":127})"},
        {"midi", R"({"values":{"data2":3}})", "", "!Invalid value for 'data2', expected an object"},
        // OSC address parts and arguments: replaced whole, each part from the defaults.
        {"osc", R"({"path":[]})", "message.path", "[]"},
        {"osc", R"({"arguments":[{"type":"VALUE","value":"x"}]})", "message.arguments",
         R"([{"type":"VALUE","value":"x","conversion":"FLOAT","scaleMin":0,"scaleMax":1}])"},
        {"osc", R"({"path":["a"]})", "", "!Invalid value in 'path', expected objects"},
        {"osc", R"({"path":[{"conversion":"NUMBER"}]})", "",
         "!Invalid value for 'path.conversion': 'NUMBER'"},
        {"osc", R"({"arguments":[{"type":"NAME"}]})", "", "!Invalid value for 'arguments.type': 'NAME'"},
        // The target of a local message: cleared by the empty text and by null, found by its id.
        {"local", R"({"dstID":""})", "message.dstID", R"("")"},
        {"local", R"({"dstID":null})", "message.dstID", R"("")"},
        {"local", R"({"dstID":"f2"})", "message.dstID", R"("f2")"},
        {"local", R"({"dstID":"nope"})", "", "!Control not found: 'nope'"},
        {"local", R"({"dstType":"value","dstVar":"x"})", "message.description", R"("x → group1 x")"},
        // A null flag keeps its value.
        {"midi", R"({"enabled":null,"send":false})", "message.enabled", "true"},
        {"midi", R"({"enabled":null,"send":false})", "message.send", "false"},
        {"gamepad", R"({"enabled":false})", "message.enabled", "false"},
    };
    for (const MessageCase& c : cases) {
        const ToolAnswer answer = Call("test_apply_message", std::string(R"({"id":"f1","kind":")") + c.kind +
                                                                 R"(","message":)" + c.message + "}");
        const std::string expected = c.expected;
        // The "!" cannot be mistaken for a value, since no JSON text begins with it.
        if (expected.front() == '!') {
            EXPECT_TRUE(answer.failed) << c.kind << " " << c.message << " answered " << answer.text;
            EXPECT_EQ(answer.text, expected.substr(1)) << c.kind << " " << c.message;
            // A refusal has no patched entry to look into, so the member check below is skipped.
            continue;
        }
        // Unlike the EXPECT checks, this ends the whole test at the first unexpected refusal,
        // because the answer could not be read as an object.
        ASSERT_FALSE(answer.failed) << c.kind << " " << c.message << ": " << answer.text;
        const Poco::Dynamic::Var member = Member(answer.Value(), c.member);
        // Many expected texts are bare values such as 300 or true. Each is wrapped into an array,
        // parsed, and taken out as element 0, so "300" is read from "[300]" and objects and arrays
        // go the same way.
        EXPECT_TRUE(
            JSONEqual(member, ParseJSON("[" + expected + "]").extract<Poco::JSON::Array::Ptr>()->get(0)))
            << c.kind << " " << c.message << " gave " << ZBMCPServer::ToJSONText(member);
    }
    // The stored messages were never touched.
    EXPECT_TRUE(fader->GetMIDIMessages()[0]->GetConnections().Get(0));
    // Cases above cleared the target and set it to "f2"; the group still being there shows that
    // those patches reached only a copy.
    EXPECT_EQ(fader->GetLocalMessages()[0]->GetTarget(), group.get());
}

// The key depends on the bytes alone: the test sets the sysex without touching the message's type,
// and the key appears.
TEST_F(ZBMCPMessageFormsTest, WritesNoSysexKeyWhileTheSysexIsEmpty) {
    // Calls the tool anew each time, so the second use sees the bytes set in between.
    auto body = [&] {
        return Call("get_control", R"({"id":"f1"})")
            .Object()
            ->getObject("messages")
            ->getArray("midi")
            ->getObject(0)
            ->getObject("message");
    };
    EXPECT_FALSE(body()->has("sysex"));
    // Three raw bytes, written by the tool as two upper-case hex digits each with no blanks
    // between.
    fader->GetMIDIMessages()[0]->GetMessage().SetSysex("\xF0\x7E\xF7");
    EXPECT_EQ(body()->getValue<std::string>("sysex"), "F07EF7");
}

// Takes a sysex message through get_control and update_message, and compares bytes at both ends.
// All 128 data byte values are in it, so a value lost or altered on the way shows up, the zero
// byte above all, at which C string handling would stop.
TEST_F(ZBMCPMessageFormsTest, ASysexMessageOfTheMIDIEditorReadsBackAndWritesBackByteForByte) {
    // Stored as the MIDI editor's field stores what is typed into it: F0, every data byte once, F7.
    std::string typed = "F0";
    // Data bytes inside a sysex message have the top bit clear, so 0 to 127 is the full range.
    // With F0 and F7 the message is 130 bytes long.
    for (int byte = 0; byte < 128; ++byte)
        typed += " " + v::BytesToHexString(std::string(1, static_cast<char>(byte)));
    typed += " F7";
    const v::MIDIMessage stored = v::MIDIMessage::FromHexString(typed);
    // If the typed text were not read as sysex, the comparisons below would prove nothing, so the
    // test ends here.
    ASSERT_EQ(stored.GetType(), v::MIDIMessage::SYSTEMEXCLUSIVE);
    fader->GetMIDIMessages()[0]->SetMessage(stored);

    const ToolAnswer read = Call("get_control", R"({"id":"f1"})");
    ASSERT_FALSE(read.failed) << read.text;
    const Poco::JSON::Object::Ptr entry =
        read.Object()->getObject("messages")->getArray("midi")->getObject(0);
    const std::string text = entry->getObject("message")->getValue<std::string>("sysex");
    EXPECT_EQ(text, v::BytesToHexString(stored.GetSysex()));
    // F0 followed by the data bytes 0, 1 and 2: the zero byte is written as "00" and the bytes
    // after it are still there.
    EXPECT_EQ(text.substr(0, 8), "F0000102");

    // The entry read is sent back unchanged into a fresh message, which then holds the same bytes.
    fader->GetMIDIMessages()[0]->SetMessage(v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 1, 2));
    // The stored message is a NOTE_ON by now, so the entry has to bring back the type as well as
    // the bytes.
    const ToolAnswer written =
        Call("update_message", R"({"id":"f1","kind":"midi","index":0,"message":)" +
                                   ZBMCPServer::ToJSONText(Poco::Dynamic::Var(entry)) + "}");
    ASSERT_FALSE(written.failed) << written.text;
    // Fetched after the update, so that it refers to the message as the tool left it.
    const v::MIDIMessage& back = fader->GetMIDIMessages()[0]->GetMessage();
    EXPECT_EQ(back.GetType(), v::MIDIMessage::SYSTEMEXCLUSIVE);
    EXPECT_EQ(back.GetSysex(), stored.GetSysex());
}

} // namespace
