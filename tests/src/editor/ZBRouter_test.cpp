/*
 * Sends MIDI, OSC and gamepad input straight into a document's router and checks which control
 * values and properties change. Most tests follow one path: a helper appends a message description
 * to a fader, RebuildRoutes files it, a receive call delivers an input with its arrival
 * connections, and the value is read back. The order matters, since a description appended to a
 * control is not routed until the routes are built again. The table-driven tests reuse the same
 * faders for all their cases, so each loop resets or undoes what the case before it left, or
 * counts on it. Other tests look at registration, at the lifetime of the router's handlers and at
 * the trigger conditions.
 */
#include "routing/ZBRouter.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBControlFactory.h"
#include "v_settings/v_NotificationQueue.h"

#include <gtest/gtest.h>

#include <Poco/Net/SocketAddress.h>
#include <Poco/TemporaryFile.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using M = v::MIDIMessage;
using S = ZBMessagePartSource;
using T = ValueType;

// The rightmost character is connection 1, so "0000000100" means connection 3 only, which a script
// sees as c[3].
ZBConnectionBits<10> Bits10(const std::string& text) {
    return ZBConnectionBits<10>::FromString(text);
}

// The gamepad form with four connections, read from the right in the same way: "0010" is
// connection 2.
ZBConnectionBits<4> Bits4(const std::string& text) {
    return ZBConnectionBits<4>::FromString(text);
}

// Takes the kind before the channel, the reverse of the MIDIMessage constructor, so the arguments
// change places here.
Poco::SharedPtr<v::MIDIMessage> MIDI(int32_t kind, int32_t channel, int32_t data1, int32_t data2) {
    return new v::MIDIMessage(channel, kind, data1, data2);
}

// Writes a real OSC packet and parses it again, so the router gets the type tags a sender would
// produce. The C++ type of each streamed argument picks the tag: 0.25f gives f, 0.5 gives d, 5
// gives i, true gives T and a character string gives s.
Poco::SharedPtr<v::OSCReceivedMessage>
OSC(const std::string& address, const std::function<void(osc::OutboundPacketStream&)>& arguments = {}) {
    v::OSCOutboundPacket packet(4096);
    packet.GetStream() << osc::BeginMessage(address.c_str());
    // Calling an empty std::function throws, so a message without arguments has to skip this call.
    if (arguments)
        arguments(packet.GetStream());
    packet.GetStream() << osc::EndMessage;
    return new v::OSCReceivedMessage(packet.GetData(), packet.GetSize(), Poco::Net::SocketAddress());
}

// Compiles at once and checks the error text, so that a mistake in a script shows up here and not
// as input that was merely not consumed. A failed ASSERT leaves this helper only; the calling test
// runs on.
void SetScript(ZBControl::Ptr control, const std::string& source) {
    control->GetScriptRuntime().SetSource(source);
    control->GetScriptRuntime().Compile(true);
    ASSERT_EQ(control->GetScriptRuntime().GetErrorText(), "");
}

// A document with two faders named "f" and "g" in CONTROL_SURFACE mode.
class RouterTest : public ::testing::Test {
protected:
    // f goes in before g, and the gamepad test relies on that order: a script on f can end the
    // routing before g is reached.
    RouterTest() {
        f = ZBControlFactory::CreateControl(ZBControlType::FADER);
        f->SetName("f");
        g = ZBControlFactory::CreateControl(ZBControlType::FADER);
        g->SetName("g");
        document->GetRoot()->AddChild(f);
        document->GetRoot()->AddChild(g);
    }

    ZBRouter& Router() { return document->GetRouter(); }

    // Appends a description to the control's list without telling the router. The key is a value
    // name or a property path, depending on the type, and low and high are the raw data that map
    // to 0 and 1.
    v::RefPtr<ZBMIDIMessageDesc> AddMIDI(ZBControl::Ptr control, int32_t kind, int32_t data1, S::Type type,
                                         const std::string& key, uint32_t low, uint32_t high) {
        v::RefPtr<ZBMIDIMessageDesc> description(new ZBMIDIMessageDesc(kind));
        description->GetMessage().SetData1(data1);
        // Which slot holds the variable part depends on the kind of message. The given data1 stays
        // in the message as the number to match, such as controller 7.
        description->GetValues()[ZBMIDIMessageDesc::GetValueSlot(kind)] =
            ZBMIDIMessageValue{type, key, low, high};
        control->GetMIDIMessages().push_back(description);
        return description;
    }

    // The whole address is one constant part, so a test knows exactly which text to send. An empty
    // argument list still gives a description that can be filed by its address.
    v::RefPtr<ZBOSCMessageDesc> AddOSC(ZBControl::Ptr control, const std::string& address,
                                       std::vector<ZBOSCMessagePart> arguments) {
        v::RefPtr<ZBOSCMessageDesc> description(new ZBOSCMessageDesc());
        description->SetPath({ZBOSCMessagePart(S::CONSTANT, address)});
        description->SetArguments(std::move(arguments));
        control->GetOSCMessages().push_back(description);
        return description;
    }

    // The scale runs over the input's own range: a stick from -1 to 1 with an input of 0.5 gives
    // (0.5 + 1) / 2 = 0.75.
    v::RefPtr<ZBGamePadMessageDesc> AddGamePad(ZBControl::Ptr control, v::GamePadInput::Type input,
                                               S::Type target, const std::string& name, float low,
                                               float high) {
        v::RefPtr<ZBGamePadMessageDesc> description(new ZBGamePadMessageDesc());
        description->SetType(input);
        description->SetTargetType(target);
        description->SetTargetVar(name);
        description->SetScaleMin(low);
        description->SetScaleMax(high);
        control->GetGamePadMessages().push_back(description);
        return description;
    }

    // Arrives on connection 1 unless the test says otherwise. The router is called directly, so
    // the result can be checked as soon as this returns.
    void ReceiveMIDI(int32_t kind, int32_t channel, int32_t data1, int32_t data2,
                     const std::string& arrival = "0000000001") {
        Router().OnReceiveMIDI(MIDI(kind, channel, data1, data2), Bits10(arrival));
    }

    void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                    const std::string& arrival = "0000000001") {
        Router().OnReceiveOSC(message, Bits10(arrival));
    }

    float X(const ZBControl::Ptr& control) const { return control->GetValueFloat("x"); }

    // Has to stay above the document, whose initializer calls it. Members are destroyed in reverse
    // order, so the environment also goes after the fixture's pointers.
    TestEnvironment environment;
    ZBDocument::Ptr document{environment.MakeDocument()};
    ZBControl::Ptr f;
    ZBControl::Ptr g;
};

// --- Registration and the matrix

TEST_F(RouterTest, RegistrationSubscribesOnceAndFilesEveryKind) {
    EXPECT_EQ(Router().GetRouting(), (ZBRouter::RoutingWords{15, 15, 15, 15, 15}));
    auto osc = AddOSC(f, "/f/x", {});
    auto midi = AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 0, 127);
    // The same input is described twice on f on purpose, to show that gamepad pairs are kept as a
    // plain list with duplicates.
    AddGamePad(f, v::GamePadInput::BUTTON_A, S::VALUE, "x", 0, 1);
    AddGamePad(f, v::GamePadInput::BUTTON_A, S::VALUE, "x", 0, 1);
    AddGamePad(g, v::GamePadInput::BUTTON_A, S::VALUE, "x", 0, 1);

    Router().AddControl(f.get());
    // The second registration must add no second value handler and no second tree entry, but it
    // does append f's gamepad pairs again: 2 + 2 for f and 1 for g make 5.
    Router().AddControl(f.get());
    Router().AddControl(g.get());
    EXPECT_EQ(f->GetValueEvent().CountHandlers(), 1u);
    EXPECT_EQ(Router().GetOSCTree().Find("/f/x").size(), 1u);
    EXPECT_EQ(Router().GetMIDITree().Find(M(0, M::CONTROLCHANGE, 7, 1)).size(), 1u);
    // Held by reference, so the checks after RemoveControl see the list as it is by then.
    const auto& pads = Router().GetGamePadMap().at(v::GamePadInput::BUTTON_A);
    EXPECT_EQ(pads.size(), 5u); // f's two pairs twice, then g's

    // One removal undoes both registrations: all four pairs of f go and g's single pair is left.
    Router().RemoveControl(f.get());
    EXPECT_EQ(f->GetValueEvent().CountHandlers(), 0u);
    // An empty insert path is how a description shows that it is filed in no tree.
    EXPECT_TRUE(osc->GetInsertPath().empty());
    EXPECT_TRUE(midi->GetInsertPath().empty());
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].first.get(), g.get());
    Router().RemoveControl(g.get());
    EXPECT_EQ(Router().GetGamePadMap().count(v::GamePadInput::BUTTON_A), 1u); // an empty list stays

    // A GRID is neither filed nor subscribed.
    ZBControl::Ptr grid = ZBControlFactory::CreateControl(ZBControlType::GRID);
    auto gridOSC = AddOSC(grid, "/grid", {});
    Router().AddControl(grid.get());
    EXPECT_EQ(grid->GetValueEvent().CountHandlers(), 0u);
    EXPECT_TRUE(gridOSC->GetInsertPath().empty());
    // Removing a control that was never filed has to be accepted without effect.
    Router().RemoveControl(grid.get());

    // Clear empties the routes but keeps the subscriptions and the matrix.
    Router().AddControl(f.get());
    // One word is set to 0, unlike the initial 15, so that a Clear which reset the matrix would be
    // noticed.
    Router().SetRouting({15, 0, 15, 15, 15});
    Router().Clear();
    EXPECT_TRUE(osc->GetInsertPath().empty());
    EXPECT_TRUE(Router().GetGamePadMap().empty());
    EXPECT_EQ(f->GetValueEvent().CountHandlers(), 1u);
    EXPECT_EQ(Router().GetRouting()[1], 0u);
}

// The fader lives longer than the router. A handler left behind would be called on a destroyed
// router at the fader's next value change.
TEST(ZBRouter, ARouterTakesItsHandlerOffControlsThatOutliveIt) {
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    {
        ZBRouter router(ZBNoApplicationEnvironment::Shared(), nullptr);
        router.AddControl(fader.get());
        EXPECT_EQ(fader->GetValueEvent().CountHandlers(), 1u);
    }
    EXPECT_EQ(fader->GetValueEvent().CountHandlers(), 0u);
}

TEST(ZBRouter, FollowsTheControlPathSettingThroughTheApplicationQueue) {
    ZBTestEnvironment settings;
    v::NotificationQueue& queue = settings.Queue();
    // Handlers may be on the queue already, so the counts below are compared with this one.
    const size_t handlers = queue.CountHandlers();
    // Set and dispatched before the router exists, so the router has to read the setting when it
    // is built; no notification is left to tell it.
    settings.Config().SetBool("log.control.path", true);
    queue.Dispatch();
    {
        ZBRouter router(settings, nullptr);
        EXPECT_TRUE(router.IsLogControlPath());
        EXPECT_EQ(queue.CountHandlers(), handlers + 1);
        settings.Config().SetBool("log.control.path", false);
        queue.Dispatch();
        EXPECT_FALSE(router.IsLogControlPath());
        // Both changes wait in the queue for one dispatch. The unrelated key must not keep the
        // router from taking up the second one.
        settings.Config().SetBool("log.other", true);
        settings.Config().SetBool("log.control.path", true);
        queue.Dispatch();
        EXPECT_TRUE(router.IsLogControlPath());
    }
    // The router's handler left with it: dispatching reaches nothing that is gone.
    EXPECT_EQ(queue.CountHandlers(), handlers);
    settings.Config().SetBool("log.control.path", false);
    queue.Dispatch();
}

// Checks the trigger conditions against a control's last change. IsTriggered is static and reads
// what it needs from the control, so no router is built.
TEST(ZBRouter, TriggerTest) {
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
    ZBControlValue counter(T::INTEGER);
    // Without bounds the counter keeps 9, 10 and -2 as they are.
    counter.SetUnbounded();
    fader->GetValueMap().emplace("n", counter);
    fader->GetValueMap().emplace("b", ZBControlValue(T::BOOLEAN));
    using C = ZBTriggerCondition;
    // The step from 9 to 10 tells numbers from texts: as a number it rises, while as text "10"
    // sorts before "9" and would count as a fall.
    struct Case {
        const char* name;
        float from;
        float to;
        ZBTriggerMap triggers;
        bool fires;
    } cases[] = {
        {"x", 0.2f, 0.7f, {{"x", C::RISE}}, true},
        {"x", 0.7f, 0.2f, {{"x", C::RISE}}, false},
        {"x", 0.7f, 0.2f, {{"x", C::FALL}}, true},
        {"x", 0.2f, 0.7f, {{"x", C::FALL}}, false},
        {"x", 0.7f, 0.2f, {{"x", C::ANY}}, true},
        {"x", 0.2f, 0.7f, {{"y", C::ANY}}, false},
        {"x", 0.2f, 0.7f, {}, false},
        {"n", 9.0f, 10.0f, {{"n", C::RISE}}, true}, // numbers, not texts, are compared
        {"n", 10.0f, -2.0f, {{"n", C::FALL}}, true},
        {"b", 0.0f, 1.0f, {{"b", C::RISE}}, true},
        {"b", 1.0f, 0.0f, {{"b", C::RISE}}, false},
    };
    // Setting from and then to makes that step the last change, whatever value the previous case
    // left. The casts pick the SetValue overload that fits the value's type, since the table holds
    // floats only.
    for (const Case& c : cases) {
        if (std::string(c.name) == "n") {
            fader->SetValue(c.name, static_cast<int32_t>(c.from), -1);
            fader->SetValue(c.name, static_cast<int32_t>(c.to), -1);
        } else if (std::string(c.name) == "b") {
            fader->SetValue(c.name, c.from != 0.0f, -1);
            fader->SetValue(c.name, c.to != 0.0f, -1);
        } else {
            fader->SetValue(c.name, c.from, -1);
            fader->SetValue(c.name, c.to, -1);
        }
        EXPECT_EQ(ZBRouter::IsTriggered(*fader, c.name, c.triggers), c.fires)
            << c.name << " " << c.from << " -> " << c.to;
    }
}

// --- Incoming MIDI

TEST_F(RouterTest, MIDIDataIsRescaledIntoTheValue) {
    AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 0, 127);
    AddMIDI(g, M::PITCHBEND, 0, S::VALUE, "x", 0, 16383);
    document->RebuildRoutes();
    // The expected values are data divided by the top of the range: 64 / 127 = 0.503937 and 8192 /
    // 16383 = 0.500031. Pitch bend carries its whole 14-bit number in data1, so data2 is 0. The
    // last case gives 300 / 127, about 2.36, which ends as 1.
    struct Case {
        int32_t kind, data1, data2;
        const ZBControl::Ptr* control;
        float expected;
    } cases[] = {
        {M::CONTROLCHANGE, 7, 127, &f, 1.0f},     {M::CONTROLCHANGE, 7, 0, &f, 0.0f},
        {M::CONTROLCHANGE, 7, 64, &f, 0.503937f}, {M::PITCHBEND, 8192, 0, &g, 0.500031f},
        {M::CONTROLCHANGE, 7, 300, &f, 1.0f}, // out-of-range data is clamped by the value
    };
    for (const Case& c : cases) {
        ReceiveMIDI(c.kind, 0, c.data1, c.data2);
        EXPECT_NEAR(X(*c.control), c.expected, 1e-6f) << c.kind << " " << c.data1 << " " << c.data2;
    }
    // Note-off reaches a note-on description and sets the value from its own velocity.
    AddMIDI(g, M::NOTE_ON, 60, S::VALUE, "x", 0, 127);
    // The note-on description was added after the first build, so the routes have to be built
    // again before a note can reach it.
    document->RebuildRoutes();
    ReceiveMIDI(M::NOTE_ON, 0, 60, 127);
    EXPECT_FLOAT_EQ(X(g), 1.0f);
    ReceiveMIDI(M::NOTE_OFF, 0, 60, 0);
    EXPECT_FLOAT_EQ(X(g), 0.0f);
}

TEST_F(RouterTest, MIDIFlagsConnectionsModeTouchAndEmptyRanges) {
    auto midi = AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 0, 100);
    // Listens on connections 1 and 2. An arrival counts when it shares at least one connection
    // with this set.
    midi->SetConnections(Bits10("0000000011"));
    document->RebuildRoutes();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string arrival;
        bool applied;
    } cases[] = {
        {"connection 1", [] {}, "0000000001", true},
        {"connection 2", [] {}, "0000000010", true},
        {"connection 3 only", [] {}, "0000000100", false},
        {"no connection", [] {}, "0000000000", false},
        {"disabled", [&] { midi->SetEnabled(false); }, "0000000001", false},
        {"receive off", [&] { midi->SetReceive(false); }, "0000000001", false},
        {"editor", [&] { environment.SetEditorShown(true); }, "0000000001", false},
        {"no active document", [&] { environment.SetActiveDocument(nullptr); }, "0000000001",
         true}, // its own root
        {"touched", [&] { f->SetTouchCount(1); }, "0000000001", false},
    };
    // The data runs from 51 to 59, so no message repeats the one before and each would give a
    // value from 0.51 to 0.59, clearly not 0.
    int data = 1;
    for (const Case& c : cases) {
        // Back to 0 first, so that a value other than 0 afterwards can only come from this case's
        // message.
        f->SetValue("x", 0.0f, -1);
        c.prepare();
        ReceiveMIDI(M::CONTROLCHANGE, 0, 7, 50 + data++, c.arrival);
        EXPECT_EQ(X(f) != 0.0f, c.applied) << c.what;
        // Undoes every possible preparation, whichever case ran. The routes are not rebuilt after
        // these switches, so the router has to look at the enabled and receive flags when a
        // message arrives.
        midi->SetEnabled(true);
        midi->SetReceive(true);
        environment.SetEditorShown(false);
        environment.SetActiveDocument(document.get());
        f->SetTouchCount(0);
    }
}

TEST_F(RouterTest, MIDIIntoPropertiesEvenWhileTouched) {
    AddMIDI(f, M::CONTROLCHANGE, 1, S::PROPERTY, "color.g", 0, 127);
    // The path leads to the root through f's parent, but the root has no such property; the
    // message must not create it.
    AddMIDI(f, M::CONTROLCHANGE, 2, S::PROPERTY, "parent.nothing", 0, 127);
    // A constant or an index is no target to write to, even when its key names an existing value.
    AddMIDI(f, M::CONTROLCHANGE, 3, S::CONSTANT, "x", 0, 127);
    AddMIDI(f, M::CONTROLCHANGE, 4, S::INDEX, "x", 0, 127);
    document->RebuildRoutes();
    f->SetTouchCount(1);
    ReceiveMIDI(M::CONTROLCHANGE, 0, 1, 127);
    EXPECT_FLOAT_EQ(f->GetPropertyColor("color", {}).g, 1.0f);
    // The touch is released before the other messages, so that x staying at 0 cannot be put down
    // to the touch.
    f->SetTouchCount(0);
    ReceiveMIDI(M::CONTROLCHANGE, 0, 2, 127);
    ReceiveMIDI(M::CONTROLCHANGE, 0, 3, 127);
    ReceiveMIDI(M::CONTROLCHANGE, 0, 4, 127);
    EXPECT_FLOAT_EQ(X(f), 0.0f);
    EXPECT_FALSE(document->GetRoot()->HasProperty("nothing"));
}

TEST_F(RouterTest, TheDescriptionBeingReceivedIsMarkedDuringTheChange) {
    auto midi = AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 0, 127);
    auto osc = AddOSC(f, "/f", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
    document->RebuildRoutes();
    // Notes during each value change which description the router says it is receiving.
    struct Probe {
        std::vector<const void*> midi;
        std::vector<const void*> osc;
        bool On(void*, ZBValueEventData&) {
            midi.push_back(ZBRouter::GetReceivingMIDI());
            osc.push_back(ZBRouter::GetReceivingOSC());
            return false;
        }
    } probe;
    f->GetValueEvent().AddHandlerFirst(v::EventHandler<Probe, ZBValueEventData>(&probe, &Probe::On));
    ReceiveMIDI(M::CONTROLCHANGE, 0, 7, 10);
    ReceiveOSC(OSC("/f", [](auto& s) { s << 0.75f; }));
    // A change by touch comes from no message, so both pointers have to be null during it. The
    // three changes set x to about 0.079, 0.75 and 0.1, each different from the last, so the probe
    // is called three times.
    f->SetValue("x", 0.1f, ZBValueSource::TOUCH);
    EXPECT_EQ(probe.midi, (std::vector<const void*>{midi.get(), nullptr, nullptr}));
    EXPECT_EQ(probe.osc, (std::vector<const void*>{nullptr, osc.get(), nullptr}));
    EXPECT_EQ(ZBRouter::GetReceivingMIDI(), nullptr);
    EXPECT_EQ(ZBRouter::GetReceivingOSC(), nullptr);
}

// --- Incoming OSC

TEST_F(RouterTest, OSCArgumentsByTypeTagWithScaling) {
    ZBControlValue text(T::STRING);
    f->GetValueMap().emplace("s", text);
    f->GetValueMap().emplace("b", ZBControlValue(T::BOOLEAN));
    ZBControlValue whole(T::INTEGER);
    // Keeps the 7 of the integer case from being limited by a range.
    whole.SetUnbounded();
    f->GetValueMap().emplace("n", whole);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using Args = std::function<void(osc::OutboundPacketStream&)>;
    // A part gives the source, the key, the conversion type and the scale range. So 5 in 0 to 10
    // becomes 0.5, and the text "1" in 0 to 2 also becomes 0.5, while an INTEGER value takes 7
    // unscaled. Where an argument is refused, the expected text is the default that the value was
    // reset to.
    struct Case {
        const char* what;
        ZBOSCMessagePart part;
        Args arguments;
        const char* value;
        std::string expected; // the value's text afterwards; it starts at its default
    } cases[] = {
        {"f into FLOAT", {S::VALUE, "x", T::FLOAT, 0, 1}, [](auto& s) { s << 0.25f; }, "x", "0.25"},
        {"first argument only",
         {S::VALUE, "x", T::FLOAT, 0, 10},
         [](auto& s) { s << 5 << 0.25f; },
         "x",
         "0.5"},
        {"i via INTEGER into FLOAT",
         {S::VALUE, "x", T::INTEGER, 0, 127},
         [](auto& s) { s << 64; },
         "x",
         "0.503937"},
        {"s into STRING", {S::VALUE, "s", T::STRING, 0, 1}, [](auto& s) { s << "hello"; }, "s", "hello"},
        {"T into BOOLEAN", {S::VALUE, "b", T::BOOLEAN, 0, 1}, [](auto& s) { s << true; }, "b", "true"},
        {"number text into FLOAT", {S::VALUE, "x", T::FLOAT, 0, 2}, [](auto& s) { s << "1"; }, "x", "0.5"},
        {"i into INTEGER", {S::VALUE, "n", T::INTEGER, 0, 1}, [](auto& s) { s << 7; }, "n", "7"},
        {"d is not taken", {S::VALUE, "x", T::FLOAT, 0, 1}, [](auto& s) { s << 0.5; }, "x", "0"},
        {"NaN is not taken", {S::VALUE, "x", T::FLOAT, 0, 1}, [=](auto& s) { s << nan; }, "x", "0"},
        {"inf is not taken", {S::VALUE, "x", T::FLOAT, 0, 1}, [=](auto& s) { s << inf; }, "x", "0"},
        {"nan text is not taken", {S::VALUE, "x", T::FLOAT, 0, 1}, [](auto& s) { s << "nan"; }, "x", "0"},
        {"other text is not taken", {S::VALUE, "x", T::FLOAT, 0, 1}, [](auto& s) { s << "abc"; }, "x", "0"},
        {"no arguments", {S::VALUE, "x", T::FLOAT, 0, 1}, Args(), "x", "0"},
        {"missing value", {S::VALUE, "nothing", T::FLOAT, 0, 1}, [](auto& s) { s << 0.5f; }, "x", "0"},
        {"constant", {S::CONSTANT, "x", T::FLOAT, 0, 1}, [](auto& s) { s << 0.5f; }, "x", "0"},
        {"index", {S::INDEX, "x", T::FLOAT, 0, 1}, [](auto& s) { s << 0.5f; }, "x", "0"},
    };
    for (const Case& c : cases) {
        // All cases use the same address, so the values are reset and the old description is
        // dropped before the routes are rebuilt; otherwise an earlier part would answer as well.
        for (auto& value : f->GetValueMap())
            value.second.Reset();
        f->GetOSCMessages().clear();
        AddOSC(f, "/f/v", {c.part});
        document->RebuildRoutes();
        ReceiveOSC(OSC("/f/v", c.arguments));
        // x is compared as a number because the table holds rounded text such as 0.503937.
        if (std::string(c.value) == "x")
            EXPECT_NEAR(X(f), std::stof(c.expected), 1e-6f) << c.what;
        else
            EXPECT_EQ(f->GetValueString(c.value), c.expected) << c.what;
    }
}

TEST_F(RouterTest, OSCIntoProperties) {
    // The first case names STRING as conversion, yet a colour component is still written as a
    // scaled number: 1 in 0 to 2 gives 0.5. In the whole colour the last two hex digits are alpha,
    // 0x80 = 128, and 128 / 255 is about 0.502.
    struct Case {
        const char* what;
        ZBOSCMessagePart part;
        std::function<void(osc::OutboundPacketStream&)> arguments;
        std::function<bool()> check;
    } cases[] = {
        {"colour component, scaled",
         {S::PROPERTY, "color.g", T::STRING, 0, 2},
         [](auto& s) { s << 1.0f; },
         [&] { return f->GetPropertyColor("color", {}).g == 0.5f; }},
        {"whole colour from text",
         {S::PROPERTY, "color", T::STRING, 0, 1},
         [](auto& s) { s << "FF000080"; },
         [&] { return f->GetColor().r == 1.0f && f->GetColor().g == 0.0f && f->GetColor().a > 0.49f; }},
        {"parent's name from text",
         {S::PROPERTY, "parent.name", T::STRING, 0, 1},
         [](auto& s) { s << "top"; },
         [&] { return document->GetRoot()->GetName() == "top"; }},
        {"unresolved path",
         {S::PROPERTY, "nothing.x", T::FLOAT, 0, 1},
         [](auto& s) { s << 1.0f; },
         [&] { return !f->HasProperty("nothing"); }},
    };
    f->SetTouchCount(1); // properties are written while touched
    for (const Case& c : cases) {
        f->GetOSCMessages().clear();
        AddOSC(f, "/f/p", {c.part});
        document->RebuildRoutes();
        ReceiveOSC(OSC("/f/p", c.arguments));
        EXPECT_TRUE(c.check()) << c.what;
    }
}

TEST_F(RouterTest, OSCWildcardsTouchAndConnections) {
    auto fx = AddOSC(f, "/mix/f/x", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
    AddOSC(g, "/mix/g/x", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
    // f listens on connection 3 only, which tells a matching address apart from a matching
    // connection in the messages below.
    fx->SetConnections(Bits10("0000000100"));
    document->RebuildRoutes();

    // The star matches both addresses. The message arrives on connections 2 and 3, so f takes it
    // through connection 3.
    ReceiveOSC(OSC("/mix/*/x", [](auto& s) { s << 0.5f; }), "0000000110");
    EXPECT_FLOAT_EQ(X(f), 0.5f);
    EXPECT_FLOAT_EQ(X(g), 0.5f);
    ReceiveOSC(OSC("/mix/[f]/x", [](auto& s) { s << 0.25f; }), "0000000010");
    EXPECT_FLOAT_EQ(X(f), 0.5f); // arrived on connection 2, listens on 3
    g->SetTouchCount(1);
    // The question mark stands for one character and matches f and g, but the touched g keeps its
    // 0.5.
    ReceiveOSC(OSC("/mix/?/x", [](auto& s) { s << 0.125f; }), "1111111111");
    EXPECT_FLOAT_EQ(X(f), 0.125f);
    EXPECT_FLOAT_EQ(X(g), 0.5f);
    // The bracket is never closed, so the pattern must match nothing. f would show 1 if it did,
    // since the message arrives on all connections and f is not touched.
    ReceiveOSC(OSC("/mix/[/x", [](auto& s) { s << 1.0f; }), "1111111111");
    EXPECT_FLOAT_EQ(X(f), 0.125f);
}

// --- Scripts

TEST_F(RouterTest, RootScriptConsumesInput) {
    AddOSC(f, "/f", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
    AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 0, 127);
    AddGamePad(f, v::GamePadInput::BUTTON_B, S::VALUE, "x", 0, 1);
    document->RebuildRoutes();
    // A handler that returns true on the root consumes the input before any control gets it. m[1]
    // is the MIDI status byte, 0xB0 for a control change on channel 0, and the gamepad script sees
    // BUTTON_B as 11.
    SetScript(document->GetRoot(), "function onReceiveOSC(m, c) return m[1] == '/f' end\n"
                                   "function onReceiveMIDI(m, c) return m[1] == 0xB0 and m[2] == 7 end\n"
                                   "function onReceiveGamepad(i, v, c) return i == 11 end\n");
    ReceiveOSC(OSC("/f", [](auto& s) { s << 1.0f; }));
    ReceiveMIDI(M::CONTROLCHANGE, 0, 7, 127);
    Router().OnReceiveGamePad(0, v::GamePadInput::BUTTON_B, 1.0f, Bits4("0001"));
    // Each of the three inputs would have set x to 1 on its own, so 0 shows that all of them were
    // consumed.
    EXPECT_FLOAT_EQ(X(f), 0.0f);
}

TEST_F(RouterTest, InputGoesFirstToTheRootOfTheRoutersOwnDocument) {
    AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 0, 127);
    document->RebuildRoutes();
    SetScript(document->GetRoot(), "function onReceiveMIDI(m, c) return true end\n");
    // Another document is active: this router still asks its own root, which takes the input.
    ZBDocument::Ptr other = environment.MakeDocument();
    ReceiveMIDI(M::CONTROLCHANGE, 0, 7, 127);
    EXPECT_FLOAT_EQ(X(f), 0.0f);
    // A new root without script: the input reaches the control.
    document->SetRoot(ZBControl::Ptr(
        new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 10, 10), v::ColorRGBA())));
    // f hung under the replaced root, yet the route filed earlier still leads to it, and the
    // fixture's pointer keeps f alive.
    ReceiveMIDI(M::CONTROLCHANGE, 0, 7, 127);
    EXPECT_FLOAT_EQ(X(f), 1.0f);
}

TEST_F(RouterTest, ControlScriptsSeeTheMessageAndSkipOnlyTheirOwnPair) {
    AddOSC(f, "/both", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
    AddOSC(g, "/both", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT)});
    AddMIDI(f, M::NOTE_ON, 60, S::VALUE, "x", 0, 127);
    AddMIDI(g, M::NOTE_ON, 60, S::VALUE, "x", 0, 127);
    document->RebuildRoutes();
    // f consumes exactly what it expects to see: the address, the argument table and the
    // arrival connections (3 only).
    SetScript(f,
              "function onReceiveOSC(m, c)\n"
              "  local a = m[2][1]\n"
              "  return m[1] == '/both' and #m[2] == 2 and a.tag == 'f' and a.value == 0.25\n"
              "     and m[2][2].tag == 's' and m[2][2].value == 'hi' and c[3] == true and c[1] == false\n"
              "end\n"
              "function onReceiveMIDI(m, c) return #m == 3 and m[1] == 0x91 and m[2] == 60 and m[3] == 127 "
              "and c[3] end\n");
    // If any detail differed from what f's script expects, it would not return true and f would
    // become 0.25 too. g has no script and its own pair still runs.
    ReceiveOSC(OSC("/both", [](auto& s) { s << 0.25f << "hi"; }), "0000000100");
    EXPECT_FLOAT_EQ(X(f), 0.0f);
    EXPECT_FLOAT_EQ(X(g), 0.25f);

    // On channel 1 the message misses both descriptions (channel 0) until they listen there.
    ReceiveMIDI(M::NOTE_ON, 1, 60, 127, "0000000100");
    EXPECT_FLOAT_EQ(X(g), 0.25f);
    // The channel is part of what a message is matched by, so changing it takes effect through the
    // rebuild below. The script's 0x91 is the note-on status 0x90 plus channel 1.
    f->GetMIDIMessages()[0]->GetMessage().SetChannel(1);
    g->GetMIDIMessages()[0]->GetMessage().SetChannel(1);
    document->RebuildRoutes();
    ReceiveMIDI(M::NOTE_ON, 1, 60, 127, "0000000100");
    EXPECT_FLOAT_EQ(X(f), 0.0f);
    EXPECT_FLOAT_EQ(X(g), 1.0f);
}

// --- Gamepad

TEST_F(RouterTest, GamePadInputIsRescaledAndAControlScriptEndsTheRouting) {
    auto toF = AddGamePad(f, v::GamePadInput::STICK_LEFT_X, S::VALUE, "x", -1, 1);
    auto toG = AddGamePad(g, v::GamePadInput::STICK_LEFT_X, S::PROPERTY, "color.b", -1, 1);
    toG->SetConnections(Bits4("0010"));
    document->RebuildRoutes();
    // The cases build on each other: a target that is not written keeps its result from the case
    // before. With connection 1 only, f goes to (0 + 1) / 2 = 0.5 while blue stays at 0.75,
    // because g listens on connection 2. NaN changes neither.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        float input;
        std::string arrival;
        float x;
        float blue;
    } cases[] = {
        {"both", [] {}, 0.5f, "0011", 0.75f, 0.75f},
        {"connection 1 only", [] {}, 0.0f, "0001", 0.5f, 0.75f},
        {"touched: value kept", [&] { f->SetTouchCount(1); }, -1.0f, "0011", 0.5f, 0.0f},
        {"disabled", [&] { toF->SetEnabled(false); }, 1.0f, "0011", 0.5f, 1.0f},
        {"NaN", [] {}, std::numeric_limits<float>::quiet_NaN(), "0011", 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        c.prepare();
        Router().OnReceiveGamePad(0, v::GamePadInput::STICK_LEFT_X, c.input, Bits4(c.arrival));
        EXPECT_FLOAT_EQ(X(f), c.x) << c.what;
        EXPECT_FLOAT_EQ(g->GetPropertyColor("color", {}).b, c.blue) << c.what;
        // The touch and the enabled flag are put back after the checks, so that each preparation
        // holds for its own case only.
        f->SetTouchCount(0);
        toF->SetEnabled(true);
    }

    SetScript(f, "function onReceiveGamepad(i, v, c) return i == 0 and v == 1 and c[1] and not c[3] end\n");
    // The script returns true for this input, so f keeps 0.5 instead of going to 1. For gamepad
    // input this ends the routing altogether, whereas a MIDI or OSC script skips just its own
    // pair.
    Router().OnReceiveGamePad(0, v::GamePadInput::STICK_LEFT_X, 1.0f, Bits4("0011"));
    EXPECT_FLOAT_EQ(X(f), 0.5f);
    EXPECT_FLOAT_EQ(g->GetPropertyColor("color", {}).b, 1.0f); // g comes later: not reached
    // An input of 0 fails the script's test for v == 1, so it is not consumed and goes on to g,
    // where (0 + 1) / 2 gives 0.5.
    Router().OnReceiveGamePad(0, v::GamePadInput::STICK_LEFT_X, 0.0f, Bits4("0011"));
    EXPECT_FLOAT_EQ(X(f), 0.5f);
    EXPECT_FLOAT_EQ(g->GetPropertyColor("color", {}).b, 0.5f);
}

// --- Empty scale ranges

TEST_F(RouterTest, AnEmptyScaleRangeWritesTheMinimum) {
    // With equal ends, rescaling would divide by zero. Whatever the input, the result has to be
    // the target's minimum, here 0, for values as well as for properties.
    struct Case {
        const char* what;
        std::function<void()> add;
        std::function<void()> receive;
    } cases[] = {
        {"MIDI", [&] { AddMIDI(f, M::CONTROLCHANGE, 7, S::VALUE, "x", 40, 40); },
         [&] { ReceiveMIDI(M::CONTROLCHANGE, 0, 7, 90); }},
        {"OSC", [&] { AddOSC(f, "/f/v", {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 3, 3)}); },
         [&] { ReceiveOSC(OSC("/f/v", [](auto& s) { s << 0.9f; })); }},
        {"OSC into a property",
         [&] { AddOSC(f, "/f/v", {ZBOSCMessagePart(S::PROPERTY, "color.g", T::FLOAT, 2, 2)}); },
         [&] { ReceiveOSC(OSC("/f/v", [](auto& s) { s << 0.9f; })); }},
        {"gamepad", [&] { AddGamePad(f, v::GamePadInput::STICK_LEFT_X, S::VALUE, "x", -1, -1); },
         [&] { Router().OnReceiveGamePad(0, v::GamePadInput::STICK_LEFT_X, 0.9f, Bits4("0001")); }},
    };
    for (const Case& c : cases) {
        // The cases use different kinds of messages, so all three lists are emptied to leave just
        // the description under test.
        f->GetMIDIMessages().clear();
        f->GetOSCMessages().clear();
        f->GetGamePadMessages().clear();
        c.add();
        document->RebuildRoutes();
        // Both possible targets start at 0.5, so a 0 afterwards was written and not simply left
        // there. Index 1 of the colour is the green component that is read below.
        f->SetValue("x", 0.5f, -1);
        f->SetProperty<float>("color", 0.5f, 1);
        c.receive();
        const bool property = std::string(c.what) == "OSC into a property";
        EXPECT_FLOAT_EQ(property ? f->GetPropertyColor("color", {}).g : X(f), 0.0f) << c.what;
    }
}

// --- Text and booleans into colours and rectangles

TEST_F(RouterTest, TextAndBooleanArgumentsConvertIntoColourAndRectangleValues) {
    // Text is read as hex RGBA, so the final 80 gives 128 / 255. A boolean fills a colour with all
    // ones or zeros, but true makes a rectangle at 0, 0 with width and height 1. The conversion
    // named in the part may differ from the value's type, as in the case of F into a rectangle.
    struct Case {
        const char* what;
        const char* value;
        ValueType::Type conversion;
        std::function<void(osc::OutboundPacketStream&)> arguments;
        std::vector<float> components;
    } cases[] = {
        {"hex text into COLOR",
         "c",
         T::STRING,
         [](auto& s) { s << "FF000080"; },
         {1.0f, 0.0f, 0.0f, 128 / 255.0f}},
        {"T into COLOR", "c", T::BOOLEAN, [](auto& s) { s << true; }, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"F into RECTANGLE", "r", T::COLOR, [](auto& s) { s << false; }, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"T into RECTANGLE", "r", T::RECTANGLE, [](auto& s) { s << true; }, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        f->GetValueMap()["c"] = ZBControlValue(ValueType::COLOR);
        ZBControlValue rectangle(ValueType::RECTANGLE);
        // Starts with no component at 0 or 1, so that every expected component has to be written
        // by the message.
        rectangle.Set(v::Rectangle<float>(5, 5, 5, 5));
        f->GetValueMap()["r"] = rectangle;
        f->GetOSCMessages().clear();
        AddOSC(f, "/f/v", {ZBOSCMessagePart(S::VALUE, c.value, c.conversion, 0, 1)});
        document->RebuildRoutes();
        ReceiveOSC(OSC("/f/v", c.arguments));
        const ZBControlValue& value = f->GetValueMap().at(c.value);
        // The index runs over red, green, blue and alpha of a colour, or x, y, width and height of
        // a rectangle.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(value.GetFloat(ValueField::CURRENT, i), c.components[i], 1e-6f) << c.what << " " << i;
    }
}

} // namespace
