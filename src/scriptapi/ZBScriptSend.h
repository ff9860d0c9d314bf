#pragma once

#include "model/ZBConnectionBits.h"

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace v {
class OSCOutboundPacket;
}

/// The script functions that send traffic of a script's own, straight to the connection set:
/// sendOSC (one message), sendOSCBundle (messages in one bundle) and sendMIDI (messages given as
/// bytes), each to all connections of its kind or to those a connection table flags. Main thread
/// only: the packet and byte lists are process-wide and reused by every call.
class ZBScriptSend {
public:
    /// Capacity of the scripts' shared OSC packet.
    static constexpr size_t kPacketSize = 51200;
    static constexpr const char* kNoAddress = "Warning: Skipping OSC message with no address!";
    static constexpr const char* kInvalidMIDI = "'sendMIDI' called with invalid arguments";

    /// Sets the globals sendOSC, sendOSCBundle and sendMIDI.
    static void Register(lua_State* L);

    /// The packet every call builds its message or bundle in.
    static v::OSCOutboundPacket& GetPacket();

    /// The flags of a connection table at the stack index: flag i is the truth of element i
    /// (i = 1..10, up to the table's length); the rest are off.
    static ZBConnectionBits<10> ReadConnections(lua_State* L, int index);
    /// Writes the message table at the stack index into the packet as one message; a table without
    /// a string address at element 1 is skipped with a warning printed by the running script.
    static void WriteMessage(lua_State* L, int index, v::OSCOutboundPacket& packet);

    /// A Lua number rounded half away from zero and cut to its low 32 bits (0 for NaN and the
    /// infinities).
    static uint32_t LowBits32(double value);
};
