// Outgoing messages of the router: what a value change sends through the connection set, checked
// on the loopback MIDI outputs, the log view's pages and, end to end, over UDP on the loopback
// address.

#include "routing/ZBRouter.h"

#include "TestSupport.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "document/ZBOutgoing_testutil.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBScriptLog_testutil.h"
#include "routing/ZBLocalLog_testutil.h"
#include "v/v_net/v_TestNetwork.h"
#include "views/logs/ZBLocalLogView.h"
#include "views/logs/ZBScriptLogView.h"

#include <gtest/gtest.h>

#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::vector<uint8_t>>;
using Lines = std::vector<std::string>;
using S = ZBMessagePartSource;
using T = ValueType;
using TC = ZBTriggerCondition;

// Includes the blanks on both sides, so the expected lines are put together without adding any.
const std::string kArrow = " \xE2\x86\x92 ";

// The rightmost character stands for connection 1: "0000000001" is connection 1 alone,
// "0000000010" connection 2 and "0000000011" both.
ZBConnectionBits<10> Bits(const std::string& text) {
    return ZBConnectionBits<10>::FromString(text);
}

// A document with the faders "f" and "g" in CONTROL_SURFACE mode, sending through the harness's
// connection set, made in an environment that answers an active local-message page.
class RouterOutTest : public ::testing::Test {
protected:
    RouterOutTest() {
        // The members are built before this body runs, so the document and the harness exist and
        // only have to be joined here.
        document->GetRouter().SetConnections(&harness.Set());
        f = AddFader("f");
        g = AddFader("g");
        // An inactive page would stay empty, and the tests read local messages back from its
        // lines.
        localLog.SetActive(true);
        environment.localLog = &localLog;
    }

    ZBControl::Ptr AddFader(const std::string& name) {
        ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
        fader->SetName(name);
        document->GetRoot()->AddChild(fader);
        return fader;
    }

    // A control change whose data2 carries the value key (0..127), sent when it changes.
    v::RefPtr<ZBMIDIMessageDesc> AddMIDI(ZBControl::Ptr control, int32_t controller,
                                         const std::string& connections = "1111111111",
                                         TC::Type trigger = TC::ANY, const std::string& key = "x") {
        v::RefPtr<ZBMIDIMessageDesc> d(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
        d->GetMessage().SetData1(controller);
        // The value 0..1 is spread over 0..127 and rounded: 0.5 gives 63.5 and is sent as 64.
        d->GetValues()[ZBMIDIMessageDesc::DATA2] = ZBMIDIMessageValue{S::VALUE, key, 0, 127};
        d->SetConnections(Bits(connections));
        // The trigger stands under the same key as the value that is sent. With the key "z" a
        // change of x does not fire it.
        d->GetTriggers()[key] = trigger;
        control->GetMIDIMessages().push_back(d);
        return d;
    }

    // An OSC message at a constant address with the value x as a float argument.
    v::RefPtr<ZBOSCMessageDesc> AddOSC(ZBControl::Ptr control, const std::string& address,
                                       const std::string& connections = "1111111111") {
        v::RefPtr<ZBOSCMessageDesc> d(new ZBOSCMessageDesc());
        // An empty address leaves the path without a part, which is how a test gets a message with
        // an empty address string.
        if (!address.empty())
            d->SetPath({ZBOSCMessagePart(S::CONSTANT, address)});
        d->SetArguments({ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
        d->SetConnections(Bits(connections));
        d->GetTriggers()["x"] = TC::ANY;
        control->GetOSCMessages().push_back(d);
        return d;
    }

    v::RefPtr<ZBLocalMessageDesc> AddLocal(ZBControl::Ptr from, ZBControl::Ptr to, S::Type type,
                                           const std::string& value, T::Type conversion, S::Type dstType,
                                           const std::string& dstVar, float low = 0.0f, float high = 1.0f) {
        v::RefPtr<ZBLocalMessageDesc> d(new ZBLocalMessageDesc());
        d->SetType(type);
        d->SetValue(value);
        d->SetConversion(conversion);
        d->SetDstType(dstType);
        d->SetDstVar(dstVar);
        d->SetScaleMin(low);
        d->SetScaleMax(high);
        d->SetTarget(to.get());
        // The trigger is always x, whatever the message carries. Descriptions that send an index
        // or a constant are therefore also set off by moving the source fader.
        d->GetTriggers()["x"] = TC::ANY;
        from->GetLocalMessages().push_back(d);
        return d;
    }

    // To be called after adding or clearing descriptions and before the change of a value that
    // should send them.
    void Rebuild() { document->RebuildRoutes(); }
    ZBRouter& Router() { return document->GetRouter(); }
    // Hands over the lines and empties the page, so the next call returns only what was written in
    // between.
    Lines LocalLines() {
        Lines lines;
        for (const std::string& line : localLog.GetLines())
            lines.push_back(line);
        localLog.Clear();
        return lines;
    }

    // The order of these members matters: the environment points to this page, the harness is
    // built on the environment, and the document is made in it. Being destroyed in reverse, each
    // goes before what it relies on.
    ZBLocalLogView localLog;
    zbtest::WithLocalLog<zbtest::WithScriptLog<TestEnvironment>> environment;
    zbtest::OutgoingHarness harness{true, environment};
    ZBDocument::Ptr document{environment.MakeDocument()};
    ZBControl::Ptr f;
    ZBControl::Ptr g;
};

// ---------------------------------------------------------------------------------------------------------
// The routing matrix and the order of the kinds

TEST_F(RouterOutTest, TheMatrixRowOfTheSourceChoosesTheKindsAndMIDIGoesBeforeOSCBeforeLocal) {
    // All three kinds hang on the same change of x, so the log shows the order in which the router
    // takes them.
    AddMIDI(f, 7, "0000000001");
    AddOSC(f, "/f", "0000000001");
    AddLocal(f, g, S::VALUE, "x", T::FLOAT, S::VALUE, "x");
    AddOSC(g, "/g", "0000000010"); // shows the local message: g's change sends over connection 2
    Rebuild();
    const std::string midi = "midi SEND Synth B00740";
    const std::string oscF = harness.OSCLine(1);
    const std::string oscG = harness.OSCLine(2);

    struct Case {
        int32_t source;
        size_t row;      // the matrix row changed for the case (5: none)
        uint32_t mask;   // its mask
        uint32_t others; // the mask of every other row
        Lines expected;  // log lines in order
        bool gChanged;   // the local message set g
    };
    // From the cases: without 2 in the mask (13) the MIDI message is missing, without 4 (11) the
    // OSC message, without 8 (7) the local one. The OSC message of g follows the LOCAL row, not
    // that of the original source, so it still goes out when the OSC row blocks that of f. The
    // unknown source 9 has no row and sends nothing, although all rows are 15.
    const Case cases[] = {
        {ZBValueSource::TOUCH, 0, 15, 15, {midi, oscF, oscG}, true},
        {ZBValueSource::MIDI, 1, 13, 15, {oscF, oscG}, true},
        {ZBValueSource::OSC, 2, 11, 15, {midi, oscG}, true},
        {ZBValueSource::GAMEPAD, 4, 7, 15, {midi, oscF}, false},
        {ZBValueSource::LOCAL, 3, 1, 15, {}, false},
        // A change without a source ignores the matrix; g's change comes from a local message and
        // follows the LOCAL row.
        {ZBValueSource::NONE, 5, 0, 0, {midi, oscF}, true},
        {9, 5, 0, 15, {}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Back to 0 unseen, then the change under test (0.5 gives the data byte 64).
        Router().SetRouting({0, 0, 0, 0, 0});
        // Reset with the source LOCAL, whose row is 0 at this point. The source NONE would pass by
        // the matrix and send.
        f->SetValue<float>("x", 0.0f, ZBValueSource::LOCAL);
        g->SetValue<float>("x", 0.0f, ZBValueSource::LOCAL);
        ZBRouter::RoutingWords routing;
        routing.fill(c.others);
        // Row 5 means that no row differs, so nothing is written past the five words.
        if (c.row < 5)
            routing[c.row] = c.mask;
        Router().SetRouting(routing);
        // Empties the log, so that only the lines of the change under test are compared.
        harness.Log();
        f->SetValue<float>("x", 0.5f, c.source);
        EXPECT_EQ(harness.Log(), c.expected) << "case " << i;
        EXPECT_FLOAT_EQ(g->GetValueFloat("x"), c.gChanged ? 0.5f : 0.0f) << "case " << i;
    }
}

TEST_F(RouterOutTest, TriggersFireOnTheirValueAndDirectionOnlyForEnabledSendingDescriptions) {
    struct Case {
        TC::Type trigger;
        std::string key;
        float from;
        float to;
        bool enabled;
        bool send;
        bool sent;
    };
    // RISE needs a larger new value and FALL a smaller one; ANY takes both. The last three differ
    // from a sending case in one point each: another key, not enabled, not sending.
    const Case cases[] = {
        {TC::ANY, "x", 0.2f, 0.6f, true, true, true},   {TC::ANY, "x", 0.6f, 0.2f, true, true, true},
        {TC::RISE, "x", 0.2f, 0.6f, true, true, true},  {TC::RISE, "x", 0.6f, 0.2f, true, true, false},
        {TC::FALL, "x", 0.6f, 0.2f, true, true, true},  {TC::FALL, "x", 0.2f, 0.6f, true, true, false},
        {TC::ANY, "z", 0.2f, 0.6f, true, true, false},  {TC::ANY, "x", 0.2f, 0.6f, false, true, false},
        {TC::ANY, "x", 0.2f, 0.6f, true, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        f->ClearMessages();
        auto d = AddMIDI(f, 7, "0000000001", c.trigger, c.key);
        d->SetEnabled(c.enabled);
        d->SetSend(c.send);
        Rebuild();
        // Sets the starting point. This change may send as well, so the output is emptied before
        // the change that counts.
        f->SetValue<float>("x", c.from, ZBValueSource::TOUCH);
        harness.TakeMIDI("synth.out");
        f->SetValue<float>("x", c.to, ZBValueSource::TOUCH);
        // The expected data byte is worked out the same way: 0.6 gives 76.2 and so 76, 0.2 gives
        // 25.4 and so 25.
        const uint8_t data = static_cast<uint8_t>(std::lround(c.to * 127.0f));
        EXPECT_EQ(harness.TakeMIDI("synth.out"), (c.sent ? Bytes{{0xB0, 7, data}} : Bytes{})) << "case " << i;
    }
}

TEST_F(RouterOutTest, ConnectionBitsChooseTheOutputs) {
    AddMIDI(f, 7, "0000000010");
    AddMIDI(f, 8, "0000000011");
    AddOSC(f, "/f", "0000000011");
    Rebuild();
    f->SetValue<float>("x", 1.0f, ZBValueSource::TOUCH);
    // Both descriptions name connection 2, whose output is "drums"; only the one for controller 8
    // names connection 1, whose output is "synth.out".
    EXPECT_EQ(harness.TakeMIDI("drums"), (Bytes{{0xB0, 7, 127}, {0xB0, 8, 127}}));
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 8, 127}}));
    const Lines log = harness.Log();
    // Counted rather than compared in order: what matters is that each of the two connections gets
    // the OSC message exactly once.
    EXPECT_EQ(std::count(log.begin(), log.end(), harness.OSCLine(1)), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), harness.OSCLine(2)), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Feedback, duplicates, editor mode

TEST_F(RouterOutTest, TheDescriptionBeingReceivedIsEchoedOnlyWithFeedback) {
    auto a = AddMIDI(f, 7);
    AddMIDI(f, 8);
    Rebuild();
    // The incoming 64 moves the fader, and that change would send both descriptions. Only
    // controller 8 goes out, since the message came in on the one for controller 7.
    Router().OnReceiveMIDI(new v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 7, 64), Bits("0000000001"));
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 8, 64}}));
    a->SetFeedback(true);
    // Another value than before, so that the fader changes again and there is something to send.
    Router().OnReceiveMIDI(new v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 7, 100), Bits("0000000001"));
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 7, 100}, {0xB0, 8, 100}}));

    // The same for OSC: /p is received, /q is sent; with feedback /p too.
    f->ClearMessages();
    auto p = AddOSC(f, "/p", "0000000001");
    AddOSC(f, "/q", "0000000010");
    Rebuild();
    // Throws away what was logged up to here, as the OSC checks compare the whole log.
    harness.Log();
    const auto receive = [&](float value) {
        v::OSCOutboundPacket packet(256);
        packet << osc::BeginMessage("/p") << value << osc::EndMessage;
        Router().OnReceiveOSC(
            new v::OSCReceivedMessage(packet.GetData(), packet.GetSize(), Poco::Net::SocketAddress()),
            Bits("0000000001"));
    };
    // The two values differ, so each call is a change. Without feedback only /q on connection 2 is
    // sent; with it /p on connection 1 goes first, in the order the descriptions were added.
    receive(0.25f);
    EXPECT_EQ(harness.Log(), (Lines{harness.OSCLine(2)}));
    p->SetFeedback(true);
    receive(0.75f);
    EXPECT_EQ(harness.Log(), (Lines{harness.OSCLine(1), harness.OSCLine(2)}));
}

TEST_F(RouterOutTest, NoDuplicatesSkipsARepeatUntilPreFlightAndDirectSendsLeaveTheStateAlone) {
    auto d = AddMIDI(f, 7, "0000000001");
    d->SetNoDuplicates(true);
    Rebuild();
    f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    // 0.501 gives 63.6 and rounds to 64 like 0.5. The fader has changed, but the message has not,
    // and it is the message that is compared.
    f->SetValue<float>("x", 0.501f, ZBValueSource::TOUCH); // the same data byte
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 7, 64}}));
    EXPECT_EQ(harness.Log(),
              (Lines{"midi SEND Synth B00740", "midi| WARNING    | Skipped sending duplicate message"}));

    // A test send from the editor goes out each time and does not touch the state.
    environment.SetEditorShown(true);
    // With the editor shown this change sends nothing by itself; it only gives the direct sends
    // another data byte, 127.
    f->SetValue<float>("x", 1.0f, ZBValueSource::TOUCH);
    Router().SendMIDI(*f, *d, false);
    Router().SendMIDI(*f, *d, false);
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 7, 127}, {0xB0, 7, 127}}));
    // Still the 64 from before the editor was shown, although 127 has just gone out twice.
    EXPECT_EQ(d->GetLastSent(), v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 7, 64));
    environment.SetEditorShown(false);

    // The pre-flight forgets the last message: the same message goes out again once.
    f->SetValue<float>("x", 0.5f, ZBValueSource::NONE);
    // Drops anything the return to 0.5 may have sent, so that only the messages after the
    // pre-flight are counted.
    harness.TakeMIDI("synth.out");
    document->PreFlight();
    // After the pre-flight the first 64 is sent even though it equals the last one. 0.502 gives
    // 63.8, again 64, and is skipped.
    f->SetValue<float>("x", 0.501f, ZBValueSource::TOUCH);
    f->SetValue<float>("x", 0.502f, ZBValueSource::TOUCH);
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 7, 64}}));

    // OSC compares the packet's bytes.
    f->ClearMessages();
    auto o = AddOSC(f, "/c", "0000000001");
    // A constant argument makes the packet independent of x, so two different values build the
    // same bytes.
    o->SetArguments({ZBOSCMessagePart(S::CONSTANT, "1", T::INTEGER)});
    o->SetNoDuplicates(true);
    Rebuild();
    harness.Log();
    f->SetValue<float>("x", 0.1f, ZBValueSource::TOUCH);
    f->SetValue<float>("x", 0.2f, ZBValueSource::TOUCH);
    EXPECT_EQ(harness.Log(),
              (Lines{harness.OSCLine(1), "osc| WARNING    | Skipped sending duplicate message"}));
    // The skipped message was built into the router's packet as well. Its bytes equal those last
    // sent, so both sides agree.
    EXPECT_EQ(o->GetLastSent(), std::string(Router().GetPacket().GetData(), Router().GetPacket().GetSize()));
}

TEST_F(RouterOutTest, AnEmptyAddressOrAMessageTooLargeForThePacketIsDiscardedWithAWarning) {
    AddOSC(f, "", "0000000001");
    auto large = AddOSC(f, "/large", "0000000001");
    // 60000 characters are more than the router's packet holds, so building the message fails
    // before anything is sent.
    large->SetArguments({ZBOSCMessagePart(S::CONSTANT, std::string(60000, 'a'), T::STRING)});
    // Stands last to show that the two discarded messages do not keep the ones behind them from
    // going out.
    AddOSC(f, "/after", "0000000001");
    Rebuild();
    f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_EQ(harness.Log(), (Lines{"osc| WARNING    | Discarding malformed message: Empty address string",
                                    "osc| WARNING    | Discarding malformed message: out of buffer memory",
                                    harness.OSCLine(1)}));
    // The packet holds the last message built.
    osc::ReceivedMessage message(
        osc::ReceivedPacket(Router().GetPacket().GetData(),
                            static_cast<osc::osc_bundle_element_size_t>(Router().GetPacket().GetSize())));
    EXPECT_STREQ(message.AddressPattern(), "/after");
}

TEST_F(RouterOutTest, InEditorModeNothingIsSentAndLaterHandlersAreNeverCalled) {
    AddMIDI(f, 7);
    AddLocal(f, g, S::VALUE, "x", T::FLOAT, S::VALUE, "x");
    Rebuild();
    struct Later {
        bool On(void*, ZBValueEventData&) {
            ++calls;
            return false;
        }
        int calls = 0;
    } later;
    // Added after the router's own handler on the same event. It is not reached while the editor
    // is shown, and not in normal operation either.
    f->GetValueEvent().AddHandler(v::EventHandler<Later, ZBValueEventData>(&later, &Later::On));
    environment.SetEditorShown(true);
    // The fader itself changes, but neither the MIDI output nor the local target g may see it.
    f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_TRUE(harness.TakeMIDI("synth.out").empty());
    EXPECT_FLOAT_EQ(g->GetValueFloat("x"), 0.0f);
    environment.SetEditorShown(false);
    f->SetValue<float>("x", 0.6f, ZBValueSource::TOUCH);
    EXPECT_EQ(harness.TakeMIDI("synth.out").size(), 1u);
    EXPECT_EQ(later.calls, 0);
    // The handler points to a variable local to the test and has to come off before that goes out
    // of scope.
    f->GetValueEvent().RemoveHandler(v::EventHandler<Later, ZBValueEventData>(&later, &Later::On));
}

// ---------------------------------------------------------------------------------------------------------
// Local messages

TEST_F(RouterOutTest, LocalMessagesSetTheTargetValueOrPropertyAndLogWhatTheySet) {
    struct Case {
        S::Type type;
        std::string value;
        T::Type conversion;
        S::Type dstType;
        std::string dstVar;
        float low, high;
        std::string line; // empty: nothing set, nothing logged
    };
    // Values are scaled into the given range: 0.5 in 0.2..0.4 becomes 0.2 + 0.5 * 0.2 = 0.3. The
    // index 0 lands on the low end, 0.25, while the constant 3 is not scaled. The last three set
    // nothing: a colour conversion, an index as destination and an unknown property.
    const Case cases[] = {
        {S::VALUE, "x", T::FLOAT, S::VALUE, "x", 0, 1,
         "CONTROL(f) VALUE(x)" + kArrow + "CONTROL(g) VALUE(x) FLOAT(0.5)"},
        {S::VALUE, "x", T::FLOAT, S::VALUE, "x", 0.2f, 0.4f,
         "CONTROL(f) VALUE(x)" + kArrow + "CONTROL(g) VALUE(x) FLOAT(0.3)"},
        {S::INDEX, "", T::FLOAT, S::VALUE, "x", 0.25f, 1,
         "CONTROL(f) INDEX" + kArrow + "CONTROL(g) VALUE(x) FLOAT(0.25)"},
        {S::VALUE, "x", T::BOOLEAN, S::VALUE, "x", 0, 1,
         "CONTROL(f) VALUE(x)" + kArrow + "CONTROL(g) VALUE(x) BOOLEAN(true)"},
        {S::CONSTANT, "3", T::INTEGER, S::PROPERTY, "frame.x", 0, 1,
         "CONTROL(f) CONSTANT(3)" + kArrow + "CONTROL(g) PROPERTY(frame.x) INTEGER(3)"},
        {S::CONSTANT, "renamed", T::STRING, S::PROPERTY, "name", 0, 1,
         "CONTROL(f) CONSTANT(renamed)" + kArrow + "CONTROL(g) PROPERTY(name) STRING(renamed)"},
        {S::VALUE, "x", T::COLOR, S::VALUE, "x", 0, 1, ""},
        {S::VALUE, "x", T::FLOAT, S::INDEX, "x", 0, 1, ""},
        {S::VALUE, "x", T::FLOAT, S::PROPERTY, "nosuch", 0, 1, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // New faders for each case, since a case may move or rename g and the next one expects
        // both as they were.
        document->GetRoot()->RemoveChild(f.get());
        document->GetRoot()->RemoveChild(g.get());
        f = AddFader("f");
        g = AddFader("g");
        AddLocal(f, g, c.type, c.value, c.conversion, c.dstType, c.dstVar, c.low, c.high);
        Rebuild();
        // The state before the change, for the cases in which nothing may be set.
        const float gx = g->GetValueFloat("x");
        const auto frame = g->GetFrame();
        f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
        EXPECT_EQ(LocalLines(), c.line.empty() ? Lines{} : Lines{c.line}) << "case " << i;
        if (c.line.empty()) {
            EXPECT_EQ(g->GetValueFloat("x"), gx) << "case " << i;
            EXPECT_EQ(g->GetFrame(), frame) << "case " << i;
            EXPECT_EQ(g->GetName(), "g") << "case " << i;
        }
    }
}

TEST_F(RouterOutTest, LocalMessageEffectsOnTheTarget) {
    AddLocal(f, g, S::VALUE, "x", T::FLOAT, S::VALUE, "x", 0.2f, 0.4f);
    AddLocal(f, g, S::CONSTANT, "3", T::INTEGER, S::PROPERTY, "frame.x");
    AddLocal(f, g, S::CONSTANT, "renamed", T::STRING, S::PROPERTY, "name");
    Rebuild();
    // One change sets off all three descriptions, so value, position and name of the same target
    // are written together.
    f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_FLOAT_EQ(g->GetValueFloat("x"), 0.3f);
    EXPECT_EQ(g->GetFrame().x, 3.0f);
    EXPECT_EQ(g->GetName(), "renamed");
    EXPECT_EQ(LocalLines().size(), 3u);

    // An inactive page logs nothing; a closed one is not asked.
    localLog.SetActive(false);
    // Only the logging depends on the page. The message still takes effect: 0.2 + 0.6 * 0.2 =
    // 0.32.
    f->SetValue<float>("x", 0.6f, ZBValueSource::TOUCH);
    EXPECT_TRUE(LocalLines().empty());
    EXPECT_FLOAT_EQ(g->GetValueFloat("x"), 0.32f);
}

TEST_F(RouterOutTest, ALocalMessageWhoseTargetIsGoneDoesNothing) {
    auto d = AddLocal(f, g, S::VALUE, "x", T::FLOAT, S::VALUE, "x");
    Rebuild();
    document->GetRoot()->RemoveChild(g.get());
    // The test's own reference has to go too. The description does not keep its target alive and
    // answers null once the fader is gone.
    g = nullptr;
    EXPECT_EQ(d->GetTarget(), nullptr);
    f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_TRUE(LocalLines().empty());
}

TEST_F(RouterOutTest, ALoopOfLocalMessagesStopsAtTheFirstRepeatWithAWarningInBothLogs) {
    testsupport::LogCapture log("zb.Router");
    ZBScriptLogView scriptLog(nullptr);
    scriptLog.SetActive(true);
    environment.scriptLog = &scriptLog;
    // f sets g to 1 - x, g sets f to x: each change flips the other, for ever. g also sends MIDI.
    AddLocal(f, g, S::VALUE, "x", T::FLOAT, S::VALUE, "x", 1.0f, 0.0f);
    AddLocal(g, f, S::VALUE, "x", T::FLOAT, S::VALUE, "x");
    AddMIDI(g, 9, "0000000001");
    Rebuild();
    // Step by step: f is 0.3 and sets g to 0.7; g sends its MIDI message and sets f to 0.7; f
    // would now set g to 0.3, but that description is still being sent and the chain ends. Both
    // faders stay at 0.7.
    f->SetValue<float>("x", 0.3f, ZBValueSource::TOUCH);
    // g changes once, f once more; f's message is then already being sent and is skipped.
    EXPECT_EQ(LocalLines().size(), 2u);
    EXPECT_FLOAT_EQ(g->GetValueFloat("x"), 0.7f);
    EXPECT_FLOAT_EQ(f->GetValueFloat("x"), 0.7f);
    // g has changed once, so there is a single message; 0.7 gives 88.9 and so 89.
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 9, 89}}));
    const std::string warning =
        "Local message of 'f' not sent: it is already being sent (a loop of local messages)";
    EXPECT_EQ(log.Count(warning), 1);
    ASSERT_EQ(scriptLog.GetLines().size(), 1u);
    EXPECT_NE(scriptLog.GetLines().front().find("Warning: " + warning), std::string::npos);
    // scriptLog is local to this test, so the environment must not go on pointing to it.
    environment.scriptLog = nullptr;

    // The router keeps working after the cut.
    f->ClearMessages();
    AddMIDI(f, 7, "0000000001");
    Rebuild();
    f->SetValue<float>("x", 0.0f, ZBValueSource::TOUCH);
    // Exactly one message shows that the cut left nothing marked as being sent and that the router
    // takes new descriptions.
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 7, 0}}));
}

TEST_F(RouterOutTest, AChainOfLocalMessagesDeeperThanTheLimitIsCutOff) {
    testsupport::LogCapture log("zb.Router");
    // f -> c1 -> c2 -> ... : every message is another description, so only the depth stops it.
    std::vector<ZBControl::Ptr> chain{f};
    // Eight links more than the limit, so the cut falls inside the chain and controls remain
    // behind it. chain[0] is f and chain[n] is reached by the nth message.
    for (int i = 0; i < ZBRouter::kMaxLocalDepth + 8; ++i) {
        chain.push_back(AddFader("c" + std::to_string(i)));
        AddLocal(chain[chain.size() - 2], chain.back(), S::VALUE, "x", T::FLOAT, S::VALUE, "x");
    }
    Rebuild();
    f->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    // One line for each message that was carried out. chain[kMaxLocalDepth] is the last control to
    // take 0.5, and the one after it keeps its own value.
    EXPECT_EQ(LocalLines().size(), static_cast<size_t>(ZBRouter::kMaxLocalDepth));
    EXPECT_FLOAT_EQ(chain[ZBRouter::kMaxLocalDepth]->GetValueFloat("x"), 0.5f);
    EXPECT_NE(chain[ZBRouter::kMaxLocalDepth + 1]->GetValueFloat("x"), 0.5f);
    // The number is written out in the expected text, so a change of kMaxLocalDepth has to be made
    // here too.
    EXPECT_TRUE(log.Mentions("nested deeper than 32"));
}

// ---------------------------------------------------------------------------------------------------------
// End to end over the network

TEST_F(RouterOutTest, AnOSCPacketArrivingOverUDPMovesTheFaderAndAMIDIMessageGoesOut) {
    // Bound to connection 3 for the incoming half and moved to connection 1 for the outgoing half.
    // The variable does not get in the way of the osc namespace, because a name before :: is not
    // looked up among variables.
    auto osc = AddOSC(f, "/f/x", "0000000100");
    AddMIDI(f, 7, "0000000001");
    Rebuild();

    v::OSCOutboundPacket packet(256);
    packet << osc::BeginMessage("/f/x") << 0.5f << osc::EndMessage;
    harness.Peer1().Socket().Send(
        Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(harness.listenPort)),
        packet.GetData(), packet.GetSize());
    // The packet crosses a real socket and arrives some time after Send, so the events are flushed
    // until the result is there. If it never comes, the assertion ends the test before the checks
    // that rely on it.
    ASSERT_TRUE(vtest::FlushUntil(
        harness.State().events, [&] { return !harness.Devices().GetSent("synth.out").empty(); },
        "a message sent to synth.out"));
    EXPECT_FLOAT_EQ(f->GetValueFloat("x"), 0.5f);
    EXPECT_EQ(harness.TakeMIDI("synth.out"), (Bytes{{0xB0, 7, 64}}));
    // The OSC description it arrived on is not echoed.
    const Lines log = harness.Log();
    // Counts lines by their prefix, so an OSC message to any of the connections would be noticed.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("osc SEND", 0) == 0; }),
              0);

    // The reverse: MIDI arriving at the input of connection 1 moves it and OSC goes out to peer 1.
    osc->SetConnections(Bits("0000000001"));
    // The data byte 127 is the top of the range and moves the fader to 1.0, which the OSC message
    // then carries as a float.
    harness.Devices().Inject("keys", {0xB0, 7, 127});
    // front() below needs at least one received packet, so the test must stop here if none
    // arrives.
    ASSERT_TRUE(vtest::FlushUntil(
        harness.State().events, [&] { return !harness.Peer1().received.empty(); },
        "a message at the first peer"));
    EXPECT_FLOAT_EQ(f->GetValueFloat("x"), 1.0f);
    const std::string& bytes = harness.Peer1().received.front();
    osc::ReceivedMessage message(
        osc::ReceivedPacket(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size())));
    EXPECT_STREQ(message.AddressPattern(), "/f/x");
    ASSERT_EQ(message.ArgumentCount(), 1u);
    EXPECT_FLOAT_EQ(message.ArgumentsBegin()->AsFloat(), 1.0f);
    // Only the bit of connection 1 is set, so the second peer must stay without a packet.
    EXPECT_TRUE(harness.Peer2().received.empty());
}

} // namespace
