#include "model/ZBControl.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using S = ZBMessagePartSource;
using T = ValueType;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

ZBControl::Ptr Make(ZBControlType::Type type) {
    return ZBControl::Ptr(new ZBControl(type, v::Rectangle<float>(0, 0, 100, 50), v::ColorRGBA(1, 1, 1, 1)));
}

// --- MIDI

TEST(ZBMIDIMessageDesc, Defaults) {
    ZBMIDIMessageDesc note(v::MIDIMessage::NOTE_ON);
    EXPECT_TRUE(note.IsEnabled());
    EXPECT_TRUE(note.IsSend());
    EXPECT_TRUE(note.IsReceive());
    EXPECT_FALSE(note.IsFeedback());
    EXPECT_FALSE(note.IsNoDuplicates());
    EXPECT_EQ(note.GetConnections().ToString(true), "1111111111");
    EXPECT_TRUE(note.GetTriggers().empty());
    EXPECT_EQ(note.GetMessage().GetType(), 0x90);
    EXPECT_TRUE(note.GetLastSent().IsEmpty());
    EXPECT_EQ(note.GetValues()[0].scaleMax, 15u);
    EXPECT_EQ(note.GetValues()[1].scaleMax, 127u);
    EXPECT_EQ(note.GetValues()[2].scaleMax, 127u);
    EXPECT_EQ(ZBMIDIMessageDesc(v::MIDIMessage::PITCHBEND).GetValues()[1].scaleMax, 16383u);
    EXPECT_EQ(note.GetRefCount(), 1);
}

TEST(ZBMIDIMessageDesc, CopyAndAssignment) {
    ZBControl::Ptr owner = Make(ZBControlType::FADER);
    ZBMIDIMessageDesc source(v::MIDIMessage::CONTROLCHANGE);
    source.SetFeedback(true);
    source.GetTriggers()["x"] = ZBTriggerCondition::RISE;
    source.GetValues()[2].type = S::VALUE;
    source.GetValues()[2].key = "x";
    source.SetLastSent(v::MIDIMessage(0, 0xB0, 1, 2));
    source.SetInsertPath({176, 0, 1});
    source.SetOwner(owner.get());

    ZBMIDIMessageDesc copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.GetLastSent().IsEmpty());
    EXPECT_TRUE(copy.GetInsertPath().empty());
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_EQ(copy.GetRefCount(), 1);

    ZBMIDIMessageDesc target(v::MIDIMessage::NOTE_ON);
    target.SetInsertPath({5});
    target.SetOwner(owner.get());
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.GetInsertPath(), std::vector<int32_t>{5}); // assignment keeps its own tree position
    EXPECT_EQ(target.GetOwner(), owner.get());
    const ZBMIDIMessageDesc& itself = target;
    target = itself;
    EXPECT_TRUE(target == source);
}

TEST(ZBMIDIMessageDesc, Equality) {
    const ZBMIDIMessageDesc base(v::MIDIMessage::NOTE_ON);
    std::vector<std::pair<const char*, std::function<void(ZBMIDIMessageDesc&)>>> changes = {
        {"enabled", [](ZBMIDIMessageDesc& d) { d.SetEnabled(false); }},
        {"send", [](ZBMIDIMessageDesc& d) { d.SetSend(false); }},
        {"receive", [](ZBMIDIMessageDesc& d) { d.SetReceive(false); }},
        {"feedback", [](ZBMIDIMessageDesc& d) { d.SetFeedback(true); }},
        {"noDuplicates", [](ZBMIDIMessageDesc& d) { d.SetNoDuplicates(true); }},
        {"connections", [](ZBMIDIMessageDesc& d) { d.GetConnections().Set(3, false); }},
        {"triggers", [](ZBMIDIMessageDesc& d) { d.GetTriggers()["x"] = ZBTriggerCondition::ANY; }},
        {"channel", [](ZBMIDIMessageDesc& d) { d.GetMessage().SetChannel(1); }},
        {"kind", [](ZBMIDIMessageDesc& d) { d.GetMessage().SetType(0x80); }},
        {"slot type", [](ZBMIDIMessageDesc& d) { d.GetValues()[1].type = S::INDEX; }},
        {"slot key", [](ZBMIDIMessageDesc& d) { d.GetValues()[1].key = "y"; }},
        {"slot min", [](ZBMIDIMessageDesc& d) { d.GetValues()[2].scaleMin = 1; }},
        {"slot max", [](ZBMIDIMessageDesc& d) { d.GetValues()[0].scaleMax = 3; }},
    };
    for (const auto& [name, change] : changes) {
        ZBMIDIMessageDesc other(base);
        change(other);
        EXPECT_FALSE(other == base) << name;
        EXPECT_TRUE(other != base) << name;
    }
    std::vector<std::pair<const char*, std::function<void(ZBMIDIMessageDesc&)>>> ignored = {
        {"lastSent", [](ZBMIDIMessageDesc& d) { d.SetLastSent(v::MIDIMessage(0, 0x90, 1, 1)); }},
        {"insertPath", [](ZBMIDIMessageDesc& d) { d.SetInsertPath({1}); }},
        {"time", [](ZBMIDIMessageDesc& d) { d.GetMessage().SetTime(d.GetMessage().GetTime() - 5000000); }},
        {"data above a byte",
         [](ZBMIDIMessageDesc& d) { d.GetMessage().SetData1(256); }}, // packs to the same bytes
    };
    for (const auto& [name, change] : ignored) {
        ZBMIDIMessageDesc other(base);
        change(other);
        EXPECT_TRUE(other == base) << name;
    }
}

TEST(ZBMIDIMessageDesc, DisplayText) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    group->AddChild(Make(ZBControlType::BOX));
    group->AddChild(fader);
    fader->SetValue("x", 1.0f, ZBValueSource::NONE);
    ZBControl::Ptr grid = Make(ZBControlType::GRID);

    struct Case {
        const char* name;
        std::function<ZBMIDIMessageDesc()> make;
        const ZBControl* control;
        std::string text;
    };
    auto note = [] {
        ZBMIDIMessageDesc d(v::MIDIMessage::NOTE_ON);
        d.GetMessage().SetData1(60);
        d.GetValues()[2].type = S::VALUE;
        d.GetValues()[2].key = "x";
        return d;
    };
    auto indexed = [] {
        ZBMIDIMessageDesc d(v::MIDIMessage::CONTROLCHANGE);
        d.GetValues()[1].type = S::INDEX;
        d.GetValues()[1].scaleMin = 10;
        d.GetValues()[1].scaleMax = 20;
        return d;
    };
    const Case cases[] = {
        {"note_template", note, nullptr, "NOTE_ON 1 60 x "},
        {"note_on_control", note, fader.get(), "NOTE_ON 1 60 x "},
        {"value_key_off_slot",
         [] {
             ZBMIDIMessageDesc d(v::MIDIMessage::CONTROLCHANGE);
             d.GetValues()[0].type = S::PROPERTY;
             d.GetValues()[0].key = "frame.x";
             d.GetValues()[0].scaleMax = 15;
             return d;
         },
         nullptr, "CONTROLCHANGE 1 0 0 "},
        {"index_without_control", indexed, nullptr, "CONTROLCHANGE 1 i 0 "},
        {"index_on_control", indexed, fader.get(), "CONTROLCHANGE 1 20 0 "},
        {"index_on_grid", indexed, grid.get(), "CONTROLCHANGE 1 i 0 "},
        {"program_change", [] { return ZBMIDIMessageDesc(v::MIDIMessage::PROGRAMCHANGE); }, nullptr,
         "PROGRAMCHANGE 1 0 "},
        {"pitchbend_value",
         [] {
             ZBMIDIMessageDesc d(v::MIDIMessage::PITCHBEND);
             d.GetValues()[1].type = S::VALUE;
             d.GetValues()[1].key = "x";
             return d;
         },
         nullptr, "PITCHBEND 1 x 0 "},
        {"clock", [] { return ZBMIDIMessageDesc(v::MIDIMessage::CLOCK); }, nullptr, "CLOCK 1 "},
        {"sysex",
         [] {
             ZBMIDIMessageDesc d(v::MIDIMessage::SYSTEMEXCLUSIVE);
             d.SetMessage(v::MIDIMessage::FromHexString("F0 01 F7"));
             return d;
         },
         nullptr, "SYSTEMEXCLUSIVE "},
        {"unknown_kind", [] { return ZBMIDIMessageDesc(0x91); }, nullptr, "UNKNOWN "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.make().ToString(c.control), c.text) << c.name;
}

TEST(ZBMIDIMessageDesc, ValueSlot) {
    const std::pair<int32_t, int> cases[] = {{0x80, 2}, {0x90, 2}, {0xA0, 2}, {0xB0, 2},
                                             {0xC0, 1}, {0xD0, 1}, {0xE0, 1}, {0xF3, 1},
                                             {0xF2, 0}, {0xF1, 0}, {0xF0, 0}, {0xF8, 0}};
    for (const auto& [status, slot] : cases)
        EXPECT_EQ(ZBMIDIMessageDesc::GetValueSlot(status), slot) << status;
}

// --- OSC

ZBOSCMessageDesc OSCDescription() {
    ZBOSCMessageDesc d;
    d.SetPath({ZBOSCMessagePart(S::CONSTANT, "/mix/"), ZBOSCMessagePart(S::PROPERTY, "name", T::STRING),
               ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::INDEX, "", T::INTEGER)});
    d.SetArguments({ZBOSCMessagePart(S::VALUE, "x", T::FLOAT), ZBOSCMessagePart(S::INDEX, "", T::FLOAT),
                    ZBOSCMessagePart(S::CONSTANT, "go\t", T::STRING)});
    return d;
}

TEST(ZBOSCMessageDesc, DisplayTexts) {
    const ZBOSCMessageDesc d = OSCDescription();
    EXPECT_EQ(d.GetAddress(), "/mix/name/i");
    EXPECT_EQ(d.GetArgumentText(), "x i go");
    EXPECT_EQ(d.ToString(), "/mix/name/i x i go");

    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    group->AddChild(Make(ZBControlType::BOX));
    group->AddChild(fader);
    fader->SetProperty("name", std::string("vol"));
    EXPECT_EQ(d.GetAddress(fader.get()), "/mix/vol/1");

    // A GRID evaluates on its first cell, and shows its INDEX parts as "i".
    ZBControl::Ptr grid = Make(ZBControlType::GRID);
    ZBControl::Ptr cell = Make(ZBControlType::FADER);
    cell->SetProperty("name", std::string("cell1"));
    grid->AddChild(cell);
    EXPECT_EQ(d.GetAddress(grid.get()), "/mix/cell1/i");
    ZBControl::Ptr emptyGrid = Make(ZBControlType::GRID);
    EXPECT_EQ(d.GetAddress(emptyGrid.get()), "/mix/grid/i");

    ZBOSCMessageDesc bare;
    bare.SetPath({ZBOSCMessagePart(S::CONSTANT, "/ping")});
    EXPECT_EQ(bare.ToString(), "/ping ");
    EXPECT_EQ(bare.GetArgumentText(), "");
}

TEST(ZBOSCMessageDesc, CopyAndEquality) {
    ZBOSCMessageDesc source = OSCDescription();
    source.SetSelectedIsArgument(true);
    source.SetSelectedIndex(2);
    source.SetLastSent("bytes");
    source.SetInsertPath("/mix/vol/1");
    ZBOSCMessageDesc copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.IsSelectedIsArgument());
    EXPECT_EQ(copy.GetSelectedIndex(), 2);
    EXPECT_TRUE(copy.GetLastSent().empty());
    EXPECT_TRUE(copy.GetInsertPath().empty());

    copy.SetSelectedIndex(0); // the selection takes no part
    EXPECT_TRUE(copy == source);
    copy.GetArguments()[0].conversion = T::INTEGER;
    EXPECT_FALSE(copy == source);

    ZBOSCMessageDesc target;
    target.SetInsertPath("/kept");
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.GetInsertPath(), "/kept");

    ZBOSCMessageDesc nan = OSCDescription();
    nan.GetPath()[1].scaleMin = kNaN;
    EXPECT_FALSE(nan == nan);
}

TEST(ZBOSCMessagePart, TextAndColour) {
    EXPECT_EQ(ZBOSCMessagePart(S::INDEX, "ignored").GetText(), "i");
    EXPECT_EQ(ZBOSCMessagePart(S::VALUE, "x").GetText(), "x");
    EXPECT_EQ(ZBOSCMessagePart(S::CONSTANT, "").GetColor(), v::ColorRGBA(0.75f, 0.75f, 0.75f, 1.0f));
    const v::ColorRGBA value = ZBOSCMessagePart(S::VALUE, "x").GetColor();
    EXPECT_FLOAT_EQ(value.r, 2.0f * 0x37 / 255.0f);
    EXPECT_FLOAT_EQ(value.b, 2.0f * 0x5A / 255.0f);
    EXPECT_EQ(value.a, 1.0f);
    EXPECT_FLOAT_EQ(ZBOSCMessagePart(S::INDEX, "").GetColor().g, 2.0f * 0x4c / 255.0f);
    EXPECT_FLOAT_EQ(ZBOSCMessagePart(S::PROPERTY, "").GetColor().r, 2.0f * 0x5A / 255.0f);
}

// --- Local

TEST(ZBLocalMessageDesc, DisplayText) {
    ZBControl::Ptr target = Make(ZBControlType::LABEL);
    target->SetProperty("name", std::string("display"));
    struct Case {
        std::string value;
        ZBMessagePartSource::Type type;
        bool withTarget;
        std::string text;
    } cases[] = {
        {"x", S::VALUE, true, "x \xE2\x86\x92 display text"},
        {"abcdefghijkl", S::VALUE, false, "abcdefghijkl \xE2\x86\x92 "},
        {"abcdefghijklm", S::VALUE, false, "abcdefghij... \xE2\x86\x92 "},
        {"anything", S::INDEX, false, "i \xE2\x86\x92 "},
        // A cut never splits a UTF-8 sequence: "\xC3\xA9" (é) sits across bytes 9 and 10.
        {"abcdefghi\xC3\xA9xyz", S::VALUE, false, "abcdefghi... \xE2\x86\x92 "},
    };
    for (const auto& c : cases) {
        ZBLocalMessageDesc d;
        d.SetValue(c.value);
        d.SetType(c.type);
        d.SetDstVar("text");
        if (c.withTarget)
            d.SetTarget(target.get());
        EXPECT_EQ(d.ToString(), c.text) << c.value;
    }
}

TEST(ZBLocalMessageDesc, CopyKeepsTheTargetAndEquality) {
    ZBControl::Ptr target = Make(ZBControlType::FADER);
    ZBControl::Ptr other = Make(ZBControlType::FADER);
    ZBLocalMessageDesc d;
    EXPECT_EQ(d.GetType(), S::VALUE);
    EXPECT_EQ(d.GetConversion(), T::FLOAT);
    EXPECT_EQ(d.GetScaleMax(), 1.0f);
    d.SetTarget(target.get());
    d.SetDstID("id-1");
    d.SetOwner(other.get());
    ZBLocalMessageDesc copy(d);
    EXPECT_EQ(copy.GetTarget(), target.get());
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_TRUE(copy == d);
    copy.SetDstID("id-2"); // not compared
    EXPECT_TRUE(copy == d);
    copy.SetTarget(other.get());
    EXPECT_FALSE(copy == d);
    copy.SetTarget(target.get());
    copy.SetScaleMin(kNaN);
    EXPECT_FALSE(copy == copy);

    // Both links clear when the target dies.
    ZBLocalMessageDesc second(d);
    target.reset();
    EXPECT_EQ(d.GetTarget(), nullptr);
    EXPECT_EQ(second.GetTarget(), nullptr);
    EXPECT_EQ(d.ToString(), " \xE2\x86\x92 ");
}

// --- Gamepad

TEST(ZBGamePadMessageDesc, DefaultsCopyEqualityAndText) {
    ZBGamePadMessageDesc d;
    EXPECT_EQ(d.GetType(), v::GamePadInput::BUTTON_A);
    EXPECT_EQ(d.GetConnections().ToString(true), "1111");
    EXPECT_EQ(d.GetTargetType(), S::VALUE);
    d.SetTargetVar("x");
    EXPECT_EQ(d.ToString(), "BUTTON_A \xE2\x86\x92 x");
    ZBGamePadMessageDesc copy(d);
    EXPECT_TRUE(copy == d);
    copy.GetConnections().Set(0, false);
    EXPECT_FALSE(copy == d);
    copy = d;
    EXPECT_TRUE(copy == d);
    copy.SetType(static_cast<v::GamePadInput::Type>(21));
    EXPECT_EQ(copy.ToString(), " \xE2\x86\x92 x");
}

} // namespace
