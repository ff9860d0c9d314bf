/*
 * Turns the MIDI, OSC, local and gamepad messages of a control into JSON and reads edits of them
 * back. For output, a message form is built from shared sub-forms, an entry adds position and
 * display text to it, and a list collects the entries in order. For input, the Apply functions
 * patch the message they are given: an absent field keeps its stored value, while connections,
 * triggers and message parts are replaced as a whole. Fields are written as they are read, so
 * after an error the message may hold part of the edit and must not be used further.
 */
#include "mcp/ZBMCPMessageForms.h"

#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPServer.h"
#include "v_base/v_Text.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_midi/v_MIDIMessageType.h"

#include <cctype>

namespace {

using Object = ZBMCPMessageForms::Object;
using Array = ZBMCPMessageForms::Array;
using S = ZBMCPServer;

// The five flags shared by MIDI and OSC descriptions, in the order of the forms.
template <typename Desc>
void WriteFlags(const Desc& message, Object object) {
    // The object is a shared pointer, so although it is passed by value the caller's object is the
    // one filled.
    object->set("enabled", message.IsEnabled());
    object->set("send", message.IsSend());
    object->set("receive", message.IsReceive());
    object->set("feedback", message.IsFeedback());
    object->set("noDuplicates", message.IsNoDuplicates());
}

// Each flag falls back on its present state, so an input naming only "send" leaves the other four
// alone. Local and gamepad messages carry just "enabled" and read it themselves.
template <typename Desc>
void ReadFlags(const Object& object, Desc& message) {
    message.SetEnabled(S::GetBool(object, "enabled", message.IsEnabled()));
    message.SetSend(S::GetBool(object, "send", message.IsSend()));
    message.SetReceive(S::GetBool(object, "receive", message.IsReceive()));
    message.SetFeedback(S::GetBool(object, "feedback", message.IsFeedback()));
    message.SetNoDuplicates(S::GetBool(object, "noDuplicates", message.IsNoDuplicates()));
}

// Bits count from 0 but connections are numbered from 1 in JSON: bits 0 and 2 set give [1, 3].
// With none set the array is empty, not absent.
template <size_t N>
Array WriteConnections(const ZBConnectionBits<N>& connections) {
    Array array(new Poco::JSON::Array());
    for (size_t i = 0; i < N; ++i) {
        if (connections.Get(i))
            array->add(static_cast<int32_t>(i + 1));
    }
    return array;
}

// Reads the numbers WriteConnections writes. The list replaces the stored set rather than adding
// to it; the order of the numbers is of no account and a repeated one sets the same bit again.
template <size_t N>
void ReadConnectionList(const Object& object, ZBConnectionBits<N>& connections) {
    if (!S::HasArgument(object, "connections"))
        return;
    const Array list = S::GetArray(object, "connections");
    ZBConnectionBits<N> read;
    for (size_t i = 0; i < list->size(); ++i) {
        const int32_t number = S::ToInt(list->get(static_cast<unsigned>(i)), "connections");
        // Checked while still signed and before 1 is taken off: a 0 would otherwise turn into a
        // huge bit index. With N at 10, the number 10 sets bit 9 and 11 is refused.
        if (number < 1 || number > static_cast<int32_t>(N))
            throw ZBMCPError("Invalid connection " + std::to_string(number) + ", valid range [1, " +
                             std::to_string(N) + "]");
        read.Set(static_cast<size_t>(number - 1), true);
    }
    // Assigned only once the whole list has been read, so a bad number leaves the stored
    // connections as they were.
    connections = read;
}

// The system-exclusive bytes of a "sysex" text: two hexadecimal digits a byte, the form the MIDI
// editor shows and takes. As in its field, any character other than a letter, a digit or '_'
// separates; any other text is refused whole.
std::string ReadSysex(const Poco::Dynamic::Var& value) {
    const std::string text = S::ToString(value, "sysex");
    std::string digits;
    digits.reserve(text.size());
    // Separators are dropped before the digits are paired, so "F0 7E-7F" becomes "F07E7F", and "F
    // 0" is the one byte F0. Letters beyond F and '_' are kept on purpose, so that the digit check
    // below refuses them: "0xF0" fails at its 'x' instead of being read without it.
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            digits.push_back(c);
    }
    // Gives 0 to 15 for a hexadecimal digit in either case and -1 for anything else; 'f' is 5
    // places after 'a', hence 15.
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    };
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = digit(digits[i]);
        // An odd digit count leaves the last digit without a partner; the -1 then refuses the
        // whole text, so "F07" is an error, not one byte and a rest. An empty text never enters
        // the loop and gives no bytes.
        const int low = i + 1 < digits.size() ? digit(digits[i + 1]) : -1;
        if (high < 0 || low < 0)
            throw ZBMCPError("Invalid value for 'sysex': " + S::ToJSONText(value));
        // "F0" gives 15 * 16 + 0 = 240.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// The entry form of any kind: the output form, its position and its display text.
Object Entry(Object object, int32_t index, const std::string& description) {
    // Adds the two keys to the object it was given and returns that same object, not a copy.
    object->set("index", index);
    object->set("description", description);
    return object;
}

// Works for any list whose elements can be dereferenced to a message. The index passed to the
// writer counts from 0 and becomes the entry's "index".
template <typename List, typename Write>
Array WriteList(const List& messages, Write write) {
    Array array(new Poco::JSON::Array());
    for (size_t i = 0; i < messages.size(); ++i)
        array->add(write(*messages[i], static_cast<int32_t>(i)));
    return array;
}

} // namespace

// --- Output, entry and list forms

Object ZBMCPMessageForms::MIDIMessageToJSON(const ZBMIDIMessageDesc& message) {
    Object object = S::NewObject();
    WriteFlags(message, object);
    object->set("connections", ConnectionsToJSON(message.GetConnections()));
    object->set("triggers", TriggersToJSON(message.GetTriggers()));
    const v::MIDIMessage& midi = message.GetMessage();
    Object body = S::NewObject();
    body->set("type", v::MIDIMessageType::ToString(midi.GetType()));
    // Written as the stored number, in the same 0 to 15 count that ApplyMIDIMessageJSON accepts,
    // so an answer can be sent back without shifting it.
    body->set("channel", static_cast<uint32_t>(midi.GetChannel()));
    body->set("data1", static_cast<uint32_t>(midi.GetData1()));
    body->set("data2", static_cast<uint32_t>(midi.GetData2()));
    // The key is left out when there are no bytes. On input an absent "sysex" keeps the stored
    // bytes, so clearing them takes an empty text.
    if (!midi.GetSysex().empty())
        body->set("sysex", v::BytesToHexString(midi.GetSysex()));
    object->set("message", body);
    Object values = S::NewObject();
    // The order of the names must match the indexes of GetValues(): 0 is the channel, 1 is data1
    // and 2 is data2, as ApplyMIDIMessageJSON also has it.
    const char* const slots[] = {"channel", "data1", "data2"};
    for (size_t i = 0; i < 3; ++i)
        values->set(slots[i], MIDIValueSlotToJSON(message.GetValues()[i]));
    object->set("values", values);
    return object;
}

Object ZBMCPMessageForms::OSCMessageToJSON(const ZBOSCMessageDesc& message) {
    Object object = S::NewObject();
    WriteFlags(message, object);
    object->set("connections", ConnectionsToJSON(message.GetConnections()));
    object->set("triggers", TriggersToJSON(message.GetTriggers()));
    // The path is a list of parts just like the arguments, not a plain text, so both use the same
    // form.
    object->set("path", MessagePartsToJSON(message.GetPath()));
    object->set("arguments", MessagePartsToJSON(message.GetArguments()));
    return object;
}

Object ZBMCPMessageForms::LocalMessageToJSON(const ZBLocalMessageDesc& message) {
    Object object = S::NewObject();
    object->set("enabled", message.IsEnabled());
    object->set("triggers", TriggersToJSON(message.GetTriggers()));
    object->set("type", ZBMessagePartSource::ToString(message.GetType()));
    object->set("value", message.GetValue());
    object->set("conversion", ValueType::ToString(message.GetConversion()));
    object->set("scaleMin", message.GetScaleMin());
    object->set("scaleMax", message.GetScaleMax());
    // A linked target takes precedence and its present ID is reported; the ID text kept in the
    // message is used only while no target is linked.
    const ZBControl* target = message.GetTarget();
    object->set("dstID", target != nullptr ? target->GetID() : message.GetDstID());
    object->set("dstType", ZBMessagePartSource::ToString(message.GetDstType()));
    object->set("dstVar", message.GetDstVar());
    return object;
}

// Unlike the other three kinds this form has no triggers, and its connections come from a set of
// four instead of ten.
Object ZBMCPMessageForms::GamePadMessageToJSON(const ZBGamePadMessageDesc& message) {
    Object object = S::NewObject();
    object->set("enabled", message.IsEnabled());
    object->set("connections", GamePadConnectionsToJSON(message.GetConnections()));
    object->set("type", v::GamePadInput::ToString(message.GetType()));
    object->set("conversion", ValueType::ToString(message.GetConversion()));
    object->set("scaleMin", message.GetScaleMin());
    object->set("scaleMax", message.GetScaleMax());
    object->set("targetType", ZBMessagePartSource::ToString(message.GetTargetType()));
    object->set("targetVar", message.GetTargetVar());
    return object;
}

Object ZBMCPMessageForms::MIDIMessageEntryToJSON(const ZBControl& control, const ZBMIDIMessageDesc& message,
                                                 int32_t index) {
    // The description of a MIDI or OSC message is made with the control at hand; those of local
    // and gamepad messages below need none, so their control parameter stays unnamed.
    return Entry(MIDIMessageToJSON(message), index, message.ToString(&control));
}

Object ZBMCPMessageForms::OSCMessageEntryToJSON(const ZBControl& control, const ZBOSCMessageDesc& message,
                                                int32_t index) {
    return Entry(OSCMessageToJSON(message), index, message.ToString(&control));
}

Object ZBMCPMessageForms::LocalMessageEntryToJSON(const ZBControl&, const ZBLocalMessageDesc& message,
                                                  int32_t index) {
    return Entry(LocalMessageToJSON(message), index, message.ToString());
}

Object ZBMCPMessageForms::GamePadMessageEntryToJSON(const ZBControl&, const ZBGamePadMessageDesc& message,
                                                    int32_t index) {
    return Entry(GamePadMessageToJSON(message), index, message.ToString());
}

Array ZBMCPMessageForms::MIDIMessagesToJSON(const ZBControl& control) {
    // The control is captured by reference, which is enough because WriteList calls the lambda
    // before it returns.
    return WriteList(control.GetMIDIMessages(), [&](const ZBMIDIMessageDesc& message, int32_t index) {
        return MIDIMessageEntryToJSON(control, message, index);
    });
}

Array ZBMCPMessageForms::OSCMessagesToJSON(const ZBControl& control) {
    return WriteList(control.GetOSCMessages(), [&](const ZBOSCMessageDesc& message, int32_t index) {
        return OSCMessageEntryToJSON(control, message, index);
    });
}

Array ZBMCPMessageForms::LocalMessagesToJSON(const ZBControl& control) {
    return WriteList(control.GetLocalMessages(), [&](const ZBLocalMessageDesc& message, int32_t index) {
        return LocalMessageEntryToJSON(control, message, index);
    });
}

Array ZBMCPMessageForms::GamePadMessagesToJSON(const ZBControl& control) {
    return WriteList(control.GetGamePadMessages(), [&](const ZBGamePadMessageDesc& message, int32_t index) {
        return GamePadMessageEntryToJSON(control, message, index);
    });
}

// --- Input forms

void ZBMCPMessageForms::ApplyMIDIMessageJSON(const ZBDocument::Ptr&, const Object& object,
                                             ZBMIDIMessageDesc& message) {
    // These three write straight into the message, before "message" and "values" are looked at; an
    // error in a later field does not take them back.
    ReadFlags(object, message);
    ReadConnections(object, message.GetConnections());
    ReadTriggers(object, message.GetTriggers());
    if (S::HasArgument(object, "message")) {
        const Object body = S::GetObject(object, "message");
        // A reference into the message being edited, which supplies every field the input leaves
        // out. All reads through it must come before SetMessage replaces what it refers to.
        const v::MIDIMessage& stored = message.GetMessage();
        const int32_t type = S::HasArgument(body, "type")
                                 ? ParseMIDIMessageType(body->get("type"), "message.type")
                                 : stored.GetType();
        // Read as unsigned, so one upper bound is enough for the check. An absent channel takes
        // the stored one and passes through the same check.
        const uint32_t channel = S::GetUInt(body, "channel", static_cast<uint32_t>(stored.GetChannel()));
        if (channel > 15)
            throw ZBMCPError("Invalid MIDI channel " + std::to_string(channel) + ", valid range [0, 15]");
        const uint32_t data1 = S::GetUInt(body, "data1", static_cast<uint32_t>(stored.GetData1()));
        const uint32_t data2 = S::GetUInt(body, "data2", static_cast<uint32_t>(stored.GetData2()));
        const std::string sysex =
            S::HasArgument(body, "sysex") ? ReadSysex(body->get("sysex")) : stored.GetSysex();
        // The constructor takes the channel before the type, the reverse of the JSON order; both
        // are int32_t, so swapping them would still compile.
        v::MIDIMessage rebuilt(static_cast<int32_t>(channel), type, static_cast<int32_t>(data1),
                               static_cast<int32_t>(data2));
        // The constructor is given no system-exclusive bytes, so without this call an edit of,
        // say, only data1 would lose the stored ones.
        rebuilt.SetSysex(sysex);
        message.SetMessage(rebuilt);
    }
    // The slots are patched one by one: naming only "data1" leaves the channel and data2 slots as
    // they are.
    if (S::HasArgument(object, "values")) {
        const Object values = S::GetObject(object, "values");
        ReadMIDIValueSlot(values, "channel", message.GetValues()[0]);
        ReadMIDIValueSlot(values, "data1", message.GetValues()[1]);
        ReadMIDIValueSlot(values, "data2", message.GetValues()[2]);
    }
}

void ZBMCPMessageForms::ApplyOSCMessageJSON(const ZBDocument::Ptr&, const Object& object,
                                            ZBOSCMessageDesc& message) {
    // Flags, connections and triggers follow the same rules as for MIDI, but "path" and
    // "arguments" are lists replaced whole: to change one part, the input must carry all of them.
    ReadFlags(object, message);
    ReadConnections(object, message.GetConnections());
    ReadTriggers(object, message.GetTriggers());
    ReadMessageParts(object, "path", message.GetPath());
    ReadMessageParts(object, "arguments", message.GetArguments());
}

void ZBMCPMessageForms::ApplyLocalMessageJSON(const ZBDocument::Ptr& document, const Object& object,
                                              ZBLocalMessageDesc& message) {
    message.SetEnabled(S::GetBool(object, "enabled", message.IsEnabled()));
    ReadTriggers(object, message.GetTriggers());
    // Enumerations are parsed only when given, whereas the plain fields below are always set and
    // fall back on their own stored value.
    if (S::HasArgument(object, "type"))
        message.SetType(ParseMessagePartSource(object->get("type"), "type"));
    if (S::HasArgument(object, "conversion"))
        message.SetConversion(ParseValueType(object->get("conversion"), "conversion"));
    if (S::HasArgument(object, "dstType"))
        message.SetDstType(ParseMessagePartSource(object->get("dstType"), "dstType"));
    message.SetValue(S::GetString(object, "value", message.GetValue()));
    message.SetScaleMin(S::GetFloat(object, "scaleMin", message.GetScaleMin()));
    message.SetScaleMax(S::GetFloat(object, "scaleMax", message.GetScaleMax()));
    message.SetDstVar(S::GetString(object, "dstVar", message.GetDstVar()));
    // Tests has() and not HasArgument, so that a key holding null still gets in here; an absent
    // key leaves the target alone.
    if (object->has("dstID")) {
        // Null clears the target here, unlike every other key, where null keeps the field.
        const std::string id = S::GetString(object, "dstID", std::string());
        message.SetTarget(id.empty() ? nullptr : S::FindControl(document, id).get());
        // Emptied whether a target was set or cleared. LocalMessageToJSON falls back on this text
        // when there is no target, so an old ID left here would show up again after a clear.
        message.SetDstID(std::string());
    }
}

void ZBMCPMessageForms::ApplyGamePadMessageJSON(const ZBDocument::Ptr&, const Object& object,
                                                ZBGamePadMessageDesc& message) {
    message.SetEnabled(S::GetBool(object, "enabled", message.IsEnabled()));
    // Uses the four-wide reader, so connection 5, valid for MIDI and OSC, is refused here.
    ReadGamePadConnections(object, message.GetConnections());
    if (S::HasArgument(object, "type"))
        message.SetType(ParseGamePadInput(object->get("type"), "type"));
    if (S::HasArgument(object, "conversion"))
        message.SetConversion(ParseValueType(object->get("conversion"), "conversion"));
    if (S::HasArgument(object, "targetType"))
        message.SetTargetType(ParseMessagePartSource(object->get("targetType"), "targetType"));
    message.SetScaleMin(S::GetFloat(object, "scaleMin", message.GetScaleMin()));
    message.SetScaleMax(S::GetFloat(object, "scaleMax", message.GetScaleMax()));
    message.SetTargetVar(S::GetString(object, "targetVar", message.GetTargetVar()));
}

// --- Shared sub-forms

Array ZBMCPMessageForms::ConnectionsToJSON(const ZBConnectionBits<10>& connections) {
    return WriteConnections(connections);
}

Array ZBMCPMessageForms::GamePadConnectionsToJSON(const ZBConnectionBits<4>& connections) {
    return WriteConnections(connections);
}

// The width of the set fixes the range that is accepted and named in the error, here [1, 10].
void ZBMCPMessageForms::ReadConnections(const Object& object, ZBConnectionBits<10>& connections) {
    ReadConnectionList(object, connections);
}

void ZBMCPMessageForms::ReadGamePadConnections(const Object& object, ZBConnectionBits<4>& connections) {
    ReadConnectionList(object, connections);
}

// One key for each trigger in the map, with the name of its condition as the value.
Object ZBMCPMessageForms::TriggersToJSON(const ZBTriggerMap& triggers) {
    Object object = S::NewObject();
    for (const auto& [name, condition] : triggers)
        object->set(name, ZBTriggerCondition::ToString(condition));
    return object;
}

void ZBMCPMessageForms::ReadTriggers(const Object& object, ZBTriggerMap& triggers) {
    if (!S::HasArgument(object, "triggers"))
        return;
    const Object given = S::GetObject(object, "triggers");
    // Read into a map of its own and assigned at the end: triggers the input does not name are
    // gone afterwards, and a bad condition leaves the stored map untouched.
    ZBTriggerMap read;
    // The field name passed on carries the trigger's own name, so that with several triggers given
    // the error can tell which one was bad.
    for (const auto& [name, value] : *given)
        read[name] = ParseTriggerCondition(value, "triggers." + name);
    triggers = read;
}

Object ZBMCPMessageForms::MIDIValueSlotToJSON(const ZBMIDIMessageValue& slot) {
    Object object = S::NewObject();
    object->set("type", ZBMessagePartSource::ToString(slot.type));
    object->set("key", slot.key);
    object->set("scaleMin", slot.scaleMin);
    object->set("scaleMax", slot.scaleMax);
    return object;
}

// Patches the slot in place: absent fields keep what the slot holds, unlike the parts of
// ReadMessageParts, which start from fixed defaults. The scale bounds are unsigned whole numbers
// here, while those of message parts are floats.
void ZBMCPMessageForms::ReadMIDIValueSlot(const Object& values, const std::string& slotName,
                                          ZBMIDIMessageValue& slot) {
    if (!S::HasArgument(values, slotName))
        return;
    const Object given = S::GetObject(values, slotName);
    if (S::HasArgument(given, "type"))
        slot.type = ParseMessagePartSource(given->get("type"), slotName + ".type");
    slot.key = S::GetString(given, "key", slot.key);
    slot.scaleMin = S::GetUInt(given, "scaleMin", slot.scaleMin);
    slot.scaleMax = S::GetUInt(given, "scaleMax", slot.scaleMax);
}

Object ZBMCPMessageForms::MessagePartToJSON(const ZBOSCMessagePart& part) {
    Object object = S::NewObject();
    object->set("type", ZBMessagePartSource::ToString(part.type));
    object->set("value", part.value);
    object->set("conversion", ValueType::ToString(part.conversion));
    object->set("scaleMin", part.scaleMin);
    object->set("scaleMax", part.scaleMax);
    return object;
}

// The order of the array is the order of the parts, and ReadMessageParts keeps it when reading
// them back.
Array ZBMCPMessageForms::MessagePartsToJSON(const std::vector<ZBOSCMessagePart>& parts) {
    Array array(new Poco::JSON::Array());
    for (const ZBOSCMessagePart& part : parts)
        array->add(MessagePartToJSON(part));
    return array;
}

void ZBMCPMessageForms::ReadMessageParts(const Object& object, const std::string& listName,
                                         std::vector<ZBOSCMessagePart>& parts) {
    if (!S::HasArgument(object, listName))
        return;
    const Array list = S::GetArray(object, listName);
    std::vector<ZBOSCMessagePart> read;
    for (size_t i = 0; i < list->size(); ++i) {
        const Poco::Dynamic::Var element = list->get(static_cast<unsigned>(i));
        // Tested before extract, which throws Poco's own exception on a type mismatch. A text, a
        // number, a null or a nested array in the list is refused with an error that names the
        // list.
        if (element.type() != typeid(Object))
            throw ZBMCPError("Invalid value in '" + listName + "', expected objects");
        const Object given = element.extract<Object>();
        // Each part starts from these defaults, not from the stored part at the same index. An
        // element holding only "value": "abc" therefore becomes a constant with that text, FLOAT
        // conversion and a scale from 0 to 1, whatever stood there before.
        ZBOSCMessagePart part(ZBMessagePartSource::CONSTANT, std::string(), ValueType::FLOAT, 0.0f, 1.0f);
        if (S::HasArgument(given, "type"))
            part.type = ParseMessagePartSource(given->get("type"), listName + ".type");
        if (S::HasArgument(given, "conversion"))
            part.conversion = ParseValueType(given->get("conversion"), listName + ".conversion");
        part.value = S::GetString(given, "value", part.value);
        part.scaleMin = S::GetFloat(given, "scaleMin", part.scaleMin);
        part.scaleMax = S::GetFloat(given, "scaleMax", part.scaleMax);
        read.push_back(part);
    }
    // Reached only when every element was good, so a bad one leaves the stored list complete.
    parts = read;
}

// --- Enumeration readers

ZBMessagePartSource::Type ZBMCPMessageForms::ParseMessagePartSource(const Poco::Dynamic::Var& value,
                                                                    const std::string& field) {
    // Passes the same ToString that the output forms write with, so one set of names serves both
    // directions. The field is the caller's path to the value, such as "path.type" or
    // "data1.type".
    return ZBMCPForms::ParseMember<ZBMessagePartSource::Type>(value, field, &ZBMessagePartSource::FromString,
                                                              &ZBMessagePartSource::ToString);
}

ValueType::Type ZBMCPMessageForms::ParseValueType(const Poco::Dynamic::Var& value, const std::string& field) {
    return ZBMCPForms::ParseMember<ValueType::Type>(value, field, &ValueType::FromString,
                                                    &ValueType::ToString);
}

ZBTriggerCondition::Type ZBMCPMessageForms::ParseTriggerCondition(const Poco::Dynamic::Var& value,
                                                                  const std::string& field) {
    return ZBMCPForms::ParseMember<ZBTriggerCondition::Type>(value, field, &ZBTriggerCondition::FromString,
                                                             &ZBTriggerCondition::ToString);
}

int32_t ZBMCPMessageForms::ParseMIDIMessageType(const Poco::Dynamic::Var& value, const std::string& field) {
    // MIDI message types are handled as a plain int32_t, not as an enumeration type like the
    // others, hence the different template argument.
    return ZBMCPForms::ParseMember<int32_t>(value, field, &v::MIDIMessageType::FromString,
                                            &v::MIDIMessageType::ToString);
}

v::GamePadInput::Type ZBMCPMessageForms::ParseGamePadInput(const Poco::Dynamic::Var& value,
                                                           const std::string& field) {
    return ZBMCPForms::ParseMember<v::GamePadInput::Type>(value, field, &v::GamePadInput::FromString,
                                                          &v::GamePadInput::ToString);
}
