/*
 * Checks that a connections host with no application behind it still answers every query made
 * here, with null, an empty path or fixed bridge defaults.
 */
#include "shell/ZBConnectionsAppHost.h"

#include "connections/ZBConnectionsLog.h"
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
    // This is the IPv4 limited broadcast address, so the default greeting names no particular
    // machine.
    EXPECT_EQ(host.GetBridgeGreetingHost(), "255.255.255.255");
    // No expectation follows the two deliveries: they pass by returning without a crash.
    host.ReceiveMIDI(Poco::SharedPtr<v::MIDIMessage>(new v::MIDIMessage(0, 0x90, 1, 1)),
                     ZBConnectionBits<10>::All());
    host.ReceiveGamePad(0, v::GamePadInput::BUTTON_A, 1.0f, ZBConnectionBits<4>::All());
    // The log is the application's open log view (ZubFrame's tests open one).
    EXPECT_EQ(host.GetLog(), nullptr);
}

} // namespace
