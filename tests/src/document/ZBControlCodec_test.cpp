/*
 * Checks the msgpack form of control trees in both directions. For packing, a control is built,
 * packed and turned into hex text, in which an expected run of bytes is looked for. For reading,
 * small writer helpers spell records by hand, the codec's own Unpack decodes them, and the result
 * goes to the readers for properties, values, messages or whole controls. The tests then look at
 * the control that was filled, or at the exception raised. Decoded objects are held together with
 * their bytes while a test looks at them.
 */
#include "document/ZBControlCodec.h"

#include "TestSupport.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes two lower-case digits per byte with one space between bytes and none at the ends, so a
// run of bytes can be searched for as plain text.
std::string Hex(const char* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        // Plain char may be signed, and a byte from 80 up would then give a negative index below.
        // As unsigned, c3 splits into 12 and 3, the digits 'c' and '3'.
        const auto b = static_cast<uint8_t>(data[i]);
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The two flags go straight to PackControl: whether children are written, and whether current
// values are.
std::string Packed(const ZBControl& control, bool children, bool current) {
    msgpack::sbuffer buffer;
    ZBControlCodec::PackControl(buffer, control, children, current);
    return Hex(buffer.data(), buffer.size());
}

// The default id "c" is what appears as "a1 63" in the expected bytes. The control keeps the
// properties and values its type starts with, which the reading tests rely on for names such as
// "visible" and "x".
ZBControl::Ptr MakeCodecControl(ZBControlType::Type type, const std::string& id = "c") {
    return ZBControl::Ptr(new ZBControl(type, {0, 0, 50, 50}, {}, id));
}

// A control with no properties, values or messages, so that its record is short enough to spell.
ZBControl::Ptr Bare(ZBControlType::Type type, const std::string& id = "c") {
    ZBControl::Ptr control = MakeCodecControl(type, id);
    // Both maps are filled by the constructor according to the type, so they are emptied here.
    // Message lists need no clearing: the expected bytes show them empty on a new control.
    control->GetProperties().clear();
    control->GetValueMap().clear();
    return control;
}

// Holds what a hand-written record unpacks to for as long as the test looks at it.
struct Unpacked {
    // Declared before the handle so that it is destroyed after it, since decoded texts may point
    // into these bytes.
    msgpack::sbuffer buffer;
    msgpack::object_handle handle;
    const msgpack::object& get() const { return handle.get(); }
};

// The callback must write one complete object. Its bytes are decoded through the codec's Unpack
// rather than msgpack's own, so handwritten records pass the same size and depth limits as real
// ones.
template <typename Write>
Unpacked Object(Write write) {
    Unpacked result;
    msgpack::packer<msgpack::sbuffer> packer(result.buffer);
    write(packer);
    // Decoding waits until writing is done, because the buffer may move its storage while it
    // grows.
    result.handle = ZBControlCodec::Unpack(result.buffer.data(), result.buffer.size());
    return result;
}

using Writer = msgpack::packer<msgpack::sbuffer>;

// One property record [letter, name, value].
void Property(Writer& w, const std::string& letter, const std::string& name,
              const std::function<void(Writer&)>& value) {
    // The array header promises three elements and the packer doesn't count them, so the value
    // callback has to write exactly one object.
    w.pack_array(3);
    w.pack(letter);
    w.pack(name);
    value(w);
}

// One value record [key, locked, lockedDefaultCurrent, default, current, pull].
void Value(Writer& w, const std::string& key, bool locked, bool tied, const std::string& def,
           const std::string& current, int64_t pull) {
    // Default and current travel as text whatever the value's type is. The pull is a wide integer
    // so that numbers outside 0 to 100 can be written too.
    w.pack_array(6);
    w.pack(key);
    w.pack(locked);
    w.pack(tied);
    w.pack(def);
    w.pack(current);
    w.pack(pull);
}

// A MIDI record of kind 144 with the given connections and triggers.
void MIDIRecord(Writer& w, const std::string& connections,
                const std::vector<std::pair<std::string, int>>& triggers) {
    // Ten elements: five flags, the connections text, the triggers, the kind, an array of three
    // numbers and an array of three four-element arrays.
    w.pack_array(10);
    for (int i = 0; i < 5; ++i)
        w.pack(true);
    w.pack(connections);
    w.pack_array(static_cast<uint32_t>(triggers.size()));
    // Triggers come as a list of pairs rather than a map, which lets a test write the same name
    // twice.
    for (const auto& trigger : triggers) {
        w.pack_array(2);
        w.pack(trigger.first);
        w.pack(trigger.second);
    }
    w.pack(144);
    // The three numbers differ so that a test can tell which one was read: the middle one comes
    // back as GetData1().
    w.pack_array(3);
    w.pack(1);
    w.pack(2);
    w.pack(3);
    w.pack_array(3);
    for (int i = 0; i < 3; ++i) {
        w.pack_array(4);
        w.pack(0);
        w.pack(std::string());
        w.pack(0);
        w.pack(127);
    }
}

// Four lists in fixed order, MIDI first and game pad last. The callback writes the whole first
// list, its array header included.
void Messages(Writer& w, const std::function<void(Writer&)>& midi) {
    w.pack_array(4);
    midi(w);
    w.pack_array(0);
    w.pack_array(0);
    w.pack_array(0);
}

// A whole control record of the given type with no properties, values or messages.
void Record(Writer& w, const std::string& id, int type, const std::function<void(Writer&)>& children) {
    // Elements in order: id, type, properties, values, messages, children. The children callback
    // writes its own array header, which is how the nesting test puts records inside records.
    w.pack_array(6);
    w.pack(id);
    w.pack(type);
    w.pack_array(0);
    w.pack_array(0);
    Messages(w, [](Writer& m) { m.pack_array(0); });
    children(w);
}

// --- Writing

TEST(ZBControlCodec, PackedBytes) {
    // The cases hold functions, so a control is built when its case runs and not while the table
    // is set up.
    struct Case {
        const char* what;
        std::function<std::string()> packed;
        std::string expected; // found in the packed bytes
    } cases[] = {
        {"a BUTTON packed with children has an empty children array",
         [] { return Packed(*Bare(ZBControlType::BUTTON), true, true); },
         "96 a1 63 01 90 90 94 90 90 90 90 90"},
        {"a GROUP with two children packed without them has an empty children array",
         [] {
             // The expected bytes read: 96 a record of six, a1 63 the id "c", 64 the type, 90 90
             // no properties or values, 94 and four 90 the empty message lists. The last 90 is the
             // children array, empty although two were added.
             ZBControl::Ptr group = Bare(ZBControlType::GROUP);
             group->AddChild(Bare(ZBControlType::BOX, "a"));
             group->AddChild(Bare(ZBControlType::BOX, "b"));
             return Packed(*group, false, true);
         },
         "96 a1 63 64 90 90 94 90 90 90 90 90"},
        {"a GROUP packed with children holds them in order",
         [] {
             // The leading 92 is the children array of two. Box "a" (a1 61, type 00) comes before
             // label "b" (a1 62, type 02), the order in which they were added.
             ZBControl::Ptr group = Bare(ZBControlType::GROUP);
             group->AddChild(Bare(ZBControlType::BOX, "a"));
             group->AddChild(Bare(ZBControlType::LABEL, "b"));
             return Packed(*group, true, false);
         },
         "92 96 a1 61 00 90 90 94 90 90 90 90 90 96 a1 62 02 90 90 94 90 90 90 90 90"},
        {"without current values every current text is \"0\", STRING values included",
         [] {
             // One value record of six: the name "text", two false flags (c2 c2), an empty default
             // (a0), then a1 30, the text "0" in place of "hello", and a pull of 00.
             ZBControl::Ptr text = Bare(ZBControlType::TEXT);
             ZBControlValue value(ValueType::STRING);
             value.Set(std::string("hello"));
             text->GetValueMap().emplace("text", value);
             return Packed(*text, true, false);
         },
         "91 96 a4 74 65 78 74 c2 c2 a0 a1 30 00"},
        {"with current values the current text",
         [] {
             // Same record as in the case before, but the fifth element is now a2 68 69, the text
             // "hi".
             ZBControl::Ptr text = Bare(ZBControlType::TEXT);
             ZBControlValue value(ValueType::STRING);
             value.Set(std::string("hi"));
             text->GetValueMap().emplace("text", value);
             return Packed(*text, true, true);
         },
         "91 96 a4 74 65 78 74 c2 c2 a0 a2 68 69 00"},
        {"\"touch\" is the last value; properties in byte order",
         [] {
             // "touch" is inserted first and also sorts before "x", so finding it last shows that
             // the writer moves it there. Property "B" (42) precedes "b" (62) because bytes are
             // compared, not letters without case.
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             box->GetValueMap().emplace("touch", ZBControlValue(ValueType::BOOLEAN));
             box->GetValueMap().emplace("x", ZBControlValue(ValueType::FLOAT));
             box->SetProperty("b", true);
             box->SetProperty("B", true);
             return Packed(*box, true, false);
         },
         "92 93 a1 62 a1 42 c3 93 a1 62 a1 62 c3 92 96 a1 78 c2 c2 a1 30 a1 30 00 "
         "96 a5 74 6f 75 63 68 c2 c2 a5 66 61 6c 73 65 a1 30 00"},
        {"0.1 is a float32",
         [] {
             // The marker ca announces four bytes, 3d cc cc cd. Packed as a double it would take
             // the marker cb and eight bytes.
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             box->SetProperty("f", 0.1f);
             return Packed(*box, true, false);
         },
         "93 a1 66 a1 66 ca 3d cc cc cd"},
        {"200 is a uint 8",
         [] {
             // Numbers up to 127 fit in the marker byte itself. 200 does not, so it takes cc and
             // the byte c8, although the property is a signed integer.
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             box->SetProperty("i", int32_t{200});
             return Packed(*box, true, false);
         },
         "93 a1 69 a1 69 cc c8"},
        {"-100 is an int 8",
         [] {
             // Below -32 a number no longer fits in the marker byte. d0 announces one signed byte,
             // and 9c is 156 - 256 = -100.
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             box->SetProperty("i", int32_t{-100});
             return Packed(*box, true, false);
         },
         "93 a1 69 a1 69 d0 9c"},
        {"a system-exclusive message without bytes is an empty bin",
         [] {
             // cc f0 is the kind, 91 an array of one, and c4 00 a binary of length zero. The empty
             // data is still written as a binary, so a reader finds the same element type with or
             // without bytes.
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             v::RefPtr<ZBMIDIMessageDesc> sysex(new ZBMIDIMessageDesc(v::MIDIMessage::SYSTEMEXCLUSIVE));
             v::MIDIMessage message;
             message.SetType(v::MIDIMessage::SYSTEMEXCLUSIVE);
             sysex->SetMessage(message);
             box->GetMIDIMessages().push_back(sysex);
             return Packed(*box, true, false);
         },
         "cc f0 91 c4 00"},
        {"a 16-bit field is written from its low 16 bits",
         [] {
             // 0x18000 needs 17 bits. Its low 16 are 0x8000, which as a signed number is -32768
             // and is packed as d1 80 00. The a4 31 31 31 31 before it is the connections text
             // "1111".
             ZBControl::Ptr box = Bare(ZBControlType::BOX);
             v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
             pad->SetType(v::GamePadInput::BUTTON_A);
             pad->SetConversion(static_cast<ValueType::Type>(0x18000));
             box->GetGamePadMessages().push_back(pad);
             return Packed(*box, true, false);
         },
         "a4 31 31 31 31 0a d1 80 00"},
    };
    for (const Case& c : cases) {
        // The expected run may stand anywhere in the record, so a case spells just the part it is
        // about. A failure prints all the bytes.
        const std::string packed = c.packed();
        EXPECT_NE(packed.find(c.expected), std::string::npos) << c.what << "\n  packed: " << packed;
    }
}

TEST(ZBControlCodec, PackingTheSameTreeTwiceGivesTheSameBytes) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr group = MakeCodecControl(ZBControlType::GROUP, "g");
    group->AddChild(MakeCodecControl(ZBControlType::FADER, "f"));
    group->AddChild(MakeCodecControl(ZBControlType::XY, "x"));
    document->GetRoot()->AddChild(group);
    msgpack::sbuffer first;
    msgpack::sbuffer second;
    document->WriteSnapshot(first, true, false);
    document->WriteSnapshot(second, true, false);
    EXPECT_EQ(Hex(first.data(), first.size()), Hex(second.data(), second.size()));
    // Two empty buffers would also be equal, so the size shows that the tree was really written.
    EXPECT_GT(first.size(), 100u);
}

// --- Reading properties and values

TEST(ZBControlCodec, UnpackProperties) {
    // The check runs whether or not the record throws, so a failing record is also shown to leave
    // its property as it was.
    struct Case {
        const char* what;
        std::function<void(Writer&)> record;
        bool throws;
        std::function<void(const ZBControl&)> check;
    } cases[] = {
        {"\"b\" with the integer 1 is a type error",
         [](Writer& w) { Property(w, "b", "visible", [](Writer& v) { v.pack(1); }); }, true,
         [](const ZBControl& c) { EXPECT_TRUE(c.GetPropertyBool("visible", false)); }},
        {"\"f\" with the integer 3 sets 3.0",
         [](Writer& w) { Property(w, "f", "cornerRadius", [](Writer& v) { v.pack(3); }); }, false,
         [](const ZBControl& c) { EXPECT_EQ(c.GetPropertyFloat("cornerRadius", 0), 3.0f); }},
        {"the letter \"x\" is skipped",
         [](Writer& w) { Property(w, "x", "newName", [](Writer& v) { v.pack(1); }); }, false,
         [](const ZBControl& c) { EXPECT_FALSE(c.HasProperty("newName")); }},
        {"the letter \"bb\" is skipped",
         [](Writer& w) { Property(w, "bb", "visible", [](Writer& v) { v.pack(false); }); }, false,
         [](const ZBControl& c) { EXPECT_TRUE(c.GetPropertyBool("visible", false)); }},
        {"a name the control lacks is added with the letter's type",
         [](Writer& w) { Property(w, "i", "extra", [](Writer& v) { v.pack(7); }); }, false,
         [](const ZBControl& c) {
             // Stops this check when the property is missing, before it is read. The assertion
             // returns from the lambda alone, so the remaining cases still run.
             ASSERT_TRUE(c.HasProperty("extra"));
             EXPECT_EQ(c.GetProperty("extra").GetType(), ValueType::INTEGER);
             EXPECT_EQ(c.GetPropertyInt("extra", 0), 7);
             EXPECT_TRUE(c.IsChanged());
         }},
        {"an unchanged property leaves the control unmarked",
         [](Writer& w) { Property(w, "b", "visible", [](Writer& v) { v.pack(true); }); }, false,
         [](const ZBControl& c) { EXPECT_FALSE(c.IsChanged()); }},
        {"a colour is four numbers",
         [](Writer& w) {
             // Whole numbers and a double are mixed on purpose: each component is converted to
             // float whatever number type it was packed as. 0.5 has an exact float, so the
             // comparison can be exact.
             Property(w, "c", "color", [](Writer& v) {
                 v.pack_array(4);
                 v.pack(1);
                 v.pack(0.5);
                 v.pack(0);
                 v.pack(1);
             });
         },
         false,
         [](const ZBControl& c) {
             EXPECT_EQ(c.GetPropertyColor("color", {}), v::ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
             EXPECT_TRUE(c.IsChanged());
         }},
        {"a rectangle of three numbers is a type error",
         [](Writer& w) {
             // The control keeps the 50 by 50 frame it was made with: three numbers are refused
             // without any of them reaching the frame.
             Property(w, "r", "frame", [](Writer& v) {
                 v.pack_array(3);
                 v.pack(1);
                 v.pack(2);
                 v.pack(3);
             });
         },
         true, [](const ZBControl& c) { EXPECT_EQ(c.GetFrame(), v::Rectangle<float>(0, 0, 50, 50)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reader takes a list of records, so the single record is wrapped in an array of one.
        const Unpacked list = Object([&](Writer& w) {
            w.pack_array(1);
            c.record(w);
        });
        ZBControl::Ptr box = MakeCodecControl(ZBControlType::BOX);
        // Cleared after construction, so that a mark found by the check can come from the decoding
        // alone.
        box->SetChanged(false);
        if (c.throws)
            EXPECT_THROW(ZBControlCodec::UnpackProperties(list.get(), *box), msgpack::type_error);
        else
            EXPECT_NO_THROW(ZBControlCodec::UnpackProperties(list.get(), *box));
        c.check(*box);
    }
}

TEST(ZBControlCodec, UnpackValues) {
    struct Case {
        const char* what;
        bool applyCurrent;
        std::function<void(Writer&)> record;
        std::function<void(const ZBControl&)> check;
    } cases[] = {
        {"pull 150 is 100", false, [](Writer& w) { Value(w, "x", false, false, "0.5", "0", 150); },
         [](const ZBControl& c) { EXPECT_EQ(c.GetValueMap().at("x").GetDefaultPull(), 100); }},
        {"pull -5 is 0", false, [](Writer& w) { Value(w, "x", false, false, "0.5", "0", -5); },
         [](const ZBControl& c) { EXPECT_EQ(c.GetValueMap().at("x").GetDefaultPull(), 0); }},
        {"a name the control lacks is skipped, never added", false,
         [](Writer& w) { Value(w, "nothere", false, false, "0.5", "0.5", 0); },
         [](const ZBControl& c) { EXPECT_EQ(c.GetValueMap().count("nothere"), 0u); }},
        {"an empty name is skipped", false, [](Writer& w) { Value(w, "", false, false, "0.5", "0.5", 0); },
         [](const ZBControl& c) { EXPECT_EQ(c.GetValueMap().count(""), 0u); }},
        {"with the flag off CURRENT and LAST are kept, DEFAULT set, also when locked and tied", false,
         [](Writer& w) { Value(w, "x", true, true, "0.25", "0.75", 0); },
         [](const ZBControl& c) {
             // 0.1 and 0.0 are the values set up in the loop below; the record's current text
             // "0.75" is passed over. The default becomes 0.25 even though the value was locked
             // and tied beforehand, and CURRENT does not follow it.
             const ZBControlValue& x = c.GetValueMap().at("x");
             EXPECT_EQ(x.GetFloat(ValueField::CURRENT), 0.1f);
             EXPECT_EQ(x.GetFloat(ValueField::LAST), 0.0f);
             EXPECT_EQ(x.GetFloat(ValueField::DEFAULT), 0.25f);
             EXPECT_TRUE(x.IsLocked());
             EXPECT_TRUE(x.IsLockedDefaultCurrent());
         }},
        {"with the flag on CURRENT is set and the old one kept as LAST", true,
         [](Writer& w) { Value(w, "x", true, false, "0.25", "0.75", 0); },
         [](const ZBControl& c) {
             // 0.75 gets in although the value was locked before the read, and 0.1 moves to LAST.
             // The record's tie flag is false and replaces the true set up below.
             const ZBControlValue& x = c.GetValueMap().at("x");
             EXPECT_EQ(x.GetFloat(ValueField::CURRENT), 0.75f);
             EXPECT_EQ(x.GetFloat(ValueField::LAST), 0.1f);
             EXPECT_TRUE(x.IsLocked());
             EXPECT_FALSE(x.IsLockedDefaultCurrent());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Unpacked list = Object([&](Writer& w) {
            w.pack_array(1);
            c.record(w);
        });
        ZBControl::Ptr fader = MakeCodecControl(ZBControlType::FADER);
        ZBControlValue& x = fader->GetValueMap().at("x");
        // Two sets give a known history, CURRENT 0.1 and LAST 0.0, so a check can tell a kept
        // value from a shifted one. The tie and the lock are switched on afterwards, with the
        // history already in place.
        x.Set(0.0f);
        x.Set(0.1f);
        x.SetLockedDefaultCurrent(true);
        x.SetLocked(true);
        // Compared after the read, so a record with an unknown or empty name is caught if it adds
        // an entry under any name.
        const size_t count = fader->GetValueMap().size();
        {
            // Named so that it lives to the end of the block and covers the read. A temporary
            // would be destroyed at the end of its own statement, before UnpackValues runs.
            const auto apply = ZBControlCodec::ApplyCurrentValues(c.applyCurrent);
            ZBControlCodec::UnpackValues(list.get(), *fader);
        }
        EXPECT_EQ(fader->GetValueMap().size(), count);
        c.check(*fader);
    }
}

TEST(ZBControlCodec, ListsThatAreNotArraysArePassedOver) {
    const Unpacked number = Object([](Writer& w) { w.pack(5); });
    ZBControl::Ptr fader = MakeCodecControl(ZBControlType::FADER);
    fader->SetChanged(false);
    EXPECT_NO_THROW(ZBControlCodec::UnpackProperties(number.get(), *fader));
    EXPECT_NO_THROW(ZBControlCodec::UnpackValues(number.get(), *fader));
    EXPECT_FALSE(fader->IsChanged());
    // Messages are stricter than properties and values: the same number 5 that both of those pass
    // over raises here.
    EXPECT_THROW(ZBControlCodec::UnpackMessages(number.get(), *fader), msgpack::type_error);
}

// --- Reading messages

TEST(ZBControlCodec, ConnectionTexts) {
    // The last digit of the text is connection 1. In "011111111110" it is 0, so connection 1 is
    // off and the ones after it are on. MIDI takes the last ten digits, giving "0111111111"; the
    // game pad takes the last four, "1110", giving "0111". Digits further left are ignored, and
    // connections without a digit are off.
    struct Case {
        std::string text;
        std::string midiOn; // as ToString(false): connection 1 first
        std::string padOn;
    } cases[] = {
        {"1", "1000000000", "1000"},
        {"10", "0100000000", "0100"},
        {"110000000001", "1000000000", "1000"},
        {"011111111110", "0111111111", "0111"},
        {"", "0000000000", "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("connections \"" + c.text + "\"");
        // One text goes into a MIDI record and a game pad record, so both widths are tested from
        // the same input. The two lists between them are empty.
        const Unpacked messages = Object([&](Writer& w) {
            w.pack_array(4);
            w.pack_array(1);
            MIDIRecord(w, c.text, {});
            w.pack_array(0);
            w.pack_array(0);
            w.pack_array(1);
            // Eight elements: a flag, the connections text, five numbers and a text.
            w.pack_array(8);
            w.pack(true);
            w.pack(c.text);
            for (int i = 0; i < 4; ++i)
                w.pack(0);
            w.pack(0);
            w.pack(std::string("x"));
        });
        ZBControl::Ptr box = Bare(ZBControlType::BOX);
        ZBControlCodec::UnpackMessages(messages.get(), *box);
        // The sizes are asserted before the first elements are taken, since indexing an empty list
        // is undefined.
        ASSERT_EQ(box->GetMIDIMessages().size(), 1u);
        ASSERT_EQ(box->GetGamePadMessages().size(), 1u);
        EXPECT_EQ(box->GetMIDIMessages()[0]->GetConnections().ToString(false), c.midiOn);
        EXPECT_EQ(box->GetGamePadMessages()[0]->GetConnections().ToString(false), c.padOn);
    }
}

TEST(ZBControlCodec, MessagesAreAppendedAndARepeatedTriggerKeepsTheLastCondition) {
    const Unpacked messages = Object([](Writer& w) {
        Messages(w, [](Writer& m) {
            m.pack_array(1);
            MIDIRecord(m, "1111111111", {{"x", 1}, {"x", 2}});
        });
    });
    ZBControl::Ptr box = Bare(ZBControlType::BOX);
    ZBControlCodec::UnpackMessages(messages.get(), *box);
    // The second read goes to the same control. Two messages afterwards show that reading adds to
    // the list and does not replace it.
    ZBControlCodec::UnpackMessages(messages.get(), *box);
    ASSERT_EQ(box->GetMIDIMessages().size(), 2u);
    for (const auto& midi : box->GetMIDIMessages()) {
        ASSERT_EQ(midi->GetTriggers().size(), 1u);
        // "x" was written with condition 1 and then 2. One entry is left, and it holds the later
        // one.
        EXPECT_EQ(midi->GetTriggers().at("x"), ZBTriggerCondition::FALL);
        EXPECT_EQ(midi->GetMessage().GetData1(), 2);
    }
    EXPECT_EQ(*box->GetMIDIMessages()[0], *box->GetMIDIMessages()[1]);
}

// --- Reading controls

TEST(ZBControlCodec, ABoxUnderAPagerIsDecodedButNotAttached) {
    const Unpacked box =
        Object([](Writer& w) { Record(w, "b", ZBControlType::BOX, [](Writer& c) { c.pack_array(0); }); });
    ZBControl::Ptr pager = MakeCodecControl(ZBControlType::PAGER, "p");
    // Counted beforehand because the test doesn't assume that a new pager is empty.
    const size_t pages = pager->GetChildren().size();
    // The pager is passed as the parent, but it doesn't take the box. The decoded control is still
    // returned, without a parent, so this pointer is what keeps it alive.
    const ZBControl::Ptr decoded = ZBControlCodec::UnpackControl(box.get(), pager.get());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetID(), "b");
    EXPECT_EQ(decoded->GetParent(), nullptr);
    EXPECT_EQ(pager->GetChildren().size(), pages);

    // The record is still read whole: a fault in it raises.
    const Unpacked broken = Object([](Writer& w) {
        w.pack_array(6);
        w.pack(std::string("b"));
        w.pack(0);
        w.pack_array(0);
        w.pack_array(1);
        // A values list that is no array is passed over, but an element of the list that is no
        // record raises, even for a control that would not be attached.
        w.pack(3); // not a value record
        Messages(w, [](Writer& m) { m.pack_array(0); });
        w.pack_array(0);
    });
    EXPECT_THROW(ZBControlCodec::UnpackControl(broken.get(), pager.get()), msgpack::type_error);
    EXPECT_EQ(pager->GetChildren().size(), pages);
}

TEST(ZBControlCodec, ControlRecordsNestAtMost64Deep) {
    // depth groups, each the only child of the one before.
    auto nested = [](int depth) {
        // Levels count from 0, so nested(64) writes 65 groups, "g0" to "g64", with the innermost
        // 64 steps below the top.
        return Object([depth](Writer& w) {
            // A std::function can call itself by name through the reference capture, which a plain
            // lambda held in auto could not. The references stay valid because the writing ends
            // before this scope does.
            std::function<void(Writer&, int)> group = [&](Writer& g, int level) {
                Record(g, "g" + std::to_string(level), ZBControlType::GROUP, [&](Writer& c) {
                    if (level == depth) {
                        c.pack_array(0);
                        return;
                    }
                    // The header for one child goes out first, then the child's whole record,
                    // since msgpack writes a length ahead of its elements.
                    c.pack_array(1);
                    group(c, level + 1);
                });
            };
            group(w, 0);
        });
    };
    const Unpacked deepest = nested(64);
    ZBControl::Ptr top = ZBControlCodec::UnpackControl(deepest.get(), nullptr);
    ASSERT_TRUE(top);
    // Counts the steps down from the top, not the groups: 65 groups in a chain give 64.
    int levels = 0;
    for (const ZBControl* c = top.get(); !c->GetChildren().empty(); c = c->GetChildren()[0].get())
        ++levels;
    EXPECT_EQ(levels, 64);

    // The bytes nest about 130 arrays deep, two for each control level, and Unpack must still
    // accept them here, outside the expectation. The limit being tested is the one UnpackControl
    // keeps on control records.
    const Unpacked tooDeep = nested(65);
    EXPECT_THROW(ZBControlCodec::UnpackControl(tooDeep.get(), nullptr), msgpack::depth_size_overflow);
}

TEST(ZBControlCodec, UnpackLimitsSizesToThePayload) {
    // Each payload is a header that claims far more than follows it. The size must be refused from
    // the payload's length, before room for the claimed elements is set aside.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"an array of 2^32-1 elements in 5 bytes", {0xdd, 0xff, 0xff, 0xff, 0xff}},
        {"a map of 65535 entries in 3 bytes", {0xde, 0xff, 0xff}},
        {"a str of 2^32-1 bytes in 5 bytes", {0xdb, 0xff, 0xff, 0xff, 0xff}},
        {"a bin of 2^16-1 bytes in 3 bytes", {0xc5, 0xff, 0xff}},
        {"an ext of 2^32-1 bytes", {0xc9, 0xff, 0xff, 0xff, 0xff, 0x01}},
    };
    for (const Case& c : cases) {
        // The kind of exception is left open, because the point is that every such header is
        // refused.
        EXPECT_ANY_THROW(
            ZBControlCodec::Unpack(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size()))
            << c.what;
    }
    // 200 nested arrays are deeper than any document needs.
    const Bytes deep(200, 0x91);
    // 91 opens an array of one, so 200 of them go ever deeper and then the input ends. Asking for
    // the depth error shows that the depth limit is reached before the missing bytes are noticed.
    EXPECT_THROW(ZBControlCodec::Unpack(reinterpret_cast<const char*>(deep.data()), deep.size()),
                 msgpack::depth_size_overflow);
    // A valid payload, the array [1, "a"], has to pass the same limits; otherwise a reader that
    // refused everything would satisfy the checks above.
    const Bytes fine = {0x92, 0x01, 0xa1, 'a'};
    const msgpack::object_handle handle =
        ZBControlCodec::Unpack(reinterpret_cast<const char*>(fine.data()), fine.size());
    EXPECT_EQ(handle.get().via.array.size, 2u);
}

} // namespace
