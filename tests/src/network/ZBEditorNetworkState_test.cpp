/*
 * Takes an editor network state through its off, server and client modes and checks what it
 * reports, using real sockets. The recorder hooks both events of a state, so a test can compare
 * the order in which they fire, not just the end result. A port range or client address is set
 * before the mode is switched, and a client counts as connected only after Update has taken in the
 * reply. A last table checks how a host and a port become a ZeroMQ endpoint.
 */
#include "network/ZBEditorNetworkState.h"

#include "TestSupport.h"
#include "network/ZBEditorClient.h"
#include "network/ZBEditorNetworkProtocol.h"
#include "network/ZBEditorNetwork_testutil.h"
#include "network/ZBEditorServer.h"

#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the events of a state in the order they fire.
struct Recorder {
    std::vector<std::string> events;
    bool OnState(void*, ZBEditorNetworkState::Type& state) {
        events.push_back("state " + std::to_string(state));
        return false;
    }
    bool OnConnected(void*, bool& connected) {
        events.push_back(connected ? "connected" : "disconnected");
        return false;
    }
    void Listen(ZBEditorNetworkState& state) {
        state.StateChanged.AddHandler(
            v::EventHandler<Recorder, ZBEditorNetworkState::Type>(this, &Recorder::OnState));
        state.ConnectionChanged.AddHandler(v::EventHandler<Recorder, bool>(this, &Recorder::OnConnected));
    }
};

TEST(ZBEditorNetworkState, ANewStateIsOffWithoutConnectionOrClients) {
    ZBEditorNetworkState state;
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::OFF);
    EXPECT_FALSE(state.IsConnected());
    EXPECT_FALSE(state.HasClients());
    EXPECT_EQ(state.GetServerError(), "");
    EXPECT_EQ(state.GetClientError(), "");
}

TEST(ZBEditorNetworkState, AServerWithoutAFreePortStaysAskedFor) {
    TestNetworkHost host;
    ZBEditorNetworkState state(host);
    Recorder recorder;
    recorder.Listen(state);
    const int port = FreePort();
    // Holds the port for the whole test. The end of the range is exclusive, so port to port + 1
    // offers this one port and the start has nowhere else to go.
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("0.0.0.0", static_cast<Poco::UInt16>(port)));
    state.GetServer().SetPortRange(port, port + 1);
    state.SetState(ZBEditorNetworkState::SERVER);
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::SERVER);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"state 2"});
    EXPECT_FALSE(state.GetServer().IsStarted());
    EXPECT_FALSE(state.HasClients());
    EXPECT_NE(state.GetServerError(), "");
    state.Update();
    EXPECT_FALSE(state.HasClients());

    // Once a port is free the same state starts it.
    const int free = FreePort();
    state.GetServer().SetPortRange(free, free + 50);
    // Asking for SERVER while already in SERVER tries the start again; the wider range leaves 50
    // ports to try, and success clears the error text.
    state.SetState(ZBEditorNetworkState::SERVER);
    EXPECT_TRUE(state.GetServer().IsStarted());
    EXPECT_EQ(state.GetServerError(), "");
}

TEST(ZBEditorNetworkState, SwitchingOffAConnectedClientFiresTheStateThenTheLostConnection) {
    TestNetworkHost host;
    ZBEditorNetworkState state(host);
    ScriptedPeer peer;
    state.SetClientAddress("127.0.0.1", peer.Router());
    state.SetState(ZBEditorNetworkState::CLIENT);
    EXPECT_EQ(state.GetClientError(), "");
    // The peer must hear the client first: "@" in the reply stands for the identity last received,
    // which the ROUTER needs to address the client.
    ASSERT_TRUE(peer.Receive(10000).has_value()); // its heartbeat
    peer.Send({"@", "zb", "17", "h"});
    EXPECT_TRUE(testsupport::RepeatUntil([&] { state.Update(); }, [&] { return state.IsConnected(); },
                                         "the client to connect"));

    Recorder recorder;
    recorder.Listen(state);
    state.SetState(ZBEditorNetworkState::OFF);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"state 0", "disconnected"}));
    EXPECT_FALSE(state.IsConnected());
    EXPECT_FALSE(state.GetClient().IsStarted());
}

TEST(ZBEditorNetworkState, AFailedConnectIsShownAndTheStateKept) {
    ZBEditorNetworkState state;
    // A host with a space makes no usable endpoint, so the connect fails at once, without a peer
    // or an Update.
    state.SetClientAddress("a b", 6666);
    state.SetState(ZBEditorNetworkState::CLIENT);
    EXPECT_EQ(state.GetState(), ZBEditorNetworkState::CLIENT);
    EXPECT_NE(state.GetClientError(), "");
}

TEST(ZBEditorNetworkProtocol, ClientEndpoints) {
    struct Case {
        std::string host;
        int port;
        std::string endpoint;
    } cases[] = {
        {"192.168.1.5", 6666, "tcp://192.168.1.5:6666"},
        {"fe80::1%eth0", 6666, "tcp://[fe80::1%eth0]:6666"},
        {"::1", 7000, "tcp://[::1]:7000"},
        {"[::1]", 7000, "tcp://[::1]:7000"},
        {"studio.local", 6667, "tcp://studio.local:6667"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZBEditorNetwork::ClientEndpoint(c.host, c.port), c.endpoint) << c.host;
}

} // namespace
