/*
 * Runs the UDP and TCP sockets and the log channel against each other, mostly over loopback.
 * Events are put on a queue that the test drains itself, through FlushUntil with a condition or a
 * single Dispatch, while recorders keep what was delivered. A UDP packet travels inside its event,
 * whereas TCP bytes wait in a receive buffer from which the tests take them with TakeAll. The
 * queue is declared before the sockets that post to it, so it outlives them. Cases that need
 * wildcard addresses or name resolution are grouped at the end in a suite of their own.
 */
#include "v/v_Socket.h"

#include "v/v/v_TestNetwork.h"

#include <gtest/gtest.h>

#include <Poco/AutoPtr.h>
#include <Poco/Message.h>
#include <Poco/Net/DatagramSocket.h>

#include <string>
#include <vector>

namespace {

using vtest::FlushUntil;
using vtest::Recorder;
using Packet = Poco::SharedPtr<v::UDPReceivedPacket>;

// Port 0 lets the system pick a free port, so tests do not collide on a fixed number. The port in
// use is read back with GetAddress.
const Poco::Net::SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

std::string ToString(const Packet& packet) {
    return std::string(packet->GetBytes(), packet->GetSize());
}

// Takes every unread byte out of a receive buffer.
std::string TakeAll(Poco::FIFOBuffer& buffer) {
    // One lock has to cover the copy and the drain: bytes written between the two would be thrown
    // away without having been copied. The mutex is recursive, so the buffer's own methods can
    // lock it again.
    Poco::Mutex::ScopedLock lock(buffer.mutex());
    std::string out(buffer.begin(), buffer.used());
    buffer.drain();
    return out;
}

// ---------------------------------------------------------------------------------------------
// UDP

TEST(UDPSocket, DeliversDatagramsThroughTheQueueAndSkipsEmptyOnes) {
    v::EventQueue queue;
    v::UDPSocket receiver(kLoopbackAnyPort);
    v::UDPSocket sender(kLoopbackAnyPort);
    ASSERT_TRUE(receiver.IsOpen());
    ASSERT_TRUE(sender.IsOpen());
    receiver.mPacket.SetQueue(&queue);
    Recorder<Packet> packets;
    packets.Attach(receiver.mPacket);

    // A datagram to a port where nothing listens must not stop anything.
    Poco::Net::DatagramSocket closed(kLoopbackAnyPort);
    // The address is read while the socket is open; closing it then leaves a port where nothing
    // listens.
    const Poco::Net::SocketAddress closedAddress = closed.address();
    closed.close();
    sender.Send(closedAddress, "lost", 4);

    sender.Send(receiver.GetAddress(), "", 0);
    sender.SendTo("127.0.0.1", receiver.GetAddress().port(), "hello", 5);
    sender.Send(receiver.GetAddress(), "world", 5);
    // Waiting for at least two lets a surplus packet through to the exact check below. The empty
    // datagram was sent before "hello", so if it were delivered it would be expected as the first
    // item.
    ASSERT_TRUE(FlushUntil(queue, [&] { return packets.Count() >= 2; }));
    const auto items = packets.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ToString(items[0]), "hello");
    EXPECT_EQ(ToString(items[1]), "world");
    EXPECT_EQ(items[0]->GetSender(), sender.GetAddress());
    EXPECT_EQ(packets.Senders()[0], &receiver);
}

TEST(UDPSocket, PortInUseLeavesAClosedSocketWhoseSendsDoNothing) {
    v::UDPSocket first(kLoopbackAnyPort);
    ASSERT_TRUE(first.IsOpen());
    v::UDPSocket second(first.GetAddress());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.GetAddress().port(), 0);
    // Both sends on the closed socket must simply return, the second one even with a name that is
    // no valid host.
    second.Send(first.GetAddress(), "x", 1);
    second.SendTo("not a host name", 1, "x", 1);
}

// ---------------------------------------------------------------------------------------------
// TCP

struct ClientEvents {
    // Routes the client's events to the queue and records them. It has to be built before Connect,
    // because the connected event is raised during that call.
    explicit ClientEvents(v::TCPClientSocket& client, v::EventQueue& queue) {
        client.mConnected.SetQueue(&queue);
        client.mDisconnected.SetQueue(&queue);
        client.mData.SetQueue(&queue);
        connected.Attach(client.mConnected);
        disconnected.Attach(client.mDisconnected);
        data.Attach(client.mData);
    }
    Recorder<v::VoidEventArg> connected, disconnected, data;
};

// The server's counterpart, whose connected event carries the address of the new client. The
// server accepts independently of the client's Connect, so tests wait for this event instead of
// expecting it at once.
struct ServerEvents {
    explicit ServerEvents(v::TCPServerSocket& server, v::EventQueue& queue) {
        server.mClientConnected.SetQueue(&queue);
        server.mClientDisconnected.SetQueue(&queue);
        server.mData.SetQueue(&queue);
        connected.Attach(server.mClientConnected);
        disconnected.Attach(server.mClientDisconnected);
        data.Attach(server.mData);
    }
    Recorder<Poco::Net::SocketAddress> connected;
    Recorder<v::VoidEventArg> disconnected, data;
};

TEST(TCPSocket, ClientAndServerExchangeBytesAndReportConnectionState) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort);
    ASSERT_TRUE(server.IsOpen());
    ServerEvents serverEvents(server, queue);
    v::TCPClientSocket client(0);
    ClientEvents clientEvents(client, queue);

    client.Connect(server.GetAddress());
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetPeerAddress(), server.GetAddress());
    ASSERT_TRUE(FlushUntil(queue, [&] { return serverEvents.connected.Count() == 1; }));
    // Connect raised this event before it returned, so the flush that waited for the server has
    // delivered it as well.
    EXPECT_EQ(clientEvents.connected.Count(), 1u);
    EXPECT_EQ(clientEvents.connected.Senders()[0], &client);
    // The server reports the client's own address.
    const Poco::Net::SocketAddress clientAddress = serverEvents.connected.Items()[0];
    EXPECT_EQ(clientAddress.host(), Poco::Net::IPAddress("127.0.0.1"));
    EXPECT_EQ(server.GetClientAddress(), clientAddress);

    std::string atServer;
    client.Send("ping ", 5);
    client.Send("pong", 4);
    // TCP keeps no message borders, so the two sends may arrive as one piece or several. The bytes
    // are gathered until all 5 + 4 are there, and for the same reason the number of data events is
    // checked only as at least one.
    ASSERT_TRUE(FlushUntil(queue, [&] {
        atServer += TakeAll(server.GetReceiveBuffer());
        return atServer.size() >= 9;
    }));
    EXPECT_EQ(atServer, "ping pong");
    EXPECT_GE(serverEvents.data.Count(), 1u);

    server.Send("back", 4);
    std::string atClient;
    ASSERT_TRUE(FlushUntil(queue, [&] {
        atClient += TakeAll(client.GetReceiveBuffer());
        return atClient.size() >= 4;
    }));
    EXPECT_EQ(atClient, "back");

    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetPeerAddress().port(), 0);
    // The server learns of the disconnect through the connection, so its side has to be waited
    // for, unlike the client's state, which has already changed.
    ASSERT_TRUE(FlushUntil(queue, [&] { return serverEvents.disconnected.Count() == 1; }));
    EXPECT_FALSE(server.HasClient());
    EXPECT_EQ(clientEvents.disconnected.Count(), 1u);

    // Reconnecting serves a new connection with the same thread.
    client.Connect(server.GetAddress());
    ASSERT_TRUE(client.IsConnected());
    ASSERT_TRUE(FlushUntil(queue, [&] { return serverEvents.connected.Count() == 2; }));
    client.Send("again", 5);
    std::string second;
    ASSERT_TRUE(FlushUntil(queue, [&] {
        second += TakeAll(server.GetReceiveBuffer());
        return second.size() >= 5;
    }));
    EXPECT_EQ(second, "again");
}

// The connection state is already true when the connected event runs, and already false when the
// disconnected event runs (immediate delivery, on the caller of Connect and Disconnect).
struct StateProbe {
    // Must be set before the handlers can run, since both read the state through it.
    v::TCPClientSocket* client = nullptr;
    std::vector<bool> atConnected, atDisconnected;
    bool OnConnected(void*, v::VoidEventArg&) {
        atConnected.push_back(client->IsConnected());
        return false;
    }
    bool OnDisconnected(void*, v::VoidEventArg&) {
        atDisconnected.push_back(client->IsConnected());
        return false;
    }
};

TEST(TCPSocket, StateChangesBeforeTheEventsAreRaised) {
    v::TCPServerSocket server(kLoopbackAnyPort);
    v::TCPClientSocket client(0);
    client.mConnected.SetQueue(nullptr);
    client.mDisconnected.SetQueue(nullptr);
    StateProbe probe;
    probe.client = &client;
    client.mConnected.AddHandler(
        v::EventHandler<StateProbe, v::VoidEventArg>(&probe, &StateProbe::OnConnected));
    client.mDisconnected.AddHandler(
        v::EventHandler<StateProbe, v::VoidEventArg>(&probe, &StateProbe::OnDisconnected));

    client.Disconnect(); // not connected: nothing
    client.Send("x", 1);
    EXPECT_TRUE(probe.atDisconnected.empty());

    client.Connect(server.GetAddress());
    client.Disconnect();
    // Comparing whole vectors checks two things at once: each event came exactly once, and the
    // state it saw was already the new one.
    EXPECT_EQ(probe.atConnected, std::vector<bool>{true});
    EXPECT_EQ(probe.atDisconnected, std::vector<bool>{false});
}

TEST(TCPSocket, RefusedConnectRaisesOnlyTheDisconnectedEvent) {
    v::EventQueue queue;
    Poco::Net::SocketAddress closedAddress;
    {
        // The temporary server obtains a free port and gives it up at the end of the block,
        // leaving an address that refuses connections.
        v::TCPServerSocket probe(kLoopbackAnyPort);
        closedAddress = probe.GetAddress();
    }
    v::TCPClientSocket client(0);
    ClientEvents events(client, queue);
    client.Connect(closedAddress);
    EXPECT_FALSE(client.IsConnected());
    // A single Dispatch is enough here, because the failed Connect has queued its event before
    // returning.
    queue.Dispatch();
    EXPECT_EQ(events.connected.Count(), 0u);
    EXPECT_EQ(events.disconnected.Count(), 1u);
}

TEST(TCPSocket, ServerServesOneClientAtATime) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort);
    ServerEvents events(server, queue);
    v::TCPClientSocket first(0), second(0);
    first.Connect(server.GetAddress());
    ASSERT_TRUE(FlushUntil(queue, [&] { return events.connected.Count() == 1; }));
    // The second connection completes in the listen backlog but is not served yet.
    second.Connect(server.GetAddress());
    ASSERT_TRUE(second.IsConnected());
    // The waiting client sends first on purpose: if the server read from both connections, the "2"
    // could turn up in the first check.
    second.Send("2", 1);
    first.Send("1", 1);
    std::string received;
    ASSERT_TRUE(FlushUntil(queue, [&] {
        received += TakeAll(server.GetReceiveBuffer());
        return !received.empty();
    }));
    EXPECT_EQ(received, "1");
    EXPECT_EQ(events.connected.Count(), 1u);

    first.Disconnect();
    ASSERT_TRUE(FlushUntil(queue, [&] { return events.connected.Count() == 2; }));
    EXPECT_EQ(events.disconnected.Count(), 1u);
    // Both clients come from the same host and were connected at the same time, so their addresses
    // differ in the port.
    EXPECT_NE(events.connected.Items()[1], events.connected.Items()[0]);
    // The "2" was sent long before this client was served. It has waited in the connection and
    // must still arrive, which completes "12".
    ASSERT_TRUE(FlushUntil(queue, [&] {
        received += TakeAll(server.GetReceiveBuffer());
        return received.size() >= 2;
    }));
    EXPECT_EQ(received, "12");
}

TEST(TCPSocket, FullReceiveBufferEndsTheConnection) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort);
    ServerEvents events(server, queue); // nobody consumes the server's buffer
    v::TCPClientSocket client(0);
    ClientEvents clientEvents(client, queue);
    client.Connect(server.GetAddress());
    // With 1000 bytes more than the buffer holds and no reader, the server is bound to run out of
    // space.
    const std::string block(v::kTCPReceiveBufferSize + 1000, 'x');
    client.Send(block.data(), block.size());
    ASSERT_TRUE(FlushUntil(queue, [&] { return events.disconnected.Count() == 1; }));
    // The buffer is filled to its last byte before the connection ends, and what it holds stays
    // readable afterwards.
    EXPECT_EQ(server.GetReceiveBuffer().used(), v::kTCPReceiveBufferSize);
    // The client learns that the server closed the connection.
    ASSERT_TRUE(FlushUntil(queue, [&] { return clientEvents.disconnected.Count() == 1; }));
    EXPECT_FALSE(client.IsConnected());
}

TEST(TCPSocket, DestroyingTheServerClosesTheClientsConnection) {
    v::EventQueue queue;
    v::TCPClientSocket client(0);
    ClientEvents events(client, queue);
    {
        // Nothing waits for the server to accept, so it may be destroyed while the connection is
        // still in the backlog. The client must see the connection close in either case.
        v::TCPServerSocket server(kLoopbackAnyPort);
        client.Connect(server.GetAddress());
        ASSERT_TRUE(client.IsConnected());
    }
    ASSERT_TRUE(FlushUntil(queue, [&] { return events.disconnected.Count() == 1; }));
    EXPECT_FALSE(client.IsConnected());
}

TEST(TCPSocket, SecondServerOnAPortInUseFails) {
    v::TCPServerSocket first(kLoopbackAnyPort);
    ASSERT_TRUE(first.IsOpen());
    v::TCPServerSocket second(first.GetAddress());
    EXPECT_FALSE(second.IsOpen());
    // Sending without an open socket or a client must return quietly.
    second.Send("x", 1);
    EXPECT_FALSE(second.HasClient());
}

TEST(NetworkChannel, SendsEachRecordAsOneLineWhileConnected) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort);
    ServerEvents events(server, queue);
    // AutoPtr takes over the reference that the new channel starts with. The channel connects
    // while it is being constructed, so it can be used right away.
    Poco::AutoPtr<v::NetworkChannel> channel(new v::NetworkChannel("127.0.0.1", server.GetAddress().port()));
    ASSERT_TRUE(channel->GetClient().IsConnected());
    channel->log(Poco::Message("v", "first", Poco::Message::PRIO_INFORMATION));
    channel->log(Poco::Message("v", "second", Poco::Message::PRIO_ERROR));
    std::string received;
    ASSERT_TRUE(FlushUntil(queue, [&] {
        received += TakeAll(server.GetReceiveBuffer());
        // "first" and "second" with a line feed each make 6 + 7 = 13 bytes. Source and priority
        // are not part of what is sent.
        return received.size() >= 13;
    }));
    EXPECT_EQ(received, "first\nsecond\n");

    channel->GetClient().Disconnect();
    channel->log(Poco::Message("v", "dropped", Poco::Message::PRIO_INFORMATION)); // not connected: dropped
    EXPECT_FALSE(channel->GetClient().IsConnected());
}

TEST(IPv6Address, IPv4AddressesAreMapped) {
    // An IPv4 address gets the ::ffff: prefix, while an address that is already IPv6 comes back
    // unchanged.
    EXPECT_EQ(v::ToIPv6Address(Poco::Net::IPAddress("10.1.2.3")), Poco::Net::IPAddress("::ffff:10.1.2.3"));
    EXPECT_EQ(v::ToIPv6Address(Poco::Net::IPAddress("fe80::1")), Poco::Net::IPAddress("fe80::1"));
}

// ---------------------------------------------------------------------------------------------
// Cases that bind wildcard addresses or resolve names run in a private network.

TEST(SocketsInPrivateNetwork, Run) {
    // Read as a test filter, the pattern matches names that begin with PrivateNetwork, so this
    // wrapper does not select itself. A new case that needs the private network must go into a
    // suite whose name starts that way.
    VTEST_RUN_IN_PRIVATE_NETWORK("PrivateNetwork*", "");
}

TEST(PrivateNetwork, DualStackUDPSocketServesIPv4Peers) {
    // Stands first so that no wildcard address is bound ahead of the check.
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::UDPSocket dual(0, 1);
    ASSERT_TRUE(dual.IsOpen());
    dual.mPacket.SetQueue(&queue);
    Recorder<Packet> atDual;
    atDual.Attach(dual.mPacket);
    v::UDPSocket ipv4(kLoopbackAnyPort);
    ipv4.mPacket.SetQueue(&queue);
    Recorder<Packet> atIPv4;
    atIPv4.Attach(ipv4.mPacket);

    ipv4.SendTo("127.0.0.1", dual.GetAddress().port(), "to dual", 7);
    ASSERT_TRUE(FlushUntil(queue, [&] { return atDual.Count() == 1; }));
    EXPECT_EQ(atDual.Items()[0]->GetSender().host(), v::ToIPv6Address(Poco::Net::IPAddress("127.0.0.1")));

    // In the other direction the plain IPv4 address is passed as it is; the caller does not have
    // to map it.
    dual.Send(ipv4.GetAddress(), "to ipv4", 7);
    ASSERT_TRUE(FlushUntil(queue, [&] { return atIPv4.Count() == 1; }));
    EXPECT_EQ(ToString(atIPv4.Items()[0]), "to ipv4");
}

TEST(PrivateNetwork, DualStackTCPServerAcceptsIPv4Clients) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::TCPServerSocket server(0, 1);
    ASSERT_TRUE(server.IsOpen());
    ServerEvents events(server, queue);
    v::TCPClientSocket client(1); // an IPv6 client connecting to an IPv4 address
    client.Connect("127.0.0.1", server.GetAddress().port());
    ASSERT_TRUE(client.IsConnected());
    ASSERT_TRUE(FlushUntil(queue, [&] { return events.connected.Count() == 1; }));
    // As with UDP, the server reports the client in mapped form.
    EXPECT_EQ(events.connected.Items()[0].host(), v::ToIPv6Address(Poco::Net::IPAddress("127.0.0.1")));
}

TEST(PrivateNetwork, UnresolvableHostRaisesOnlyTheDisconnectedEvent) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::TCPClientSocket client(0);
    ClientEvents events(client, queue);
    // The top-level domain "invalid" is reserved and does not resolve, so the failure comes from
    // the name lookup and not from a refused connection.
    client.Connect("no-such-host.invalid", 1234);
    queue.Dispatch();
    EXPECT_EQ(events.connected.Count(), 0u);
    EXPECT_EQ(events.disconnected.Count(), 1u);
    EXPECT_FALSE(client.IsConnected());
}

} // namespace
