/*
 * Sends OSC and MIDI from scripts. Each function checks the shape of its Lua arguments, reads an
 * optional table of connection switches, and builds its data in storage that is kept between
 * calls: one static OSC packet or a static byte list. The finished data goes to the connections of
 * the running script's document, looked up at the moment of sending; without a document nothing
 * goes out. Because that storage is shared by all scripts, a sender clears it before writing, and
 * two sends must not overlap. Numbers pass through a few conversion helpers that define what
 * happens to values out of range.
 */
#include "scriptapi/ZBScriptSend.h"

#include "connections/ZBConnections.h"
#include "document/ZBDocumentEnvironment.h"
#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "v_base/v_Role.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_net/v_OSC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// The byte lists keep their storage between calls.
std::vector<uint8_t>& MIDIBytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

std::vector<char>& BlobBytes() {
    static std::vector<char> bytes;
    return bytes;
}

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN and the infinities give 0,
// since converting them to an integer is undefined.
int64_t ToInt64(double value) {
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (rounded >= 9223372036854775808.0)
        return INT64_MAX;
    // -2^63 itself fits, so only values below it saturate.
    if (rounded < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(rounded);
}

// Converting a double beyond the float range is undefined, so 1e39 is turned into infinity
// explicitly. NaN fails both comparisons and goes through the cast.
float ToFloat32(double value) {
    if (value > static_cast<double>(FLT_MAX))
        return INFINITY;
    if (value < -static_cast<double>(FLT_MAX))
        return -INFINITY;
    return static_cast<float>(value);
}

// The value at the index as Lua converts it to a number: a numeric string gives its number,
// any other value that is not a number 0.
double NumberOf(lua_State* L, int index) {
    return static_cast<double>(lua_tonumber(L, index));
}

// The value at the index as text: strings as they are, numbers in their Lua text form, other
// values the empty text.
std::string TextOf(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING)
        return ZBLua::ToText(L, index);
    if (type == LUA_TNUMBER) {
        // lua_tolstring turns a number into a string in place: convert a copy.
        lua_pushvalue(L, index);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text != nullptr ? text : "", text != nullptr ? length : 0);
        // The converted copy is popped only after its text has been copied, since Lua may free the
        // string once nothing refers to it.
        lua_pop(L, 1);
        return result;
    }
    return std::string();
}

// One argument table at the index.
void WriteArgument(lua_State* L, int index, osc::OutboundPacketStream& stream) {
    // The table's index must be absolute, as the key pushed here shifts relative ones. The raw
    // read ignores metamethods.
    lua_pushliteral(L, "tag");
    lua_rawget(L, index);
    const bool tagged = lua_type(L, -1) == LUA_TSTRING;
    const std::string tag = tagged ? ZBLua::ToText(L, -1) : std::string();
    lua_pop(L, 1);
    lua_pushliteral(L, "value");
    lua_rawget(L, index);
    // The slot is kept as an absolute index because the blob case pushes keys and values above it.
    const int value = lua_gettop(L);
    const int type = lua_type(L, value);

    // Without a string tag the Lua type picks the OSC type: boolean, float or string. Any other
    // value adds no argument.
    if (!tagged) {
        switch (type) {
        case LUA_TBOOLEAN:
            stream << (lua_toboolean(L, value) != 0);
            break;
        case LUA_TNUMBER:
            stream << ToFloat32(NumberOf(L, value));
            break;
        case LUA_TSTRING:
            stream << ZBLua::ToText(L, value).c_str();
            break;
        default:
            break;
        }
        lua_pop(L, 1);
        return;
    }

    // Only the first character counts, so "float" acts like "f". An empty tag matches no case and
    // writes nothing.
    const char first = tag.empty() ? '\0' : tag[0];
    // These four types carry their meaning in the tag alone, so they are handled before the value
    // is checked for nil.
    switch (first) {
    case 'F':
        stream << false;
        break;
    case 'T':
        stream << true;
        break;
    case 'N':
        stream << osc::OscNil;
        break;
    case 'I':
        stream << osc::Infinitum;
        break;
    default:
        // The remaining tags need a value; without one the argument is left out and the message
        // goes on.
        if (type == LUA_TNIL)
            break;
        switch (first) {
        case 's':
        case 'S':
            stream << TextOf(L, value).c_str();
            break;
        case 'i':
            // Out-of-range integers wrap here, 4294967295 becoming -1, whereas the 64-bit case
            // below saturates.
            stream << static_cast<osc::int32>(ZBScriptSend::LowBits32(NumberOf(L, value)));
            break;
        case 'h':
            stream << static_cast<osc::int64>(ToInt64(NumberOf(L, value)));
            break;
        case 'f':
            stream << ToFloat32(NumberOf(L, value));
            break;
        case 'd':
            stream << NumberOf(L, value);
            break;
        case 'c':
            if (type == LUA_TNUMBER) {
                const double rounded = std::round(NumberOf(L, value));
                // A number outside 0..127 writes no argument: 65 gives the character A, 200 gives
                // nothing.
                if (rounded >= 0.0 && rounded <= 127.0)
                    stream << static_cast<char>(rounded);
            } else if (type == LUA_TSTRING) {
                const std::string text = ZBLua::ToText(L, value);
                // Only a single ASCII character is accepted; a longer string, or a byte from 128
                // up, adds nothing.
                if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 128)
                    stream << text[0];
            }
            break;
        case 'm':
            stream << osc::MidiMessage(ZBScriptSend::LowBits32(NumberOf(L, value)));
            break;
        case 'r':
            stream << osc::RgbaColor(ZBScriptSend::LowBits32(NumberOf(L, value)));
            break;
        case 'b':
            if (type == LUA_TTABLE) {
                std::vector<char>& bytes = BlobBytes();
                bytes.clear();
                lua_pushnil(L);
                // Bytes are taken in traversal order, whatever the keys are. Each keeps its low 8
                // bits, so 256 gives 0 and -1 gives 255.
                while (lua_next(L, value) != 0) {
                    bytes.push_back(static_cast<char>(ZBScriptSend::LowBits32(NumberOf(L, -1)) & 0xFF));
                    lua_pop(L, 1);
                }
                stream << osc::Blob(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
            }
            break;
        default:
            break;
        }
        break;
    }
    lua_pop(L, 1);
}

// The connection set of the running script's document; null when there is none (nothing is sent).
ZBConnections* ConnectionSet() {
    // Each link can be missing: no script running, a script without an owner, or an environment
    // without the document role.
    ZBScript* script = ZBScript::GetCurrent();
    const ZBControl* owner = script != nullptr ? script->GetOwner() : nullptr;
    if (owner == nullptr)
        return nullptr;
    const ZBDocumentEnvironment* environment =
        v::FindRole<const ZBDocumentEnvironment>(&owner->GetEnvironment());
    return environment != nullptr ? environment->GetConnections() : nullptr;
}

// An empty packet (a message skipped for want of an address) is never sent.
void Send(const v::OSCOutboundPacket& packet, const ZBConnectionBits<10>& connections) {
    // WriteMessage leaves the cleared packet untouched when it finds no address, and that is the
    // case caught here.
    if (packet.GetSize() == 0)
        return;
    if (ZBConnections* set = ConnectionSet())
        set->SendOSC(packet, connections);
}

bool IsTable(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TTABLE;
}

[[noreturn]] void NoMatch(lua_State* L) {
    ZBLua::Error(L, ZBLua::kNoMatchingFunction);
}

// sendOSC(message), sendOSC(message, connections), sendOSC(address, ...)
int SendOSC(lua_State* L) {
    const int top = lua_gettop(L);
    v::OSCOutboundPacket& packet = ZBScriptSend::GetPacket();
    // A table in first place selects the message form, where the second argument, if present, must
    // be a table too. Any other first argument must be the address string.
    if ((top == 1 || top == 2) && IsTable(L, 1) && (top == 1 || IsTable(L, 2))) {
        const ZBConnectionBits<10> connections =
            top == 2 ? ZBScriptSend::ReadConnections(L, 2) : ZBConnectionBits<10>::All();
        // The packet still holds the previous call's data, or a partial message if that call
        // failed, so it is emptied before writing.
        packet.Clear();
        ZBScriptSend::WriteMessage(L, 1, packet);
        Send(packet, connections);
        return 0;
    }
    if (top < 1 || lua_type(L, 1) != LUA_TSTRING)
        NoMatch(L);
    const std::string address = ZBLua::ToText(L, 1);
    if (address.empty())
        return 0;
    ZBConnectionBits<10> connections = ZBConnectionBits<10>::All();
    int last = top;
    // A table in last place is read as the connection switches and not as an argument:
    // sendOSC("/a", 1, {true}) sends 1 on the first connection alone.
    if (top >= 2 && IsTable(L, top)) {
        connections = ZBScriptSend::ReadConnections(L, top);
        last = top - 1;
    }
    packet.Clear();
    osc::OutboundPacketStream& stream = packet.GetStream();
    stream << osc::BeginMessage(address.c_str());
    // Arguments start after the address. Numbers go out as 32-bit floats, and nils or tables
    // between them are skipped without leaving a placeholder.
    for (int i = 2; i <= last; ++i) {
        switch (lua_type(L, i)) {
        case LUA_TBOOLEAN:
            stream << (lua_toboolean(L, i) != 0);
            break;
        case LUA_TNUMBER:
            stream << ToFloat32(NumberOf(L, i));
            break;
        case LUA_TSTRING:
            stream << ZBLua::ToText(L, i).c_str();
            break;
        default:
            break;
        }
    }
    stream << osc::EndMessage;
    Send(packet, connections);
    return 0;
}

// sendOSCBundle(messages), sendOSCBundle(messages, connections)
int SendOSCBundle(lua_State* L) {
    const int top = lua_gettop(L);
    if ((top != 1 && top != 2) || !IsTable(L, 1) || (top == 2 && !IsTable(L, 2)))
        NoMatch(L);
    const ZBConnectionBits<10> connections =
        top == 2 ? ZBScriptSend::ReadConnections(L, 2) : ZBConnectionBits<10>::All();
    v::OSCOutboundPacket& packet = ZBScriptSend::GetPacket();
    packet.Clear();
    // The bundle carries the OSC time tag for immediate execution.
    packet.GetStream() << osc::BeginBundleImmediate;
    const size_t count = lua_objlen(L, 1);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i));
        // Entries that are not tables are passed over; a message without an address is skipped as
        // well, and the rest of the bundle is still written.
        if (IsTable(L, -1))
            ZBScriptSend::WriteMessage(L, lua_gettop(L), packet);
        lua_pop(L, 1);
    }
    packet.GetStream() << osc::EndBundle;
    Send(packet, connections);
    return 0;
}

// sendMIDI(bytes), sendMIDI(bytes, connections)
int SendMIDI(lua_State* L) {
    const int top = lua_gettop(L);
    if ((top != 1 && top != 2) || !IsTable(L, 1) || (top == 2 && !IsTable(L, 2)))
        NoMatch(L);
    const ZBConnectionBits<10> connections =
        top == 2 ? ZBScriptSend::ReadConnections(L, 2) : ZBConnectionBits<10>::All();
    std::vector<uint8_t>& bytes = MIDIBytes();
    bytes.clear();
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        // Numbers are rounded and cut to 8 bits without a further check, so 144.4 gives 144.
        // Values of other types must convert to a whole number.
        if (lua_type(L, -1) == LUA_TNUMBER) {
            bytes.push_back(static_cast<uint8_t>(ZBScriptSend::LowBits32(NumberOf(L, -1)) & 0xFF));
            lua_pop(L, 1);
            continue;
        }
        // Other values go through the script's own tonumber ("0x90" and "144" both give 144).
        lua_getfield(L, LUA_GLOBALSINDEX, "tonumber");
        // A copy is passed because the call consumes its argument, while the original value has to
        // stay above its key.
        lua_pushvalue(L, -2);
        lua_call(L, 1, 1);
        const bool integral = lua_type(L, -1) == LUA_TNUMBER && std::isfinite(NumberOf(L, -1)) &&
                              NumberOf(L, -1) == std::floor(NumberOf(L, -1));
        if (!integral) {
            // The three slots are the result of tonumber, the value and the key. Returning here
            // drops the bytes gathered so far, so one bad element means nothing is sent.
            lua_pop(L, 3);
            ZBScript::Warning(L, ZBScriptSend::kInvalidMIDI);
            return 0;
        }
        bytes.push_back(static_cast<uint8_t>(ZBScriptSend::LowBits32(NumberOf(L, -1)) & 0xFF));
        // The result and the value go, while the key stays for lua_next.
        lua_pop(L, 2);
    }
    // Parsing waits until the whole table has been read, so a message may span several elements.
    const std::vector<v::MIDIMessage> messages = v::MIDIMessage::ParseAll(bytes);
    if (ZBConnections* set = ConnectionSet())
        set->SendMIDIMessages(messages, connections);
    return 0;
}

// The body is a template argument, so the lambda calls it without capturing anything.
template <int (*Body)(lua_State*)>
void SetGlobal(lua_State* L, const char* name) {
    // The bodies raise Lua errors only; library errors (a packet out of room) become Lua errors
    // through the binding's guard.
    ZBLua::SetGlobalFunction(L, name, [](lua_State* S, ZBLua::Rest) { return ZBLua::Results{Body(S)}; });
}

} // namespace

v::OSCOutboundPacket& ZBScriptSend::GetPacket() {
    // The capacity is fixed at construction, and the callers share this one packet, so a reference
    // to it is good only until the next send.
    static v::OSCOutboundPacket packet(kPacketSize);
    return packet;
}

uint32_t ZBScriptSend::LowBits32(double value) {
    if (!std::isfinite(value))
        return 0;
    // The remainder keeps the sign of its input, so a negative one is moved up by 2^32 before the
    // cast, which is undefined for negative values: -1 becomes 4294967295, and 4294967296 becomes
    // 0.
    double low = std::fmod(std::round(value), 4294967296.0);
    if (low < 0.0)
        low += 4294967296.0;
    return static_cast<uint32_t>(low);
}

ZBConnectionBits<10> ZBScriptSend::ReadConnections(lua_State* L, int index) {
    ZBConnectionBits<10> bits = ZBConnectionBits<10>::None();
    // Entries past the tenth are ignored, and missing ones leave their connection off.
    const size_t count = std::min<size_t>(lua_objlen(L, index), 10);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        // Lua position 1 sets bit 0, so {true, false, true} selects bits 0 and 2. By Lua's rules
        // the number 0 counts as true.
        bits.Set(i - 1, lua_toboolean(L, -1) != 0);
        lua_pop(L, 1);
    }
    return bits;
}

void ZBScriptSend::WriteMessage(lua_State* L, int index, v::OSCOutboundPacket& packet) {
    lua_checkstack(L, 8);
    lua_rawgeti(L, index, 1);
    // The address is checked before anything is written, so a refused message leaves no half-open
    // message in the packet.
    if (lua_type(L, -1) != LUA_TSTRING || lua_objlen(L, -1) == 0) {
        lua_pop(L, 1);
        if (ZBScript* script = ZBScript::GetCurrent())
            script->OnPrint(kNoAddress);
        return;
    }
    const std::string address = ZBLua::ToText(L, -1);
    lua_pop(L, 1);
    osc::OutboundPacketStream& stream = packet.GetStream();
    stream << osc::BeginMessage(address.c_str());
    // The second entry holds the argument tables: {"/a", {{tag = "i", value = 5}}} writes /a with
    // the integer 5. If it is no table, the message goes out without arguments.
    lua_rawgeti(L, index, 2);
    if (lua_type(L, -1) == LUA_TTABLE) {
        const int arguments = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, arguments) != 0) {
            // A plain value in the argument list is skipped; it has to be wrapped in a table with
            // a value field.
            if (lua_type(L, -1) == LUA_TTABLE)
                WriteArgument(L, lua_gettop(L), stream);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    stream << osc::EndMessage;
}

void ZBScriptSend::Register(lua_State* L) {
    SetGlobal<&SendOSC>(L, "sendOSC");
    SetGlobal<&SendOSCBundle>(L, "sendOSCBundle");
    SetGlobal<&SendMIDI>(L, "sendMIDI");
}
