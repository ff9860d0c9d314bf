#pragma once

// The framework's network transport: a bound datagram socket, one outgoing stream connection and a
// listening socket that serves one client at a time. Each object owns one receive thread that
// blocks in its socket and reports what arrives, and every change of connection state, through
// events. The events are bound to the queue given at construction (the application's: handlers run
// on the main thread; none: immediate delivery, on the receive thread); an owner that wants to handle
// bytes on the receive thread sets their queue to none. Sends are made on the caller's thread under
// the socket's lock.
//
// Address family: 0 IPv4, 1 IPv6. An IPv6 socket also serves IPv4 peers (IPV6_V6ONLY off); IPv4
// addresses it sends or connects to are used in their IPv4-mapped form (::FFFF:a.b.c.d).
//
// When an IPv6 socket cannot be made or bound on the wildcard address (a host without IPv6), the
// socket falls back to IPv4 and keeps the reason, so that its owner can say so.
//
// Set-up failures and fallbacks are not logged here: they surface as the set-up error and the
// fallback reason that the owner reads. Failures after set-up are logged, one line each with the
// peer, the port and the library's text, on the loggers "v.UDPSocket", "v.TCPClientSocket" and
// "v.TCPServerSocket": a read that fails (a reset, not a close by either side), a send of the
// server to its client (once per client connection), and a datagram receive thread or a server's
// accept loop that stops on an unexpected error, which also raises the socket's stopped event (a
// server then shuts its listening socket down, so that peers are refused). A server short of descriptors
// or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM) logs that once, rests a little and accepts again. A client's
// failed send gives the connection up (disconnected event); failed datagram sends lose the datagram, as
// datagrams may be lost.

#include "v_events/v_Event.h"

#include <Poco/Buffer.h>
#include <Poco/Channel.h>
#include <Poco/FIFOBuffer.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/MulticastSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Runnable.h>
#include <Poco/SharedPtr.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

/// Capacity of a stream socket's receive buffer.
inline constexpr std::size_t kTCPReceiveBufferSize = 65536;
/// Time-out of TCPClientSocket::Connect.
inline constexpr long kTCPConnectTimeoutMicros = 1000000;
/// The receive buffer a datagram socket asks the system for, so that a burst waits in the kernel
/// while the receive thread is not running instead of being dropped. The system may grant less
/// (on Linux at most net.core.rmem_max).
inline constexpr int kUDPReceiveBufferBytes = 4 * 1024 * 1024;
/// Most datagrams a socket holds back inside a send batch before it sends them.
inline constexpr std::size_t kUDPSendBatchSize = 64;

class UDPOutgoing;

/// While one is open on a thread, the datagrams that UDP sockets send on that thread wait in their
/// socket and go out in order with as few system calls as possible: when a socket holds
/// kUDPSendBatchSize of them, when the batch closes, before the socket sends on a thread without a
/// batch, and before the socket is destroyed. Batches nest; the outermost one sends. The
/// application opens one around each update, so that the replies of a turn leave together at its
/// end. Failures are ignored as for single sends.
class UDPSendBatch {
public:
    UDPSendBatch();
    ~UDPSendBatch();
    UDPSendBatch(const UDPSendBatch&) = delete;
    UDPSendBatch& operator=(const UDPSendBatch&) = delete;

    /// True while a batch is open on the calling thread.
    static bool IsOpen();
};

/// An IPv6 address unchanged; an IPv4 address as its IPv4-mapped IPv6 form.
Poco::Net::IPAddress ToIPv6Address(const Poco::Net::IPAddress& address);

/// One received datagram: a copy of its bytes, the sender and the moment the record was made.
class UDPReceivedPacket {
public:
    UDPReceivedPacket(const char* bytes, std::size_t length, const Poco::Net::SocketAddress& sender);

    const char* GetBytes() const { return mBytes.begin(); }
    std::size_t GetSize() const { return mBytes.size(); }
    const Poco::Net::SocketAddress& GetSender() const { return mSender; }
    const Poco::Timestamp& GetTime() const { return mTime; }

private:
    Poco::Buffer<char> mBytes;
    Poco::Net::SocketAddress mSender;
    Poco::Timestamp mTime;
};

/// A bound datagram socket with a receive thread. When set-up fails (port in use, bad address) the
/// object stays valid but never receives and its sends do nothing.
class UDPSocket : public Poco::Runnable {
public:
    /// Binds to the address (without address or port reuse) and starts the receive thread; the
    /// events are bound to the queue.
    UDPSocket(const Poco::Net::SocketAddress& address, EventQueue* queue);
    /// The same with the wildcard address of the family.
    UDPSocket(Poco::UInt16 port, int family, EventQueue* queue);
    ~UDPSocket() override;

    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    /// Sends one datagram, or holds it back while a send batch is open on this thread; every
    /// failure is ignored.
    void Send(const Poco::Net::SocketAddress& address, const char* bytes, std::size_t length);
    /// Resolves host (a name or a numeric address) and port, then Send; nothing when that fails.
    void SendTo(const std::string& host, Poco::UInt16 port, const char* bytes, std::size_t length);

    /// False when set-up failed.
    bool IsOpen() const { return mSocket != nullptr; }
    /// True while the receive thread runs: false when set-up failed or the thread stopped on an
    /// error (see mStopped).
    bool IsReceiving() const { return mReceiving; }
    /// The underlying socket, or none when set-up failed.
    Poco::Net::MulticastSocket* GetSocket() const { return mSocket.get(); }
    /// The bound local address; the empty address when set-up failed.
    Poco::Net::SocketAddress GetAddress() const;
    /// The family in use: 0 after a fallback to IPv4.
    int GetFamily() const { return mFamily; }
    /// Why set-up failed; empty when the socket is open.
    const std::string& GetSetupError() const { return mSetupError; }
    /// Why IPv6 was given up for IPv4; empty when no fallback happened.
    const std::string& GetFallbackReason() const { return mFallbackReason; }

    /// The receive loop; runs on the receive thread only.
    void run() override;

    /// One payload per datagram received while a handler is registered.
    Event<Poco::SharedPtr<UDPReceivedPacket>> mPacket;
    /// Raised once, with the library's text, when the receive thread stops on an unexpected error:
    /// the socket receives nothing more (its sends still go out). Not raised by the destructor.
    Event<std::string> mStopped;

private:
    void Setup(const Poco::Net::SocketAddress& address);
    void Open(const Poco::Net::SocketAddress& address);

    std::string mSetupError;
    std::string mFallbackReason;

    std::recursive_mutex mLock;
    std::unique_ptr<Poco::Net::MulticastSocket> mSocket;
    std::unique_ptr<Poco::Thread> mThread;
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mReceiving{false};
    int mFamily = 0;
    Poco::UInt16 mPort = 0;
    /// The datagrams held back by a send batch; shared with the batch that will send them.
    std::shared_ptr<UDPOutgoing> mOutgoing;
};

/// One outgoing stream connection with a receive thread. Received bytes collect in the receive
/// buffer, which the data event's handler reads and empties.
class TCPClientSocket : public Poco::Runnable {
public:
    /// The events are bound to the queue.
    TCPClientSocket(int family, EventQueue* queue);
    ~TCPClientSocket() override;

    TCPClientSocket(const TCPClientSocket&) = delete;
    TCPClientSocket& operator=(const TCPClientSocket&) = delete;

    /// Resolves host and port; when that fails only the disconnected event is raised.
    void Connect(const std::string& host, Poco::UInt16 port);
    /// Replaces any connection by a new one. Blocks for at most the 1-second connect time-out.
    /// Raises the connected event on success, the disconnected event on failure.
    void Connect(const Poco::Net::SocketAddress& address);
    /// Gives up the connection (disconnected event); nothing when not connected.
    void Disconnect();
    bool IsConnected() const;
    /// The peer of the held connection; the empty address when none is held.
    Poco::Net::SocketAddress GetPeerAddress() const;
    /// Writes the bytes to the connection; a failure gives the connection up. Nothing when not
    /// connected.
    void Send(const char* bytes, std::size_t length);

    Poco::FIFOBuffer& GetReceiveBuffer() { return mReceiveBuffer; }
    /// The family in use: 0 once a connection had to fall back to IPv4.
    int GetFamily() const;
    /// Why IPv6 was given up for IPv4; empty when no fallback happened.
    std::string GetFallbackReason() const;

    /// The receive loop; runs on the receive thread only.
    void run() override;

    Event<VoidEventArg> mConnected;
    Event<VoidEventArg> mDisconnected;
    /// Raised after every read that added bytes to the receive buffer.
    Event<VoidEventArg> mData;

private:
    /// Gives up the connection only when it is still the one the receive thread served; true
    /// when it was, with the peer it had.
    bool DisconnectIfCurrent(const Poco::Net::SocketImpl* served, Poco::Net::SocketAddress& peer);

    mutable std::recursive_mutex mSocketLock;
    /// The held connection's peer, readable without waiting for a send in progress.
    mutable std::mutex mPeerLock;
    Poco::Net::SocketAddress mPeerAddress;
    Poco::Thread mThread;
    bool mThreadStarted = false;
    std::unique_ptr<Poco::Net::StreamSocket> mSocket;
    Poco::FIFOBuffer mReceiveBuffer;
    std::vector<char> mReadBuffer;
    int mFamily;
    std::string mFallbackReason;
};

/// A listening socket that serves one client connection at a time; further clients wait in the
/// listen backlog until the current one has gone.
class TCPServerSocket : public Poco::Runnable {
public:
    /// Binds the wildcard address of the family at the port (address reuse on) and starts the
    /// thread; the events are bound to the queue. When that fails no connection is ever accepted.
    TCPServerSocket(Poco::UInt16 port, int family, EventQueue* queue);
    /// The same on a given local address.
    TCPServerSocket(const Poco::Net::SocketAddress& address, EventQueue* queue);
    ~TCPServerSocket() override;

    TCPServerSocket(const TCPServerSocket&) = delete;
    TCPServerSocket& operator=(const TCPServerSocket&) = delete;

    /// Writes the bytes to the current client. A failure is logged (once per client connection)
    /// and leaves the connection to its reads. Nothing without a client.
    void Send(const char* bytes, std::size_t length);

    bool IsOpen() const { return mServer != nullptr; }
    /// True while the thread accepts clients: false when set-up failed or the accept loop stopped
    /// on an error (see mStopped).
    bool IsAccepting() const { return mAccepting; }
    /// The listening socket, or none when set-up failed.
    Poco::Net::ServerSocket* GetSocket() const { return mServer.get(); }
    /// The bound local address; the empty address when set-up failed.
    Poco::Net::SocketAddress GetAddress() const;
    bool HasClient() const;
    /// Ends the current client's connection (client disconnected event once its reads end); the
    /// server goes on listening. Nothing without a client.
    void DisconnectClient();
    /// The current client's address; the empty address without a client.
    Poco::Net::SocketAddress GetClientAddress() const;

    Poco::FIFOBuffer& GetReceiveBuffer() { return mReceiveBuffer; }
    /// The family in use: 0 after a fallback to IPv4.
    int GetFamily() const { return mFamily; }
    /// Why set-up failed; empty when the socket is listening.
    const std::string& GetSetupError() const { return mSetupError; }
    /// Why IPv6 was given up for IPv4; empty when no fallback happened.
    const std::string& GetFallbackReason() const { return mFallbackReason; }

    /// The accept and receive loop; runs on the thread only.
    void run() override;

    Event<Poco::Net::SocketAddress> mClientConnected;
    Event<VoidEventArg> mClientDisconnected;
    Event<VoidEventArg> mData;
    /// Raised once, with the library's text, when the accept loop stops on an unexpected error: the
    /// listening socket is shut down (peers are refused) and no client is accepted any more. Not raised by
    /// the destructor.
    Event<std::string> mStopped;

private:
    void Setup(const Poco::Net::SocketAddress& address);
    void Open(const Poco::Net::SocketAddress& address);

    std::string mSetupError;
    std::string mFallbackReason;
    mutable std::recursive_mutex mLock;
    std::atomic<bool> mAccepting{false};
    std::unique_ptr<Poco::Thread> mThread;
    std::unique_ptr<Poco::Net::ServerSocket> mServer;
    std::unique_ptr<Poco::Net::StreamSocket> mClient;
    Poco::Net::SocketAddress mClientAddress;
    /// Whether a send to the current client has failed and been logged.
    bool mSendFailed = false;
    Poco::FIFOBuffer mReceiveBuffer;
    std::atomic<bool> mStopping{false};
    int mFamily = 0;
    Poco::UInt16 mPort = 0;
};

/// A log channel that writes each record's text and a line end to a TCP connection (IPv4). Records
/// are dropped while it is not connected.
class NetworkChannel : public Poco::Channel {
public:
    /// The client's events are bound to the queue.
    NetworkChannel(const std::string& host, Poco::UInt16 port, EventQueue* queue);

    void log(const Poco::Message& msg) override;

    TCPClientSocket& GetClient() { return mClient; }

protected:
    ~NetworkChannel() override = default;

private:
    TCPClientSocket mClient;
};

} // namespace v
