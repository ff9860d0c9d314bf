#include "v_net/v_OSC.h"

#include "v_settings/v_Log.h"

#include <Poco/Logger.h>
#include <Poco/Mutex.h>

#include <algorithm>
#include <cstring>

namespace v {

namespace {

std::int32_t ReadInt32(const char* p, bool bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    std::uint32_t u;
    if (bigEndian) {
        u = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
            std::uint32_t(b[3]);
    } else {
        u = (std::uint32_t(b[3]) << 24) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[1]) << 8) |
            std::uint32_t(b[0]);
    }
    return static_cast<std::int32_t>(u);
}

// The end of the padded string at off as the OSC library reads it (it looks for the terminating
// zero only in the last byte of each 4-byte group), or 0 when it is not terminated before end.
std::size_t StringEnd(const char* data, std::size_t off, std::size_t end) {
    if (off >= end) {
        return 0;
    }
    if (data[off] == '\0') {
        return off + 4;
    }
    for (std::size_t last = off + 3; last < end; last += 4) {
        if (data[last] == '\0') {
            return last + 1;
        }
    }
    return 0;
}

// Checks a message's structure before the OSC library parses it: the library does not bound blob
// sizes and would walk past the bytes after an oversized blob. Every text is the library's own.
void CheckMessageStructure(const char* data, std::size_t size) {
    const std::size_t tagsOffset = StringEnd(data, 0, size);
    if (tagsOffset == 0) {
        throw osc::MalformedMessageException("unterminated address pattern");
    }
    if (tagsOffset == size) {
        return; // only an address pattern
    }
    if (data[tagsOffset] != ',') {
        throw osc::MalformedMessageException("type tags not present");
    }
    std::uint64_t pos = StringEnd(data, tagsOffset, size);
    if (pos == 0) {
        throw osc::MalformedMessageException("type tags were not terminated before end of message");
    }
    for (std::size_t t = tagsOffset + 1; data[t] != '\0'; ++t) {
        switch (data[t]) {
        case osc::TRUE_TYPE_TAG:
        case osc::FALSE_TYPE_TAG:
        case osc::NIL_TYPE_TAG:
        case osc::INFINITUM_TYPE_TAG:
        case osc::ARRAY_BEGIN_TYPE_TAG:
        case osc::ARRAY_END_TYPE_TAG:
            break;
        case osc::INT32_TYPE_TAG:
        case osc::FLOAT_TYPE_TAG:
        case osc::CHAR_TYPE_TAG:
        case osc::RGBA_COLOR_TYPE_TAG:
        case osc::MIDI_MESSAGE_TYPE_TAG:
            pos += 4;
            break;
        case osc::INT64_TYPE_TAG:
        case osc::TIME_TAG_TYPE_TAG:
        case osc::DOUBLE_TYPE_TAG:
            pos += 8;
            break;
        case osc::STRING_TYPE_TAG:
        case osc::SYMBOL_TYPE_TAG:
            if (pos >= size) {
                throw osc::MalformedMessageException("arguments exceed message size");
            }
            pos = StringEnd(data, static_cast<std::size_t>(pos), size);
            if (pos == 0) {
                throw osc::MalformedMessageException("unterminated string argument");
            }
            break;
        case osc::BLOB_TYPE_TAG: {
            if (pos + 4 > size) {
                throw osc::MalformedMessageException("arguments exceed message size");
            }
            const auto* b = reinterpret_cast<const unsigned char*>(data + pos);
            const std::uint64_t blob = (std::uint64_t(b[0]) << 24) | (std::uint64_t(b[1]) << 16) |
                                       (std::uint64_t(b[2]) << 8) | std::uint64_t(b[3]);
            pos += 4 + ((blob + 3) & ~std::uint64_t(3));
            break;
        }
        default:
            throw osc::MalformedMessageException("unknown type tag");
        }
        if (pos > size) {
            throw osc::MalformedMessageException("arguments exceed message size");
        }
    }
}

// Checks a bundle's structure before the OSC library walks it, with sizes in 64-bit arithmetic so
// that no element size can reach past the bytes. Texts as the library's own.
void CheckBundleStructure(const char* data, std::size_t size) {
    if (size < 16) {
        throw osc::MalformedBundleException("packet too short for bundle");
    }
    if (size % 4 != 0) {
        throw osc::MalformedBundleException("bundle size must be multiple of four");
    }
    if (std::memcmp(data, "#bundle", 8) != 0) {
        throw osc::MalformedBundleException("bad bundle address pattern");
    }
    std::uint64_t pos = 16;
    while (pos < size) {
        if (pos + 4 > size) {
            throw osc::MalformedBundleException("packet too short for elementSize");
        }
        const auto* b = reinterpret_cast<const unsigned char*>(data + pos);
        const std::uint64_t element = (std::uint64_t(b[0]) << 24) | (std::uint64_t(b[1]) << 16) |
                                      (std::uint64_t(b[2]) << 8) | std::uint64_t(b[3]);
        if (element % 4 != 0) {
            throw osc::MalformedBundleException("bundle element size must be multiple of four");
        }
        pos += 4 + element;
        if (pos > size) {
            throw osc::MalformedBundleException("packet too short for bundle element");
        }
    }
}

// Checks a bundle and every bundle inside it, refusing more than kOSCMaxBundleDepth levels.
void CheckBundleTree(const char* data, std::size_t size, int depth) {
    if (depth > kOSCMaxBundleDepth) {
        throw osc::MalformedBundleException("bundles nested more than 32 levels deep");
    }
    CheckBundleStructure(data, size);
    std::uint64_t pos = 16;
    while (pos < size) {
        const auto* b = reinterpret_cast<const unsigned char*>(data + pos);
        const std::uint64_t element = (std::uint64_t(b[0]) << 24) | (std::uint64_t(b[1]) << 16) |
                                      (std::uint64_t(b[2]) << 8) | std::uint64_t(b[3]);
        if (element > 0 && data[pos + 4] == '#') {
            CheckBundleTree(data + pos + 4, static_cast<std::size_t>(element), depth + 1);
        }
        pos += 4 + element;
    }
}

void LogRejected(const char* where, const std::string& text) {
    Poco::Logger& logger = GetLogger("v");
    if (logger.information()) {
        poco_information(logger, std::string(where) + ": Exception: '" + text + "'");
    }
}

// The encode buffer of framed writes; it lives on between calls and only grows.
std::vector<char>& EncodeBuffer() {
    thread_local std::vector<char> buffer;
    buffer.clear();
    return buffer;
}

bool IsLengthFraming(int framing) {
    return framing == OSCFraming::OSC_1_0 || framing == OSCFraming::OSC_BRIDGE;
}

} // namespace

void CheckOSCPacketSize(std::int64_t size) {
    if (size < 0 || size > kOSCMaxPacketSize) {
        throw osc::MalformedPacketException("invalid packet size");
    }
    // The library's own test gives the texts for 0 and sizes that are not a multiple of 4.
    osc::ReceivedPacket packet(nullptr, static_cast<osc::osc_bundle_element_size_t>(size));
    (void)packet;
}

// ---------------------------------------------------------------------------------------------
// OSCReceivedMessage

OSCReceivedMessage::OSCReceivedMessage(const char* bytes, std::size_t length,
                                       const Poco::Net::SocketAddress& sender)
    : OSCReceivedMessage(bytes, length, sender, Poco::Timestamp()) {}

OSCReceivedMessage::OSCReceivedMessage(const char* bytes, std::size_t length,
                                       const Poco::Net::SocketAddress& sender, const Poco::Timestamp& time)
    : mBytes(Copy(bytes, length)), mSender(sender), mTime(time), mMessage(Validate(mBytes)) {}

Poco::Buffer<char> OSCReceivedMessage::Copy(const char* bytes, std::size_t length) {
    // Four zero bytes behind the message: the OSC library's string scan may look up to three
    // bytes past the end of a malformed message before it rejects it.
    Poco::Buffer<char> copy(length + 4);
    if (bytes != nullptr && length > 0) {
        std::memcpy(copy.begin(), bytes, length);
    } else {
        length = 0;
    }
    std::memset(copy.begin() + length, 0, 4);
    copy.resize(length, true);
    return copy;
}

osc::ReceivedPacket OSCReceivedMessage::Validate(const Poco::Buffer<char>& bytes) {
    CheckOSCPacketSize(static_cast<std::int64_t>(bytes.size()));
    CheckMessageStructure(bytes.begin(), bytes.size());
    return osc::ReceivedPacket(bytes.begin(), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// OSCOutboundPacket

OSCOutboundPacket::OSCOutboundPacket(std::size_t capacity)
    : mBuffer(capacity), mStream(mBuffer.begin(), capacity) {}

// ---------------------------------------------------------------------------------------------
// Stream framings

OSCStreamDecoder::OSCStreamDecoder(int framing) : mFraming(framing) {}

void OSCStreamDecoder::Reset() {
    mDecoded.clear();
    mScanned = 0;
    mDropping = false;
}

void OSCStreamDecoder::Decode(Poco::FIFOBuffer& buffer, OSCPacketSink& sink) {
    // The receive thread appends under the same lock, so the bytes do not move while we read them.
    Poco::Mutex::ScopedLock lock(buffer.mutex());
    if (IsLengthFraming(mFraming)) {
        DecodeLength(buffer, sink);
    } else {
        DecodeSLIP(buffer, sink);
    }
}

void OSCStreamDecoder::DecodeLength(Poco::FIFOBuffer& buffer, OSCPacketSink& sink) {
    const bool bigEndian = mFraming == OSCFraming::OSC_1_0;
    // The largest packet that fits in the buffer behind its 4-byte length.
    const std::size_t largest = buffer.size() > 4 ? buffer.size() - 4 : 0;
    const std::size_t used = buffer.used();
    const char* p = buffer.begin();
    std::size_t off = 0; // bytes consumed in this call
    for (;;) {
        if (used - off < 8) {
            break; // the smallest valid frame is 8 bytes
        }
        const std::int32_t n = ReadInt32(p + off, bigEndian);
        if (n <= 0) {
            // The frame's end is unknown: everything buffered is dropped.
            off = used;
            sink.OnPacketError(n == 0 ? "zero length elements not permitted" : "invalid packet size");
            break;
        }
        if (static_cast<std::size_t>(n) > largest) {
            // Could never be completed in the buffer: the stream cannot be followed any further.
            off = used;
            sink.OnStreamBroken("packet larger than the receive buffer");
            break;
        }
        if (used - off - 4 < static_cast<std::size_t>(n)) {
            break; // wait for the rest
        }
        sink.OnPacket(p + off + 4, static_cast<std::size_t>(n));
        off += 4 + static_cast<std::size_t>(n);
    }
    if (off > 0) {
        buffer.drain(off); // off == used empties the buffer
    }
}

void OSCStreamDecoder::DecodeSLIP(Poco::FIFOBuffer& buffer, OSCPacketSink& sink) {
    if (mDecoded.capacity() < buffer.size()) {
        mDecoded.reserve(buffer.size());
    }
    const std::size_t used = buffer.used();
    if (mScanned > used) {
        // Someone else consumed bytes: start this packet again.
        mDecoded.clear();
        mScanned = 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.begin());
    std::size_t start = 0; // the first byte of the packet being decoded
    std::size_t i = mScanned;
    while (i < used) {
        const unsigned char c = p[i];
        if (c == kSLIPEnd) {
            if (mDropping) {
                mDropping = false;
            } else if (!mDecoded.empty()) {
                sink.OnPacket(mDecoded.data(), mDecoded.size());
            }
            mDecoded.clear();
            start = ++i;
            continue;
        }
        if (c == kSLIPEsc) {
            if (i + 1 == used) {
                break; // wait for the byte after the escape
            }
            const unsigned char e = p[i + 1];
            if (e == kSLIPEscEnd || e == kSLIPEscEsc) {
                if (!mDropping) {
                    mDecoded.push_back(static_cast<char>(e == kSLIPEscEnd ? kSLIPEnd : kSLIPEsc));
                }
                i += 2;
            } else {
                i += 1; // a stray escape is dropped; the next byte is read on its own
            }
            continue;
        }
        if (!mDropping) {
            mDecoded.push_back(static_cast<char>(c));
        }
        ++i;
    }
    mScanned = i - start;
    if (start > 0) {
        buffer.drain(start); // start == used empties the buffer
    } else if (used >= buffer.size()) {
        // The buffer is full and holds no END: the packet can never be completed.
        buffer.drain();
        mDecoded.clear();
        mScanned = 0;
        if (!mDropping) {
            mDropping = true;
            sink.OnPacketError("SLIP packet larger than the receive buffer");
        }
    }
}

void EncodeOSCFrame(int framing, const char* data, std::size_t size, std::vector<char>& out) {
    if (size == 0) {
        return;
    }
    if (IsLengthFraming(framing)) {
        const auto n = static_cast<std::uint32_t>(size);
        char length[4];
        if (framing == OSCFraming::OSC_1_0) {
            length[0] = static_cast<char>(n >> 24);
            length[1] = static_cast<char>(n >> 16);
            length[2] = static_cast<char>(n >> 8);
            length[3] = static_cast<char>(n);
        } else {
            length[0] = static_cast<char>(n);
            length[1] = static_cast<char>(n >> 8);
            length[2] = static_cast<char>(n >> 16);
            length[3] = static_cast<char>(n >> 24);
        }
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), data, data + size);
        return;
    }
    out.push_back(static_cast<char>(kSLIPEnd));
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        if (p[i] == kSLIPEnd) {
            out.push_back(static_cast<char>(kSLIPEsc));
            out.push_back(static_cast<char>(kSLIPEscEnd));
        } else if (p[i] == kSLIPEsc) {
            out.push_back(static_cast<char>(kSLIPEsc));
            out.push_back(static_cast<char>(kSLIPEscEsc));
        } else {
            out.push_back(static_cast<char>(p[i]));
        }
    }
    out.push_back(static_cast<char>(kSLIPEnd));
}

void WriteOSCPacket(TCPClientSocket& client, const OSCOutboundPacket& packet, int framing) {
    if (packet.GetSize() == 0) {
        return;
    }
    std::vector<char>& out = EncodeBuffer();
    EncodeOSCFrame(framing, packet.GetData(), packet.GetSize(), out);
    client.Send(out.data(), out.size());
}

void WriteOSCPacket(TCPServerSocket& server, const OSCOutboundPacket& packet, int framing) {
    if (packet.GetSize() == 0) {
        return;
    }
    std::vector<char>& out = EncodeBuffer();
    EncodeOSCFrame(framing, packet.GetData(), packet.GetSize(), out);
    server.Send(out.data(), out.size());
}

// ---------------------------------------------------------------------------------------------
// OSCSocket

OSCSocket::OSCSocket(EventQueue* queue) : mMessage(queue) {}

OSCSocket::~OSCSocket() = default;

void OSCSocket::DispatchPacket(const char* data, std::size_t size, const Poco::Net::SocketAddress& sender,
                               const Poco::Timestamp& time) {
    CheckOSCPacketSize(static_cast<std::int64_t>(size));
    if (data[0] == '#') {
        // The whole tree first: a packet nested too deeply raises none of its messages.
        CheckBundleTree(data, size, 1);
        const osc::ReceivedBundle bundle(
            osc::ReceivedPacket(data, static_cast<osc::osc_bundle_element_size_t>(size)));
        ProcessBundle(bundle, sender);
        return;
    }
    Poco::SharedPtr<OSCReceivedMessage> message(new OSCReceivedMessage(data, size, sender, time));
    mMessage.Notify(this, message);
}

void OSCSocket::ProcessBundle(const osc::ReceivedBundle& bundle, const Poco::Net::SocketAddress& sender) {
    for (auto it = bundle.ElementsBegin(); it != bundle.ElementsEnd(); ++it) {
        const char* contents = it->Contents();
        const osc::osc_bundle_element_size_t size = it->Size();
        if (size > 0 && contents[0] == '#') {
            CheckBundleStructure(contents, static_cast<std::size_t>(size));
            ProcessBundle(osc::ReceivedBundle(*it), sender);
            continue;
        }
        // A zero-sized element is rejected by the message's size test.
        Poco::SharedPtr<OSCReceivedMessage> message(
            new OSCReceivedMessage(contents, static_cast<std::size_t>(size), sender));
        mMessage.Notify(this, message);
    }
}

// ---------------------------------------------------------------------------------------------
// OSCUDPSocket

OSCUDPSocket::OSCUDPSocket(Poco::UInt16 port, int family, EventQueue* queue)
    : OSCSocket(queue), mSocket(std::make_unique<UDPSocket>(port, family, queue)) {
    Init();
}

OSCUDPSocket::OSCUDPSocket(const Poco::Net::SocketAddress& address, EventQueue* queue)
    : OSCSocket(queue), mSocket(std::make_unique<UDPSocket>(address, queue)) {
    Init();
}

void OSCUDPSocket::Init() {
    mSocket->mPacket.SetQueue(nullptr);
    mSocket->mPacket.AddHandler(
        EventHandler<OSCUDPSocket, Poco::SharedPtr<UDPReceivedPacket>>(this, &OSCUDPSocket::OnReceiveEvent));
}

OSCUDPSocket::~OSCUDPSocket() {
    mSocket.reset(); // ends the receive thread before the events go
}

void OSCUDPSocket::Send(const Poco::Net::SocketAddress& address, const OSCOutboundPacket& packet) {
    mSocket->Send(address, packet.GetData(), packet.GetSize());
}

void OSCUDPSocket::SendTo(const std::string& host, Poco::UInt16 port, const OSCOutboundPacket& packet) {
    mSocket->SendTo(host, port, packet.GetData(), packet.GetSize());
}

bool OSCUDPSocket::OnReceiveEvent(void* /*sender*/, Poco::SharedPtr<UDPReceivedPacket>& packet) {
    if (mMessage.CountHandlers() == 0 || packet.isNull()) {
        return true; // nobody listens: not parsed
    }
    try {
        DispatchPacket(packet->GetBytes(), packet->GetSize(), packet->GetSender(), packet->GetTime());
    } catch (const std::exception& e) {
        LogRejected("v::OSCUDPSocket::OnReceiveEvent", e.what());
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// OSCTCPSocket

OSCTCPSocket::OSCTCPSocket(int framing, EventQueue* queue)
    : OSCSocket(queue), mDisconnected(queue), mFraming(framing), mDecoder(framing) {}

bool OSCTCPSocket::OnReceiveEvent(Poco::FIFOBuffer& buffer, const Poco::Net::SocketAddress& sender) {
    struct Sink : OSCPacketSink {
        OSCTCPSocket& socket;
        const Poco::Net::SocketAddress& sender;
        Sink(OSCTCPSocket& s, const Poco::Net::SocketAddress& a) : socket(s), sender(a) {}
        void OnPacket(const char* data, std::size_t size) override {
            try {
                socket.DispatchPacket(data, size, sender, Poco::Timestamp());
            } catch (const std::exception& e) {
                LogRejected("v::OSCTCPSocket::OnReceiveEvent", e.what());
            }
        }
        void OnPacketError(const std::string& text) override {
            LogRejected("v::OSCTCPSocket::OnReceiveEvent", text);
        }
        void OnStreamBroken(const std::string& text) override {
            LogRejected("v::OSCTCPSocket::OnReceiveEvent", text + "; the connection ends");
            broken = true;
        }
        bool broken = false;
    } sink(*this, sender);
    mDecoder.Decode(buffer, sink);
    // Ended once the decoder has let go of the buffer's lock: a connect takes the socket's lock
    // before the buffer's, so ending the connection under the buffer's lock would take them in the
    // other order.
    if (sink.broken) {
        EndConnection();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// OSCTCPClientSocket

OSCTCPClientSocket::OSCTCPClientSocket(int family, int framing, EventQueue* queue)
    : OSCTCPSocket(framing, queue), mConnected(queue),
      mClient(std::make_unique<TCPClientSocket>(family, queue)) {
    mClient->mData.SetQueue(nullptr);
    mClient->mConnected.SetQueue(nullptr);
    mClient->mDisconnected.SetQueue(nullptr);
    mClient->mData.AddHandler(
        EventHandler<OSCTCPClientSocket, VoidEventArg>(this, &OSCTCPClientSocket::OnClientData));
    mClient->mConnected.AddHandler(
        EventHandler<OSCTCPClientSocket, VoidEventArg>(this, &OSCTCPClientSocket::OnClientConnected));
    mClient->mDisconnected.AddHandler(
        EventHandler<OSCTCPClientSocket, VoidEventArg>(this, &OSCTCPClientSocket::OnClientDisconnected));
}

OSCTCPClientSocket::~OSCTCPClientSocket() {
    mClient.reset(); // ends the receive thread before the events go
}

void OSCTCPClientSocket::Send(const OSCOutboundPacket& packet) {
    WriteOSCPacket(*mClient, packet, mFraming);
}

void OSCTCPClientSocket::EndConnection() {
    mClient->Disconnect();
}

bool OSCTCPClientSocket::OnClientData(void* /*sender*/, VoidEventArg& /*arg*/) {
    return OnReceiveEvent(mClient->GetReceiveBuffer(), mClient->GetPeerAddress());
}

bool OSCTCPClientSocket::OnClientConnected(void* /*sender*/, VoidEventArg& /*arg*/) {
    // A new stream: the receive thread of the previous connection has ended.
    mDecoder.Reset();
    mConnected.Notify(this);
    return true;
}

bool OSCTCPClientSocket::OnClientDisconnected(void* /*sender*/, VoidEventArg& /*arg*/) {
    mDisconnected.Notify(this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// OSCTCPServerSocket

OSCTCPServerSocket::OSCTCPServerSocket(Poco::UInt16 port, int family, int framing, EventQueue* queue)
    : OSCTCPSocket(framing, queue), mClientConnected(queue),
      mServer(std::make_unique<TCPServerSocket>(port, family, queue)) {
    Init();
}

OSCTCPServerSocket::OSCTCPServerSocket(const Poco::Net::SocketAddress& address, int framing,
                                       EventQueue* queue)
    : OSCTCPSocket(framing, queue), mClientConnected(queue),
      mServer(std::make_unique<TCPServerSocket>(address, queue)) {
    Init();
}

void OSCTCPServerSocket::Init() {
    // The server's thread may already be accepting; a client accepted before the handlers are in
    // place is reported to nobody, as for any event without handlers.
    mServer->mData.SetQueue(nullptr);
    mServer->mClientConnected.SetQueue(nullptr);
    mServer->mClientDisconnected.SetQueue(nullptr);
    mServer->mData.AddHandler(
        EventHandler<OSCTCPServerSocket, VoidEventArg>(this, &OSCTCPServerSocket::OnServerData));
    mServer->mClientConnected.AddHandler(EventHandler<OSCTCPServerSocket, Poco::Net::SocketAddress>(
        this, &OSCTCPServerSocket::OnServerClientConnected));
    mServer->mClientDisconnected.AddHandler(EventHandler<OSCTCPServerSocket, VoidEventArg>(
        this, &OSCTCPServerSocket::OnServerClientDisconnected));
}

OSCTCPServerSocket::~OSCTCPServerSocket() {
    mServer.reset(); // ends the thread before the events go
}

void OSCTCPServerSocket::Send(const OSCOutboundPacket& packet) {
    WriteOSCPacket(*mServer, packet, mFraming);
}

void OSCTCPServerSocket::EndConnection() {
    mServer->DisconnectClient();
}

bool OSCTCPServerSocket::OnServerData(void* /*sender*/, VoidEventArg& /*arg*/) {
    return OnReceiveEvent(mServer->GetReceiveBuffer(), mServer->GetClientAddress());
}

bool OSCTCPServerSocket::OnServerClientConnected(void* /*sender*/, Poco::Net::SocketAddress& address) {
    mDecoder.Reset(); // a new stream, on the server's thread
    mClientConnected.Notify(this, Poco::Net::SocketAddress(address));
    return true;
}

bool OSCTCPServerSocket::OnServerClientDisconnected(void* /*sender*/, VoidEventArg& /*arg*/) {
    mDisconnected.Notify(this);
    return true;
}

} // namespace v
