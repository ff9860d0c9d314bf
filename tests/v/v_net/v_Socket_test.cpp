/*
 * Runs UDP and TCP sockets against each other on loopback and checks the bytes that arrive, their
 * order, and the events and log lines that go with them. The usual path is to bind to a free port,
 * put a socket's events on a queue, attach recorders, cause traffic, and flush the queue until a
 * condition holds. The waits are there because receiving and accepting happen on the sockets' own
 * threads. Queues and recorders have to be in place before the traffic starts, or an event can
 * pass unrecorded. The failure cases compare captured log lines, and the cases that need a special
 * network are started by small launcher tests.
 */
#include "v_net/v_Socket.h"

#include "TestSupport.h"
#include "v/v_net/v_TestNetwork.h"

#include <gtest/gtest.h>

#include <Poco/AutoPtr.h>
#include <Poco/Message.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using vtest::FlushUntil;
using vtest::Recorder;
using Packet = Poco::SharedPtr<v::UDPReceivedPacket>;

using vtest::kLoopbackAnyPort;

std::string ToString(const Packet& packet) {
    // The length is passed explicitly, so a zero byte inside a datagram would not cut the string
    // short.
    return std::string(packet->GetBytes(), packet->GetSize());
}

// Takes every unread byte out of a receive buffer.
std::string TakeAll(Poco::FIFOBuffer& buffer) {
    // Held across both the copy and the drain. Without it the receive thread could append bytes
    // between the two steps, and the drain would throw them away unread. Poco's Mutex is
    // recursive, so the buffer's own methods may lock it again on this thread.
    Poco::Mutex::ScopedLock lock(buffer.mutex());
    std::string out(buffer.begin(), buffer.used());
    // Called without a length, drain empties the whole buffer.
    buffer.drain();
    return out;
}

// ---------------------------------------------------------------------------------------------
// UDP

TEST(UDPSocket, DeliversDatagramsThroughTheQueueAndSkipsEmptyOnes) {
    // Declared before the sockets and therefore destroyed after them, because the receiver's
    // packet event keeps a pointer to this queue.
    v::EventQueue queue;
    v::UDPSocket receiver(kLoopbackAnyPort, nullptr);
    v::UDPSocket sender(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(receiver.IsOpen());
    ASSERT_TRUE(sender.IsOpen());
    // The receiver was made without a queue, which would raise packets on its receive thread. With
    // the queue set, the recorder is filled by whoever flushes, here the test's own thread.
    receiver.mPacket.SetQueue(&queue);
    Recorder<Packet> packets;
    packets.Attach(receiver.mPacket);

    // A datagram to a port where nothing listens must not stop anything.
    Poco::Net::DatagramSocket closed(kLoopbackAnyPort);
    // Copied while the socket is still open. The port was bound a moment ago and is given up on
    // the next line, which yields an address where nothing listens.
    const Poco::Net::SocketAddress closedAddress = closed.address();
    closed.close();
    sender.Send(closedAddress, "lost", 4);

    // Sent ahead of the other two on purpose: if empty datagrams were delivered, this one would be
    // the first item and the comparison with "hello" would fail, even if the wait had ended at two
    // packets.
    sender.Send(receiver.GetAddress(), "", 0);
    sender.SendTo("127.0.0.1", receiver.GetAddress().port(), "hello", 5);
    sender.Send(receiver.GetAddress(), "world", 5);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return packets.Count() >= 2; }, "two packets"))
        << "last saw " << packets.Count();
    const auto items = packets.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(ToString(items[0]), "hello");
    EXPECT_EQ(ToString(items[1]), "world");
    // The comparison holds because the sender is bound to the loopback address itself. A socket
    // bound to a wildcard address would report the wildcard here, while the packet would carry a
    // concrete source address.
    EXPECT_EQ(items[0]->GetSender(), sender.GetAddress());
    EXPECT_EQ(packets.Senders()[0], &receiver);
}

TEST(UDPSocket, PortInUseLeavesAClosedSocketWhoseSendsDoNothing) {
    v::UDPSocket first(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(first.IsOpen());
    EXPECT_TRUE(first.GetSetupError().empty());
    // GetAddress gives the port the system picked for the first socket, so this bind collides with
    // one that is certainly held.
    v::UDPSocket second(first.GetAddress(), nullptr);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_NE(second.GetSetupError().find("in use"), std::string::npos) << second.GetSetupError();
    // The fallback reason is for sockets that opened in another family than the one asked for. A
    // bind that fails outright fills the set-up error instead.
    EXPECT_TRUE(second.GetFallbackReason().empty());
    EXPECT_EQ(second.GetAddress().port(), 0);
    // Neither send may throw, since an exception leaving the test body would fail the test. The
    // second call passes a host string with spaces in it, to show that a closed socket does not
    // trip over its name either.
    second.Send(first.GetAddress(), "x", 1);
    second.SendTo("not a host name", 1, "x", 1);
}

// The system's cap on the receive buffer a socket may ask for; 0 when it cannot be read.
int MaxReceiveBuffer() {
    std::ifstream in("/proc/sys/net/core/rmem_max");
    // Stays 0 when the file cannot be opened, because the read then fails before it stores
    // anything. The caller takes 0 as the sign to skip.
    int value = 0;
    in >> value;
    return value;
}

TEST(UDPSocket, AsksForALargeReceiveBuffer) {
    const int cap = MaxReceiveBuffer();
    if (cap <= 0)
        GTEST_SKIP() << "the system's receive buffer cap cannot be read";
    v::UDPSocket socket(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(socket.IsOpen());
    // The system grants what was asked for up to its cap (Linux reports twice the grant).
    EXPECT_GE(socket.GetSocket()->getReceiveBufferSize(), std::min(v::kUDPReceiveBufferBytes, cap));
}

// Reads datagrams until `count` have come or nothing more comes within `waitMillis`.
std::vector<std::string> ReceiveUpTo(Poco::Net::DatagramSocket& socket, std::size_t count, int waitMillis) {
    std::vector<std::string> out;
    char buffer[2048];
    // The wait applies to each datagram and not to the whole call, so the call can last about
    // count times waitMillis when datagrams trickle in. Timespan takes seconds and microseconds:
    // 100 milliseconds become 100000 microseconds.
    while (out.size() < count &&
           socket.poll(Poco::Timespan(0, waitMillis * 1000), Poco::Net::Socket::SELECT_READ)) {
        // An empty datagram also makes the socket readable and gives 0 here. It is stored as an
        // empty string and counts towards `count`, which the batch test relies on.
        const int n = socket.receiveBytes(buffer, sizeof(buffer));
        // Clamped at 0 because a negative result converted to size_t would ask for a huge string.
        out.emplace_back(buffer, static_cast<std::size_t>(std::max(n, 0)));
    }
    return out;
}

// Senders of both families: the IPv6 one (IPv4 where the host has none) sends to the IPv4
// receiver through the mapped address.
class UDPSendBatchTest : public ::testing::TestWithParam<int> {
protected:
    std::unique_ptr<v::UDPSocket> MakeSender() {
        // Parameter 0 binds to IPv4 loopback. Parameter 1 asks for port 0, so the system picks
        // one, in family 1.
        return GetParam() == 0 ? std::make_unique<v::UDPSocket>(kLoopbackAnyPort, nullptr)
                               : std::make_unique<v::UDPSocket>(0, 1, nullptr);
    }
    // Has to stay above mTo: members are initialised in the order of their declaration, and mTo's
    // initialiser reads the port of this socket.
    Poco::Net::DatagramSocket mReceiver{kLoopbackAnyPort};
    const Poco::Net::SocketAddress mTo{"127.0.0.1", mReceiver.address().port()};
};

TEST_P(UDPSendBatchTest, HoldsDatagramsUntilTheOutermostBatchCloses) {
    auto sender = MakeSender();
    ASSERT_TRUE(sender->IsOpen());
    sender->Send(mTo, "before", 6);
    // With no batch open, the datagram goes out at once. Reading it here also empties the
    // receiver, so the silence checked further down is not disturbed by it.
    EXPECT_EQ(ReceiveUpTo(mReceiver, 1, 2000), std::vector<std::string>{"before"});
    {
        v::UDPSendBatch outer;
        {
            // A nested batch on the same thread. Its closing brace must not send anything, because
            // the outer one is still open.
            v::UDPSendBatch inner;
            EXPECT_TRUE(v::UDPSendBatch::IsOpen());
            sender->Send(mTo, "a", 1);
            // The overload that takes a host and port joins the same held sequence as Send does,
            // as the order checked at the end shows.
            sender->SendTo("127.0.0.1", mTo.port(), "b", 1);
            sender->Send(mTo, "", 0);
        }
        // The inner batch has closed by now. A hundred milliseconds without a datagram is taken as
        // proof that "a", "b" and the empty one are still held.
        EXPECT_TRUE(ReceiveUpTo(mReceiver, 1, 100).empty());
        sender->Send(mTo, "c", 1);
    }
    EXPECT_FALSE(v::UDPSendBatch::IsOpen());
    // The receiver is a plain Poco socket, so it sees the empty datagram that a receiving
    // UDPSocket would skip. Its place between "b" and "c" shows that a batch neither drops nor
    // merges datagrams.
    EXPECT_EQ(ReceiveUpTo(mReceiver, 4, 2000), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST_P(UDPSendBatchTest, AFullSocketSendsAndASendOutsideTheBatchKeepsTheOrder) {
    auto sender = MakeSender();
    ASSERT_TRUE(sender->IsOpen());
    // Stays open until the end of the test, so whatever arrives below was sent for a reason other
    // than the batch closing.
    v::UDPSendBatch batch;
    std::vector<std::string> expected;
    // Fills the socket to exactly kUDPSendBatchSize datagrams. The send of the last one has to
    // release them all, as no further send follows before the read.
    for (std::size_t i = 0; i < v::kUDPSendBatchSize; ++i) {
        expected.push_back(std::to_string(i));
        sender->Send(mTo, expected.back().data(), expected.back().size());
    }
    // The batch is still open: a full socket has sent on its own.
    EXPECT_EQ(ReceiveUpTo(mReceiver, expected.size(), 2000), expected);

    sender->Send(mTo, "held", 4);
    // Shows that holding starts afresh after a full batch has gone: a single datagram waits again.
    EXPECT_TRUE(ReceiveUpTo(mReceiver, 1, 100).empty());
    // Another thread has no batch: its datagram goes now, after the one held.
    std::thread other([&] { sender->Send(mTo, "now", 3); });
    // Joined before reading, so both datagrams have been handed to the system by then and the
    // order seen is the order of sending.
    other.join();
    // If the other thread's send went straight out without first sending what this thread had
    // held, "now" would arrive ahead of "held".
    EXPECT_EQ(ReceiveUpTo(mReceiver, 2, 2000), (std::vector<std::string>{"held", "now"}));
}

TEST_P(UDPSendBatchTest, ASocketDestroyedInsideABatchSendsWhatItHeld) {
    v::UDPSendBatch batch;
    {
        // Owned by the inner scope, so the socket is destroyed while the batch is still open. The
        // batch must not be left with anything that refers to it.
        auto sender = MakeSender();
        ASSERT_TRUE(sender->IsOpen());
        sender->Send(mTo, "last", 4);
    }
    EXPECT_EQ(ReceiveUpTo(mReceiver, 1, 2000), std::vector<std::string>{"last"});
    // A socket made afterwards is held and sent by the same batch as before.
    auto next = MakeSender();
    next->Send(mTo, "next", 4);
    EXPECT_TRUE(ReceiveUpTo(mReceiver, 1, 100).empty());
}

// Every test of the suite runs twice, once for each value that MakeSender tells apart.
INSTANTIATE_TEST_SUITE_P(Families, UDPSendBatchTest, ::testing::Values(0, 1));

// ---------------------------------------------------------------------------------------------
// TCP

struct ClientEvents {
    // Must be constructed before Connect is called, since the client raises its connection events
    // from inside that call. The queue is set before a recorder is attached, so that no event can
    // reach the recorder outside a flush.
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

// The server's counterpart of ClientEvents: it replaces whatever queue the server was made with
// and then attaches. A test makes it before any client connects, as the accept happens on the
// server's thread.
struct ServerEvents {
    explicit ServerEvents(v::TCPServerSocket& server, v::EventQueue& queue) {
        server.mClientConnected.SetQueue(&queue);
        server.mClientDisconnected.SetQueue(&queue);
        server.mData.SetQueue(&queue);
        connected.Attach(server.mClientConnected);
        disconnected.Attach(server.mClientDisconnected);
        data.Attach(server.mData);
    }
    // The connected event carries the client's address as its argument. The other two carry
    // nothing and are just counted.
    Recorder<Poco::Net::SocketAddress> connected;
    Recorder<v::VoidEventArg> disconnected, data;
};

TEST(TCPSocket, ClientAndServerExchangeBytesAndReportConnectionState) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(server.IsOpen());
    ServerEvents serverEvents(server, queue);
    v::TCPClientSocket client(0, nullptr);
    ClientEvents clientEvents(client, queue);

    client.Connect(server.GetAddress());
    // No flush is needed here: Connect finishes the handshake before it returns. The server's side
    // of it is reported from another thread, hence the wait below.
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetPeerAddress(), server.GetAddress());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return serverEvents.connected.Count() == 1; }, "the server's connection"))
        << "last saw " << serverEvents.connected.Count();
    // Queued inside Connect, before the wait began, so a flush that delivered the server's event
    // has delivered this one too.
    EXPECT_EQ(clientEvents.connected.Count(), 1u);
    EXPECT_EQ(clientEvents.connected.Senders()[0], &client);
    // The server reports the client's own address.
    const Poco::Net::SocketAddress clientAddress = serverEvents.connected.Items()[0];
    EXPECT_EQ(clientAddress.host(), Poco::Net::IPAddress("127.0.0.1"));
    // The address passed with the event and the one the server keeps for its current client have
    // to agree.
    EXPECT_EQ(server.GetClientAddress(), clientAddress);

    std::string atServer;
    client.Send("ping ", 5);
    // TCP keeps no message borders, so the two sends may arrive as one piece or several. The test
    // compares the joined text, 5 + 4 = 9 bytes.
    client.Send("pong", 4);
    // The bytes are in the receive buffer before the event that tells of them has gone through the
    // queue: the wait is for both.
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            // The condition has a side effect: each time it is evaluated it drains the buffer and
            // appends, so bytes that come in pieces add up across tries.
            atServer += TakeAll(server.GetReceiveBuffer());
            return atServer.size() >= 9 && serverEvents.data.Count() >= 1;
        },
        "nine bytes at the server and the event of their arrival"))
        << "last saw " << atServer << " and " << serverEvents.data.Count() << " data events";
    EXPECT_EQ(atServer, "ping pong");

    server.Send("back", 4);
    std::string atClient;
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            atClient += TakeAll(client.GetReceiveBuffer());
            return atClient.size() >= 4;
        },
        "four bytes at the client"))
        << "last saw " << atClient;
    EXPECT_EQ(atClient, "back");

    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    // Without a connection the peer address falls back to one with port 0.
    EXPECT_EQ(client.GetPeerAddress().port(), 0);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return serverEvents.disconnected.Count() == 1; }, "the server's disconnection"))
        << "last saw " << serverEvents.disconnected.Count();
    EXPECT_FALSE(server.HasClient());
    // One event exactly. The end of the client's own reading, which follows from Disconnect, must
    // not raise a second one.
    EXPECT_EQ(clientEvents.disconnected.Count(), 1u);

    // Reconnecting serves a new connection with the same thread.
    client.Connect(server.GetAddress());
    ASSERT_TRUE(client.IsConnected());
    // Recorders are not cleared between connections, so the second connection shows as a count of
    // 2.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return serverEvents.connected.Count() == 2; }, "the second connection"))
        << "last saw " << serverEvents.connected.Count();
    client.Send("again", 5);
    std::string second;
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            second += TakeAll(server.GetReceiveBuffer());
            return second.size() >= 5;
        },
        "five bytes at the server"))
        << "last saw " << second;
    EXPECT_EQ(second, "again");
}

// The connection state is already true when the connected event runs, and already false when the
// disconnected event runs (immediate delivery, on the caller of Connect and Disconnect).
struct StateProbe {
    // Has to be set before the handlers are attached and used, as both handlers follow it without
    // a check.
    v::TCPClientSocket* client = nullptr;
    // One entry per event, so comparing with a one-element vector checks the number of events
    // together with the state seen in them.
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
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    v::TCPClientSocket client(0, nullptr);
    // Without a queue the handlers run inside Connect and Disconnect, which is the moment whose
    // state matters. Through a queue they would run later, when the state has long settled.
    client.mConnected.SetQueue(nullptr);
    client.mDisconnected.SetQueue(nullptr);
    StateProbe probe;
    probe.client = &client;
    client.mConnected.AddHandler(
        v::EventHandler<StateProbe, v::VoidEventArg>(&probe, &StateProbe::OnConnected));
    client.mDisconnected.AddHandler(
        v::EventHandler<StateProbe, v::VoidEventArg>(&probe, &StateProbe::OnDisconnected));

    client.Disconnect(); // not connected: nothing
    // A send without a connection must not raise the disconnected event either, which the next
    // check covers for both calls.
    client.Send("x", 1);
    EXPECT_TRUE(probe.atDisconnected.empty());

    client.Connect(server.GetAddress());
    client.Disconnect();
    EXPECT_EQ(probe.atConnected, std::vector<bool>{true});
    EXPECT_EQ(probe.atDisconnected, std::vector<bool>{false});
}

TEST(TCPSocket, RefusedConnectRaisesOnlyTheDisconnectedEvent) {
    v::EventQueue queue;
    Poco::Net::SocketAddress closedAddress;
    {
        // Opened just to learn a port that was free a moment ago. When the scope ends the server
        // goes away and connections to that port are refused.
        v::TCPServerSocket probe(kLoopbackAnyPort, nullptr);
        closedAddress = probe.GetAddress();
    }
    // On the heap: the next test's clients lie at this one's stack address, and ThreadSanitizer took
    // their socket and peer locks, taken in that order, for this client's event locks.
    const auto client = std::make_unique<v::TCPClientSocket>(0, nullptr);
    ClientEvents events(*client, queue);
    // Returns normally on a refusal. The failure is told through the disconnected event and
    // IsConnected, not through an exception.
    client->Connect(closedAddress);
    EXPECT_FALSE(client->IsConnected());
    // One dispatch without a wait is enough, because the event was queued before Connect returned.
    queue.Dispatch();
    EXPECT_EQ(events.connected.Count(), 0u);
    EXPECT_EQ(events.disconnected.Count(), 1u);
}

TEST(TCPSocket, ServerServesOneClientAtATime) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ServerEvents events(server, queue);
    v::TCPClientSocket first(0, nullptr), second(0, nullptr);
    first.Connect(server.GetAddress());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.connected.Count() == 1; }, "the first connection"))
        << "last saw " << events.connected.Count();
    // The second connection completes in the listen backlog but is not served yet.
    second.Connect(server.GetAddress());
    // The system completes the handshake for a listening socket without the server calling accept,
    // so the client counts as connected while the server is still busy with the first one.
    ASSERT_TRUE(second.IsConnected());
    // Sent before the first client's byte on purpose. A server that read from both connections
    // could then deliver "2" early, and the comparison with "1" would catch it.
    second.Send("2", 1);
    first.Send("1", 1);
    std::string received;
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            received += TakeAll(server.GetReceiveBuffer());
            return !received.empty();
        },
        "bytes at the server"));
    EXPECT_EQ(received, "1");
    EXPECT_EQ(events.connected.Count(), 1u);

    // Ends the first connection, which frees the server's thread to take the waiting one from the
    // backlog.
    first.Disconnect();
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.connected.Count() == 2; }, "the second connection"))
        << "last saw " << events.connected.Count();
    EXPECT_EQ(events.disconnected.Count(), 1u);
    EXPECT_NE(events.connected.Items()[1], events.connected.Items()[0]);
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            // Appends to the same string as before, so "1" followed by the waiting "2" gives "12".
            // The byte sent before the accept was kept by the system and not lost.
            received += TakeAll(server.GetReceiveBuffer());
            return received.size() >= 2;
        },
        "two bytes at the server"))
        << "last saw " << received;
    EXPECT_EQ(received, "12");
}

TEST(TCPSocket, FullReceiveBufferEndsTheConnection) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ServerEvents events(server, queue); // nobody consumes the server's buffer
    v::TCPClientSocket client(0, nullptr);
    ClientEvents clientEvents(client, queue);
    client.Connect(server.GetAddress());
    // A thousand bytes more than the server's buffer can take. As nobody drains that buffer, it
    // must fill up before the whole block has been read.
    const std::string block(v::kTCPReceiveBufferSize + 1000, 'x');
    client.Send(block.data(), block.size());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.disconnected.Count() == 1; }, "the disconnection"))
        << "last saw " << events.disconnected.Count();
    // The bytes stored before the connection ended stay in the buffer, which is exactly full.
    // Ending a connection does not clear it.
    EXPECT_EQ(server.GetReceiveBuffer().used(), v::kTCPReceiveBufferSize);
    // The client learns that the server closed the connection.
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return clientEvents.disconnected.Count() == 1; }, "the client's disconnection"))
        << "last saw " << clientEvents.disconnected.Count();
    EXPECT_FALSE(client.IsConnected());
}

TEST(TCPSocket, DestroyingTheServerClosesTheClientsConnection) {
    v::EventQueue queue;
    v::TCPClientSocket client(0, nullptr);
    ClientEvents events(client, queue);
    {
        v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
        client.Connect(server.GetAddress());
        // The server's thread may or may not have accepted by the time the scope ends. The client
        // must learn of the close in both cases, since a connection still in the backlog ends with
        // the listening socket.
        ASSERT_TRUE(client.IsConnected());
    }
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.disconnected.Count() == 1; }, "the disconnection"))
        << "last saw " << events.disconnected.Count();
    EXPECT_FALSE(client.IsConnected());
}

TEST(TCPSocket, SecondServerOnAPortInUseFails) {
    v::TCPServerSocket first(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(first.IsOpen());
    v::TCPServerSocket second(first.GetAddress(), nullptr);
    EXPECT_FALSE(second.IsOpen());
    // Must return without effect: there is neither a listening socket nor a client to send to.
    second.Send("x", 1);
    EXPECT_FALSE(second.HasClient());
}

TEST(NetworkChannel, SendsEachRecordAsOneLineWhileConnected) {
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ServerEvents events(server, queue);
    // AutoPtr takes over the reference that the new channel starts with, so the channel is
    // released at the end of the test without a delete.
    Poco::AutoPtr<v::NetworkChannel> channel(
        new v::NetworkChannel("127.0.0.1", server.GetAddress().port(), nullptr));
    // The channel connects in its constructor, as no Connect is called here.
    ASSERT_TRUE(channel->GetClient().IsConnected());
    channel->log(Poco::Message("v", "first", Poco::Message::PRIO_INFORMATION));
    channel->log(Poco::Message("v", "second", Poco::Message::PRIO_ERROR));
    std::string received;
    ASSERT_TRUE(FlushUntil(
        queue,
        [&] {
            received += TakeAll(server.GetReceiveBuffer());
            // "first" and "second" with a newline each make 6 + 7 = 13 bytes.
            return received.size() >= 13;
        },
        "13 bytes at the server"))
        << "last saw " << received;
    // The source name and the priority of the messages do not appear in the stream: a record is
    // its text and a newline.
    EXPECT_EQ(received, "first\nsecond\n");

    channel->GetClient().Disconnect();
    channel->log(Poco::Message("v", "dropped", Poco::Message::PRIO_INFORMATION)); // not connected: dropped
    // Logging must not bring the connection back by itself.
    EXPECT_FALSE(channel->GetClient().IsConnected());
}

TEST(IPv6Address, IPv4AddressesAreMapped) {
    // The four IPv4 bytes become the last four of the mapped address. An address that is already
    // IPv6, as on the next line, comes back unchanged.
    EXPECT_EQ(v::ToIPv6Address(Poco::Net::IPAddress("10.1.2.3")), Poco::Net::IPAddress("::ffff:10.1.2.3"));
    EXPECT_EQ(v::ToIPv6Address(Poco::Net::IPAddress("fe80::1")), Poco::Net::IPAddress("fe80::1"));
}

// ---------------------------------------------------------------------------------------------
// The queue a socket is made with

// Each socket raises its events on the queue it is made with, at that queue's flush; made with
// none, it raises them at once, on the thread where they happen.
TEST(SocketQueue, EventsArriveAtTheFlushOfTheQueueTheSocketIsMadeWith) {
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "made with a queue" : "made with none");
        v::EventQueue queue;
        // Null in the second round, which asks for delivery on the spot. The sender below always
        // gets null, because none of its events are looked at.
        v::EventQueue* given = queued ? &queue : nullptr;
        Recorder<Packet> packets;
        Recorder<Poco::Net::SocketAddress> accepted;
        Recorder<v::VoidEventArg> connected;
        v::UDPSocket receiver(kLoopbackAnyPort, given);
        v::UDPSocket sender(kLoopbackAnyPort, nullptr);
        v::TCPServerSocket server(kLoopbackAnyPort, given);
        v::TCPClientSocket client(0, given);
        ASSERT_TRUE(receiver.IsOpen());
        ASSERT_TRUE(server.IsOpen());
        // Nothing stops a socket in this test, so for the stopped event the queue itself is
        // compared instead of a delivery.
        EXPECT_EQ(receiver.mStopped.GetQueue(), given);
        EXPECT_EQ(server.mStopped.GetQueue(), given);
        // Attached before the first datagram or connection: in the round without a queue the
        // events are raised at once and would otherwise be missed.
        packets.Attach(receiver.mPacket);
        accepted.Attach(server.mClientConnected);
        connected.Attach(client.mConnected);

        sender.Send(receiver.GetAddress(), "hello", 5);
        client.Connect(server.GetAddress());
        // The first condition holds when all three events wait in the queue, the second adds up
        // the deliveries, and the third wants each event exactly once. The sum alone cannot tell
        // that: 2 + 1 + 0 is 3 as well.
        vtest::ExpectDeliveredAtTheFlushOrAtOnce(
            queued, queue,
            [&] {
                return receiver.mPacket.IsPending() && server.mClientConnected.IsPending() &&
                       client.mConnected.IsPending();
            },
            [&] { return packets.Count() + accepted.Count() + connected.Count(); },
            [&] { return packets.Count() == 1 && accepted.Count() == 1 && connected.Count() == 1; });
    }
}

// ---------------------------------------------------------------------------------------------
// Failures after set-up are logged

// Ends a connection with a reset instead of an orderly close.
void Reset(Poco::Net::StreamSocket& socket) {
    // Lingering for zero seconds makes close drop the connection with a reset, where a plain close
    // would end it in order. It must be set before the close.
    socket.setLinger(true, 0);
    socket.close();
}

TEST(SocketFailures, AReadEndedByAResetIsLoggedWithThePeerAndAnOrderlyCloseIsNot) {
    struct Case {
        const char* what;
        bool server; // the reading side: the server, or the client
        bool reset;
    };
    const Case cases[] = {
        {"client, peer resets", false, true},
        {"client, peer closes", false, false},
        {"server, peer resets", true, true},
        {"server, peer closes", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both loggers are captured in every case, so that a line from the side that is not being
        // tested is noticed too.
        testsupport::LogCapture clientLog("v.TCPClientSocket");
        testsupport::LogCapture serverLog("v.TCPServerSocket");
        v::EventQueue queue;
        std::string expected;
        if (c.server) {
            // On the heap so that the test can destroy it at a chosen point, before the log is
            // read.
            auto server = std::make_unique<v::TCPServerSocket>(kLoopbackAnyPort, nullptr);
            ASSERT_TRUE(server->IsOpen());
            Poco::Net::StreamSocket peer;
            peer.connect(server->GetAddress());
            ASSERT_TRUE(FlushUntil(
                queue, [&] { return server->HasClient(); }, "the server's client"));
            // Built while the peer is still connected, since its address cannot be asked for once
            // it is closed. The peer's own address is what the server knows its client by.
            expected = "TCP server on port " + std::to_string(server->GetAddress().port()) +
                       ": reading from client " + peer.address().toString() + " failed: ";
            c.reset ? Reset(peer) : peer.close();
            if (c.reset) {
                ASSERT_TRUE(FlushUntil(
                    queue, [&] { return serverLog.ContainsPrefix(expected); },
                    "the server's log line " + expected))
                    << ::testing::PrintToString(serverLog.Lines());
            }
            // Joins the thread: whatever it would log is logged.
            server.reset();
        } else {
            // A plain listening socket, so that the test holds the far end of the client's
            // connection and decides how it ends.
            Poco::Net::ServerSocket listener(kLoopbackAnyPort);
            auto client = std::make_unique<v::TCPClientSocket>(0, nullptr);
            client->Connect(listener.address());
            ASSERT_TRUE(client->IsConnected());
            Poco::Net::StreamSocket peer = listener.acceptConnection();
            expected = "TCP connection to " + listener.address().toString() + ": reading failed: ";
            c.reset ? Reset(peer) : peer.close();
            // Both kinds of ending must disconnect the client; they differ only in the log.
            ASSERT_TRUE(FlushUntil(
                queue, [&] { return !client->IsConnected(); }, "the client to disconnect"));
            if (c.reset) {
                // Waited for separately, so the test does not depend on whether the client logs
                // before or after it changes its state.
                ASSERT_TRUE(FlushUntil(
                    queue, [&] { return clientLog.ContainsPrefix(expected); },
                    "the client's log line " + expected))
                    << ::testing::PrintToString(clientLog.Lines());
            }
            client.reset();
        }
        const std::vector<std::string> lines = c.server ? serverLog.Lines() : clientLog.Lines();
        if (c.reset) {
            ASSERT_EQ(lines.size(), 1u);
            // A search that may match at position 0 alone, which makes it a test for the prefix.
            // The system's own text follows the prefix, and the next check looks for the word
            // "reset" in it.
            EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("reset"), std::string::npos) << lines[0];
        } else {
            // The message after the check is evaluated only when the check fails, so lines[0] is
            // not touched while the list is empty.
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
        EXPECT_TRUE((c.server ? clientLog : serverLog).Lines().empty());
    }
}

TEST(SocketFailures, AServerSendToAPeerThatHasGoneIsLoggedOncePerConnection) {
    testsupport::LogCapture log("v.TCPServerSocket");
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(server.IsOpen());
    // The receive thread is held in the data handler, so the server keeps the connection as its
    // current client after the peer has gone, as it does until its next read.
    struct Hold {
        // Guards both flags, which are shared by the receive thread inside the handler and the
        // test's thread.
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool On(void*, v::VoidEventArg&) {
            std::unique_lock<std::mutex> guard(lock);
            entered = true;
            changed.notify_all();
            // The condition protects against wake-ups without a release, and against a release
            // that came before the wait. The 20 seconds bound the hold, so the receive thread goes
            // on even if nobody releases it.
            changed.wait_for(guard, std::chrono::seconds(20), [&] { return released; });
            return false;
        }
        void Release() {
            std::lock_guard<std::mutex> guard(lock);
            released = true;
            changed.notify_all();
        }
        bool Entered() {
            std::lock_guard<std::mutex> guard(lock);
            return entered;
        }
    } hold;
    // Without a queue the handler runs on the receive thread, the one that has to be held. Through
    // the queue it would block the test's own thread during a flush.
    server.mData.SetQueue(nullptr);
    server.mData.AddHandler(v::EventHandler<Hold, v::VoidEventArg>(&hold, &Hold::On));

    // Twice: each connection's first failure is said.
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection);
        log.Clear();
        {
            // The flags can be reset here because the previous round ended with the server having
            // dropped its client, so no thread is inside the handler. Left set, they would let the
            // next connection pass straight through.
            std::lock_guard<std::mutex> guard(hold.lock);
            hold.entered = false;
            hold.released = false;
        }
        Poco::Net::StreamSocket peer;
        peer.connect(server.GetAddress());
        const std::string expected = "TCP server on port " + std::to_string(server.GetAddress().port()) +
                                     ": sending to client " + peer.address().toString() + " failed: ";
        // This byte is what raises the data event and so brings the receive thread into the hold.
        peer.sendBytes("x", 1);
        ASSERT_TRUE(FlushUntil(
            queue, [&] { return hold.Entered(); }, "the receive thread to enter the hold"));
        ASSERT_TRUE(server.HasClient());
        Reset(peer);

        // Sends go on failing (a peer that has gone never raises SIGPIPE); the first failure is said.
        ASSERT_TRUE(FlushUntil(
            queue,
            [&] {
                // Repeated because a send can still succeed for as long as the reset has not been
                // noticed on this side.
                server.Send("data", 4);
                return log.ContainsPrefix(expected);
            },
            "the failed send's log line " + expected))
            << ::testing::PrintToString(log.Lines());
        for (int i = 0; i < 5; ++i) {
            server.Send("more", 4);
        }
        // Copied before the release. Whatever the server logs once its read meets the reset is not
        // part of this count.
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];
        hold.Release();
        // The next round needs a server without a client, since one connection is served at a
        // time.
        ASSERT_TRUE(FlushUntil(
            queue, [&] { return !server.HasClient(); }, "the server to drop its client"));
    }
}

// A socket whose descriptor is closed under its thread: the thread stops, says so once with the port
// and the library's text, raises the stopped event and no longer counts as running. A socket that is
// simply destroyed stops without a word.
template <class Socket, class Descriptor, class Running>
void ExpectAStopClosedUnderTheThreadIsLoggedAndAnnounced(const std::string& logger, const std::string& said,
                                                         Descriptor descriptor, Running running) {
    // Set up before the socket is made, so that no line from the socket's life can escape it.
    testsupport::LogCapture log(logger);
    v::EventQueue queue;
    Socket socket(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(socket.IsOpen());
    EXPECT_TRUE(running(socket));
    socket.mStopped.SetQueue(&queue);
    Recorder<std::string> stopped;
    stopped.Attach(socket.mStopped);
    // The port is known only after the bind, so the caller writes PORT in its text. With port
    // 40000, "UDP socket on port PORT stopped receiving: " becomes "UDP socket on port 40000
    // stopped receiving: ".
    const std::string expected =
        std::regex_replace(said, std::regex("PORT"), std::to_string(socket.GetAddress().port()));

    ASSERT_TRUE(vtest::CloseUnderThread(*descriptor(socket)));
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return stopped.Count() == 1; }, "the socket to stop"))
        << "last saw " << stopped.Count();
    // The event carries the reason as text. The log line is later compared with the expected
    // prefix plus this very text, so the event and the log have to tell the same story.
    EXPECT_FALSE(stopped.Items()[0].empty());
    EXPECT_EQ(stopped.Senders()[0], &socket);
    EXPECT_FALSE(running(socket));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], expected + stopped.Items()[0]);

    log.Clear();
    // Declared outside the scope so that it can still be read after the socket has gone. The
    // second socket has no queue, so a stopped event raised during its destruction would be
    // recorded at once.
    Recorder<std::string> quiet;
    {
        Socket other(kLoopbackAnyPort, nullptr);
        quiet.Attach(other.mStopped);
    }
    EXPECT_EQ(quiet.Count(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SocketFailures, AReceiveSocketClosedUnderItsThreadStopsItLoggedAndAnnounced) {
    // The two lambdas bridge the differences between the socket classes: here the question is
    // IsReceiving, for the server it is IsAccepting.
    ExpectAStopClosedUnderTheThreadIsLoggedAndAnnounced<v::UDPSocket>(
        "v.UDPSocket",
        "UDP socket on port PORT stopped receiving: ", [](v::UDPSocket& udp) { return udp.GetSocket(); },
        [](v::UDPSocket& udp) { return udp.IsReceiving(); });
}

TEST(SocketFailures, AListeningSocketClosedUnderItsThreadStopsTheServerLoggedAndAnnounced) {
    ExpectAStopClosedUnderTheThreadIsLoggedAndAnnounced<v::TCPServerSocket>(
        "v.TCPServerSocket", "TCP server on port PORT stopped accepting: ",
        [](v::TCPServerSocket& server) { return server.GetSocket(); },
        [](v::TCPServerSocket& server) { return server.IsAccepting(); });
}

// Reserves the lowest free descriptor number when made. While a shortage is on, the limit of
// descriptors is that number: no new descriptor can be made in this process, not even in a slot
// that a descriptor made after the reservation frees (a socket's poll makes and closes one).
class DescriptorShortage {
public:
    // The system hands out the lowest free number, so every number below this one is taken at this
    // moment. If the open fails the value is -1 and Begin refuses.
    DescriptorShortage() : mReserved(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
        getrlimit(RLIMIT_NOFILE, &mSaved);
    }
    // Restores the limit even when a failed assertion leaves the test early, so that later tests
    // in the process can open files and sockets again.
    ~DescriptorShortage() {
        End();
        if (mReserved >= 0) {
            ::close(mReserved);
        }
    }
    // A copy would close the same descriptor number a second time.
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

    bool Begin() {
        rlimit lowered = mSaved;
        // The limit is one more than the highest number a new descriptor may get. With 0 to 6 in
        // use, 7 is reserved and the limit becomes 7, so a new one would need a number below 7 and
        // none is free. Descriptors already open above the limit keep working. Closing one of the
        // lower ones during a shortage would open a slot.
        lowered.rlim_cur = static_cast<rlim_t>(mReserved);
        return mReserved >= 0 && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // Begin lowers the soft limit and leaves the hard one alone, so raising it back needs no
    // privilege. Calling this again, as the destructor does, changes nothing.
    void End() { setrlimit(RLIMIT_NOFILE, &mSaved); }

private:
    const int mReserved;
    rlimit mSaved{};
};

// A server that runs out of descriptors with a peer waiting says so once, goes on trying and accepts
// the peer once descriptors are free again; it never stops.
TEST(SocketFailures, AServerShortOfDescriptorsAcceptsAgainOnceSomeAreFree) {
    testsupport::LogCapture log("v.TCPServerSocket");
    DescriptorShortage shortage; // reserved before the server's descriptors
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(server.IsOpen());
    ServerEvents events(server, queue);
    server.mStopped.SetQueue(&queue);
    Recorder<std::string> stopped;
    stopped.Attach(server.mStopped);
    const std::string said =
        "TCP server on port " + std::to_string(server.GetAddress().port()) + " cannot accept for now: ";
    // Naming the address family makes Poco create the descriptor right here. A default-made stream
    // socket would create it in connect, which falls within the shortage and would fail.
    Poco::Net::StreamSocket peer(Poco::Net::SocketAddress::IPv4); // its descriptor is made before

    ASSERT_TRUE(shortage.Begin());
    // Succeeds during the shortage, because the system completes the handshake in the backlog. It
    // is the server's accept that needs a new descriptor.
    peer.connect(server.GetAddress());
    ASSERT_TRUE(
        testsupport::RepeatUntil([] {}, [&] { return log.ContainsPrefix(said); }, "the log line " + said))
        << ::testing::PrintToString(log.Lines());
    // The shortage lasts a few of the loop's tries.
    vtest::FlushFor(queue, std::chrono::milliseconds(500));
    // The queue has been flushed for a while by now, so a zero means that no connection was
    // accepted, not that an event is still waiting.
    EXPECT_EQ(events.connected.Count(), 0u);
    // The peer has been waiting in the backlog all along and makes no second attempt; the server
    // has to come back to it by itself.
    shortage.End();

    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.connected.Count() == 1; }, "the connection"))
        << "last saw " << events.connected.Count();
    EXPECT_TRUE(server.IsAccepting());
    EXPECT_EQ(stopped.Count(), 0u);
    const std::vector<std::string> lines = log.Lines();
    // Several tries failed in the meantime, and together they may produce just this one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(said, 0), 0u) << lines[0];
}

// A server whose accepts fail for good closes its listening socket: a later peer is refused instead
// of waiting in a backlog that nobody takes from. Runs in a process of its own, whose accepts on the
// server's descriptor a filter refuses.
TEST(SocketsFailingForGood, Run) {
    // The pattern has to match the name of the suite below. If that suite is renamed, this must
    // change with it.
    VTEST_RUN_IN_PRIVATE_NETWORK("FailingForGood.*", "");
}

TEST(FailingForGood, AServerWhoseAcceptsFailClosesItsSocketSoThatPeersAreRefused) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::TCPServerSocket server(kLoopbackAnyPort, nullptr);
    ASSERT_TRUE(server.IsOpen());
    server.mStopped.SetQueue(&queue);
    Recorder<std::string> stopped;
    stopped.Attach(server.mStopped);
    const Poco::Net::SocketAddress address = server.GetAddress();
    // The filter is tied to this descriptor number, so the server has to be open first, and it
    // must be in place before a peer connects.
    ASSERT_TRUE(vtest::RefuseAccepts(server.GetSocket()->impl()->sockfd()));

    // The first peer wakes the loop, whose accept fails.
    Poco::Net::StreamSocket first(Poco::Net::SocketAddress::IPv4);
    // Succeeds although accepts are refused, since the handshake is completed by the system before
    // the server's accept runs.
    first.connect(address);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return stopped.Count() == 1; }, "the server to stop accepting"))
        << "last saw " << stopped.Count();
    EXPECT_FALSE(server.IsAccepting());
    Poco::Net::StreamSocket later(Poco::Net::SocketAddress::IPv4);
    // The 30 seconds are a bound for the failing case: a peer left in a backlog would connect, and
    // one left without an answer would time out with another exception. A closed port refuses at
    // once.
    EXPECT_THROW(later.connect(address, Poco::Timespan(30, 0)), Poco::Net::ConnectionRefusedException);
}

// ---------------------------------------------------------------------------------------------
// Cases that bind wildcard addresses or resolve names run in a private network.

TEST(SocketsInPrivateNetwork, Run) {
    // The pattern matches from the start of a name, so it takes the PrivateNetwork suite but not
    // this launcher, whose name begins differently and which would otherwise start itself again.
    VTEST_RUN_IN_PRIVATE_NETWORK("PrivateNetwork*", "");
}

// A host without IPv6: dual-stack sockets fall back to IPv4, say why, and still serve IPv4 peers.
TEST(SocketsWithoutIPv6, Run) {
    VTEST_RUN_IN_PRIVATE_NETWORK("WithoutIPv6.*", "sysctl -q -w net.ipv6.conf.all.disable_ipv6=1");
}

TEST(WithoutIPv6, DualStackSocketsFallBackToIPv4) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    // Done before any socket under test is made, because a socket picks its family when it is set
    // up.
    ASSERT_TRUE(vtest::RefuseIPv6Sockets());
    v::EventQueue queue;

    v::UDPSocket udp(0, 1, nullptr);
    ASSERT_TRUE(udp.IsOpen()) << udp.GetSetupError();
    // The socket was asked for family 1 and reports 0, the one it really uses. A fallback counts
    // as success, so the reason is filled and the set-up error stays empty.
    EXPECT_EQ(udp.GetFamily(), 0);
    EXPECT_FALSE(udp.GetFallbackReason().empty());
    EXPECT_TRUE(udp.GetSetupError().empty());
    udp.mPacket.SetQueue(&queue);
    Recorder<Packet> packets;
    packets.Attach(udp.mPacket);
    v::UDPSocket sender(kLoopbackAnyPort, nullptr);
    sender.SendTo("127.0.0.1", udp.GetAddress().port(), "via ipv4", 8);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return packets.Count() == 1; }, "the packet"))
        << "last saw " << packets.Count();
    EXPECT_EQ(ToString(packets.Items()[0]), "via ipv4");

    v::TCPServerSocket server(0, 1, nullptr);
    ASSERT_TRUE(server.IsOpen()) << server.GetSetupError();
    EXPECT_EQ(server.GetFamily(), 0);
    EXPECT_FALSE(server.GetFallbackReason().empty());
    ServerEvents events(server, queue);
    v::TCPClientSocket client(1, nullptr);
    // The client falls back in the same way, although it does not listen on anything.
    client.Connect("127.0.0.1", server.GetAddress().port());
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(client.GetFamily(), 0);
    EXPECT_FALSE(client.GetFallbackReason().empty());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.connected.Count() == 1; }, "the connection"))
        << "last saw " << events.connected.Count();

    // A port that is taken fails on IPv4 too, and says why.
    v::UDPSocket taken(udp.GetAddress().port(), 1, nullptr);
    EXPECT_FALSE(taken.IsOpen());
    EXPECT_NE(taken.GetSetupError().find("in use"), std::string::npos) << taken.GetSetupError();
    EXPECT_TRUE(taken.GetFallbackReason().empty());
}

TEST(PrivateNetwork, DualStackUDPSocketServesIPv4Peers) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::UDPSocket dual(0, 1, nullptr);
    ASSERT_TRUE(dual.IsOpen());
    dual.mPacket.SetQueue(&queue);
    Recorder<Packet> atDual;
    atDual.Attach(dual.mPacket);
    v::UDPSocket ipv4(kLoopbackAnyPort, nullptr);
    ipv4.mPacket.SetQueue(&queue);
    Recorder<Packet> atIPv4;
    atIPv4.Attach(ipv4.mPacket);

    ipv4.SendTo("127.0.0.1", dual.GetAddress().port(), "to dual", 7);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return atDual.Count() == 1; }, "the packet at the dual-stack socket"))
        << "last saw " << atDual.Count();
    // A dual-stack socket sees an IPv4 peer under its mapped address, here ::ffff:127.0.0.1. Code
    // that compares senders has to map the IPv4 side first.
    EXPECT_EQ(atDual.Items()[0]->GetSender().host(), v::ToIPv6Address(Poco::Net::IPAddress("127.0.0.1")));

    // The opposite direction: the caller passes a plain IPv4 address, and the mapping an IPv6
    // socket needs is left to Send.
    dual.Send(ipv4.GetAddress(), "to ipv4", 7);
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return atIPv4.Count() == 1; }, "the packet at the IPv4 socket"))
        << "last saw " << atIPv4.Count();
    EXPECT_EQ(ToString(atIPv4.Items()[0]), "to ipv4");
}

TEST(PrivateNetwork, DualStackTCPServerAcceptsIPv4Clients) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::TCPServerSocket server(0, 1, nullptr);
    ASSERT_TRUE(server.IsOpen());
    ServerEvents events(server, queue);
    v::TCPClientSocket client(1, nullptr); // an IPv6 client connecting to an IPv4 address
    client.Connect("127.0.0.1", server.GetAddress().port());
    ASSERT_TRUE(client.IsConnected());
    ASSERT_TRUE(FlushUntil(
        queue, [&] { return events.connected.Count() == 1; }, "the connection"))
        << "last saw " << events.connected.Count();
    // As with UDP, the server reports the client by its mapped address.
    EXPECT_EQ(events.connected.Items()[0].host(), v::ToIPv6Address(Poco::Net::IPAddress("127.0.0.1")));
}

TEST(PrivateNetwork, UnresolvableHostRaisesOnlyTheDisconnectedEvent) {
    VTEST_REQUIRE_PRIVATE_NETWORK();
    v::EventQueue queue;
    v::TCPClientSocket client(0, nullptr);
    ClientEvents events(client, queue);
    // Names under .invalid are reserved and never resolve, so this fails at the lookup, before a
    // connection is tried. It ends in the same single event as a refused connection.
    client.Connect("no-such-host.invalid", 1234);
    queue.Dispatch();
    EXPECT_EQ(events.connected.Count(), 0u);
    EXPECT_EQ(events.disconnected.Count(), 1u);
    EXPECT_FALSE(client.IsConnected());
}

} // namespace
