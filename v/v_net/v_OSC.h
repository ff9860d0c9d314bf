#pragma once

// Open Sound Control over the framework's sockets: received messages, outgoing
// packets, the three stream framings of OSC over TCP and their reader and writer.
//
// Stream framings (one packet of n bytes):
//   OSC_1_0    n as a 4-byte big-endian integer, then the n bytes ("OSC 1.0")
//   OSC_1_1    SLIP: END (0xC0), the bytes with 0xC0 written as DB DC and 0xDB
//              as DB DD, then END ("OSC 1.1")
//   OSC_BRIDGE n as a 4-byte little-endian integer, then the n bytes
// Every framing value other than 0 and 2 is read and written as SLIP.
//
// The OSC sockets receive on the threads of their inner sockets (whose data and connection events
// they switch to immediate delivery): framing, validation and parsing run there, and only the OSC
// sockets' own events, and the inner sockets' stopped events, are bound to the queue given at
// construction (the application's, or none for immediate delivery). Bundle time tags are ignored:
// every message of a bundle is raised at once, in bundle order.

#include "v_events/v_Event.h"
#include "v_net/v_Socket.h"

#include <Poco/Buffer.h>
#include <Poco/FIFOBuffer.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Timestamp.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

namespace OSCFraming {
enum Type {
    OSC_1_0 = 0,
    OSC_1_1 = 1,
    OSC_BRIDGE = 2,
};
} // namespace OSCFraming

/// The largest packet or bundle element (the largest multiple of 4 in a signed 32-bit integer).
inline constexpr std::int64_t kOSCMaxPacketSize = 0x7FFFFFFC;
/// How deep bundles may nest: a packet with a bundle below 32 levels of bundles is dropped whole.
inline constexpr int kOSCMaxBundleDepth = 32;

/// SLIP bytes.
inline constexpr unsigned char kSLIPEnd = 0xC0;
inline constexpr unsigned char kSLIPEsc = 0xDB;
inline constexpr unsigned char kSLIPEscEnd = 0xDC;
inline constexpr unsigned char kSLIPEscEsc = 0xDD;

/// Tests the size of a packet or bundle element: above 0, at most kOSCMaxPacketSize and a
/// multiple of 4. Throws osc::MalformedPacketException with the OSC library's texts.
void CheckOSCPacketSize(std::int64_t size);

/// One received OSC message (never a bundle): a copy of its bytes, the sender, the receive
/// time and the parsed view over the copy. Shared between threads as Poco::SharedPtr.
class OSCReceivedMessage {
public:
    /// Copies the bytes and the sender, takes the current time, tests the size and parses the
    /// message. Throws the OSC library's exception when the bytes are not a valid message.
    OSCReceivedMessage(const char* bytes, std::size_t length, const Poco::Net::SocketAddress& sender);
    /// The same with a given receive time.
    OSCReceivedMessage(const char* bytes, std::size_t length, const Poco::Net::SocketAddress& sender,
                       const Poco::Timestamp& time);

    OSCReceivedMessage(const OSCReceivedMessage&) = delete;
    OSCReceivedMessage& operator=(const OSCReceivedMessage&) = delete;

    const char* GetBytes() const { return mBytes.begin(); }
    std::size_t GetSize() const { return mBytes.size(); }
    const Poco::Net::SocketAddress& GetSender() const { return mSender; }
    const Poco::Timestamp& GetTime() const { return mTime; }
    /// The parsed message: address pattern, type tags, arguments.
    const osc::ReceivedMessage& GetMessage() const { return mMessage; }

private:
    static Poco::Buffer<char> Copy(const char* bytes, std::size_t length);
    static osc::ReceivedPacket Validate(const Poco::Buffer<char>& bytes);

    Poco::Buffer<char> mBytes;
    Poco::Net::SocketAddress mSender;
    Poco::Timestamp mTime;
    osc::ReceivedMessage mMessage;
};

/// A buffer of a fixed capacity with the OSC library's packet writer over it. Callers clear it,
/// write one message or bundle through the stream and hand it to a socket's Send. Writing past
/// the capacity raises osc::OutOfBufferMemoryException ("out of buffer memory").
class OSCOutboundPacket {
public:
    explicit OSCOutboundPacket(std::size_t capacity);

    OSCOutboundPacket(const OSCOutboundPacket&) = delete;
    OSCOutboundPacket& operator=(const OSCOutboundPacket&) = delete;

    osc::OutboundPacketStream& GetStream() { return mStream; }
    const osc::OutboundPacketStream& GetStream() const { return mStream; }

    template <class T>
    OSCOutboundPacket& operator<<(const T& value) {
        mStream << value;
        return *this;
    }

    void Clear() { mStream.Clear(); }
    std::size_t GetCapacity() const { return mStream.Capacity(); }
    /// The finished packet: what a send transmits.
    const char* GetData() const { return mStream.Data(); }
    std::size_t GetSize() const { return mStream.Size(); }

private:
    Poco::Buffer<char> mBuffer;
    osc::OutboundPacketStream mStream;
};

/// Receives the packets a stream decoder takes out of a byte stream.
class OSCPacketSink {
public:
    virtual ~OSCPacketSink() = default;
    /// One complete packet (not yet validated).
    virtual void OnPacket(const char* data, std::size_t size) = 0;
    /// A frame that was rejected before dispatch (bad length, oversized SLIP packet).
    virtual void OnPacketError(const std::string& text) = 0;
    /// A length prefix that the receive buffer could never hold: the stream cannot go on and the
    /// connection is to end. Everything buffered has been dropped.
    virtual void OnStreamBroken(const std::string& text) = 0;
};

/// Takes framed OSC packets out of the front of a stream receive buffer. Complete packets are
/// handed to the sink and removed from the buffer; the bytes of an unfinished packet stay there
/// until the rest arrives. The decoder keeps its progress between calls, so a packet that arrives
/// in many small reads is scanned once. One decoder per stream: decoders are not shared between
/// receive threads.
///
/// Bounds: a length prefix of 0 or with its top bit set is rejected and everything buffered is
/// dropped; a length larger than the buffer can hold drops everything buffered and breaks the
/// stream (the owner ends the connection); a SLIP packet that fills the whole buffer without its
/// closing END is rejected and dropped up to the next END.
class OSCStreamDecoder {
public:
    explicit OSCStreamDecoder(int framing);

    int GetFraming() const { return mFraming; }

    /// Decodes every complete packet in the buffer, under the buffer's lock.
    void Decode(Poco::FIFOBuffer& buffer, OSCPacketSink& sink);

    /// Forgets the progress kept between calls.
    void Reset();

private:
    void DecodeLength(Poco::FIFOBuffer& buffer, OSCPacketSink& sink);
    void DecodeSLIP(Poco::FIFOBuffer& buffer, OSCPacketSink& sink);

    int mFraming;
    /// SLIP: the packet decoded so far, where scanning resumes in the unread bytes, and whether
    /// the rest of an oversized packet is being dropped.
    std::vector<char> mDecoded;
    std::size_t mScanned = 0;
    bool mDropping = false;
};

/// Appends the stream form of one packet in the given framing to out (which is not cleared).
/// An empty packet adds nothing.
void EncodeOSCFrame(int framing, const char* data, std::size_t size, std::vector<char>& out);

/// Writes one packet in the framing to a client connection or to a server's current client, with
/// one send. An empty packet writes nothing.
void WriteOSCPacket(TCPClientSocket& client, const OSCOutboundPacket& packet, int framing);
void WriteOSCPacket(TCPServerSocket& server, const OSCOutboundPacket& packet, int framing);

/// Base of the OSC sockets: the message event and the packet dispatch.
class OSCSocket {
public:
    virtual ~OSCSocket();

    OSCSocket(const OSCSocket&) = delete;
    OSCSocket& operator=(const OSCSocket&) = delete;

    /// Validates one packet and raises one message event per message it holds; bundles are taken
    /// apart, nested ones too, up to kOSCMaxBundleDepth levels (a deeper packet raises nothing).
    /// Throws osc::Exception for a malformed packet: the messages raised before the fault stay
    /// raised, the rest is dropped. A single message gets the given time,
    /// bundle messages the time they are made.
    void DispatchPacket(const char* data, std::size_t size, const Poco::Net::SocketAddress& sender,
                        const Poco::Timestamp& time);

    /// Raises one message event per message in the bundle, in order, walking nested bundles.
    virtual void ProcessBundle(const osc::ReceivedBundle& bundle, const Poco::Net::SocketAddress& sender);

    /// One payload per received message; the sender is the OSC socket.
    Event<Poco::SharedPtr<OSCReceivedMessage>> mMessage;

protected:
    /// The message event is bound to the queue.
    explicit OSCSocket(EventQueue* queue);
};

/// OSC over UDP: one packet per datagram.
class OSCUDPSocket : public OSCSocket {
public:
    /// A UDP socket on the wildcard address of the family (1: IPv6 that also serves IPv4 peers); the
    /// events are bound to the queue.
    OSCUDPSocket(Poco::UInt16 port, int family, EventQueue* queue);
    /// A UDP socket on a given local address.
    OSCUDPSocket(const Poco::Net::SocketAddress& address, EventQueue* queue);
    ~OSCUDPSocket() override;

    /// Sends the packet as one datagram (an empty packet as an empty datagram); failures are ignored.
    void Send(const Poco::Net::SocketAddress& address, const OSCOutboundPacket& packet);
    void SendTo(const std::string& host, Poco::UInt16 port, const OSCOutboundPacket& packet);

    /// The inner socket; its IsOpen is false when binding failed.
    UDPSocket& GetSocket() { return *mSocket; }
    const UDPSocket& GetSocket() const { return *mSocket; }

    /// Receive handler, on the UDP receive thread.
    bool OnReceiveEvent(void* sender, Poco::SharedPtr<UDPReceivedPacket>& packet);

private:
    void Init();

    std::unique_ptr<UDPSocket> mSocket;
};

/// OSC over a TCP stream in one of the framings.
class OSCTCPSocket : public OSCSocket {
public:
    int GetFraming() const { return mFraming; }

    /// Receive handler, on the TCP receive thread after every read that added bytes: takes every
    /// complete packet out of the buffer and dispatches it.
    bool OnReceiveEvent(Poco::FIFOBuffer& buffer, const Poco::Net::SocketAddress& sender);

    /// Raised when the inner connection ends.
    Event<VoidEventArg> mDisconnected;

protected:
    OSCTCPSocket(int framing, EventQueue* queue);

    /// Ends the current connection because its stream cannot be followed; on the receive thread.
    virtual void EndConnection() = 0;

    int mFraming;
    OSCStreamDecoder mDecoder;
};

class OSCTCPClientSocket : public OSCTCPSocket {
public:
    /// The events are bound to the queue.
    OSCTCPClientSocket(int family, int framing, EventQueue* queue);
    ~OSCTCPClientSocket() override;

    void Connect(const std::string& host, Poco::UInt16 port) { mClient->Connect(host, port); }
    void Connect(const Poco::Net::SocketAddress& address) { mClient->Connect(address); }
    void Disconnect() { mClient->Disconnect(); }
    /// Frames and writes the packet; nothing when not connected.
    void Send(const OSCOutboundPacket& packet);

    TCPClientSocket& GetClient() { return *mClient; }
    const TCPClientSocket& GetClient() const { return *mClient; }

    Event<VoidEventArg> mConnected;

private:
    void EndConnection() override;
    bool OnClientData(void* sender, VoidEventArg& arg);
    bool OnClientConnected(void* sender, VoidEventArg& arg);
    bool OnClientDisconnected(void* sender, VoidEventArg& arg);

    std::unique_ptr<TCPClientSocket> mClient;
};

class OSCTCPServerSocket : public OSCTCPSocket {
public:
    /// The events are bound to the queue.
    OSCTCPServerSocket(Poco::UInt16 port, int family, int framing, EventQueue* queue);
    OSCTCPServerSocket(const Poco::Net::SocketAddress& address, int framing, EventQueue* queue);
    ~OSCTCPServerSocket() override;

    /// Frames and writes the packet to the current client; nothing without one.
    void Send(const OSCOutboundPacket& packet);

    TCPServerSocket& GetServer() { return *mServer; }
    const TCPServerSocket& GetServer() const { return *mServer; }

    /// Carries the client's address.
    Event<Poco::Net::SocketAddress> mClientConnected;

private:
    void Init();
    void EndConnection() override;
    bool OnServerData(void* sender, VoidEventArg& arg);
    bool OnServerClientConnected(void* sender, Poco::Net::SocketAddress& address);
    bool OnServerClientDisconnected(void* sender, VoidEventArg& arg);

    std::unique_ptr<TCPServerSocket> mServer;
};

} // namespace v
