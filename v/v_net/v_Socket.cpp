#include "v_net/v_Socket.h"

#include "v_settings/v_Log.h"

#include <Poco/Message.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketImpl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <utility>

namespace v {

namespace {

Poco::Logger& UDPLog() {
    return GetLogger("v.UDPSocket");
}

Poco::Logger& ClientLog() {
    return GetLogger("v.TCPClientSocket");
}

Poco::Logger& ServerLog() {
    return GetLogger("v.TCPServerSocket");
}

bool IsIPv6(int family) {
    return family == static_cast<int>(Poco::Net::AddressFamily::IPv6);
}

Poco::Net::SocketAddress::Family ToFamily(int family) {
    return IsIPv6(family) ? Poco::Net::SocketAddress::IPv6 : Poco::Net::SocketAddress::IPv4;
}

// The address to use with a socket of the family: IPv4 addresses in IPv4-mapped form for IPv6.
Poco::Net::SocketAddress ForFamily(const Poco::Net::SocketAddress& address, int family) {
    if (IsIPv6(family) && address.family() == Poco::Net::SocketAddress::IPv4) {
        return Poco::Net::SocketAddress(ToIPv6Address(address.host()), address.port());
    }
    return address;
}

struct OpenResult {
    std::string error;
    std::string fallbackReason;
};

// Opens a socket on the address through open. When a wildcard IPv6 address cannot be opened (no
// IPv6 on this host), the IPv4 wildcard on the same port is tried and the IPv6 failure is the
// fallback's reason; when that fails too (a port in use fails both) no fallback took place. After
// each failed attempt reset drops what the attempt left.
OpenResult OpenFallingBackToIPv4(const Poco::Net::SocketAddress& address,
                                 const std::function<void(const Poco::Net::SocketAddress&)>& open,
                                 const std::function<void()>& reset) {
    OpenResult result;
    try {
        open(address);
        return result;
    } catch (const Poco::Exception& e) {
        reset();
        if (!IsIPv6(static_cast<int>(address.family())) || !address.host().isWildcard()) {
            result.error = e.displayText();
            return result;
        }
        result.fallbackReason = e.displayText();
    }
    try {
        open(Poco::Net::SocketAddress(Poco::Net::IPAddress(Poco::Net::IPAddress::IPv4), address.port()));
    } catch (const Poco::Exception& e) {
        reset();
        result.error = e.displayText();
        result.fallbackReason.clear();
    }
    return result;
}

void SetDualStack(Poco::Net::Socket& socket) {
    socket.impl()->setOption(IPPROTO_IPV6, IPV6_V6ONLY, 0);
}

// Writes all bytes; a stream socket may accept fewer than offered in one call. A peer that has
// gone makes the send fail instead of raising SIGPIPE, which would end the process.
void SendAll(Poco::Net::StreamSocket& socket, const char* bytes, std::size_t length) {
    while (length > 0) {
        const int chunk = static_cast<int>(std::min<std::size_t>(length, 1 << 30));
        const int sent = socket.sendBytes(bytes, chunk, MSG_NOSIGNAL);
        if (sent <= 0) {
            throw Poco::Net::NetException("connection closed while sending");
        }
        bytes += sent;
        length -= static_cast<std::size_t>(sent);
    }
}

// Wakes a thread blocked in the socket (accept, receive) without closing the descriptor, so that
// the number cannot be reused by another socket while the thread still holds it.
void WakeBlocked(Poco::Net::Socket& socket) {
    try {
        socket.impl()->shutdown();
    } catch (const Poco::Exception&) {
    }
}

// How long the accept loop rests before it tries again after a passing shortage.
constexpr std::chrono::milliseconds kAcceptRetryPause{100};

// Whether an accept failed for want of descriptors or memory, which others may give back soon.
bool IsPassingShortage(int code) {
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

// Appends up to the buffer's free space from the socket; returns what a stream read returns
// (0 for a closed connection or a full buffer).
int ReadInto(Poco::Net::StreamSocket& socket, Poco::FIFOBuffer& buffer, std::vector<char>& scratch) {
    std::size_t room;
    {
        Poco::Mutex::ScopedLock lock(buffer.mutex());
        room = std::min(buffer.available(), scratch.size());
    }
    if (room == 0) {
        return 0;
    }
    // Read outside the buffer's lock, then append under it: a reader on another thread may move
    // the unread bytes at any time.
    const int n = socket.receiveBytes(scratch.data(), static_cast<int>(room));
    if (n > 0) {
        buffer.write(scratch.data(), static_cast<std::size_t>(n));
    }
    return n;
}

// A datagram's destination in the form the system calls take.
struct Destination {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// The destination for a socket of the family, IPv4 addresses IPv4-mapped for IPv6 (as ForFamily,
// without going through text).
Destination ToDestination(const Poco::Net::SocketAddress& address, int family) {
    Destination out;
    if (IsIPv6(family) && address.family() == Poco::Net::SocketAddress::IPv4) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address.addr());
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&out.address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = in->sin_port;
        in6->sin6_addr.s6_addr[10] = 0xff;
        in6->sin6_addr.s6_addr[11] = 0xff;
        std::memcpy(&in6->sin6_addr.s6_addr[12], &in->sin_addr, 4);
        out.length = sizeof(sockaddr_in6);
        return out;
    }
    const auto length = static_cast<socklen_t>(std::min<std::size_t>(address.length(), sizeof(out.address)));
    std::memcpy(&out.address, address.addr(), length);
    out.length = length;
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// UDPSendBatch

// The datagrams one socket holds back while a send batch is open, with the socket's descriptor.
// The batch that listed it sends them when it closes; the socket sends them first when it sends
// outside a batch and before it goes (Close), after which nothing is sent any more.
class UDPOutgoing {
public:
    explicit UDPOutgoing(int descriptor) : mDescriptor(descriptor) {}

    // Holds one datagram, sending everything held once the batch size is reached. True when the
    // caller is to list this with the thread's batch.
    bool Hold(const Destination& to, const char* bytes, std::size_t length) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mDescriptor < 0) {
            return false;
        }
        mHeld.push_back(Held{to, mBytes.size(), length});
        mBytes.insert(mBytes.end(), bytes, bytes + length);
        if (mHeld.size() >= kUDPSendBatchSize) {
            SendHeld();
        }
        const bool list = !mListed;
        mListed = true;
        return list;
    }

    // Sends one datagram now, after everything held.
    void SendNow(const Destination& to, const char* bytes, std::size_t length) {
        std::lock_guard<std::mutex> guard(mLock);
        if (mDescriptor < 0) {
            return;
        }
        SendHeld();
        ::sendto(mDescriptor, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to.address),
                 to.length);
    }

    // The batch's end: sends what is held.
    void SendListed() {
        std::lock_guard<std::mutex> guard(mLock);
        mListed = false;
        if (mDescriptor >= 0) {
            SendHeld();
        }
    }

    // Sends what is held; the descriptor is not used afterwards.
    void Close() {
        std::lock_guard<std::mutex> guard(mLock);
        if (mDescriptor >= 0) {
            SendHeld();
        }
        mDescriptor = -1;
    }

private:
    struct Held {
        Destination to;
        std::size_t offset;
        std::size_t length;
    };

    // Under the lock. A datagram the system refuses is skipped; the rest still go.
    void SendHeld() {
        const std::size_t count = mHeld.size();
        if (count == 0) {
            return;
        }
        std::vector<iovec> parts(count);
        std::vector<mmsghdr> headers(count);
        for (std::size_t i = 0; i < count; ++i) {
            parts[i].iov_base = mBytes.data() + mHeld[i].offset;
            parts[i].iov_len = mHeld[i].length;
            headers[i] = mmsghdr{};
            headers[i].msg_hdr.msg_name = &mHeld[i].to.address;
            headers[i].msg_hdr.msg_namelen = mHeld[i].to.length;
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        std::size_t done = 0;
        while (done < count) {
            const int sent = ::sendmmsg(mDescriptor, headers.data() + done,
                                        static_cast<unsigned>(count - done), MSG_NOSIGNAL);
            if (sent > 0) {
                done += static_cast<std::size_t>(sent);
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else {
                ++done; // the first datagram left was refused
            }
        }
        mHeld.clear();
        mBytes.clear();
    }

    std::mutex mLock;
    int mDescriptor;
    bool mListed = false;
    std::vector<Held> mHeld;
    std::vector<char> mBytes;
};

namespace {

thread_local int tSendBatchDepth = 0;

// The sockets holding datagrams for the batch open on this thread.
std::vector<std::shared_ptr<UDPOutgoing>>& ListedOnThisThread() {
    thread_local std::vector<std::shared_ptr<UDPOutgoing>> listed;
    return listed;
}

} // namespace

UDPSendBatch::UDPSendBatch() {
    ++tSendBatchDepth;
}

UDPSendBatch::~UDPSendBatch() {
    if (--tSendBatchDepth > 0) {
        return;
    }
    std::vector<std::shared_ptr<UDPOutgoing>> listed;
    listed.swap(ListedOnThisThread());
    for (const auto& outgoing : listed) {
        outgoing->SendListed();
    }
}

bool UDPSendBatch::IsOpen() {
    return tSendBatchDepth > 0;
}

Poco::Net::IPAddress ToIPv6Address(const Poco::Net::IPAddress& address) {
    if (address.family() == Poco::Net::IPAddress::IPv4) {
        return Poco::Net::IPAddress("::FFFF:" + address.toString());
    }
    return address;
}

// ---------------------------------------------------------------------------------------------
// UDPReceivedPacket

UDPReceivedPacket::UDPReceivedPacket(const char* bytes, std::size_t length,
                                     const Poco::Net::SocketAddress& sender)
    : mBytes(bytes, length), mSender(sender) {}

// ---------------------------------------------------------------------------------------------
// UDPSocket

UDPSocket::UDPSocket(const Poco::Net::SocketAddress& address, EventQueue* queue)
    : mPacket(queue), mStopped(queue) {
    Setup(address);
}

UDPSocket::UDPSocket(Poco::UInt16 port, int family, EventQueue* queue)
    : UDPSocket(Poco::Net::SocketAddress(Poco::Net::IPAddress(ToFamily(family)), port), queue) {}

void UDPSocket::Setup(const Poco::Net::SocketAddress& address) {
    const OpenResult result = OpenFallingBackToIPv4(
        address, [this](const Poco::Net::SocketAddress& at) { Open(at); },
        [this] {
            mReceiving = false;
            mThread.reset();
            mOutgoing.reset();
            mSocket.reset();
        });
    mSetupError = result.error;
    mFallbackReason = result.fallbackReason;
}

void UDPSocket::Open(const Poco::Net::SocketAddress& address) {
    mFamily = static_cast<int>(address.family());
    mSocket = std::make_unique<Poco::Net::MulticastSocket>(address.family());
    if (IsIPv6(mFamily)) {
        SetDualStack(*mSocket);
    }
    // No port reuse: a port that is in use makes the set-up fail instead of sharing the
    // datagrams with another socket.
    mSocket->setBroadcast(true);
    // A short receive time-out lets the thread notice the destructor even if the wake-up
    // below is not delivered.
    mSocket->setReceiveTimeout(Poco::Timespan(0, 250000));
    try {
        mSocket->setReceiveBufferSize(kUDPReceiveBufferBytes);
    } catch (const Poco::Exception&) {
        // The system's own size stays.
    }
    mSocket->bind(address, false, false);
    mPort = mSocket->address().port();
    mOutgoing = std::make_shared<UDPOutgoing>(mSocket->impl()->sockfd());
    mThread = std::make_unique<Poco::Thread>();
    mReceiving = true;
    mThread->start(*this);
}

UDPSocket::~UDPSocket() {
    mStopping = true;
    // Held datagrams go before the socket shuts.
    if (mOutgoing) {
        mOutgoing->Close();
    }
    if (mSocket) {
        WakeBlocked(*mSocket);
    }
    if (mThread) {
        mThread->join();
    }
    mThread.reset();
    mSocket.reset();
}

Poco::Net::SocketAddress UDPSocket::GetAddress() const {
    try {
        if (mSocket) {
            return mSocket->address();
        }
    } catch (const Poco::Exception&) {
    }
    return Poco::Net::SocketAddress();
}

void UDPSocket::Send(const Poco::Net::SocketAddress& address, const char* bytes, std::size_t length) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!mSocket || !mOutgoing) {
        return;
    }
    const Destination to = ToDestination(address, mFamily);
    if (!UDPSendBatch::IsOpen()) {
        mOutgoing->SendNow(to, bytes, length);
        return;
    }
    if (mOutgoing->Hold(to, bytes, length)) {
        ListedOnThisThread().push_back(mOutgoing);
    }
}

void UDPSocket::SendTo(const std::string& host, Poco::UInt16 port, const char* bytes, std::size_t length) {
    Poco::Net::SocketAddress address;
    try {
        address = Poco::Net::SocketAddress(host, port);
    } catch (const Poco::Exception&) {
        return;
    }
    Send(address, bytes, length);
}

void UDPSocket::run() {
    if (!mSocket) {
        return;
    }
    // Larger than any datagram.
    std::vector<char> buffer(65536);
    std::string failure;
    while (!mStopping) {
        try {
            Poco::Net::SocketAddress sender;
            const int n = mSocket->receiveFrom(buffer.data(), static_cast<int>(buffer.size()), sender, 0);
            if (mStopping) {
                break;
            }
            if (n < 0) {
                failure = "the receive call failed";
                break;
            }
            if (n == 0) {
                continue; // an empty datagram
            }
            if (mPacket.CountHandlers() == 0) {
                continue; // nobody listens: dropped, never delivered later
            }
            Poco::SharedPtr<UDPReceivedPacket> packet(
                new UDPReceivedPacket(buffer.data(), static_cast<std::size_t>(n), sender));
            mPacket.Notify(this, packet);
        } catch (const Poco::TimeoutException&) {
            continue;
        } catch (const Poco::Net::ConnectionResetException&) {
            continue; // an earlier datagram to a closed port was refused
        } catch (const Poco::Exception& e) {
            if (!mStopping) {
                failure = e.displayText();
            }
            break;
        }
    }
    if (failure.empty()) {
        return; // the destructor ended the thread
    }
    mReceiving = false;
    poco_error_f2(UDPLog(), "UDP socket on port %?d stopped receiving: %s", mPort, failure);
    mStopped.Notify(this, failure);
}

// ---------------------------------------------------------------------------------------------
// TCPClientSocket

TCPClientSocket::TCPClientSocket(int family, EventQueue* queue)
    : mConnected(queue), mDisconnected(queue), mData(queue), mReceiveBuffer(kTCPReceiveBufferSize),
      mReadBuffer(kTCPReceiveBufferSize), mFamily(family) {}

TCPClientSocket::~TCPClientSocket() {
    Disconnect();
    if (mThreadStarted && Poco::Thread::current() != &mThread) {
        mThread.join();
    }
}

void TCPClientSocket::Connect(const std::string& host, Poco::UInt16 port) {
    Poco::Net::SocketAddress address;
    try {
        address = Poco::Net::SocketAddress(host, port);
    } catch (const Poco::Exception&) {
        mDisconnected.Notify(this);
        return;
    }
    Connect(address);
}

void TCPClientSocket::Connect(const Poco::Net::SocketAddress& address) {
    Disconnect();
    // Let the previous connection's receive thread end (it was woken by Disconnect), so that the
    // thread can serve the new connection. Not possible when called from that thread itself.
    if (mThreadStarted && Poco::Thread::current() != &mThread) {
        mThread.join();
        mThreadStarted = false;
    }
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    try {
        try {
            mSocket = std::make_unique<Poco::Net::StreamSocket>(ToFamily(mFamily));
            if (IsIPv6(mFamily)) {
                SetDualStack(*mSocket);
            }
        } catch (const Poco::Exception& e) {
            if (!IsIPv6(mFamily)) {
                throw;
            }
            // No IPv6 here: this and every later connection use IPv4.
            mFallbackReason = e.displayText();
            mFamily = 0;
            mSocket = std::make_unique<Poco::Net::StreamSocket>(ToFamily(mFamily));
        }
    } catch (const Poco::Exception&) {
        mSocket.reset();
        mDisconnected.Notify(this);
        return;
    }
    try {
        mSocket->connect(ForFamily(address, mFamily), Poco::Timespan(kTCPConnectTimeoutMicros));
        {
            std::lock_guard<std::mutex> peerGuard(mPeerLock);
            mPeerAddress = mSocket->peerAddress();
        }
        // A new connection starts a new stream: bytes left by the previous one are dropped.
        mReceiveBuffer.drain();
        mConnected.Notify(this);
        mThread.start(*this);
        mThreadStarted = true;
    } catch (const Poco::Exception&) {
        mSocket.reset();
        {
            std::lock_guard<std::mutex> peerGuard(mPeerLock);
            mPeerAddress = Poco::Net::SocketAddress();
        }
        mDisconnected.Notify(this);
    }
}

void TCPClientSocket::Disconnect() {
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    if (!mSocket) {
        return;
    }
    // Shut down rather than close: the receive thread holds its own reference to the socket and
    // closes it when it ends, so its descriptor cannot be reused under it.
    WakeBlocked(*mSocket);
    mSocket.reset();
    {
        std::lock_guard<std::mutex> peerGuard(mPeerLock);
        mPeerAddress = Poco::Net::SocketAddress();
    }
    mDisconnected.Notify(this);
}

bool TCPClientSocket::DisconnectIfCurrent(const Poco::Net::SocketImpl* served,
                                          Poco::Net::SocketAddress& peer) {
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    if (!mSocket || mSocket->impl() != served) {
        return false;
    }
    peer = GetPeerAddress();
    Disconnect();
    return true;
}

bool TCPClientSocket::IsConnected() const {
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    return mSocket != nullptr;
}

int TCPClientSocket::GetFamily() const {
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    return mFamily;
}

std::string TCPClientSocket::GetFallbackReason() const {
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    return mFallbackReason;
}

Poco::Net::SocketAddress TCPClientSocket::GetPeerAddress() const {
    std::lock_guard<std::mutex> guard(mPeerLock);
    return mPeerAddress;
}

void TCPClientSocket::Send(const char* bytes, std::size_t length) {
    std::lock_guard<std::recursive_mutex> guard(mSocketLock);
    if (!mSocket) {
        return;
    }
    try {
        SendAll(*mSocket, bytes, length);
    } catch (const Poco::Exception&) {
        Disconnect();
    }
}

void TCPClientSocket::run() {
    Poco::Net::StreamSocket socket;
    {
        std::lock_guard<std::recursive_mutex> guard(mSocketLock);
        if (!mSocket) {
            return;
        }
        socket = *mSocket; // shares the connection
    }
    std::string failure;
    try {
        while (ReadInto(socket, mReceiveBuffer, mReadBuffer) > 0) {
            mData.Notify(this);
        }
    } catch (const Poco::Exception& e) {
        failure = e.displayText();
    }
    // A connection given up on this side (Disconnect, a new Connect) ends its reads on purpose.
    Poco::Net::SocketAddress peer;
    if (DisconnectIfCurrent(socket.impl(), peer) && !failure.empty()) {
        poco_error_f2(ClientLog(), "TCP connection to %s: reading failed: %s", peer.toString(), failure);
    }
}

// ---------------------------------------------------------------------------------------------
// TCPServerSocket

TCPServerSocket::TCPServerSocket(Poco::UInt16 port, int family, EventQueue* queue)
    : TCPServerSocket(Poco::Net::SocketAddress(Poco::Net::IPAddress(ToFamily(family)), port), queue) {}

TCPServerSocket::TCPServerSocket(const Poco::Net::SocketAddress& address, EventQueue* queue)
    : mClientConnected(queue), mClientDisconnected(queue), mData(queue), mStopped(queue),
      mReceiveBuffer(kTCPReceiveBufferSize) {
    Setup(address);
}

void TCPServerSocket::Setup(const Poco::Net::SocketAddress& address) {
    const OpenResult result = OpenFallingBackToIPv4(
        address, [this](const Poco::Net::SocketAddress& at) { Open(at); },
        [this] {
            mThread.reset();
            mServer.reset();
        });
    mSetupError = result.error;
    mFallbackReason = result.fallbackReason;
}

void TCPServerSocket::Open(const Poco::Net::SocketAddress& address) {
    mFamily = static_cast<int>(address.family());
    mServer = std::make_unique<Poco::Net::ServerSocket>();
    // Address reuse, but no port reuse: a second server on the same port fails.
    if (IsIPv6(mFamily)) {
        mServer->bind6(address, true, false, false);
    } else {
        mServer->bind(address, true, false);
    }
    // Listen before the constructor returns, so that clients can connect at once and a second
    // server on the same port fails to bind.
    mServer->listen(64);
    mPort = mServer->address().port();
    mThread = std::make_unique<Poco::Thread>();
    mAccepting = true;
    mThread->start(*this);
}

TCPServerSocket::~TCPServerSocket() {
    mStopping = true;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (mServer) {
            WakeBlocked(*mServer);
        }
        if (mClient) {
            try {
                mClient->shutdownReceive();
            } catch (const Poco::Exception&) {
            }
        }
    }
    if (mThread) {
        mThread->join();
    }
    mThread.reset();
    mServer.reset();
}

Poco::Net::SocketAddress TCPServerSocket::GetAddress() const {
    try {
        if (mServer) {
            return mServer->address();
        }
    } catch (const Poco::Exception&) {
    }
    return Poco::Net::SocketAddress();
}

bool TCPServerSocket::HasClient() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mClient != nullptr;
}

void TCPServerSocket::DisconnectClient() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (!mClient) {
        return;
    }
    try {
        mClient->shutdown();
    } catch (const Poco::Exception&) {
    }
}

Poco::Net::SocketAddress TCPServerSocket::GetClientAddress() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mClient ? mClientAddress : Poco::Net::SocketAddress();
}

void TCPServerSocket::Send(const char* bytes, std::size_t length) {
    std::string failure;
    Poco::Net::SocketAddress client;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (!mClient) {
            return;
        }
        try {
            SendAll(*mClient, bytes, length);
        } catch (const Poco::Exception& e) {
            // The connection stays until its reads end; a caller that goes on sending to it is
            // told once.
            if (!mSendFailed) {
                mSendFailed = true;
                failure = e.displayText();
                client = mClientAddress;
            }
        }
    }
    // Logged outside the lock: a log channel may itself send through a socket.
    if (!failure.empty()) {
        poco_error_f3(ServerLog(), "TCP server on port %?d: sending to client %s failed: %s", mPort,
                      client.toString(), failure);
    }
}

void TCPServerSocket::run() {
    std::vector<char> scratch(kTCPReceiveBufferSize);
    std::string failure;
    // Whether the shortage being waited out has been logged.
    bool shortageLogged = false;
    while (!mStopping) {
        Poco::Net::SocketAddress clientAddress;
        Poco::Net::StreamSocket client;
        try {
            // Waking up now and then lets the thread notice the destructor on any platform.
            if (!mServer->poll(Poco::Timespan(0, 250000), Poco::Net::Socket::SELECT_READ)) {
                continue;
            }
            client = mServer->acceptConnection(clientAddress);
        } catch (const Poco::Exception& e) {
            // The destructor wakes the thread by shutting the listening socket down.
            if (mStopping) {
                break;
            }
            // Descriptors or memory run short for a while: the peer waits in the backlog until
            // there are some again.
            if (IsPassingShortage(e.code())) {
                if (!std::exchange(shortageLogged, true)) {
                    poco_warning_f2(ServerLog(),
                                    "TCP server on port %?d cannot accept for now: %s; it tries again", mPort,
                                    e.displayText());
                }
                std::this_thread::sleep_for(kAcceptRetryPause);
                continue;
            }
            // Anything else ends the server unasked.
            failure = e.displayText();
            break;
        }
        shortageLogged = false;
        {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            if (mStopping) {
                break;
            }
            mClient = std::make_unique<Poco::Net::StreamSocket>(client);
            mClientAddress = clientAddress;
            mSendFailed = false;
        }
        // A new connection starts a new stream: bytes left by the previous client are dropped.
        mReceiveBuffer.drain();
        mClientConnected.Notify(this, clientAddress);
        std::string failure;
        try {
            while (ReadInto(client, mReceiveBuffer, scratch) > 0) {
                mData.Notify(this);
            }
        } catch (const Poco::Exception& e) {
            failure = e.displayText();
        }
        if (!failure.empty() && !mStopping) {
            poco_error_f3(ServerLog(), "TCP server on port %?d: reading from client %s failed: %s", mPort,
                          clientAddress.toString(), failure);
        }
        {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            mClient.reset();
        }
        client.close();
        mClientDisconnected.Notify(this);
    }
    if (failure.empty()) {
        return; // the destructor ended the thread
    }
    mAccepting = false;
    // Shut down, so that peers are refused instead of waiting in a backlog that nobody takes from,
    // also while a child process holds the descriptor.
    WakeBlocked(*mServer);
    poco_error_f2(ServerLog(), "TCP server on port %?d stopped accepting: %s", mPort, failure);
    mStopped.Notify(this, failure);
}

// ---------------------------------------------------------------------------------------------
// NetworkChannel

NetworkChannel::NetworkChannel(const std::string& host, Poco::UInt16 port, EventQueue* queue)
    : mClient(0, queue) {
    try {
        mClient.Connect(host, port);
    } catch (const Poco::Exception& e) {
        poco_information(GetLogger("v"), e.displayText());
    }
}

void NetworkChannel::log(const Poco::Message& msg) {
    if (!mClient.IsConnected()) {
        return;
    }
    const std::string line = msg.getText() + "\n";
    mClient.Send(line.data(), line.size());
}

} // namespace v
