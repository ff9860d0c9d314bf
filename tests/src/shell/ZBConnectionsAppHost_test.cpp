#include "shell/ZBConnectionsAppHost.h"

#include "connections/ZBConnectionsLog.h"
#include "connections/ZBConnections_testutil.h"
#include "v_midi/v_MIDIMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionsAppHost, WithoutAnApplicationEverythingIsAbsentAndInputGoesNowhere) {
    ZBConnectionsAppHost host;
    EXPECT_EQ(host.GetConfig(), nullptr);
    EXPECT_EQ(host.GetConfPath(), "");
    EXPECT_EQ(host.GetEventQueue(), nullptr);
    EXPECT_EQ(host.GetMIDI(true), nullptr);
    EXPECT_EQ(host.GetGamePads(true), nullptr);
    EXPECT_EQ(host.GetBridgeLocalPort(), 12102);
    EXPECT_EQ(host.GetBridgeRemotePort(), 12101);
    EXPECT_EQ(host.GetBridgeGreetingHost(), "255.255.255.255");
    host.ReceiveMIDI(Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(0, 0x90, 1, 1)),
                     ZBConnectionBits<10>::All());
    host.ReceiveGamePad(0, v::GamePadInput::BUTTON_A, 1.0f, ZBConnectionBits<4>::All());

    // The log is the one the log view registers while it is open.
    EXPECT_EQ(host.GetLog(), nullptr);
    {
        zbtest::RecordingLog log;
        ZBConnectionsLog::SetOpen(&log);
        EXPECT_EQ(host.GetLog(), &log);
    }
    EXPECT_EQ(host.GetLog(), nullptr);
}

} // namespace
