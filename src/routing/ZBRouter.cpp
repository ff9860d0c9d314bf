/*
 * Sends control value changes out as MIDI, OSC and local messages, and brings incoming MIDI, OSC
 * and game pad input back to controls. AddControl subscribes a control to OnValueChanged and files
 * its descriptions; the receive methods look routes up there, offer the message to scripts and
 * pass it to an Apply method that rescales it into a value or property. Sending and applying can
 * run scripts that edit the same lists, so the loops use copies, counted references or positions
 * read afresh. File-level variables, shared by all routers, name what is being received or sent;
 * feedback and loops are recognised by them.
 */
#include "routing/ZBRouter.h"

#include "connections/ZBConnections.h"
#include "connections/ZBConnectionsHost.h"
#include "connections/ZBConnectionsLog.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBScript.h"
#include "routing/ZBLocalLogSink.h"
#include "v_base/v_Role.h"
#include "v_base/v_Scope.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kLogControlPathKey = "log.control.path";

// The descriptions being applied; see ZBRouter::GetReceivingMIDI.
v::RefPtr<ZBMIDIMessageDesc> gReceivingMIDI;
// Set around both the script call and the apply step of a route, so that OnValueChanged can tell a
// change caused by this very description from any other. These are plain globals without a lock,
// so receiving and sending have to stay on one thread.
v::RefPtr<ZBOSCMessageDesc> gReceivingOSC;

// The local messages being sent, one inside the other, outermost first.
std::vector<const ZBLocalMessageDesc*> gSendingLocal;

// An environment without a configuration counts as the setting being off, so control names are
// logged without their path.
bool ReadLogControlPath(const ZBControlEnvironment& environment) {
    v::Config* config = environment.GetConfig();
    return config != nullptr && config->GetBool(kLogControlPathKey, false);
}

// ApplyOSCArgument rescales when this holds for the target or for the conversion, so one numeric
// side is enough.
bool IsNumericType(int32_t type) {
    return type == ValueType::INTEGER || type == ValueType::FLOAT;
}

// The working type of an incoming argument: FLOAT for a FLOAT conversion; for an INTEGER
// conversion FLOAT when the target is FLOAT, else INTEGER; otherwise the target's own type.
int32_t WorkingType(int32_t target, int32_t conversion) {
    if (conversion == ValueType::FLOAT)
        return ValueType::FLOAT;
    // A FLOAT target keeps FLOAT here so that the rescaled result keeps its fraction: 64 on a
    // scale of 0 to 127 becomes about 0.504, which an integer cell could not hold.
    if (conversion == ValueType::INTEGER)
        return target == ValueType::FLOAT ? ValueType::FLOAT : ValueType::INTEGER;
    return target;
}

// (v - min) / (max - min) in single precision. An empty range (max equal to min) maps every
// input to the bottom of the value's range, 0. A non-finite input or result cannot be stored:
// false, and nothing is written.
bool Rescale(float v, float minimum, float maximum, float& out) {
    // The result is not clamped: on a scale of 0 to 5 an input of 10 gives 2. A scale with minimum
    // above maximum inverts: from 127 to 0, an input of 127 gives 0 and an input of 0 gives (0 -
    // 127) / -127 = 1.
    const float range = maximum - minimum;
    // Two finite bounds can still lie too far apart for a float: -3e38 to 3e38 overflows to
    // infinity. Testing the difference catches that as well as a bound that is itself not finite.
    if (!std::isfinite(v) || !std::isfinite(range))
        return false;
    // Has to come before the division, which would otherwise give infinity or NaN.
    if (range == 0.0f) {
        out = 0.0f;
        return true;
    }
    out = (v - minimum) / range;
    // A very narrow range can overflow the quotient even though both operands are finite. In that
    // case out has been written already, so callers must not use it after a false return.
    return std::isfinite(out);
}

// Opens both ranges to the full span of their types, so that a raw input such as 127 is not held
// to a narrower range before it has been rescaled.
void RemoveBounds(ZBTypedVar& cell) {
    cell.SetIntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // The lower bound is the negated maximum because min() of a floating type is its smallest
    // positive normal number, not its most negative one.
    cell.SetFloatRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

// An incoming OSC argument as a cell of its own type: T and F bool, f float, i int, s text.
// False for every other tag and for a non-finite float.
bool ReadArgument(const osc::ReceivedMessageArgument& argument, ZBTypedVar& out) {
    // The unchecked accessors below do not look at the tag themselves, so each one may be called
    // only under its own case. T and F carry their value in the tag and have no data to read.
    switch (argument.TypeTag()) {
    case osc::TRUE_TYPE_TAG:
        out = ZBTypedVar(true);
        return true;
    case osc::FALSE_TYPE_TAG:
        out = ZBTypedVar(false);
        return true;
    case osc::FLOAT_TYPE_TAG: {
        const float value = argument.AsFloatUnchecked();
        if (!std::isfinite(value))
            return false;
        out = ZBTypedVar(value);
        RemoveBounds(out);
        return true;
    }
    case osc::INT32_TYPE_TAG:
        out = ZBTypedVar(static_cast<int32_t>(argument.AsInt32Unchecked()));
        RemoveBounds(out);
        return true;
    case osc::STRING_TYPE_TAG:
        // The accessor returns a pointer into the received packet; building a string gives the
        // cell its own copy.
        out = ZBTypedVar(std::string(argument.AsStringUnchecked()));
        return true;
    default:
        return false;
    }
}

// Converts a cell into a cell of the working type by the value model's reading rules. False
// when the source does not read as that type (a text that is no number, for example), or reads
// as a float that is not finite.
bool Convert(const ZBTypedVar& source, int32_t type, ZBTypedVar& out) {
    // The output becomes a fresh cell of the requested type before the source is read, so after a
    // failure it holds no converted value. Source and output must therefore be different cells.
    out = ZBTypedVar(static_cast<ValueType::Type>(type));
    RemoveBounds(out);
    switch (type) {
    case ValueType::BOOLEAN: {
        bool value = false;
        // The comma expression stores the value only after the read has succeeded and then yields
        // true; the other cases use the same form.
        return source.GetBool(value) && (out.Set(value), true);
    }
    case ValueType::INTEGER: {
        int32_t value = 0;
        return source.GetInt(value) && (out.Set(value), true);
    }
    case ValueType::FLOAT: {
        float value = 0.0f;
        return source.GetFloat(value) && std::isfinite(value) && (out.Set(value), true);
    }
    case ValueType::STRING: {
        std::string value;
        return source.GetString(value) && (out.Set(value), true);
    }
    case ValueType::COLOR: {
        v::ColorRGBA value;
        return source.GetColor(value) && (out.Set(value), true);
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> value;
        return source.GetRectangle(value) && (out.Set(value), true);
    }
    default:
        return false;
    }
}

// Sets a property from a cell of one of the four scalar types; COLOR and RECTANGLE only as a
// whole when allowed.
void SetPropertyFrom(ZBControl& control, const std::string& name, int component, const ZBTypedVar& cell,
                     bool wholeObjects) {
    // The type of the cell, not that of the property, picks the setter. Other cell types set
    // nothing.
    switch (cell.GetType()) {
    case ValueType::BOOLEAN:
        control.SetProperty<bool>(name, cell.ToBool(), component);
        break;
    case ValueType::INTEGER:
        control.SetProperty<int32_t>(name, cell.ToInt(), component);
        break;
    case ValueType::FLOAT:
        control.SetProperty<float>(name, cell.ToFloat(), component);
        break;
    case ValueType::STRING:
        control.SetProperty<std::string>(name, cell.ToString(), component);
        break;
    case ValueType::COLOR: {
        v::ColorRGBA color;
        // The component passed in is not used for a colour or a rectangle: the whole object is
        // written, with component -1. ApplyOSCArgument allows this, ApplyGamePad does not.
        if (wholeObjects && cell.GetColor(color))
            control.SetProperty<v::ColorRGBA>(name, color, -1);
        break;
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> rectangle;
        if (wholeObjects && cell.GetRectangle(rectangle))
            control.SetProperty<v::Rectangle<float>>(name, rectangle, -1);
        break;
    }
    default:
        break;
    }
}

} // namespace

// --- Construction

ZBRouter::ZBRouter(const ZBControlEnvironment& environment, ZBConnections* connections)
    : mEnvironment(environment), mConnections(connections),
      mLocalLog(v::FindRole<const ZBLocalLogSource>(&environment)),
      mPacket(std::make_unique<v::OSCOutboundPacket>(kPacketSize)), mLogger(v::GetLogger("zb.Router")) {
    // Until the matrix is changed, each source that has an entry in it may send by every route.
    mRouting.fill(ROUTE_ALL);
    mLogControlPath = ReadLogControlPath(mEnvironment);
    // Without a notification queue the path setting keeps the value read in the line above for the
    // life of the router.
    if (v::NotificationQueue* queue = mEnvironment.GetNotificationQueue())
        mConfigSubscription = queue->Connect(this, &ZBRouter::OnConfig);
}

ZBRouter::~ZBRouter() = default;

// The setting is kept in a member so that writing a log line needs no configuration lookup; it is
// read again when its own key changes.
void ZBRouter::OnConfig(v::ConfigNotification* notification) {
    if (notification != nullptr && notification->GetKey() == kLogControlPathKey)
        mLogControlPath = ReadLogControlPath(mEnvironment);
}

// --- Routes

void ZBRouter::Clear() {
    // Entries of living controls stay, and their subscriptions with them, so that adding such a
    // control again does not subscribe it twice. Entries whose link has gone null are dropped. The
    // iterator has to come from erase, since the erased one is no longer valid.
    for (auto handled = mHandled.begin(); handled != mHandled.end();)
        handled = handled->second.link->Get() == nullptr ? mHandled.erase(handled) : std::next(handled);
    mMIDITree.Clear();
    mOSCTree.Clear();
    mGamePads.clear();
}

// Files a control's descriptions for receiving and subscribes it for sending. Grids are left out.
// Game pad entries are appended without a check for an existing one, so RemoveControl or Clear has
// to come before the same control is added again.
void ZBRouter::AddControl(ZBControl* control) {
    if (control == nullptr)
        throw Poco::NullPointerException("ZBRouter::AddControl");
    if (control->GetType() == ZBControlType::GRID)
        return;
    // A control is subscribed once; a dead control's entry at the same address is replaced.
    Handled& handled = mHandled[control];
    // The map is keyed by the bare pointer, and a new control may be created at the address of a
    // destroyed one. Comparing the weak link as well tells the two apart: a new entry has no link
    // yet, and a dead control's link no longer gives this pointer.
    if (!handled.link || handled.link->Get() != control) {
        handled.link = std::make_unique<v::Link<ZBControl>>(control);
        handled.subscription = control->GetValueEvent().Connect(this, &ZBRouter::OnValueChanged);
    }
    for (auto& description : control->GetOSCMessages())
        mOSCTree.Insert(description.get(), control);
    for (auto& description : control->GetMIDIMessages())
        mMIDITree.Insert(description.get(), control);
    // The lists are keyed by the description's type at this moment, and OnReceiveGamePad looks
    // them up by the input number. The pair holds a control pointer, not a weak link as the OSC
    // tree does, so it stays until RemoveControl or Clear takes it out.
    for (auto& description : control->GetGamePadMessages())
        mGamePads[static_cast<uint32_t>(description->GetType())].emplace_back(ZBControl::Ptr(control, true),
                                                                              description);
}

// To be called after an edit that changes which messages the description matches; taking it out
// comes before filing it anew, as for OSC below.
void ZBRouter::Rekey(ZBMIDIMessageDesc* description, ZBControl* owner) {
    mMIDITree.Remove(description, owner);
    mMIDITree.Insert(description, owner);
}

// Removal follows the insert path stored at filing time, so it works although the address has
// changed since. With an edit from /a/1 to /a/2 the description is taken out at /a/1 and then
// filed at /a/2. The order matters: Insert refuses a description that is still filed.
void ZBRouter::Rekey(ZBOSCMessageDesc* description, ZBControl* owner) {
    mOSCTree.Remove(description, owner);
    mOSCTree.Insert(description, owner);
}

// Undoes AddControl. It goes through the control's present lists, so a description has to be still
// in its list when this runs.
void ZBRouter::RemoveControl(ZBControl* control) {
    if (control == nullptr)
        throw Poco::NullPointerException("ZBRouter::RemoveControl");
    if (control->GetType() == ZBControlType::GRID)
        return;
    mHandled.erase(control);
    for (auto& description : control->GetOSCMessages())
        mOSCTree.Remove(description.get(), control);
    for (auto& description : control->GetMIDIMessages())
        mMIDITree.Remove(description.get(), control);
    for (auto& description : control->GetGamePadMessages()) {
        // The list is found by the description's present type, which therefore has to be the one
        // it had when it was added.
        auto list = mGamePads.find(static_cast<uint32_t>(description->GetType()));
        if (list == mGamePads.end())
            continue;
        auto& entries = list->second;
        // Takes out all entries of this control in the list at once; a second description of the
        // same type then finds nothing left to remove.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const GamePadEntry& entry) { return entry.first.get() == control; }),
                      entries.end());
    }
}

// --- Triggers

int ZBRouter::GetChangeDirection(const ZBControl& control, const std::string& name) {
    auto it = control.GetValueMap().find(name);
    return it == control.GetValueMap().end() ? 0 : it->second.GetChange();
}

// A description is sent for a change only if its trigger map names the changed key. ANY accepts
// whatever change was made; other conditions have to equal the value's change direction.
bool ZBRouter::IsTriggered(const ZBControl& control, const std::string& name, const ZBTriggerMap& triggers) {
    auto trigger = triggers.find(name);
    if (trigger == triggers.end())
        return false;
    const int32_t condition = trigger->second;
    if (condition == ZBTriggerCondition::ANY)
        return true;
    return condition == GetChangeDirection(control, name);
}

// --- Outgoing

bool ZBRouter::OnValueChanged(void* sender, ZBValueEventData& data) {
    if (mEnvironment.IsEditorShown() || sender == nullptr)
        return true;
    ZBControl& control = *static_cast<ZBControl*>(sender);
    // Sends may run scripts that take the control out of its tree.
    ZBControl::Ptr keep(&control, true);
    // Key and source are copied because the sends below can run scripts, and the loops go on using
    // both afterwards.
    const std::string key = data.key;
    const int32_t source = data.source;
    // A source without a matrix entry sends nothing.
    const auto allows = [this, source](uint32_t bit) {
        // A negative source is not looked up in the matrix and may send by every route. For the
        // others the bounds test comes first, so that the index is valid.
        if (source < 0)
            return true;
        return static_cast<size_t>(source) < mRouting.size() &&
               (mRouting[static_cast<size_t>(source)] & bit) != 0;
    };

    // The lists are read by position afresh at every step: a send may change them. The message
    // being received goes back out only when it feeds back.
    const auto sendEach = [&](auto& list, auto getReceiving, auto send) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The local copy of the entry keeps the description usable during the send even if a
            // script takes it out of the list. The size is read again at each step for the same
            // reason.
            auto description = list[i];
            if (!description->IsEnabled() || !description->IsSend() ||
                !IsTriggered(control, key, description->GetTriggers()))
                continue;
            // Without this test a received message would be echoed to its sender: it sets a value,
            // the value triggers the description, and the description sends. The getter is called
            // at each step, so it gives the description being received at that moment.
            if (description.get() == getReceiving() && !description->IsFeedback())
                continue;
            send(*description);
        }
    };
    if (allows(ROUTE_MIDI))
        sendEach(control.GetMIDIMessages(), &ZBRouter::GetReceivingMIDI,
                 [&](ZBMIDIMessageDesc& description) { SendMIDI(control, description, true); });
    if (allows(ROUTE_OSC))
        sendEach(control.GetOSCMessages(), &ZBRouter::GetReceivingOSC,
                 [&](ZBOSCMessageDesc& description) { SendOSC(control, description, true); });
    if (allows(ROUTE_LOCAL)) {
        // There is no receiving check here: local messages are guarded against loops in SendLocal.
        auto& list = control.GetLocalMessages();
        for (size_t i = 0; i < list.size(); ++i) {
            v::RefPtr<ZBLocalMessageDesc> description = list[i];
            if (!description->IsEnabled() || !IsTriggered(control, key, description->GetTriggers()))
                continue;
            SendLocal(control, *description);
        }
    }
    return true;
}

// Builds the message from the control's present state and passes it to the connections the
// description names.
void ZBRouter::SendMIDI(ZBControl& control, ZBMIDIMessageDesc& description, bool checkDuplicates) {
    const v::MIDIMessage message = ZBControl::MakeMIDIMessage(control, description);
    // The last sent message is kept only when the check is on. A send with checkDuplicates false
    // neither compares nor updates it, so the next checked send compares with the last checked
    // one.
    if (checkDuplicates && description.IsNoDuplicates()) {
        if (message.Equals(description.GetLastSent())) {
            if (ZBConnectionsLog* log = ConnectionsLog())
                log->AddMIDILine(kSkippedDuplicate, Poco::Timestamp());
            return;
        }
        description.SetLastSent(message);
    }
    if (mConnections != nullptr)
        mConnections->SendMIDI(message, description.GetConnections());
}

ZBLocalLogSink* ZBRouter::LocalLog() const {
    return mLocalLog != nullptr ? mLocalLog->GetLocalLog() : nullptr;
}

// Null without connections or without a log on their host; callers test for it before writing a
// line.
ZBConnectionsLog* ZBRouter::ConnectionsLog() const {
    return mConnections != nullptr ? mConnections->GetHost().GetLog() : nullptr;
}

// Writes the message into the one packet buffer the router reuses, then compares and sends it as
// bytes.
void ZBRouter::SendOSC(ZBControl& control, ZBOSCMessageDesc& description, bool checkDuplicates) {
    v::OSCOutboundPacket& packet = *mPacket;
    bool written = false;
    try {
        // A false return means that no message was written, which is logged as an empty address.
        // Running out of room in the fixed-size packet is reported by an exception instead.
        written = ZBControl::WriteOSCMessage(control, description, packet.GetStream());
    } catch (const osc::Exception& e) {
        // A message larger than the packet: it is not sent.
        packet.Clear();
        if (ZBConnectionsLog* log = ConnectionsLog())
            log->AddOSCLine(kDiscardedPrefix + std::string(e.what()), Poco::Timestamp());
        return;
    }
    if (!written) {
        if (ZBConnectionsLog* log = ConnectionsLog())
            log->AddOSCLine(kEmptyAddress, Poco::Timestamp());
        return;
    }
    if (checkDuplicates && description.IsNoDuplicates()) {
        const size_t size = packet.GetSize();
        // The sizes are compared first, so that memcmp never reads past the end of the shorter
        // buffer. The comparison covers the whole message: address, type tags and arguments.
        if (description.GetLastSent().size() == size &&
            std::memcmp(description.GetLastSent().data(), packet.GetData(), size) == 0) {
            if (ZBConnectionsLog* log = ConnectionsLog())
                log->AddOSCLine(kSkippedDuplicate, Poco::Timestamp());
            return;
        }
        description.GetLastSent().assign(packet.GetData(), size);
    }
    if (mConnections != nullptr)
        mConnections->SendOSC(packet, description.GetConnections());
}

// Sets a value or property of the target control from a part of the source control. Setting it can
// trigger further local messages, which come back here before this call returns; the stack of
// descriptions being sent bounds that nesting.
void ZBRouter::SendLocal(ZBControl& control, const ZBLocalMessageDesc& description) {
    ZBControl* target = description.GetTarget();
    if (target == nullptr)
        return;
    // A description that is already being sent further out would only go round the same loop
    // again; a chain deeper than the limit is cut off as well.
    const bool looping =
        std::find(gSendingLocal.begin(), gSendingLocal.end(), &description) != gSendingLocal.end();
    if (looping || gSendingLocal.size() >= static_cast<size_t>(kMaxLocalDepth)) {
        const std::string text =
            looping
                ? Poco::format("Local message of '%s' not sent: it is already being sent (a loop of local "
                               "messages)",
                               control.GetName())
                : Poco::format("Local message of '%s' not sent: local messages nested deeper than %d",
                               control.GetName(), kMaxLocalDepth);
        // The warning goes to the application log and to the script output of the source control,
        // where the author of the document can see it.
        poco_warning(mLogger, text);
        control.GetScriptRuntime().OnPrint("Warning: " + text);
        return;
    }
    gSendingLocal.push_back(&description);
    // The entry is popped on every way out, early returns and exceptions included. An entry left
    // behind would make later sends of this description look like a loop.
    const v::ScopeExit sending([] { gSendingLocal.pop_back(); });
    ZBControl::Ptr keepTarget(target, true);
    // The description may be replaced by a script while its change runs: work on copies.
    const int32_t conversion = description.GetConversion();
    const int32_t destination = description.GetDstType();
    const std::string name = description.GetDstVar();
    const ZBTypedVar value =
        ZBControl::GetMessagePartValue(control, description.GetType(), description.GetValue(), conversion,
                                       description.GetScaleMin(), description.GetScaleMax());
    // Colours and rectangles are not sent as local messages. Since other types return here, the
    // default branches of the switches below can only mean STRING.
    const bool scalar = conversion == ValueType::BOOLEAN || conversion == ValueType::INTEGER ||
                        conversion == ValueType::FLOAT || conversion == ValueType::STRING;
    if (!scalar)
        return;

    // The line is written once the value is set, so that a message set off by this one logs
    // first; it is built before, from the description as it is now.
    ZBLocalLogSink* logView = LocalLog();
    const bool logging = logView != nullptr && logView->IsActive();
    std::string line;

    if (destination == ZBMessagePartSource::VALUE) {
        if (logging)
            line = MakeLocalLine(control, *target, description, value);
        switch (conversion) {
        case ValueType::BOOLEAN:
            target->SetValue<bool>(name, value.ToBool(), ZBValueSource::LOCAL);
            break;
        case ValueType::INTEGER:
            target->SetValue<int32_t>(name, value.ToInt(), ZBValueSource::LOCAL);
            break;
        case ValueType::FLOAT:
            target->SetValue<float>(name, value.ToFloat(), ZBValueSource::LOCAL);
            break;
        default:
            target->SetValue<std::string>(name, value.ToString(), ZBValueSource::LOCAL);
            break;
        }
    } else if (destination == ZBMessagePartSource::PROPERTY) {
        ZBControl* owner = nullptr;
        std::string property;
        int component = -1;
        // The path may lead to a property of another control than the target, so the owner is what
        // gets written and what is kept alive during the change.
        if (!target->ResolvePropertyPath(name, owner, property, component) || owner == nullptr)
            return;
        if (logging)
            line = MakeLocalLine(control, *target, description, value);
        ZBControl::Ptr keepOwner(owner, true);
        switch (conversion) {
        case ValueType::BOOLEAN:
            owner->SetProperty<bool>(property, value.ToBool(), component);
            break;
        case ValueType::INTEGER:
            owner->SetProperty<int32_t>(property, value.ToInt(), component);
            break;
        case ValueType::FLOAT:
            owner->SetProperty<float>(property, value.ToFloat(), component);
            break;
        default:
            owner->SetProperty<std::string>(property, value.ToString(), component);
            break;
        }
    } else {
        return;
    }
    // The page may have been closed by what the change set off.
    if (logging && LocalLog() == logView)
        logView->AddLine(line);
}

std::string ZBRouter::LogName(const ZBControl& control) const {
    return mLogControlPath ? control.GetNamePath("/") : control.GetName();
}

// Builds one log line: source control and part, an arrow, target control and variable, then the
// converted value with its type. The text in brackets after the source part appears only for
// constants, values and properties.
std::string ZBRouter::MakeLocalLine(const ZBControl& source, const ZBControl& target,
                                    const ZBLocalMessageDesc& description, const ZBTypedVar& value) const {
    std::string line =
        "CONTROL(" + LogName(source) + ") " + ZBMessagePartSource::ToString(description.GetType());
    if (description.GetType() == ZBMessagePartSource::CONSTANT ||
        description.GetType() == ZBMessagePartSource::VALUE ||
        description.GetType() == ZBMessagePartSource::PROPERTY)
        line += "(" + description.GetValue() + ")";
    // The three escaped bytes are the UTF-8 form of a right arrow.
    line += " \xE2\x86\x92 CONTROL(" + LogName(target) + ") " +
            ZBMessagePartSource::ToString(description.GetDstType()) + "(" + description.GetDstVar() + ") " +
            ValueType::ToString(description.GetConversion()) + "(";
    switch (description.GetConversion()) {
    case ValueType::BOOLEAN:
        line += value.ToBool() ? "true" : "false";
        break;
    case ValueType::INTEGER:
        line += std::to_string(value.ToInt());
        break;
    case ValueType::FLOAT: {
        // A stream prints a float in short form, 0.5 as "0.5", where std::to_string would give
        // "0.500000".
        std::ostringstream text;
        text << value.ToFloat();
        line += text.str();
        break;
    }
    default:
        line += value.ToString();
        break;
    }
    return line + ")";
}

// --- Incoming

ZBMIDIMessageDesc* ZBRouter::GetReceivingMIDI() {
    return gReceivingMIDI.get();
}

ZBOSCMessageDesc* ZBRouter::GetReceivingOSC() {
    return gReceivingOSC.get();
}

// Offers the message to the root control's script first; a true result ends the handling.
// Otherwise each matching route is checked, offered to its own control's script and, if that does
// not take it, applied.
void ZBRouter::OnReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message,
                             const ZBConnectionBits<10>& arrival) {
    const ZBControlEnvironment& environment = mEnvironment;
    if (message.isNull() || environment.IsEditorShown())
        return;
    ZBControl::Ptr root(mRoot.Get(), true);
    if (root.isNull())
        return;
    const v::MIDIMessage& midi = *message;
    const auto pushMessage = [&midi](lua_State* L) { ZBControl::MIDIMessageToLua(midi, L); };

    if (root->GetScriptRuntime().HasCallback(ZBScript::ON_RECEIVE_MIDI) &&
        root->GetScriptRuntime().CallReceive(ZBScript::ON_RECEIVE_MIDI, pushMessage, arrival))
        return;

    // The routes are collected into a list of their own before any script runs, so changes that
    // scripts make to the tree do not disturb the loop.
    ZBMIDITree::Result routes = mMIDITree.Find(midi);
    for (ZBMIDITree::Pair& route : routes) {
        ZBControl& control = *route.first;
        const ZBMIDIMessageDesc& description = *route.second;
        // Named as the one being received also when the step is left by an exception.
        const v::ScopedValue<v::RefPtr<ZBMIDIMessageDesc>> receiving(gReceivingMIDI, route.second);
        if (!description.IsEnabled() || !description.IsReceive())
            continue;
        // One connection in common between the description and the arrival is enough.
        if (!(description.GetConnections() & arrival).Any())
            continue;
        ZBScript& script = control.GetScriptRuntime();
        if (script.HasCallback(ZBScript::ON_RECEIVE_MIDI) &&
            script.CallReceive(ZBScript::ON_RECEIVE_MIDI, pushMessage, arrival))
            continue;
        ApplyMIDI(control, description, midi);
    }
}

void ZBRouter::ApplyMIDI(ZBControl& control, const ZBMIDIMessageDesc& description,
                         const v::MIDIMessage& message) {
    // The slot of the description's kind that carries the value.
    const int slot = ZBMIDIMessageDesc::GetValueSlot(description.GetMessage().GetType());
    const ZBMIDIMessageValue& value = description.GetValues()[static_cast<size_t>(slot)];
    if (value.type != ZBMessagePartSource::VALUE && value.type != ZBMessagePartSource::PROPERTY)
        return;
    const int32_t fields[3] = {message.GetChannel(), message.GetData1(), message.GetData2()};
    // The fields are read as unsigned numbers, as the bytes they stand for.
    const float v = static_cast<float>(static_cast<uint32_t>(fields[slot]));
    float x = 0.0f;
    // With a scale of 0 to 127, a data byte of 127 gives 1 and a byte of 64 gives about 0.504.
    if (!Rescale(v, static_cast<float>(value.scaleMin), static_cast<float>(value.scaleMax), x))
        return;
    if (value.type == ZBMessagePartSource::VALUE) {
        // While the control is being touched, an incoming message does not move its value.
        // Properties are still set, since this test applies to values alone.
        if (control.GetTouchCount() != 0)
            return;
        control.SetValue<float>(value.key, x, ZBValueSource::MIDI);
        return;
    }
    ZBControl* owner = nullptr;
    std::string name;
    int component = -1;
    if (control.ResolvePropertyPath(value.key, owner, name, component) && owner != nullptr)
        owner->SetProperty<float>(name, x, component);
}

void ZBRouter::OnReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                            const ZBConnectionBits<10>& arrival) {
    const ZBControlEnvironment& environment = mEnvironment;
    if (message.isNull() || environment.IsEditorShown())
        return;
    ZBControl::Ptr root(mRoot.Get(), true);
    if (root.isNull())
        return;
    const osc::ReceivedMessage& osc = message->GetMessage();
    const auto pushMessage = [&osc](lua_State* L) { ZBControl::OSCMessageToLua(osc, L); };

    if (root->GetScriptRuntime().HasCallback(ZBScript::ON_RECEIVE_OSC) &&
        root->GetScriptRuntime().CallReceive(ZBScript::ON_RECEIVE_OSC, pushMessage, arrival))
        return;

    const char* address = osc.AddressPattern();
    // The address may hold wildcards, so one message can reach several routes. A null address is
    // searched as an empty one, which finds none.
    ZBOSCTree::Result routes = mOSCTree.Find(address != nullptr ? address : "");
    for (ZBOSCTree::Pair& route : routes) {
        ZBControl& control = *route.first;
        const ZBOSCMessageDesc& description = *route.second;
        const v::ScopedValue<v::RefPtr<ZBOSCMessageDesc>> receiving(gReceivingOSC, route.second);
        if (!description.IsEnabled() || !description.IsReceive() ||
            !(description.GetConnections() & arrival).Any())
            continue;
        ZBScript& script = control.GetScriptRuntime();
        if (script.HasCallback(ZBScript::ON_RECEIVE_OSC) &&
            script.CallReceive(ZBScript::ON_RECEIVE_OSC, pushMessage, arrival))
            continue;
        // Description argument n takes message argument n. The description is read afresh at
        // each step: scripts run by a value change may edit it.
        auto argument = osc.ArgumentsBegin();
        // The shorter of the two lists sets the end: surplus message arguments are ignored, and
        // surplus description arguments leave their targets unchanged.
        for (size_t n = 0; n < description.GetArguments().size() && argument != osc.ArgumentsEnd();
             ++n, ++argument) {
            // A copy, since applying the part can run a script that edits the argument list it
            // came from.
            const ZBOSCMessagePart part = description.GetArguments()[n];
            ApplyOSCArgument(control, part, *argument);
        }
    }
}

void ZBRouter::ApplyOSCArgument(ZBControl& control, const ZBOSCMessagePart& part,
                                const osc::ReceivedMessageArgument& argument) {
    // A part of another kind sets nothing, but its message argument has been used up: the caller
    // steps both lists together.
    if (part.type != ZBMessagePartSource::VALUE && part.type != ZBMessagePartSource::PROPERTY)
        return;
    const auto ignoredTag = [&]() {
        if (mLogger.debug()) {
            poco_debug(mLogger, std::string("OnReceiveOSC: Ignored type tag: ") + argument.TypeTag());
        }
    };

    if (part.type == ZBMessagePartSource::VALUE) {
        if (control.GetTouchCount() != 0)
            return;
        auto it = control.GetValueMap().find(part.value);
        if (it == control.GetValueMap().end())
            return;
        const int32_t target = it->second.GetType();
        // When this is false, neither side is numeric and the working type is the target's own.
        // When it is true, the working type is INTEGER or FLOAT, so the cell can be read as a
        // float for rescaling.
        const bool scaling = IsNumericType(target) || IsNumericType(part.conversion);
        const int32_t working = WorkingType(target, part.conversion);
        ZBTypedVar incoming;
        if (!ReadArgument(argument, incoming)) {
            ignoredTag();
            return;
        }
        ZBTypedVar converted;
        // A text argument "64" for a FLOAT value is read as 64 and then rescaled like a number; a
        // text that is no number leaves the value as it was.
        if (!Convert(incoming, working, converted))
            return;
        ZBControlValue temporary(static_cast<ValueType::Type>(working));
        temporary.SetUnbounded();
        if (scaling) {
            float scaled = 0.0f;
            if (!Rescale(converted.ToFloat(), part.scaleMin, part.scaleMax, scaled))
                return;
            temporary.Set(scaled);
        } else {
            // Reached only without scaling, so INTEGER and FLOAT cannot occur here and the default
            // branch just ends the call.
            switch (working) {
            case ValueType::BOOLEAN:
                temporary.Set(converted.ToBool());
                break;
            case ValueType::STRING:
                temporary.Set(converted.ToString());
                break;
            case ValueType::COLOR: {
                // Whole colours and rectangles are set through their own setters: copying
                // between value objects leaves them alone.
                v::ColorRGBA color;
                if (converted.GetColor(color))
                    control.SetValue<v::ColorRGBA>(part.value, color, ZBValueSource::OSC);
                return;
            }
            case ValueType::RECTANGLE: {
                v::Rectangle<float> rectangle;
                if (converted.GetRectangle(rectangle))
                    control.SetValue<v::Rectangle<float>>(part.value, rectangle, ZBValueSource::OSC);
                return;
            }
            default:
                return;
            }
        }
        control.SetValue(part.value, temporary, ZBValueSource::OSC);
        return;
    }

    ZBControl* owner = nullptr;
    std::string name;
    int component = -1;
    if (!control.ResolvePropertyPath(part.value, owner, name, component) || owner == nullptr)
        return;
    auto property = owner->GetProperties().find(name);
    if (property == owner->GetProperties().end())
        return;
    // The type asked for is that of the addressed component, which may differ from the type of the
    // whole property.
    const int32_t target = property->second.GetType(component);
    const bool scaling = IsNumericType(target) || IsNumericType(part.conversion);
    const int32_t working = WorkingType(target, part.conversion);
    ZBTypedVar incoming;
    if (!ReadArgument(argument, incoming)) {
        ignoredTag();
        return;
    }
    ZBTypedVar temporary;
    if (!Convert(incoming, working, temporary))
        return;
    if (scaling) {
        float scaled = 0.0f;
        if (!Rescale(temporary.ToFloat(), part.scaleMin, part.scaleMax, scaled))
            return;
        // Unlike the value branch above, the converted cell is reused for the result; its bounds
        // were already opened by Convert.
        temporary.Set(scaled);
    }
    SetPropertyFrom(*owner, name, component, temporary, true);
}

// The first parameter is not used. The root script may take the input before the routes for this
// input number are looked up.
void ZBRouter::OnReceiveGamePad(int32_t, int32_t input, float value, const ZBConnectionBits<4>& arrival) {
    const ZBControlEnvironment& environment = mEnvironment;
    if (environment.IsEditorShown())
        return;
    ZBControl::Ptr root(mRoot.Get(), true);
    if (root.isNull())
        return;

    if (root->GetScriptRuntime().HasCallback(ZBScript::ON_RECEIVE_GAMEPAD) &&
        root->GetScriptRuntime().CallReceiveGamePad(ZBScript::ON_RECEIVE_GAMEPAD, input, value, arrival))
        return;

    auto list = mGamePads.find(static_cast<uint32_t>(input));
    if (list == mGamePads.end())
        return;
    // A copy: value changes may regenerate grid cells, which changes the map.
    std::vector<GamePadEntry> routes = list->second;
    // There is no receive flag to test for game pad descriptions: being enabled and sharing a
    // connection with the arrival is enough.
    for (GamePadEntry& route : routes) {
        ZBControl& control = *route.first;
        const ZBGamePadMessageDesc& description = *route.second;
        if (!description.IsEnabled() || !(description.GetConnections() & arrival).Any())
            continue;
        ZBScript& script = control.GetScriptRuntime();
        if (script.HasCallback(ZBScript::ON_RECEIVE_GAMEPAD) &&
            script.CallReceiveGamePad(ZBScript::ON_RECEIVE_GAMEPAD, input, value, arrival))
            return;
        ApplyGamePad(control, description, value);
    }
}

void ZBRouter::ApplyGamePad(ZBControl& control, const ZBGamePadMessageDesc& description, float value) {
    float x = 0.0f;
    // An axis running from -1 to 1 and resting at 0 gives (0 + 1) / 2 = 0.5.
    if (!Rescale(value, description.GetScaleMin(), description.GetScaleMax(), x))
        return;
    if (description.GetTargetType() == ZBMessagePartSource::VALUE) {
        // Input is dropped while the control is touched, and also when the control has no value of
        // that name.
        if (control.GetTouchCount() != 0 || !control.HasValue(description.GetTargetVar()))
            return;
        // The scaled number is stored in a cell of the description's conversion type, and SetValue
        // gets that cell, not the bare float.
        ZBControlValue temporary(description.GetConversion());
        temporary.SetUnbounded();
        temporary.Set(x);
        control.SetValue(description.GetTargetVar(), temporary, ZBValueSource::GAMEPAD);
        return;
    }
    if (description.GetTargetType() != ZBMessagePartSource::PROPERTY)
        return;
    ZBControl* owner = nullptr;
    std::string name;
    int component = -1;
    if (!control.ResolvePropertyPath(description.GetTargetVar(), owner, name, component) || owner == nullptr)
        return;
    ZBTypedVar temporary(description.GetConversion());
    RemoveBounds(temporary);
    temporary.Set(x);
    // With whole objects not allowed, a conversion to COLOR or RECTANGLE leaves the property
    // unchanged.
    SetPropertyFrom(*owner, name, component, temporary, false);
}
