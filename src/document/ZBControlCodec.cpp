/*
 * Writes a control and its subtree as nested MessagePack arrays and builds controls back from
 * them. Fields have no names, only positions, so each Pack function and its Unpack counterpart
 * must be changed together. Writing runs through one Packer, whose Sink either appends the bytes
 * or compares them with expected ones. Reading takes the objects of Unpack's handle, creates the
 * control, attaches it to its parent, and then fills in children, properties, values and messages
 * in that order. A flag shared by the whole file decides whether CURRENT values are applied.
 */
#include "document/ZBControlCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Packer = ZBControlCodec::Packer;

// One flag for every decode, with no locking. It is changed through the scope that
// ApplyCurrentValues returns, which keeps a reference to it.
bool gApplyCurrentValues = false;

// How deep control records may nest below the one a decode starts at, and how deep msgpack
// containers may nest in a payload: a control record takes two levels (its record and its
// children's array), and the deepest record inside it (a MIDI value slot) a few more.
constexpr int kControlNestingLimit = 64;
// This gives 2 * 64 + 16 = 144 levels. A record at depth d sits on level 2d + 1, so the deepest
// allowed one is on level 129; its message lists, MIDI list, MIDI record, slot array and slot
// bring that to 134, and the rest is left for containers around the outermost record.
constexpr size_t kPayloadDepthLimit = 2 * kControlNestingLimit + 16;

// --- Writing

void PackText(Packer& packer, const std::string& text) {
    packer.pack_text(text);
}

// A field kept as a 16-bit number on the wire: the low 16 bits as a signed number.
void PackInt16(Packer& packer, int32_t value) {
    // The readers fetch these fields as int16_t, which raises an error for a number out of range;
    // cutting the value here keeps every written record readable. 70000 goes out as 4464, 40000 as
    // -25536.
    packer.pack_int16(static_cast<int16_t>(value));
}

void PackBool(Packer& packer, bool value) {
    if (value)
        packer.pack_true();
    else
        packer.pack_false();
}

// Each trigger is a pair of name and condition, the layout UnpackTriggers expects.
void PackTriggers(Packer& packer, const ZBTriggerMap& triggers) {
    packer.pack_array(static_cast<uint32_t>(triggers.size()));
    for (const auto& trigger : triggers) {
        packer.pack_array(2);
        PackText(packer, trigger.first);
        PackInt16(packer, trigger.second);
    }
}

void PackProperty(Packer& packer, const std::string& name, const ZBTypedVar& cell) {
    packer.pack_array(3);
    const int32_t type = cell.GetType();
    static const char letters[] = "bifscr";
    // The type number is the index into the letters, so their order must follow ValueType. A type
    // outside the range gets 'b', and the switch below sends it to the default branch, so letter
    // and value still agree.
    const char letter = type >= ValueType::BOOLEAN && type <= ValueType::RECTANGLE ? letters[type] : 'b';
    // The letter is a single char without a terminator, so its header and body are written with an
    // explicit length of 1.
    packer.pack_str(1);
    packer.pack_str_body(&letter, 1);
    PackText(packer, name);
    switch (type) {
    case ValueType::INTEGER:
        packer.pack_int32(cell.ToInt());
        break;
    case ValueType::FLOAT:
        packer.pack_float(cell.ToFloat());
        break;
    case ValueType::STRING:
        PackText(packer, cell.ToString());
        break;
    case ValueType::COLOR: {
        v::ColorRGBA color;
        cell.GetColor(color);
        // The order r, g, b, a is the one UnpackColor passes to the constructor.
        packer.pack_array(4);
        packer.pack_float(color.r);
        packer.pack_float(color.g);
        packer.pack_float(color.b);
        packer.pack_float(color.a);
        break;
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> rectangle;
        cell.GetRectangle(rectangle);
        packer.pack_array(4);
        packer.pack_float(rectangle.x);
        packer.pack_float(rectangle.y);
        packer.pack_float(rectangle.w);
        packer.pack_float(rectangle.h);
        break;
    }
    default:
        PackBool(packer, cell.ToBool());
        break;
    }
}

void PackValue(Packer& packer, const std::string& name, const ZBControlValue& value, bool withCurrent) {
    packer.pack_array(6);
    PackText(packer, name);
    PackBool(packer, value.IsLocked());
    PackBool(packer, value.IsLockedDefaultCurrent());
    PackText(packer, value.ToString(ValueField::DEFAULT));
    // The "0" keeps the record at six elements and its bytes independent of the live value. It is
    // not marked as a placeholder: a reader that applies current values would set the CURRENT slot
    // to "0".
    PackText(packer, withCurrent ? value.ToString(ValueField::CURRENT) : std::string("0"));
    packer.pack_int32(value.GetDefaultPull());
}

template <typename Description>
void PackFlags(Packer& packer, const Description& description) {
    // These seven elements have no array header of their own; they are the first seven of the
    // caller's array. That is why PackMIDI announces 10 (7 + 3) and PackOSC 9 (7 + 2).
    PackBool(packer, description.IsEnabled());
    PackBool(packer, description.IsSend());
    PackBool(packer, description.IsReceive());
    PackBool(packer, description.IsFeedback());
    PackBool(packer, description.IsNoDuplicates());
    PackText(packer, description.GetConnections().ToString(true));
    PackTriggers(packer, description.GetTriggers());
}

void PackMIDI(Packer& packer, const ZBMIDIMessageDesc& description) {
    packer.pack_array(10);
    PackFlags(packer, description);
    const v::MIDIMessage& message = description.GetMessage();
    PackInt16(packer, message.GetType());
    // The type written just before tells the reader which shape follows: one binary for system
    // exclusive, three numbers for everything else.
    if (message.GetType() == v::MIDIMessage::SYSTEMEXCLUSIVE) {
        packer.pack_array(1);
        packer.pack_bin(static_cast<uint32_t>(message.GetSysex().size()));
        packer.pack_bin_body(message.GetSysex().data(), static_cast<uint32_t>(message.GetSysex().size()));
    } else {
        packer.pack_array(3);
        // A negative number survives the unsigned form: -1 is written as 4294967295, and
        // UnpackMIDI casts it back to -1.
        packer.pack_uint32(static_cast<uint32_t>(message.GetChannel()));
        packer.pack_uint32(static_cast<uint32_t>(message.GetData1()));
        packer.pack_uint32(static_cast<uint32_t>(message.GetData2()));
    }
    // The header promises three slots whatever GetValues holds. The loop has to deliver exactly
    // three, or everything after it would be read at the wrong place.
    packer.pack_array(3);
    for (const ZBMIDIMessageValue& slot : description.GetValues()) {
        packer.pack_array(4);
        PackInt16(packer, slot.type);
        PackText(packer, slot.key);
        packer.pack_uint32(slot.scaleMin);
        packer.pack_uint32(slot.scaleMax);
    }
}

// Path and arguments of an OSC message share this layout, and UnpackParts reads both.
void PackParts(Packer& packer, const std::vector<ZBOSCMessagePart>& parts) {
    packer.pack_array(static_cast<uint32_t>(parts.size()));
    for (const ZBOSCMessagePart& part : parts) {
        packer.pack_array(5);
        PackInt16(packer, part.type);
        PackInt16(packer, part.conversion);
        PackText(packer, part.value);
        packer.pack_float(part.scaleMin);
        packer.pack_float(part.scaleMax);
    }
}

void PackOSC(Packer& packer, const ZBOSCMessageDesc& description) {
    packer.pack_array(9);
    PackFlags(packer, description);
    PackParts(packer, description.GetPath());
    PackParts(packer, description.GetArguments());
}

void PackLocal(Packer& packer, const ZBLocalMessageDesc& description) {
    packer.pack_array(10);
    PackBool(packer, description.IsEnabled());
    PackInt16(packer, description.GetType());
    PackText(packer, description.GetValue());
    PackInt16(packer, description.GetConversion());
    packer.pack_float(description.GetScaleMin());
    packer.pack_float(description.GetScaleMax());
    PackInt16(packer, description.GetDstType());
    PackText(packer, description.GetDstVar());
    // The target goes out as its ID, with empty text for none; UnpackLocal hands that text to
    // SetDstID.
    const ZBControl* target = description.GetTarget();
    PackText(packer, target != nullptr ? target->GetID() : std::string());
    PackTriggers(packer, description.GetTriggers());
}

void PackGamePad(Packer& packer, const ZBGamePadMessageDesc& description) {
    // Unlike MIDI and OSC, this record does not start with the flags of PackFlags: the connections
    // come second, and there are no triggers.
    packer.pack_array(8);
    PackBool(packer, description.IsEnabled());
    PackText(packer, description.GetConnections().ToString(true));
    PackInt16(packer, description.GetType());
    PackInt16(packer, description.GetConversion());
    packer.pack_float(description.GetScaleMin());
    packer.pack_float(description.GetScaleMax());
    PackInt16(packer, description.GetTargetType());
    PackText(packer, description.GetTargetVar());
}

template <typename List, typename Pack>
void PackList(Packer& packer, const List& list, Pack pack) {
    packer.pack_array(static_cast<uint32_t>(list.size()));
    // The list holds pointers, which are dereferenced without a test, so none may be null.
    for (const auto& description : list)
        pack(packer, *description);
}

// --- Reading

const msgpack::object* Elements(const msgpack::object& object, uint32_t minimum) {
    return ZBControlCodec::ReadArray(object, minimum);
}

// Accepts an array of any length, including empty, for the lists whose size is not fixed; records
// with a fixed layout go through Elements instead.
uint32_t Count(const msgpack::object& object) {
    if (object.type != msgpack::type::ARRAY)
        throw msgpack::type_error();
    return object.via.array.size;
}

std::string Text(const msgpack::object& object) {
    return ZBControlCodec::ReadText(object);
}

bool Bool(const msgpack::object& object) {
    if (object.type != msgpack::type::BOOLEAN)
        throw msgpack::type_error();
    return object.via.boolean;
}

float Number(const msgpack::object& object) {
    // The library's conversion to float also takes integers, so a whole number packed as an
    // integer by another writer is still read.
    return object.as<float>();
}

void UnpackTriggers(const msgpack::object& element, ZBTriggerMap& triggers) {
    const uint32_t count = Count(element);
    for (uint32_t i = 0; i < count; ++i) {
        const msgpack::object* trigger = Elements(element.via.array.ptr[i], 2);
        const std::string name = Text(trigger[0]);
        // An entry of the same name is overwritten, so the last one in the record wins. The map is
        // not cleared first, and the number is not checked against the known conditions.
        triggers[name] = static_cast<ZBTriggerCondition::Type>(trigger[1].as<int16_t>());
    }
}

// Indexes fields 0 to 6 without a check of its own. The callers have already made sure of at least
// 10 or 9 elements.
template <typename Description>
void UnpackFlags(const msgpack::object* fields, Description& description) {
    description.SetEnabled(Bool(fields[0]));
    description.SetSend(Bool(fields[1]));
    description.SetReceive(Bool(fields[2]));
    description.SetFeedback(Bool(fields[3]));
    description.SetNoDuplicates(Bool(fields[4]));
    description.SetConnections(ZBConnectionBits<10>::FromString(Text(fields[5])));
    UnpackTriggers(fields[6], description.GetTriggers());
}

v::RefPtr<ZBMIDIMessageDesc> UnpackMIDI(const msgpack::object& record) {
    const msgpack::object* fields = Elements(record, 10);
    // The type is read ahead of the flags because the constructor needs it; the flags fill
    // positions 0 to 6, so it stands at 7.
    const int32_t type = fields[7].as<int16_t>();
    v::RefPtr<ZBMIDIMessageDesc> description(new ZBMIDIMessageDesc(type));
    UnpackFlags(fields, *description);
    if (type == v::MIDIMessage::SYSTEMEXCLUSIVE) {
        const msgpack::object* constants = Elements(fields[8], 1);
        v::MIDIMessage message;
        message.SetType(v::MIDIMessage::SYSTEMEXCLUSIVE);
        // PackMIDI wrote these bytes as a binary, which Text accepts as well as a string.
        message.SetSysex(Text(constants[0]));
        description->SetMessage(message);
    } else {
        const msgpack::object* constants = Elements(fields[8], 3);
        description->SetMessage(v::MIDIMessage(static_cast<int32_t>(constants[0].as<uint32_t>()), type,
                                               static_cast<int32_t>(constants[1].as<uint32_t>()),
                                               static_cast<int32_t>(constants[2].as<uint32_t>())));
    }
    const msgpack::object* slots = Elements(fields[9], 3);
    // Extra slots beyond the third are ignored, while fewer than three have already raised an
    // error.
    for (size_t i = 0; i < 3; ++i) {
        const msgpack::object* slot = Elements(slots[i], 4);
        ZBMIDIMessageValue& value = description->GetValues()[i];
        value.type = static_cast<ZBMessagePartSource::Type>(slot[0].as<int16_t>());
        value.key = Text(slot[1]);
        value.scaleMin = slot[2].as<uint32_t>();
        value.scaleMax = slot[3].as<uint32_t>();
    }
    return description;
}

void UnpackParts(const msgpack::object& element, std::vector<ZBOSCMessagePart>& parts) {
    const uint32_t count = Count(element);
    // The count is that of elements already unpacked in memory, so a short payload cannot make
    // this reserve a huge block.
    parts.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const msgpack::object* fields = Elements(element.via.array.ptr[i], 5);
        ZBOSCMessagePart part;
        part.type = static_cast<ZBMessagePartSource::Type>(fields[0].as<int16_t>());
        part.conversion = static_cast<ValueType::Type>(fields[1].as<int16_t>());
        part.value = Text(fields[2]);
        part.scaleMin = Number(fields[3]);
        part.scaleMax = Number(fields[4]);
        parts.push_back(part);
    }
}

v::RefPtr<ZBOSCMessageDesc> UnpackOSC(const msgpack::object& record) {
    const msgpack::object* fields = Elements(record, 9);
    v::RefPtr<ZBOSCMessageDesc> description(new ZBOSCMessageDesc());
    UnpackFlags(fields, *description);
    UnpackParts(fields[7], description->GetPath());
    UnpackParts(fields[8], description->GetArguments());
    return description;
}

v::RefPtr<ZBLocalMessageDesc> UnpackLocal(const msgpack::object& record) {
    const msgpack::object* fields = Elements(record, 10);
    v::RefPtr<ZBLocalMessageDesc> description(new ZBLocalMessageDesc());
    description->SetEnabled(Bool(fields[0]));
    description->SetType(static_cast<ZBMessagePartSource::Type>(fields[1].as<int16_t>()));
    description->SetValue(Text(fields[2]));
    description->SetConversion(static_cast<ValueType::Type>(fields[3].as<int16_t>()));
    description->SetScaleMin(Number(fields[4]));
    description->SetScaleMax(Number(fields[5]));
    description->SetDstType(static_cast<ZBMessagePartSource::Type>(fields[6].as<int16_t>()));
    description->SetDstVar(Text(fields[7]));
    description->SetDstID(Text(fields[8]));
    UnpackTriggers(fields[9], description->GetTriggers());
    return description;
}

v::RefPtr<ZBGamePadMessageDesc> UnpackGamePad(const msgpack::object& record) {
    const msgpack::object* fields = Elements(record, 8);
    v::RefPtr<ZBGamePadMessageDesc> description(new ZBGamePadMessageDesc());
    description->SetEnabled(Bool(fields[0]));
    // The connection set has 4 bits here, against the 10 that UnpackFlags uses for MIDI and OSC.
    description->SetConnections(ZBConnectionBits<4>::FromString(Text(fields[1])));
    description->SetType(static_cast<v::GamePadInput::Type>(fields[2].as<int16_t>()));
    description->SetConversion(static_cast<ValueType::Type>(fields[3].as<int16_t>()));
    description->SetScaleMin(Number(fields[4]));
    description->SetScaleMax(Number(fields[5]));
    description->SetTargetType(static_cast<ZBMessagePartSource::Type>(fields[6].as<int16_t>()));
    description->SetTargetVar(Text(fields[7]));
    return description;
}

template <typename List, typename Unpack>
void UnpackList(const msgpack::object& element, List& list, Unpack unpack) {
    const uint32_t count = Count(element);
    // Each item is appended as soon as it is read. If the third one is faulty, the first two stay
    // in the list.
    for (uint32_t i = 0; i < count; ++i)
        list.push_back(unpack(element.via.array.ptr[i]));
}

void UnpackColor(const msgpack::object& element, v::ColorRGBA& color) {
    const msgpack::object* c = Elements(element, 4);
    color = v::ColorRGBA(Number(c[0]), Number(c[1]), Number(c[2]), Number(c[3]));
}

} // namespace

// --- Writing

void ZBControlCodec::Sink::write(const char* data, size_t size) {
    // A sink built on a buffer only appends; all the code below serves comparison.
    if (mOut != nullptr) {
        mOut->write(data, size);
        return;
    }
    // After the first difference the result is settled, so later writes cost next to nothing. An
    // empty write, as for the body of an empty text, cannot change it either.
    if (mDiffers || size == 0)
        return;
    // mWritten never passes mExpectedSize, so the subtraction cannot wrap, whereas adding size to
    // mWritten might. With 10 bytes expected and 8 written, a write of 4 is more than the 2 left
    // and counts as a difference. Output that ends too early is caught by Matches, which also
    // compares the lengths.
    if (size > mExpectedSize - mWritten) {
        mDiffers = true;
        return;
    }
    const char* expected = mExpected + mWritten;
    mWritten += size;
    // Most writes are a header or a number of a few bytes: a plain loop beats a library call.
    if (size > 16) {
        mDiffers = std::memcmp(expected, data, size) != 0;
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        if (expected[i] != data[i]) {
            mDiffers = true;
            return;
        }
    }
}

ZBControlCodec::Packer& ZBControlCodec::Packer::pack_float(float value) {
    // The bits are copied unchanged, so negative zero and NaN keep their exact pattern. After the
    // float32 marker 0xCA they follow with the highest byte first, on any machine: 1.0f has the
    // bits 0x3F800000 and gives CA 3F 80 00 00.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const char bytes[5] = {static_cast<char>(0xCA), static_cast<char>(bits >> 24),
                           static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                           static_cast<char>(bits)};
    sink.write(bytes, sizeof(bytes));
    return *this;
}

ZBControlCodec::Packer& ZBControlCodec::Packer::pack_text(const std::string& text) {
    // Header and body must carry the same length, so both use the same cast.
    pack_str(static_cast<uint32_t>(text.size()));
    pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
    return *this;
}

void ZBControlCodec::PackControl(msgpack::sbuffer& out, const ZBControl& control, bool withChildren,
                                 bool withCurrentValues) {
    // One packer serves the whole tree, so its sink sees all bytes as a single stream. The
    // recursion below passes it on rather than creating another.
    Packer packer(out);
    PackControl(packer, control, withChildren, withCurrentValues);
}

void ZBControlCodec::PackControl(Packer& packer, const ZBControl& control, bool withChildren,
                                 bool withCurrentValues) {
    // UnpackControl takes records of exactly six elements and skips others without an error, so
    // adding an element here would make it drop the control.
    packer.pack_array(6);
    PackText(packer, control.GetID());
    packer.pack_int32(static_cast<int32_t>(control.GetType()));

    const ZBControl::PropertyMap& properties = control.GetProperties();
    packer.pack_array(static_cast<uint32_t>(properties.size()));
    for (const auto& property : properties)
        PackProperty(packer, property.first, property.second);

    const ZBControl::ValueMap& values = control.GetValueMap();
    packer.pack_array(static_cast<uint32_t>(values.size()));
    for (const auto& value : values)
        PackValue(packer, value.first, value.second, withCurrentValues);

    // The lists are told apart by position alone: MIDI, OSC, local, game pad, as UnpackMessages
    // reads them.
    packer.pack_array(4);
    PackList(packer, control.GetMIDIMessages(), PackMIDI);
    PackList(packer, control.GetOSCMessages(), PackOSC);
    PackList(packer, control.GetLocalMessages(), PackLocal);
    PackList(packer, control.GetGamePadMessages(), PackGamePad);

    const ZBControl::ChildList& children = control.GetChildren();
    if (!withChildren) {
        // An empty array stands in for the children, because the record must keep its six
        // elements. A reader cannot tell this from a control that has none.
        packer.pack_array(0);
        return;
    }
    packer.pack_array(static_cast<uint32_t>(children.size()));
    for (const auto& child : children)
        PackControl(packer, *child, true, withCurrentValues);
}

// --- Reading

const msgpack::object* ZBControlCodec::ReadArray(const msgpack::object& object, uint32_t minimum) {
    // The size is tested as a minimum, so longer records pass and their extra elements go unread.
    // Callers may index up to minimum - 1 without another check.
    if (object.type != msgpack::type::ARRAY || object.via.array.size < minimum)
        throw msgpack::type_error();
    return object.via.array.ptr;
}

std::string ZBControlCodec::ReadText(const msgpack::object& object) {
    // Binary is accepted too because system exclusive data is packed that way.
    if (object.type != msgpack::type::STR && object.type != msgpack::type::BIN)
        throw msgpack::type_error();
    return object.as<std::string>();
}

// The handle owns the memory of the whole object tree and must outlive every object taken from it.
// With no reference function given, the library copies strings and binaries into that memory, so
// the payload may be released after the call.
msgpack::object_handle ZBControlCodec::Unpack(const char* data, size_t length) {
    // No element can be longer or hold more items than there are bytes.
    const msgpack::unpack_limit limit(length, length, length, length, length, kPayloadDepthLimit);
    size_t offset = 0;
    return msgpack::unpack(data, length, offset, nullptr, nullptr, limit);
}

ZBControl::Ptr ZBControlCodec::UnpackControl(const msgpack::object& record, ZBControl* parent) {
    return UnpackControl(record, parent, 0);
}

ZBControl::Ptr ZBControlCodec::UnpackControl(const msgpack::object& record, ZBControl* parent, int depth) {
    // This test comes before the depth test, so something that is not a control record is skipped
    // at any depth rather than raising the depth error.
    if (record.type != msgpack::type::ARRAY || record.via.array.size != 6)
        return ZBControl::Ptr();
    // The outermost record has depth 0, so depth 64 is still read and 65 raises the error. This
    // bounds the recursion on the call stack, also for objects that did not come through Unpack.
    if (depth > kControlNestingLimit)
        throw msgpack::depth_size_overflow("control records nested too deeply");
    const msgpack::object* fields = record.via.array.ptr;
    const std::string id = Text(fields[0]);
    // The type was packed as a signed number; the cast through uint32_t below gives the original
    // 32 bits back, also for a negative one.
    const int32_t type = fields[1].as<int32_t>();
    ZBControl::Ptr control(new ZBControl(static_cast<ZBControlType::Type>(static_cast<uint32_t>(type)),
                                         v::Rectangle<float>(), v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f), id));
    // A control the parent does not take (a PAGER takes only GROUP pages) is still read whole, so
    // that a fault anywhere in the record fails the same way; it is released with its subtree.
    if (parent != nullptr)
        parent->AddChild(control);

    const uint32_t children = Count(fields[5]);
    // Each child attaches itself through the parent argument, so the returned pointer can be
    // dropped, including the null of a skipped record.
    for (uint32_t i = 0; i < children; ++i)
        UnpackControl(fields[5].via.array.ptr[i], control.get(), depth + 1);
    UnpackProperties(fields[2], *control);
    UnpackValues(fields[3], *control);
    UnpackMessages(fields[4], *control);
    return control;
}

void ZBControlCodec::UnpackProperties(const msgpack::object& element, ZBControl& control) {
    // Only a list that is no array is tolerated. An entry inside it that is no array of at least
    // three elements raises an error.
    if (element.type != msgpack::type::ARRAY)
        return;
    const uint32_t count = element.via.array.size;
    for (uint32_t i = 0; i < count; ++i) {
        const msgpack::object* fields = Elements(element.via.array.ptr[i], 3);
        const std::string letter = Text(fields[0]);
        const std::string name = Text(fields[1]);
        const msgpack::object& value = fields[2];
        // The letters are those of PackProperty. The value is converted according to the letter,
        // not to the type the property may already have, and with an unknown letter it is not
        // looked at. If a name occurs twice, the later entry is the one set last.
        if (letter == "b") {
            control.SetProperty(name, Bool(value));
        } else if (letter == "i") {
            control.SetProperty(name, value.as<int32_t>());
        } else if (letter == "f") {
            control.SetProperty(name, Number(value));
        } else if (letter == "s") {
            control.SetProperty(name, Text(value));
        } else if (letter == "c") {
            v::ColorRGBA color;
            UnpackColor(value, color);
            control.SetProperty(name, color);
        } else if (letter == "r") {
            const msgpack::object* r = Elements(value, 4);
            control.SetProperty(name,
                                v::Rectangle<float>(Number(r[0]), Number(r[1]), Number(r[2]), Number(r[3])));
        }
    }
}

void ZBControlCodec::UnpackValues(const msgpack::object& element, ZBControl& control) {
    if (element.type != msgpack::type::ARRAY)
        return;
    const uint32_t count = element.via.array.size;
    ZBControl::ValueMap& values = control.GetValueMap();
    for (uint32_t i = 0; i < count; ++i) {
        const msgpack::object* fields = Elements(element.via.array.ptr[i], 6);
        // All six fields are read before the name is looked up, so a wrong type raises an error
        // even in a record whose value the control does not have.
        const std::string name = Text(fields[0]);
        const bool locked = Bool(fields[1]);
        const bool lockedDefaultCurrent = Bool(fields[2]);
        const std::string defaultText = Text(fields[3]);
        const std::string currentText = Text(fields[4]);
        const int32_t pull = fields[5].as<int32_t>();
        // Only values the control has are set: a record never adds one.
        const auto found = name.empty() ? values.end() : values.find(name);
        if (found == values.end())
            continue;
        ZBControlValue& value = found->second;
        // Both locks are lifted before the slots are written and take the record's state only
        // after the last Set. Neither the old lock nor the new one is thus in force during the
        // writes.
        value.SetLocked(false);
        value.SetLockedDefaultCurrent(false);
        if (value.GetDefault().IsNonFinite(defaultText))
            control.RefuseNonFinite(name, defaultText);
        value.Set(defaultText, ValueField::DEFAULT);
        // With the flag off, the current text has still been read and checked for its type, but
        // the CURRENT slot gets no Set from here.
        if (gApplyCurrentValues) {
            if (value.GetCurrent().IsNonFinite(currentText))
                control.RefuseNonFinite(name, currentText);
            value.Set(currentText, ValueField::CURRENT);
        }
        // Limits the pull to 0 to 100: 150 becomes 100 and -5 becomes 0.
        value.SetDefaultPull(std::clamp<int32_t>(pull, 0, 100));
        value.SetLocked(locked);
        value.SetLockedDefaultCurrent(lockedDefaultCurrent);
    }
}

void ZBControlCodec::UnpackMessages(const msgpack::object& element, ZBControl& control) {
    // Unlike the property and value lists, a missing or short message array is an error. Messages
    // are appended to what the control has, so a second call with the same record would double
    // them.
    const msgpack::object* lists = Elements(element, 4);
    UnpackList(lists[0], control.GetMIDIMessages(), UnpackMIDI);
    UnpackList(lists[1], control.GetOSCMessages(), UnpackOSC);
    UnpackList(lists[2], control.GetLocalMessages(), UnpackLocal);
    UnpackList(lists[3], control.GetGamePadMessages(), UnpackGamePad);
    // Number lets infinities and NaN through, so the scales are dealt with here, once all four
    // lists are in place.
    control.KeepFiniteScales();
}

bool ZBControlCodec::GetApplyCurrentValues() {
    return gApplyCurrentValues;
}

v::ScopedValue<bool> ZBControlCodec::ApplyCurrentValues(bool apply) {
    // The caller has to hold the returned object for as long as the flag should apply; a discarded
    // one would end its scope at once.
    return v::ScopedValue<bool>(gApplyCurrentValues, apply);
}
