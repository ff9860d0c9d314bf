#pragma once

#include <Poco/Net/SocketAddress.h>
#include <Poco/Timestamp.h>

#include <string>

namespace v {
class MIDIMessage;
class OSCOutboundPacket;
class OSCReceivedMessage;
} // namespace v

/// The pages of the application's log view that the connection set writes its traffic to: the
/// MIDI, OSC and gamepad pages, each with its own message log (which applies the page's logging
/// switch and filters) and the page's text area (written directly, whatever the switch). The set
/// writes to the one its host answers (ZBConnectionsHost::GetLog: the application's open log
/// view) and nothing while the host answers none.
class ZBConnectionsLog {
public:
    virtual ~ZBConnectionsLog();

    /// MIDI page: one message, sent or received, with the endpoint's name.
    virtual void LogMIDIMessage(const std::string& endpoint, const v::MIDIMessage& message,
                                bool received) = 0;
    /// MIDI page: a line appended to its text area, stamped with the time.
    virtual void AddMIDILine(const std::string& text, const Poco::Timestamp& time) = 0;

    /// OSC page: one received message.
    virtual void LogOSCMessage(const v::OSCReceivedMessage& message, bool received) = 0;
    /// OSC page: every message of a packet, with the peer's address.
    virtual void LogOSCPacket(const Poco::Net::SocketAddress& address, const v::OSCOutboundPacket& packet,
                              bool received) = 0;
    /// OSC page: a line appended to its text area.
    virtual void AddOSCLine(const std::string& text, const Poco::Timestamp& time) = 0;

    /// Gamepad page: a line stamped with the current time, written only while the page logs.
    virtual void LogGamePadLine(const std::string& text) = 0;
    /// Gamepad page: a line appended to its text area.
    virtual void AddGamePadLine(const std::string& text, const Poco::Timestamp& time) = 0;
};
