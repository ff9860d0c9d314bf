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
    EXPECT_TRUE(note.mEnabled);
    EXPECT_TRUE(note.mSend);
    EXPECT_TRUE(note.mReceive);
    EXPECT_FALSE(note.mFeedback);
    EXPECT_FALSE(note.mNoDuplicates);
    EXPECT_EQ(note.mConnections.ToString(true), "1111111111");
    EXPECT_TRUE(note.mTriggers.empty());
    EXPECT_EQ(note.mMessage.GetType(), 0x90);
    EXPECT_TRUE(note.mLastSent.IsEmpty());
    EXPECT_EQ(note.mValues[0].scaleMax, 15u);
    EXPECT_EQ(note.mValues[1].scaleMax, 127u);
    EXPECT_EQ(note.mValues[2].scaleMax, 127u);
    EXPECT_EQ(ZBMIDIMessageDesc(v::MIDIMessage::PITCHBEND).mValues[1].scaleMax, 16383u);
    EXPECT_EQ(note.GetRefCount(), 1);
}

TEST(ZBMIDIMessageDesc, CopyAndAssignment) {
    ZBControl::Ptr owner = Make(ZBControlType::FADER);
    ZBMIDIMessageDesc source(v::MIDIMessage::CONTROLCHANGE);
    source.mFeedback = true;
    source.mTriggers["x"] = ZBTriggerCondition::RISE;
    source.mValues[2].type = S::VALUE;
    source.mValues[2].key = "x";
    source.mLastSent = v::MIDIMessage(0, 0xB0, 1, 2);
    source.mInsertPath = {176, 0, 1};
    source.mOwner = owner.get();

    ZBMIDIMessageDesc copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.mLastSent.IsEmpty());
    EXPECT_TRUE(copy.mInsertPath.empty());
    EXPECT_EQ(copy.mOwner, nullptr);
    EXPECT_EQ(copy.GetRefCount(), 1);

    ZBMIDIMessageDesc target(v::MIDIMessage::NOTE_ON);
    target.mInsertPath = {5};
    target.mOwner = owner.get();
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.mInsertPath, std::vector<int32_t>{5}); // assignment keeps its own tree position
    EXPECT_EQ(target.mOwner, owner.get());
    target = target;
    EXPECT_TRUE(target == source);
}

TEST(ZBMIDIMessageDesc, Equality) {
    const ZBMIDIMessageDesc base(v::MIDIMessage::NOTE_ON);
    std::vector<std::pair<const char*, std::function<void(ZBMIDIMessageDesc&)>>> changes = {
        {"enabled", [](ZBMIDIMessageDesc& d) { d.mEnabled = false; }},
        {"send", [](ZBMIDIMessageDesc& d) { d.mSend = false; }},
        {"receive", [](ZBMIDIMessageDesc& d) { d.mReceive = false; }},
        {"feedback", [](ZBMIDIMessageDesc& d) { d.mFeedback = true; }},
        {"noDuplicates", [](ZBMIDIMessageDesc& d) { d.mNoDuplicates = true; }},
        {"connections", [](ZBMIDIMessageDesc& d) { d.mConnections.Set(3, false); }},
        {"triggers", [](ZBMIDIMessageDesc& d) { d.mTriggers["x"] = ZBTriggerCondition::ANY; }},
        {"channel", [](ZBMIDIMessageDesc& d) { d.mMessage.SetChannel(1); }},
        {"kind", [](ZBMIDIMessageDesc& d) { d.mMessage.SetType(0x80); }},
        {"slot type", [](ZBMIDIMessageDesc& d) { d.mValues[1].type = S::INDEX; }},
        {"slot key", [](ZBMIDIMessageDesc& d) { d.mValues[1].key = "y"; }},
        {"slot min", [](ZBMIDIMessageDesc& d) { d.mValues[2].scaleMin = 1; }},
        {"slot max", [](ZBMIDIMessageDesc& d) { d.mValues[0].scaleMax = 3; }},
    };
    for (const auto& [name, change] : changes) {
        ZBMIDIMessageDesc other(base);
        change(other);
        EXPECT_FALSE(other == base) << name;
        EXPECT_TRUE(other != base) << name;
    }
    std::vector<std::pair<const char*, std::function<void(ZBMIDIMessageDesc&)>>> ignored = {
        {"lastSent", [](ZBMIDIMessageDesc& d) { d.mLastSent = v::MIDIMessage(0, 0x90, 1, 1); }},
        {"insertPath", [](ZBMIDIMessageDesc& d) { d.mInsertPath = {1}; }},
        {"time", [](ZBMIDIMessageDesc& d) { d.mMessage.SetTime(d.mMessage.GetTime() - 5000000); }},
        {"data above a byte",
         [](ZBMIDIMessageDesc& d) { d.mMessage.SetData1(256); }}, // packs to the same bytes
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
        d.mMessage.SetData1(60);
        d.mValues[2].type = S::VALUE;
        d.mValues[2].key = "x";
        return d;
    };
    auto indexed = [] {
        ZBMIDIMessageDesc d(v::MIDIMessage::CONTROLCHANGE);
        d.mValues[1].type = S::INDEX;
        d.mValues[1].scaleMin = 10;
        d.mValues[1].scaleMax = 20;
        return d;
    };
    const Case cases[] = {
        {"note_template", note, nullptr, "NOTE_ON 1 60 x "},
        {"note_on_control", note, fader.get(), "NOTE_ON 1 60 x "},
        {"value_key_off_slot",
         [] {
             ZBMIDIMessageDesc d(v::MIDIMessage::CONTROLCHANGE);
             d.mValues[0].type = S::PROPERTY;
             d.mValues[0].key = "frame.x";
             d.mValues[0].scaleMax = 15;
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
             d.mValues[1].type = S::VALUE;
             d.mValues[1].key = "x";
             return d;
         },
         nullptr, "PITCHBEND 1 x 0 "},
        {"clock", [] { return ZBMIDIMessageDesc(v::MIDIMessage::CLOCK); }, nullptr, "CLOCK 1 "},
        {"sysex",
         [] {
             ZBMIDIMessageDesc d(v::MIDIMessage::SYSTEMEXCLUSIVE);
             d.mMessage = v::MIDIMessage::FromHexString("F0 01 F7");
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
    d.mPath = {ZBOSCMessagePart(S::CONSTANT, "/mix/"), ZBOSCMessagePart(S::PROPERTY, "name", T::STRING),
               ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::INDEX, "", T::INTEGER)};
    d.mArguments = {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT), ZBOSCMessagePart(S::INDEX, "", T::FLOAT),
                    ZBOSCMessagePart(S::CONSTANT, "go\t", T::STRING)};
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
    bare.mPath = {ZBOSCMessagePart(S::CONSTANT, "/ping")};
    EXPECT_EQ(bare.ToString(), "/ping ");
    EXPECT_EQ(bare.GetArgumentText(), "");
}

TEST(ZBOSCMessageDesc, CopyAndEquality) {
    ZBOSCMessageDesc source = OSCDescription();
    source.mSelectedIsArgument = true;
    source.mSelectedIndex = 2;
    source.mLastSent = "bytes";
    source.mInsertPath = "/mix/vol/1";
    ZBOSCMessageDesc copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.mSelectedIsArgument);
    EXPECT_EQ(copy.mSelectedIndex, 2);
    EXPECT_TRUE(copy.mLastSent.empty());
    EXPECT_TRUE(copy.mInsertPath.empty());

    copy.mSelectedIndex = 0; // the selection takes no part
    EXPECT_TRUE(copy == source);
    copy.mArguments[0].conversion = T::INTEGER;
    EXPECT_FALSE(copy == source);

    ZBOSCMessageDesc target;
    target.mInsertPath = "/kept";
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.mInsertPath, "/kept");

    ZBOSCMessageDesc nan = OSCDescription();
    nan.mPath[1].scaleMin = kNaN;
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
        d.mValue = c.value;
        d.mType = c.type;
        d.mDstVar = "text";
        if (c.withTarget)
            d.mTarget = target.get();
        EXPECT_EQ(d.ToString(), c.text) << c.value;
    }
}

TEST(ZBLocalMessageDesc, CopyKeepsTheTargetAndEquality) {
    ZBControl::Ptr target = Make(ZBControlType::FADER);
    ZBControl::Ptr other = Make(ZBControlType::FADER);
    ZBLocalMessageDesc d;
    EXPECT_EQ(d.mType, S::VALUE);
    EXPECT_EQ(d.mConversion, T::FLOAT);
    EXPECT_EQ(d.mScaleMax, 1.0f);
    d.mTarget = target.get();
    d.mDstID = "id-1";
    d.mOwner = other.get();
    ZBLocalMessageDesc copy(d);
    EXPECT_EQ(copy.mTarget.Get(), target.get());
    EXPECT_EQ(copy.mOwner, nullptr);
    EXPECT_TRUE(copy == d);
    copy.mDstID = "id-2"; // not compared
    EXPECT_TRUE(copy == d);
    copy.mTarget = other.get();
    EXPECT_FALSE(copy == d);
    copy.mTarget = target.get();
    copy.mScaleMin = kNaN;
    EXPECT_FALSE(copy == copy);

    // Both links clear when the target dies.
    ZBLocalMessageDesc second(d);
    target.reset();
    EXPECT_EQ(d.mTarget.Get(), nullptr);
    EXPECT_EQ(second.mTarget.Get(), nullptr);
    EXPECT_EQ(d.ToString(), " \xE2\x86\x92 ");
}

// --- Gamepad

TEST(ZBGamePadMessageDesc, DefaultsCopyEqualityAndText) {
    ZBGamePadMessageDesc d;
    EXPECT_EQ(d.mType, v::GamePadInput::BUTTON_A);
    EXPECT_EQ(d.mConnections.ToString(true), "1111");
    EXPECT_EQ(d.mTargetType, S::VALUE);
    d.mTargetVar = "x";
    EXPECT_EQ(d.ToString(), "BUTTON_A \xE2\x86\x92 x");
    ZBGamePadMessageDesc copy(d);
    EXPECT_TRUE(copy == d);
    copy.mConnections.Set(0, false);
    EXPECT_FALSE(copy == d);
    copy = d;
    EXPECT_TRUE(copy == d);
    copy.mType = static_cast<v::GamePadInput::Type>(21);
    EXPECT_EQ(copy.ToString(), " \xE2\x86\x92 x");
}

} // namespace
