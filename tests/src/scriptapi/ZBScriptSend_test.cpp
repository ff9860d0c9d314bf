// The scripts' own sending functions, through a started connection set: OSC to two UDP peers on
// the loopback address (connections 1 and 2), MIDI to the loopback outputs Synth (connection 1) and
// Drums (connection 2).

#include "scriptapi/ZBScriptSend.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBOutgoing_testutil.h"
#include "scriptapi/ZBScriptRun_testutil.h"
#include "v_net/v_OSC.h"

#include <gtest/gtest.h>

#include <osc/OscReceivedElements.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::vector<uint8_t>>;
using Lines = std::vector<std::string>;

// Searched for inside the error text and not compared with all of it, so whatever the script
// runtime puts around it doesn't matter.
const char* kNoMatch = "no matching function call takes this number of arguments and the specified types";

// One message as "address tag:value ...".
std::string DescribeMessage(const osc::ReceivedMessage& message) {
    std::string text = message.AddressPattern();
    for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it) {
        text += ' ';
        text += it->TypeTag();
        // Emptied for each argument, so a tag without a value, such as T or N, adds only its
        // letter.
        char buffer[64] = "";
        switch (it->TypeTag()) {
        case 'i':
            std::snprintf(buffer, sizeof(buffer), ":%d", static_cast<int>(it->AsInt32()));
            break;
        case 'h':
            std::snprintf(buffer, sizeof(buffer), ":%lld", static_cast<long long>(it->AsInt64()));
            break;
        case 'f':
            std::snprintf(buffer, sizeof(buffer), ":%g", static_cast<double>(it->AsFloat()));
            break;
        case 'd':
            std::snprintf(buffer, sizeof(buffer), ":%g", it->AsDouble());
            break;
        case 'c':
            std::snprintf(buffer, sizeof(buffer), ":%c", it->AsChar());
            break;
        case 'm':
            std::snprintf(buffer, sizeof(buffer), ":%08X", static_cast<unsigned>(it->AsMidiMessage()));
            break;
        case 'r':
            std::snprintf(buffer, sizeof(buffer), ":%08X", static_cast<unsigned>(it->AsRgbaColor()));
            break;
        // Strings go straight into the text, as they may be longer than the buffer.
        case 's':
            text += ':';
            text += it->AsString();
            break;
        case 'b': {
            const void* data = nullptr;
            osc::osc_bundle_element_size_t size = 0;
            it->AsBlob(data, size);
            text += ':';
            for (osc::osc_bundle_element_size_t i = 0; i < size; ++i) {
                std::snprintf(buffer, sizeof(buffer), "%02X", static_cast<const unsigned char*>(data)[i]);
                text += buffer;
            }
            // The buffer still holds the last byte's digits here, and the line after the switch
            // would append them again: a blob ending in 10 would read as ending in 1010.
            buffer[0] = '\0';
            break;
        }
        default:
            break;
        }
        text += buffer;
    }
    return text;
}

// The scripts' packet as text: a message, or "bundle[...][...]", or "empty".
std::string DescribePacket() {
    // The packet is shared by the sending functions and keeps its content after a script has
    // ended, so this describes the last one written, whichever run wrote it.
    const v::OSCOutboundPacket& packet = ZBScriptSend::GetPacket();
    // An empty packet is neither a message nor a bundle, so it is answered before the OSC parser
    // sees it.
    if (packet.GetSize() == 0)
        return "empty";
    osc::ReceivedPacket received(packet.GetData(),
                                 static_cast<osc::osc_bundle_element_size_t>(packet.GetSize()));
    if (!received.IsBundle())
        return DescribeMessage(osc::ReceivedMessage(received));
    std::string text = "bundle";
    osc::ReceivedBundle bundle(received);
    for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it)
        text += "[" + DescribeMessage(osc::ReceivedMessage(*it)) + "]";
    return text;
}

// Joins a script runner to the harness's connections, so that a test can run a script and then
// look at the packet, the OSC log lines, the MIDI outputs and the script log.
class ScriptSendTest : public ::testing::Test {
protected:
    // The script's control answers to a test environment whose connection set is the harness's.
    ScriptSendTest() {
        // The runner's SetEnvironment also makes its own log the environment's script log, which
        // is how TakeLog sees the warnings of the sending functions.
        environment.SetConnections(&harness.Set());
        runner.SetEnvironment(&environment);
    }

    // The OSC page's lines of sent packets, as the connection numbers they went to ("1 2").
    std::string OSCConnections() {
        // Covers what was sent since the harness's log was last read, in the order of the log.
        // Lines for connection 1 and then 2 give "1 2", and no matching line gives an empty text.
        std::string text;
        for (const std::string& line : harness.Log()) {
            for (size_t n = 1; n <= 2; ++n) {
                if (line == harness.OSCLine(n))
                    text += (text.empty() ? "" : " ") + std::to_string(n);
            }
        }
        return text;
    }

    // The order matters: members are destroyed last to first, so the runner goes before the
    // environment it points to, and the environment before the harness whose connection set it
    // uses.
    zbtest::OutgoingHarness harness;
    zbtest::WithScriptAPI<TestEnvironment> environment;
    zbtest::ScriptRunner runner;
};

// Without a connection list a packet goes to both connections. A table as the last argument is
// such a list, its nth entry switching connection n: {false, true} sends to 2 only, and {} sends
// nowhere although the packet is still written. A table earlier among the plain arguments is no
// list and is dropped, so sendOSC('/x', {false, true}, 1) sends just the 1, to both.
TEST_F(ScriptSendTest, SendOSCFormsTagsAndConnections) {
    struct Case {
        const char* source;
        const char* packet;      // the packet as text; "unchanged" when nothing was written
        const char* connections; // where it went
    };
    // Integers are rounded with halves away from zero, then cut to the width of the tag: 2.6 gives
    // 3, -0.5 gives -1, and 2^32 + 5 gives 5. Blob bytes keep their low 8 bits, so 256 becomes 00
    // and -1 becomes FF. An entry without a tag gets one from its value: T for true, f for a
    // number, s for a string. Entries that fit no tag are left out and the rest of the message is
    // still sent, as with the characters 200 and 'AB'.
    const Case cases[] = {
        {"sendOSC({'/a', {{tag = 'i', value = 2.6}, {tag = 'i', value = -0.5}, {tag = 'i', value = '12'}, "
         "{tag = 'i', value = true}, {tag = 'i', value = 2^32 + 5}}})",
         "/a i:3 i:-1 i:12 i:0 i:5", "1 2"},
        {"sendOSC({'/b', {{value = true}, {value = 1}, {value = 't'}, {value = {}}}})", "/b T f:1 s:t",
         "1 2"},
        {"sendOSC({'/c', {5, {tag = 'i', value = 1}, 'x'}})", "/c i:1", "1 2"},
        {"sendOSC({'/d', {{tag = 'F', value = 1}, {tag = 'T'}, {tag = 'N'}, {tag = 'Infinity'}, {tag = 'f'}, "
         "{tag = ''}, {tag = 'z', value = 1}, {tag = 7, value = 'seven'}}})",
         "/d F T N I s:seven", "1 2"},
        {"sendOSC({'/e', {{tag = 'c', value = 65}, {tag = 'c', value = 'A'}, {tag = 'c', value = 200}, "
         "{tag = 'c', value = 'AB'}, {tag = 'c', value = '\\200'}}})",
         "/e c:A c:A", "1 2"},
        {"sendOSC({'/s', {{tag = 's', value = 1.5}, {tag = 'S', value = 'x'}, {tag = 'string', value = "
         "true}, "
         "{tag = 's', value = 'a\\0b'}}})",
         "/s s:1.5 s:x s: s:a", "1 2"},
        {"sendOSC({'/n', {{tag = 'h', value = 2^40 + 0.5}, {tag = 'd', value = 0.25}, {tag = 'f', value = "
         "'2'}, "
         "{tag = 'm', value = 0x903C6400}, {tag = 'r', value = -1}}})",
         "/n h:1099511627777 d:0.25 f:2 m:903C6400 r:FFFFFFFF", "1 2"},
        {"sendOSC({'/b', {{tag = 'b', value = {1, 255, 256, -1, '16'}}, {tag = 'b', value = 'no'}}})",
         "/b b:01FF00FF10", "1 2"},
        {"sendOSC('/x', 1, 'a', true, {false, true})", "/x f:1 s:a T", "2"},
        {"sendOSC('/x', {false, true}, 1)", "/x f:1", "1 2"},
        {"sendOSC('/x', print, nil, 2)", "/x f:2", "1 2"},
        {"sendOSC('/y', {true})", "/y", "1"},
        {"sendOSC({'/z'}, {nil, 1})", "/z", "2"},
        {"sendOSC({'/z'}, {})", "/z", ""},
        {"sendOSC({'/z'}, {false, false, false, false, false, false, false, false, false, false, true, "
         "true})",
         "/z", ""},
        {"sendOSCBundle({{'/a'}, 'str', {'/b', {{tag = 'i', value = 1}}}})", "bundle[/a][/b i:1]", "1 2"},
        {"sendOSCBundle({}, {true})", "bundle", "1"},
    };
    // Reading the connections also empties the harness's log, so each case sees only its own
    // sends.
    for (const Case& c : cases) {
        ASSERT_EQ(runner.Run(c.source), "") << c.source;
        EXPECT_EQ(DescribePacket(), c.packet) << c.source;
        EXPECT_EQ(OSCConnections(), c.connections) << c.source;
    }

    // The empty address sends nothing and leaves the packet alone.
    ASSERT_EQ(runner.Run("sendOSC('', 1, 2)"), "");
    // This is the packet of the last case above, sendOSCBundle({}, {true}); a case added after
    // that one changes the text expected here.
    EXPECT_EQ(DescribePacket(), "bundle");
    EXPECT_EQ(OSCConnections(), "");
}

TEST_F(ScriptSendTest, AMessageWithoutAnAddressIsSkippedWithAWarning) {
    // A number in place of the address, an empty address and no address at all are treated alike.
    // Unlike sendOSC('', 1, 2), which keeps the earlier packet, the table form ends with an empty
    // one.
    for (const char* source : {"sendOSC({1, {{tag = 'i', value = 1}}})", "sendOSC({''})", "sendOSC({})"}) {
        SCOPED_TRACE(source);
        harness.Log(); // drop what earlier runs logged
        ASSERT_EQ(runner.Run(source), "");
        EXPECT_EQ(runner.TakeLog(), (Lines{"CONTROL(box) Warning: Skipping OSC message with no address!"}));
        // Nothing goes out: not even an empty datagram.
        EXPECT_EQ(DescribePacket(), "empty");
        EXPECT_EQ(OSCConnections(), "");
    }

    // In a bundle only the entry without an address is dropped; the others still go out.
    ASSERT_EQ(runner.Run("sendOSCBundle({{}, {'/ok'}})"), "");
    EXPECT_EQ(runner.TakeLog(), (Lines{"CONTROL(box) Warning: Skipping OSC message with no address!"}));
    EXPECT_EQ(DescribePacket(), "bundle[/ok]");
}

TEST_F(ScriptSendTest, SendMIDISplitsTheBytesIntoMessages) {
    struct Case {
        const char* source;
        Bytes synth;
        Bytes drums;
    };
    // Each byte is rounded and keeps its low 8 bits: 1.5 becomes 2, and 400 becomes 144, which is
    // 0x90. Strings that hold whole numbers count too, also in hexadecimal. The list is cut at its
    // status bytes, and it is sent whole or not at all: a data byte in front, or another message
    // behind a system exclusive one, means that nothing goes out.
    const Case cases[] = {
        {"sendMIDI({0x90, 60, 127, 0x80, 60, 0})",
         {{0x90, 60, 127}, {0x80, 60, 0}},
         {{0x90, 60, 127}, {0x80, 60, 0}}},
        {"sendMIDI({144, '60', 127.4}, {true})", {{0x90, 60, 127}}, {}},
        {"sendMIDI({'0x90', 60, 1}, {false, true})", {}, {{0x90, 60, 1}}},
        {"sendMIDI({144, 1.5, 2}, {true})", {{0x90, 2, 2}}, {}},
        {"sendMIDI({400, 60, 256 + 7}, {true})", {{0x90, 60, 7}}, {}},
        {"sendMIDI({0xF0, 1, 2, 0xF7}, {true})", {{0xF0, 1, 2, 0xF7}}, {}},
        {"sendMIDI({0xF0, 1, 0xF7, 0x90, 1, 2}, {true})", {}, {}},
        {"sendMIDI({60, 0x90, 1, 2}, {true})", {}, {}},
        {"sendMIDI({}, {true})", {}, {}},
        {"sendMIDI({0x90, 1, 2}, {})", {}, {}},
    };
    // Taking the messages empties an output, so both are read in each round, even where none are
    // expected.
    for (const Case& c : cases) {
        ASSERT_EQ(runner.Run(c.source), "") << c.source;
        EXPECT_EQ(harness.TakeMIDI("synth.out"), c.synth) << c.source;
        EXPECT_EQ(harness.TakeMIDI("drums"), c.drums) << c.source;
    }
}

TEST_F(ScriptSendTest, AByteThatIsNoWholeNumberSendsNothingAndWarnsByTheInvalidAccessAction) {
    const char* source = "sendMIDI({144, 'x', 1})";
    ASSERT_EQ(runner.Run(source), "WARNING: 1: 'sendMIDI' called with invalid arguments");
    EXPECT_EQ(runner.TakeLog(), (Lines{"CONTROL(box) WARNING: 1: 'sendMIDI' called with invalid arguments"}));
    EXPECT_TRUE(harness.TakeMIDI("synth.out").empty());

    // A fraction is rounded when it is a number but refused when it is a string: 60.5 is sent as
    // 61, while '60.5' gets the same warning as 'x'.
    ASSERT_EQ(runner.Run("sendMIDI({144, 60.5, 1})"), "");
    ASSERT_EQ(runner.Run("sendMIDI({144, '60.5', 1})"),
              "WARNING: 1: 'sendMIDI' called with invalid arguments");

    // The action is a static setting shared by all scripts. The runner's destructor puts it back
    // to WARN, so the tests that follow don't inherit the values set here.
    ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::ERROR;
    EXPECT_NE(runner.Run(source).find("'sendMIDI' called with invalid arguments"), std::string::npos);
    // Drops the lines of the earlier runs, so that the check below sees only the run under IGNORE.
    runner.TakeLog();
    ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::IGNORE;
    EXPECT_EQ(runner.Run(source), "");
    EXPECT_TRUE(runner.TakeLog().empty());
    // Of all the runs since the output was last read, only the one with the number 60.5 has sent
    // anything.
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0x90, 61, 1}}));
}

TEST_F(ScriptSendTest, WrongArgumentPatternsAndOversizedPacketsAreScriptErrors) {
    const char* calls[] = {
        "sendOSC()",       "sendOSC(5)",           "sendOSC({}, {}, {})",  "sendOSC({}, 'x')",
        "sendOSCBundle()", "sendOSCBundle('x')",   "sendOSCBundle({}, 1)", "sendMIDI(5)",
        "sendMIDI({}, 5)", "sendMIDI({}, {}, {})", "sendOSC(print)",       "sendMIDI()",
    };
    for (const char* call : calls) {
        const std::string error = runner.Run(call);
        EXPECT_NE(error.find(kNoMatch), std::string::npos) << call << ": " << error;
        // The prefix of the binding library must not reach the script's author.
        EXPECT_EQ(error.find("sol: "), std::string::npos) << call;
    }
    EXPECT_EQ(harness.Log(), Lines{});

    // One long string overruns the packet here, and below it is 2000 short messages that do so
    // together, so the limit is checked within a message and across a bundle.
    const std::string error = runner.Run("sendOSC('/big', string.rep('a', 60000))");
    EXPECT_NE(error.find("out of buffer memory"), std::string::npos) << error;
    EXPECT_NE(
        runner.Run("local m = {} for i = 1, 2000 do m[i] = {'/message/number/' .. i} end sendOSCBundle(m)")
            .find("out of buffer memory"),
        std::string::npos);
    // Neither packet was sent, not even in part.
    EXPECT_EQ(OSCConnections(), "");
    // The packet serves the next call.
    ASSERT_EQ(runner.Run("sendOSC('/small', 1)"), "");
    // An overrun must leave nothing behind in the shared packet, or this message would not come
    // out alone.
    EXPECT_EQ(DescribePacket(), "/small f:1");
}

} // namespace
