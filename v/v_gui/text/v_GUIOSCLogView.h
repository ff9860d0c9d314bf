#pragma once

// The OSC traffic log: a view whose only child is a log view coloured by the OSC log's
// highlighter, one line per message: direction, the peer, the address pattern and every argument
// with its type, for example
//   RECEIVE    | ENDPOINT(127.0.0.1:9000) ADDRESS(/fader/1) FLOAT(0.5)
// Lines come from the owner (LogMessage for received messages, LogPacket for sent packets), from
// OSC sockets the owner registers (their received messages while the view is active) and, in
// monitor mode, from a dual-stack UDP socket of the view's own, opened while active and
// optionally advertised by zero-conf. An IPv4 peer is written in IPv4 form also when it arrived
// on the dual-stack socket as an IPv4-mapped address. Strings, symbols and address patterns are
// a peer's text and go through GUILogView::ForeignText.
//
// Failures: no logging call throws. A packet that is not valid OSC (a size of 0, above
// 2^31 - 4 or not a multiple of 4, a malformed element) adds one "WARNING    | " line with the
// OSC library's text after the lines of the messages before the fault; a null message is
// ignored. A logging call runs inside the owner's send loop, which must go on to its other
// connections. An own socket whose port cannot be bound exists without an open socket: no
// connect line, nothing received.
//
// Main thread only. The sockets receive on their own threads; the own socket's message event is
// bound to the event queue given at construction (the application's), so OnMessage runs on the
// thread that flushes it.

#include "v_app/v_ApplicationEventQueue.h"
#include "v_events/v_Event.h"
#include "v_gui/text/v_GUITrafficLogView.h"
#include "v_midi/v_MIDI.h"

#include <Poco/Net/SocketAddress.h>
#include <Poco/SharedPtr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

class OSCOutboundPacket;
class OSCReceivedMessage;
class OSCSocket;
class OSCUDPSocket;
class ZeroConfAdvertiser;

class GUIOSCLogView : public GUITrafficLogView {
public:
    using Ptr = RefPtr<GUIOSCLogView>;

    /// Line kinds, bits of SetLineKind.
    enum LineKind { CONNECT_LINES = 0, DISCONNECT_LINES = 1, RECEIVED_LINES = 2, SENT_LINES = 3 };

    /// Inactive, port 8000, no zero-conf, every line kind on. The own socket's messages are
    /// delivered through the queue.
    explicit GUIOSCLogView(bool monitor, EventQueue* queue = GetApplicationEventQueue());
    /// Deactivates (closing the own socket and leaving the registered ones).
    ~GUIOSCLogView() override;

    /// Starts or stops logging: opens or closes the own socket in monitor mode, registers with
    /// or leaves the registered sockets, writing their connect or disconnect lines.
    void SetActive(bool active);
    bool IsActive() const { return mActive; }

    /// One message, received (stamped with its arrival) or sent (stamped now).
    void LogMessage(const OSCReceivedMessage& message, bool received);
    /// Every message of a packet (the elements of a bundle, not walked further), with the peer.
    void LogPacket(const Poco::Net::SocketAddress& endpoint, const char* data, std::size_t size,
                   bool received);
    void LogPacket(const Poco::Net::SocketAddress& endpoint, const OSCOutboundPacket& packet, bool received);

    /// The registered sockets (not owned); an active view ends with its handlers on exactly these.
    void AddSocket(OSCSocket* socket);
    void RemoveSocket(OSCSocket* socket);
    void RemoveAllSockets();

    /// The own socket's port; 0 or outside 1 to 65535 opens none.
    void SetPort(int port);
    int GetPort() const { return mPort; }
    void SetZeroConf(bool on);
    bool GetZeroConf() const { return mZeroConf; }
    /// Re-creates the own socket; nothing outside monitor mode.
    void RestartSocket();
    /// The own socket while it exists.
    OSCUDPSocket* GetSocket() const { return mSocket.get(); }
    const ZeroConfAdvertiser* GetAdvertiser() const { return mAdvertiser.get(); }

    void SetLineKind(int kind, bool on);
    /// Only messages whose address pattern holds this text are logged; empty: all.
    void SetAddressFilter(const std::string& filter) { mAddressFilter = filter; }
    const std::string& GetAddressFilter() const { return mAddressFilter; }

    /// A socket's message handler.
    bool OnMessage(void* sender, Poco::SharedPtr<OSCReceivedMessage>& message);

    /// A peer's address as the log writes it: host and port, IPv4-mapped addresses as IPv4,
    /// other IPv6 hosts in brackets.
    static std::string EndpointText(const Poco::Net::SocketAddress& address);

private:
    bool LineKindOn(int kind) const { return Bit(mLineKinds, kind); }
    void Add(const std::string& line);
    void Warn(const std::string& text);

    bool mActive = false;
    std::uint32_t mLineKinds = 0b1111;
    std::string mAddressFilter;
    std::vector<OSCSocket*> mSockets;
    bool mMonitor;
    bool mZeroConf = false;
    int mPort = 8000;
    EventQueue* mQueue;
    std::unique_ptr<OSCUDPSocket> mSocket;
    std::unique_ptr<ZeroConfAdvertiser> mAdvertiser;
    /// The given sockets' message events while active.
    Subscriptions mSocketSubscriptions;
    Subscription mOwnSocketSubscription;
};

} // namespace v
