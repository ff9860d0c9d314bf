// TEST of the MIDI and OSC message editors with real peers: in EDITOR mode, where value changes
// send nothing, and with the message disabled, TEST sends the message built for the control at
// once to the loopback MIDI output and to a UDP receiver on 127.0.0.1, and records no step; an
// empty address is discarded with the OSC log's warning and sends nothing.

#include "panels/ZBMappingMIDIView.h"
#include "panels/ZBMappingOSCView.h"
#include "panels/ZBMessageMenus.h"

#include "document/ZBOutgoing_testutil.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "panels/ZBMessageEditor_testutil.h"
#include "v/v_net/v_TestNetwork.h"
#include "v_gui/v_GUIButton.h"

#include <gtest/gtest.h>

#include <osc/OscReceivedElements.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::vector<uint8_t>>;
using Lines = std::vector<std::string>;

ZBConnectionBits<10> Bits(const std::string& text) {
    return ZBConnectionBits<10>::FromString(text);
}

using paneltest::Click;

class MessageTest : public ::testing::Test {
protected:
    MessageTest() {
        world.document->GetRouter().SetConnections(&harness.Set());
        world.Select({world.fader});
        midi = world.fader->GetMIDIMessages()[0];
        midi->SetConnections(Bits("0000000001"));
        midi->SetEnabled(false);
        osc = world.fader->GetOSCMessages()[0];
        osc->SetConnections(Bits("0000000001"));
        osc->SetEnabled(false);
        world.document->RebuildRoutes();
        midiEditor->SetMessage(world.fader, midi);
        oscEditor->SetMessage(world.fader, osc);
        harness.Log();
    }

    zbtest::OutgoingHarness harness;
    editortest::World world;
    ZBEditorDocumentView* active = world.view.get();
    v::RefPtr<ZBMIDIMessageDesc> midi;
    v::RefPtr<ZBOSCMessageDesc> osc;
    // No value or property menus: the test button needs none.
    ZBMessageMenus::Ptr menus{new ZBMessageMenus({}, {})};
    ZBMappingMIDIView::Ptr midiEditor{
        new ZBMappingMIDIView(
            0, *menus, [this] { return active; }, ZBControl::Ptr(), v::RefPtr<ZBMIDIMessageDesc>()),
        false};
    ZBMappingOSCView::Ptr oscEditor{
        new ZBMappingOSCView(
            0, *menus, [this] { return active; }, ZBControl::Ptr(), v::RefPtr<ZBOSCMessageDesc>()),
        false};
};

TEST_F(MessageTest, TestSendsInEditorModeAndWhileDisabledWithoutAStep) {
    // The editor blocks routing: a value change sends nothing.
    world.fader->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    harness.State().events.Dispatch();
    EXPECT_TRUE(harness.TakeMIDI("synth.out").empty());
    EXPECT_TRUE(harness.Log().empty());
    const int steps = world.Steps();

    Click(midiEditor->GetHeader().GetTestButton());
    const Bytes sent = harness.TakeMIDI("synth.out");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 3u);
    EXPECT_EQ(sent[0][0] & 0xF0, v::MIDIMessage::CONTROLCHANGE);
    EXPECT_TRUE(harness.TakeMIDI("drums.out").empty());

    Click(oscEditor->GetHeader().GetTestButton());
    ASSERT_TRUE(vtest::FlushUntil(
        harness.State().events, [&] { return !harness.Peer1().received.empty(); },
        "a message at the first peer"));
    const std::string& bytes = harness.Peer1().received.front();
    osc::ReceivedMessage message(
        osc::ReceivedPacket(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size())));
    EXPECT_EQ(std::string(message.AddressPattern()), osc->GetAddress(world.fader.get()));
    EXPECT_TRUE(harness.Peer2().received.empty());
    EXPECT_EQ(world.Steps(), steps);
}

TEST_F(MessageTest, AnEmptyAddressIsDiscardedWithAWarningAndSendsNothing) {
    osc->GetPath().clear();
    oscEditor->SetMessage(world.fader, osc);
    const int steps = world.Steps();
    Click(oscEditor->GetHeader().GetTestButton());
    EXPECT_EQ(harness.Log(), (Lines{"osc| WARNING    | Discarding malformed message: Empty address string"}));
    // A message sent afterwards is the first thing the peer receives.
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/after")});
    Click(oscEditor->GetHeader().GetTestButton());
    ASSERT_TRUE(vtest::FlushUntil(
        harness.State().events, [&] { return !harness.Peer1().received.empty(); },
        "a message at the first peer"));
    ASSERT_EQ(harness.Peer1().received.size(), 1u);
    const std::string& bytes = harness.Peer1().received.front();
    osc::ReceivedMessage message(
        osc::ReceivedPacket(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size())));
    EXPECT_STREQ(message.AddressPattern(), "/after");
    EXPECT_EQ(world.Steps(), steps);
}

} // namespace
