/*
 * Lets scripts read, change and send a control's messages. A script goes from the messages proxy
 * to one kind's list by number or name, then by position to a single description; each step pushes
 * a holder that reaches its target anew at every use. A message holder writes its control into the
 * description as owner just before the description is used, and triggering and reading data both
 * depend on that owner. BindMessages registers the types on a Lua state, while the ZBPush
 * functions put the objects on its stack.
 */
#include "scriptapi/ZBLuaMessages.h"

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "routing/ZBRouter.h"
#include "scriptapi/ZBLuaControl.h"
#include "v_base/v_Role.h"
#include "v_net/v_OSC.h"

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Scripts reach MIDI, OSC and local descriptions through a control, which becomes their owner;
// gamepad descriptions have none.
template <class D>
constexpr bool kHasOwner = requires(D& d) {
    d.SetOwner(nullptr);
};
// The send, receive, feedback and noDuplicates flags belong to MIDI and OSC descriptions only.
template <class D>
constexpr bool kHasSendFlags = requires(const D& d) {
    d.IsSend();
};
// The `if constexpr` branches below drop code without a word when a method is absent, so a renamed
// SetOwner or IsSend would only show as lost behaviour. These checks turn that into a build error.
static_assert(kHasOwner<ZBMIDIMessageDesc> && kHasOwner<ZBOSCMessageDesc> && kHasOwner<ZBLocalMessageDesc> &&
              !kHasOwner<ZBGamePadMessageDesc>);
static_assert(kHasSendFlags<ZBMIDIMessageDesc> && kHasSendFlags<ZBOSCMessageDesc> &&
              !kHasSendFlags<ZBLocalMessageDesc> && !kHasSendFlags<ZBGamePadMessageDesc>);

// A message object: the description (kept alive by the script) and, weakly, the control it was
// reached through. Each use makes that control the description's owner, or none once it is gone.
template <class D>
struct MessageHolder {
    v::RefPtr<D> description;
    v::Link<ZBControl> owner;

    // The owner is written into the description itself, which other script objects may share. If
    // two objects reach one description through different controls, each puts its own control back
    // when it is used, so an owner read earlier may no longer hold.
    D* Get() {
        D* d = description.get();
        if constexpr (kHasOwner<D>)
            d->SetOwner(owner.Get());
        return d;
    }
};

// The connection flags of a description as a container of booleans.
template <class D, size_t N>
struct ConnectionsHolder {
    // The flags are part of the description, and Get answers their address inside it. Holding the
    // description is therefore what keeps that address valid, even after the script has dropped
    // the message object.
    v::RefPtr<D> description;
    ZBConnectionBits<N>* Get() { return &description->GetConnections(); }
};

// A null description becomes nil on the stack, so exactly one value is pushed in either case. The
// owner may be null too, which leaves the link empty.
template <class D>
void PushDescription(lua_State* L, D* description, ZBControl* owner) {
    if (description == nullptr) {
        lua_pushnil(L);
        return;
    }
    if constexpr (kHasOwner<D>)
        description->SetOwner(owner);
    ZBLua::PushHeld<D>(L, MessageHolder<D>{v::RefPtr<D>(description, true), v::Link<ZBControl>(owner)});
}

// Quoted("No messages at key: ", "X") gives: No messages at key: 'X'.
std::string Quoted(const char* text, const std::string& value) {
    return std::string(text) + "'" + value + "'";
}

// A whole number key as a position; false for any other key.
bool Position(lua_State* L, int index, int64_t& n) {
    if (!ZBLua::IsWholeNumber(L, index))
        return false;
    // Converting a double outside the int64 range is undefined, so large values are clamped first.
    // A key of 1e19 becomes INT64_MAX and then fails the callers' upper bound like any other
    // position past the end.
    const lua_Number value = lua_tonumber(L, index);
    n = value > 9.0e18 ? INT64_MAX : value < -9.0e18 ? INT64_MIN : static_cast<int64_t>(value);
    return true;
}

// --- Sending through the active document's router

void Send(ZBRouter& router, ZBControl& control, ZBMIDIMessageDesc& description) {
    router.SendMIDI(control, description, true);
}
// The description's type picks the overload, which lets Trigger stay one template. There is none
// for gamepad descriptions, so Trigger cannot be instantiated for them.
void Send(ZBRouter& router, ZBControl& control, ZBOSCMessageDesc& description) {
    router.SendOSC(control, description, true);
}
void Send(ZBRouter& router, ZBControl& control, ZBLocalMessageDesc& description) {
    router.SendLocal(control, description);
}

// Does nothing, and raises no error, when the message is disabled, has no owner, is not set to
// send, or there is no active document. Local descriptions have no send flag and skip that test.
template <class D>
void Trigger(D& description) {
    if (!description.IsEnabled() || description.GetOwner() == nullptr)
        return;
    if constexpr (kHasSendFlags<D>) {
        if (!description.IsSend())
            return;
    }
    // The active document of the environment the control's document was made in.
    const ZBDocumentEnvironment* environment =
        v::FindRole<const ZBDocumentEnvironment>(&description.GetOwner()->GetEnvironment());
    // The router comes from the active document, which need not be the one the control was made
    // in.
    ZBDocument* document = environment != nullptr ? environment->GetActiveDocument() : nullptr;
    if (document == nullptr)
        return;
    // Sends may run other scripts: the control, description and document stay alive meanwhile.
    ZBControl::Ptr owner(description.GetOwner(), true);
    // Send gets this pointer instead of asking the description again, because a script run during
    // the send may reach the same description through another control and change its owner.
    v::RefPtr<D> keep(&description, true);
    v::RefPtr<ZBDocument> keepDocument(document, true);
    Send(document->GetRouter(), *owner, description);
}

// --- data()

int MIDIData(lua_State* L, ZBMIDIMessageDesc& description) {
    // Without an owner there is no control to build the message from, so the script gets nil.
    if (description.GetOwner() == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // The message is built at each call. The 1 returned is the number of Lua results, so
    // MIDIMessageToLua has to leave exactly one value on the stack.
    ZBControl::MIDIMessageToLua(ZBControl::MakeMIDIMessage(*description.GetOwner(), description), L);
    return 1;
}

// One buffer, created on first use and shared by every Lua state. Its bytes last only until the
// next write, so a result must be converted before OSCData runs again.
v::OSCOutboundPacket& DataPacket() {
    static v::OSCOutboundPacket packet(ZBRouter::kPacketSize);
    return packet;
}

// Writes the message as a real OSC packet and parses it back, so the script sees the arguments as
// OSC encodes them.
int OSCData(lua_State* L, ZBOSCMessageDesc& description) {
    if (description.GetOwner() == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    osc::OutboundPacketStream& stream = DataPacket().GetStream();
    if (!ZBControl::WriteOSCMessage(*description.GetOwner(), description, stream)) {
        // No address: nothing was written.
        lua_createtable(L, 2, 0);
        // The result keeps its two-slot shape: slot 1 is left nil and slot 2 holds an empty table,
        // so a script can still index the second slot.
        lua_newtable(L);
        lua_rawseti(L, -2, 2);
        return 1;
    }
    // The received packet points into the stream's buffer and copies nothing, so the stream must
    // stay untouched until the conversion to Lua is done.
    const osc::ReceivedPacket packet(stream.Data(),
                                     static_cast<osc::osc_bundle_element_size_t>(stream.Size()));
    ZBControl::OSCMessageToLua(osc::ReceivedMessage(packet), L);
    return 1;
}

// --- Registration

template <class D>
void BindFlags(ZBLua::Usertype<D>& type) {
    type.Property(
        "enabled", [](const D& d) { return d.IsEnabled(); }, [](D& d, bool on) { d.SetEnabled(on); });
    if constexpr (kHasSendFlags<D>) {
        type.Property(
            "send", [](const D& d) { return d.IsSend(); }, [](D& d, bool on) { d.SetSend(on); });
        type.Property(
            "receive", [](const D& d) { return d.IsReceive(); }, [](D& d, bool on) { d.SetReceive(on); });
        type.Property(
            "feedback", [](const D& d) { return d.IsFeedback(); }, [](D& d, bool on) { d.SetFeedback(on); });
        type.Property(
            "noDuplicates", [](const D& d) { return d.IsNoDuplicates(); },
            [](D& d, bool on) { d.SetNoDuplicates(on); });
    }
}

template <class D, size_t N>
void BindConnections(lua_State* L, ZBLua::Usertype<D>& type, const char* typeName) {
    using Bits = ZBConnectionBits<N>;
    // Positions count from 1 in scripts and from 0 in the bits. With ten flags, key 10 reads bit 9
    // and key 11 reads nil, while writing to 11 raises an error. A key that is not a whole number
    // is an error both ways.
    ZBLua::Usertype<Bits>(L, typeName)
        .Meta("__len", [](const Bits&) { return static_cast<int64_t>(N); })
        .Meta("__tostring", [](const Bits&) { return std::string("Connections"); })
        .Index([](lua_State* S, const Bits& bits, ZBLua::Value key) {
            int64_t n = 0;
            if (!Position(S, key.index, n))
                ZBLua::Error(S, ZBLua::kNoMatchingFunction);
            if (n < 1 || n > static_cast<int64_t>(N))
                lua_pushnil(S);
            else
                lua_pushboolean(S, bits.Get(static_cast<size_t>(n - 1)) ? 1 : 0);
            return ZBLua::Results{1};
        })
        .NewIndex([](lua_State* S, Bits& bits, ZBLua::Value key, bool on) {
            int64_t n = 0;
            if (!Position(S, key.index, n))
                ZBLua::Error(S, ZBLua::kNoMatchingFunction);
            if (n < 1)
                ZBLua::Error(S, "sol: out of bounds (too small) for set on 'connections'");
            if (n > static_cast<int64_t>(N))
                ZBLua::Error(S, "sol: out of bounds (too large) for set on 'connections'");
            bits.Set(static_cast<size_t>(n - 1), on);
        });
    // The container type is reached only through messages; it has no global of its own.
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, typeName);

    // Reading gives a live view: setting a flag on it changes this message. Assigning copies the
    // flags, so later changes to the source do not follow. MIDI and OSC both have ten flags and
    // share one C++ type; the gamepad's four make another.
    type.Property(
        "connections",
        [](lua_State* S, D& d) {
            ZBLua::PushHeld<Bits>(S, ConnectionsHolder<D, N>{v::RefPtr<D>(&d, true)});
            return ZBLua::Results{1};
        },
        [](D& d, const Bits& bits) { d.SetConnections(Bits(bits)); });
}

// The __tostring lambda captures the name as a pointer, not as text, so it must live as long as
// the Lua state. The callers pass string literals.
template <class P, class D, P& (ZBControl::*Accessor)(), auto List>
void BindList(lua_State* L, const char* name) {
    ZBLua::Usertype<P>(L, name)
        .Meta("__tostring", [name](const P&) { return std::string(name); })
        .Meta("__len", [](P& proxy) { return static_cast<int64_t>(List(*proxy.GetControl()).size()); })
        .Index([](lua_State* S, P& proxy, ZBLua::Value key) {
            int64_t n = 0;
            if (!Position(S, key.index, n))
                ZBLua::Error(S, ZBLua::kNoMatchingFunction);
            ZBControl* control = proxy.GetControl();
            auto& list = List(*control);
            // With three messages, 3 answers list[2], while 0 and 4 log a warning and give nil, so
            // the script carries on. The size is asked at each access because the list may have
            // changed.
            if (n < 1 || n > static_cast<int64_t>(list.size())) {
                ZBScript::Warning(S, "No message at index: '" + std::to_string(n) + "'");
                lua_pushnil(S);
                return ZBLua::Results{1};
            }
            D* description = list[static_cast<size_t>(n - 1)].get();
            // Gamepad descriptions take no owner, so their push function has no parameter for one.
            // The others are tied to the control whose list was indexed.
            if constexpr (std::is_same_v<D, ZBGamePadMessageDesc>)
                ZBPushMessage(S, description);
            else
                ZBPushMessage(S, description, control);
            return ZBLua::Results{1};
        });
}

void BindMessagesProxy(lua_State* L) {
    ZBLua::Usertype<ZBMessagesProxy>(L, "Messages")
        .Meta("__tostring", [](const ZBMessagesProxy&) { return std::string("Messages"); })
        .Meta("__len", [](const ZBMessagesProxy&) { return 4; })
        .Index([](lua_State* S, ZBMessagesProxy& proxy, ZBLua::Value key) {
            ZBControl& control = *proxy.GetControl();
            int slot = 0;
            int64_t n = 0;
            // Numbers and names lead to the same slots, so 2 and "OSC" give the same list. Names
            // must match in case: "osc" logs a warning and gives nil.
            if (Position(S, key.index, n)) {
                if (n < 1 || n > 4) {
                    ZBScript::Warning(S, "No messages at index: '" + std::to_string(n) + "'");
                    lua_pushnil(S);
                    return ZBLua::Results{1};
                }
                slot = static_cast<int>(n);
            } else if (lua_type(S, key.index) == LUA_TSTRING) {
                const std::string name = ZBLua::ToText(S, key.index);
                slot = name == "MIDI"      ? 1
                       : name == "OSC"     ? 2
                       : name == "LOCAL"   ? 3
                       : name == "GAMEPAD" ? 4
                                           : 0;
                if (slot == 0) {
                    ZBScript::Warning(S, Quoted("No messages at key: ", name));
                    lua_pushnil(S);
                    return ZBLua::Results{1};
                }
            } else {
                // Error must not return here: slot is still 0, and the switch would send it to the
                // default case, the gamepad list.
                ZBLua::Error(S, ZBLua::kNoMatchingFunction);
            }
            switch (slot) {
            case 1:
                ZBPushControlProxy<ZBMIDIMessagesProxy, &ZBControl::GetMIDIMessagesProxy>(S, control);
                break;
            case 2:
                ZBPushControlProxy<ZBOSCMessagesProxy, &ZBControl::GetOSCMessagesProxy>(S, control);
                break;
            case 3:
                ZBPushControlProxy<ZBLocalMessagesProxy, &ZBControl::GetLocalMessagesProxy>(S, control);
                break;
            default:
                ZBPushControlProxy<ZBGamePadMessagesProxy, &ZBControl::GetGamePadMessagesProxy>(S, control);
                break;
            }
            return ZBLua::Results{1};
        });
}

// These four functions are template arguments of BindList, so its lambdas can call them without
// capturing anything. They return references to the control's lists, not copies.
ZBControl::MIDIMessageList& MIDIList(ZBControl& control) {
    return control.GetMIDIMessages();
}
ZBControl::OSCMessageList& OSCList(ZBControl& control) {
    return control.GetOSCMessages();
}
ZBControl::LocalMessageList& LocalList(ZBControl& control) {
    return control.GetLocalMessages();
}
ZBControl::GamePadMessageList& GamePadList(ZBControl& control) {
    return control.GetGamePadMessages();
}

// False means the value is not of this type and nothing was pushed. The description is not cloned:
// both states then hold the same one, and a change made in either shows in the other.
template <class D>
bool CopyMessage(lua_State* source, int index, lua_State* target) {
    if (!ZBLua::IsObject<D>(source, index))
        return false;
    // The object has to be fetched before GetOwner is asked, since fetching it is what sets the
    // owner to the control the source script reached it through.
    D* description = ZBLua::ToObject<D>(source, index);
    if constexpr (std::is_same_v<D, ZBGamePadMessageDesc>)
        ZBPushMessage(target, description);
    else
        ZBPushMessage(target, description, description != nullptr ? description->GetOwner() : nullptr);
    return true;
}

} // namespace

void ZBPushMessagesProxy(lua_State* L, ZBControl& control) {
    ZBPushControlProxy<ZBMessagesProxy, &ZBControl::GetMessagesProxy>(L, control);
}

void ZBPushMessage(lua_State* L, ZBMIDIMessageDesc* description, ZBControl* owner) {
    PushDescription(L, description, owner);
}

void ZBPushMessage(lua_State* L, ZBOSCMessageDesc* description, ZBControl* owner) {
    PushDescription(L, description, owner);
}

void ZBPushMessage(lua_State* L, ZBLocalMessageDesc* description, ZBControl* owner) {
    PushDescription(L, description, owner);
}

void ZBPushMessage(lua_State* L, ZBGamePadMessageDesc* description) {
    // The null owner only fills the shared helper's parameter; for this type the code that would
    // set it is not compiled.
    PushDescription(L, description, nullptr);
}

bool ZBCopyMessageObject(lua_State* source, int index, lua_State* target) {
    // The chain stops at the first matching type, so at most one value is pushed. If none matches,
    // the target stack is left as it was and the caller gets false.
    return CopyMessage<ZBMIDIMessageDesc>(source, index, target) ||
           CopyMessage<ZBOSCMessageDesc>(source, index, target) ||
           CopyMessage<ZBLocalMessageDesc>(source, index, target) ||
           CopyMessage<ZBGamePadMessageDesc>(source, index, target);
}

void BindMessages(lua_State* L) {
    BindMessagesProxy(L);
    BindList<ZBMIDIMessagesProxy, ZBMIDIMessageDesc, &ZBControl::GetMIDIMessagesProxy, &MIDIList>(
        L, "MIDIMessages");
    BindList<ZBOSCMessagesProxy, ZBOSCMessageDesc, &ZBControl::GetOSCMessagesProxy, &OSCList>(L,
                                                                                              "OSCMessages");
    BindList<ZBLocalMessagesProxy, ZBLocalMessageDesc, &ZBControl::GetLocalMessagesProxy, &LocalList>(
        L, "LocalMessages");
    BindList<ZBGamePadMessagesProxy, ZBGamePadMessageDesc, &ZBControl::GetGamePadMessagesProxy, &GamePadList>(
        L, "GamePadMessages");

    {
        ZBLua::Usertype<ZBMIDIMessageDesc> type(L, "MIDIMessage");
        type.Meta("__tostring", [](const ZBMIDIMessageDesc&) { return std::string("MIDIMessage"); });
        // Each lookup builds a new holder, so equality compares the descriptions' addresses. Two
        // objects for one description are equal; two messages with the same settings are not.
        type.Meta("__eq", [](const ZBMIDIMessageDesc& a, const ZBMIDIMessageDesc& b) { return &a == &b; });
        BindFlags(type);
        // The count has to match the description's own flag type, or the holder that returns their
        // address does not compile.
        BindConnections<ZBMIDIMessageDesc, 10>(L, type, "MIDIConnections");
        type.Method("trigger", [](ZBMIDIMessageDesc& d) { Trigger(d); });
        type.Method("data",
                    [](lua_State* S, ZBMIDIMessageDesc& d) { return ZBLua::Results{MIDIData(S, d)}; });
    }
    {
        ZBLua::Usertype<ZBOSCMessageDesc> type(L, "OSCMessage");
        type.Meta("__tostring", [](const ZBOSCMessageDesc&) { return std::string("OSCMessage"); });
        type.Meta("__eq", [](const ZBOSCMessageDesc& a, const ZBOSCMessageDesc& b) { return &a == &b; });
        BindFlags(type);
        BindConnections<ZBOSCMessageDesc, 10>(L, type, "OSCConnections");
        type.Method("trigger", [](ZBOSCMessageDesc& d) { Trigger(d); });
        type.Method("data", [](lua_State* S, ZBOSCMessageDesc& d) { return ZBLua::Results{OSCData(S, d)}; });
    }
    {
        // Local messages can be enabled and triggered, but get no connections and no data method.
        ZBLua::Usertype<ZBLocalMessageDesc> type(L, "LocalMessage");
        type.Meta("__tostring", [](const ZBLocalMessageDesc&) { return std::string("LocalMessage"); });
        type.Meta("__eq", [](const ZBLocalMessageDesc& a, const ZBLocalMessageDesc& b) { return &a == &b; });
        BindFlags(type);
        type.Method("trigger", [](ZBLocalMessageDesc& d) { Trigger(d); });
    }
    {
        // Gamepad messages offer only the enabled flag and four connections; with no owner, they
        // have no control to send for or to take data from.
        ZBLua::Usertype<ZBGamePadMessageDesc> type(L, "GamePadMessage");
        type.Meta("__tostring", [](const ZBGamePadMessageDesc&) { return std::string("GamePadMessage"); });
        type.Meta("__eq",
                  [](const ZBGamePadMessageDesc& a, const ZBGamePadMessageDesc& b) { return &a == &b; });
        BindFlags(type);
        BindConnections<ZBGamePadMessageDesc, 4>(L, type, "GamePadConnections");
    }
}
