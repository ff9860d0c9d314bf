#pragma once

#include "v_midi/v_MIDIMessage.h"

#include <osc/OscReceivedElements.h>

#include <string>

namespace v {
class OSCOutboundPacket;
} // namespace v

/// The messages exchanged with the companion bridge program, one OSC message per UDP datagram:
/// "/ping" (greeting) and "/pong" (farewell) without arguments, "/midi" with one MIDI argument
/// (tag m: the packed short message, status in the lowest byte) and "/sysex" with one string
/// argument (the message's bytes as upper-case hex digits).
class ZBBridge {
public:
    /// Bridge connections; a MIDI connection names bridge i (0-based) as "<Bridge i+1>".
    static constexpr int kCount = 5;
    /// The local UDP port of this side (one socket for all bridges) and the bridge's port.
    static constexpr int kLocalPort = 12102;
    static constexpr int kRemotePort = 12101;
    /// Where the greeting goes.
    static constexpr const char* kGreetingHost = "255.255.255.255";

    /// "<Bridge index+1>".
    static std::string GetInterfaceName(int index);
    /// The 0-based bridge index an interface name stands for, or -1 for any other text.
    static int FindInterface(const std::string& name);

    /// Clears the packet and writes "/ping" or "/pong".
    static void WriteGreeting(v::OSCOutboundPacket& packet);
    static void WriteFarewell(v::OSCOutboundPacket& packet);
    /// Clears the packet and writes a system-exclusive message as "/sysex", any other as "/midi".
    static void WriteMIDI(v::OSCOutboundPacket& packet, const v::MIDIMessage& message);

    /// True for "/midi" and "/sysex" with exactly one argument.
    static bool IsMIDIMessage(const osc::ReceivedMessage& message);
    /// The MIDI message carried by the single argument, read by its type tag: m as the packed
    /// bytes (lowest first), s as hex text; the empty message for any other tag, for text or bytes
    /// that hold no whole message, and for a malformed argument.
    static v::MIDIMessage ReadMIDI(const osc::ReceivedMessage& message);
};
