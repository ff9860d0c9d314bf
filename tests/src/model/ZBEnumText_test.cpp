#include "model/ValueType.h"
#include "model/ZBConnectionBits.h"
#include "model/ZBControlType.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBTriggerCondition.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_midi/v_MIDIMessageType.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One enumeration: its members (code, canonical name), its fallback name and code, and its two
// conversions.
struct Enumeration {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> members;
    std::function<std::string(int32_t)> toString;
    std::function<int32_t(const std::string&)> fromString;
    std::string fallbackName; // ToString of a code that is no member
    int32_t fallbackCode;     // FromString of an unknown text
    std::vector<int32_t> unknownCodes;
};

std::vector<Enumeration> Enumerations() {
    return {
        {"ZBMessagePartSource",
         {{0, "CONSTANT"}, {1, "VALUE"}, {2, "INDEX"}, {3, "PROPERTY"}},
         [](int32_t c) { return ZBMessagePartSource::ToString(c); },
         [](const std::string& t) { return static_cast<int32_t>(ZBMessagePartSource::FromString(t)); },
         "CONSTANT",
         0,
         {-1, 4, 1000}},
        {"ValueType",
         {{0, "BOOLEAN"}, {1, "INTEGER"}, {2, "FLOAT"}, {3, "STRING"}, {4, "COLOR"}, {5, "RECTANGLE"}},
         [](int32_t c) { return ValueType::ToString(c); },
         [](const std::string& t) { return static_cast<int32_t>(ValueType::FromString(t)); },
         "BOOLEAN",
         0,
         {-1, 6, 7}},
        {"ZBTriggerCondition",
         {{0, "ANY"}, {1, "RISE"}, {2, "FALL"}},
         [](int32_t c) { return ZBTriggerCondition::ToString(c); },
         [](const std::string& t) { return static_cast<int32_t>(ZBTriggerCondition::FromString(t)); },
         "ANY",
         0,
         {-1, 3}},
        {"MIDIMessageType",
         {{128, "NOTE_OFF"},
          {144, "NOTE_ON"},
          {160, "POLYPRESSURE"},
          {176, "CONTROLCHANGE"},
          {192, "PROGRAMCHANGE"},
          {208, "CHANNELPRESSURE"},
          {224, "PITCHBEND"},
          {240, "SYSTEMEXCLUSIVE"},
          {241, "QUARTERFRAME"},
          {242, "SONGPOSITION"},
          {243, "SONGSELECT"},
          {246, "TUNEREQUEST"},
          {248, "CLOCK"},
          {250, "START"},
          {251, "CONTINUE"},
          {252, "STOP"},
          {254, "ACTIVESENSING"},
          {255, "SYSTEMRESET"}},
         [](int32_t c) { return v::MIDIMessageType::ToString(c); },
         [](const std::string& t) { return v::MIDIMessageType::FromString(t); },
         "UNKNOWN",
         0,
         {0, 145, 0xF4, 0xF7, 0xFD, -1, 256}},
        {"ZBControlType",
         {{0, "BOX"},
          {1, "BUTTON"},
          {2, "LABEL"},
          {3, "TEXT"},
          {4, "FADER"},
          {5, "XY"},
          {6, "RADIAL"},
          {7, "ENCODER"},
          {8, "RADAR"},
          {9, "RADIO"},
          {100, "GROUP"},
          {101, "PAGER"},
          {102, "GRID"}},
         [](int32_t c) { return ZBControlType::ToString(static_cast<uint32_t>(c)); },
         [](const std::string& t) { return static_cast<int32_t>(ZBControlType::FromString(t)); },
         "BOX",
         0,
         {10, 99, 103}},
        {"GamePadInput",
         {{0, "STICK_LEFT_X"}, {1, "STICK_LEFT_Y"},  {2, "STICK_RIGHT_X"},      {3, "STICK_RIGHT_Y"},
          {4, "TRIGGER_LEFT"}, {5, "TRIGGER_RIGHT"}, {6, "BUTTON_UP"},          {7, "BUTTON_DOWN"},
          {8, "BUTTON_LEFT"},  {9, "BUTTON_RIGHT"},  {10, "BUTTON_A"},          {11, "BUTTON_B"},
          {12, "BUTTON_X"},    {13, "BUTTON_Y"},     {14, "BUTTON_STICK_LEFT"}, {15, "BUTTON_STICK_RIGHT"},
          {16, "BUMPER_LEFT"}, {17, "BUMPER_RIGHT"}, {18, "BUTTON_START"},      {19, "BUTTON_SELECT"},
          {20, "BUTTON_HOME"}},
         [](int32_t c) { return v::GamePadInput::ToString(c); },
         [](const std::string& t) { return static_cast<int32_t>(v::GamePadInput::FromString(t)); },
         "",
         21,
         {-1, 21, 22}},
    };
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void PrintTo(const Enumeration& c, std::ostream* os) {
    *os << c.name;
}

class EnumTextTest : public ::testing::TestWithParam<Enumeration> {};

TEST_P(EnumTextTest, MembersRoundTripInEveryCase) {
    const Enumeration& e = GetParam();
    for (const auto& [code, name] : e.members) {
        EXPECT_EQ(e.toString(code), name);
        EXPECT_EQ(e.fromString(name), code) << name;
        EXPECT_EQ(e.fromString(Lower(name)), code) << name;
        std::string mixed = Lower(name);
        mixed[0] = name[0];
        EXPECT_EQ(e.fromString(mixed), code) << mixed;
    }
}

TEST_P(EnumTextTest, UnknownCodesAndTextsFallBack) {
    const Enumeration& e = GetParam();
    for (int32_t code : e.unknownCodes)
        EXPECT_EQ(e.toString(code), e.fallbackName) << code;
    const std::string first = e.members.front().second;
    // Nothing is trimmed, and only ASCII letters are folded.
    const std::vector<std::string> unknown = {"",
                                              " " + first,
                                              first + " ",
                                              first + "X",
                                              "UNKNOWN",
                                              "\xC3\x9F" + first,
                                              "NOTEON",
                                              "colour",
                                              std::string(1, '\0') + first,
                                              "\xEF\xBC\xA1NY"};
    for (const auto& text : unknown)
        EXPECT_EQ(e.fromString(text), e.fallbackCode) << text;
}

INSTANTIATE_TEST_SUITE_P(All, EnumTextTest, ::testing::ValuesIn(Enumerations()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnumText, ExamplesFromTheFormat) {
    EXPECT_EQ(ZBTriggerCondition::FromString("rise"), ZBTriggerCondition::RISE);
    EXPECT_EQ(ZBTriggerCondition::FromString("Fall"), ZBTriggerCondition::FALL);
    EXPECT_EQ(v::MIDIMessageType::FromString("note_on"), 144);
    EXPECT_EQ(v::MIDIMessageType::FromString("noteon"), 0);
    EXPECT_EQ(ValueType::FromString("color"), ValueType::COLOR);
    EXPECT_EQ(ValueType::FromString("colour"), ValueType::BOOLEAN);
    EXPECT_EQ(ZBControlType::FromString("grid"), ZBControlType::GRID);
    EXPECT_EQ(v::GamePadInput::FromString("button_a"), v::GamePadInput::BUTTON_A);
}

TEST(EnumText, ValueTypeLetters) {
    const char* letters[] = {"b", "i", "f", "s", "c", "r"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(ValueType::ToLetter(i), letters[i]);
    EXPECT_EQ(ValueType::ToLetter(7), "b");
    EXPECT_EQ(ValueType::ToLetter(-1), "b");
}

struct BitsCase {
    std::string text;
    std::vector<size_t> on; // connections (1-based) that are on
};

TEST(ConnectionBits, TenFromString) {
    const std::vector<BitsCase> cases = {
        {"0000000001", {1}},
        {"10", {2}},
        {"1", {1}},
        {"", {}},
        {"0000000000", {}},
        {"xyz", {}},
        {"111111111111", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"100000000000", {}}, // only the last ten characters count
        {"1x1", {1, 3}},
    };
    for (const auto& c : cases) {
        auto bits = ZBConnectionBits<10>::FromString(c.text);
        for (size_t i = 0; i < 10; ++i) {
            bool expected = std::find(c.on.begin(), c.on.end(), i + 1) != c.on.end();
            EXPECT_EQ(bits.Get(i), expected) << "'" << c.text << "' connection " << i + 1;
        }
    }
}

TEST(ConnectionBits, FourFromString) {
    auto bits = ZBConnectionBits<4>::FromString("0011");
    EXPECT_TRUE(bits.Get(0));
    EXPECT_TRUE(bits.Get(1));
    EXPECT_FALSE(bits.Get(2));
    EXPECT_FALSE(bits.Get(3));
    EXPECT_EQ(bits.ToString(true), "0011");
}

TEST(ConnectionBits, ToStringDirection) {
    ZBConnectionBits<10> bits;
    bits.Set(0, true);
    EXPECT_EQ(bits.ToString(false), "1000000000");
    EXPECT_EQ(bits.ToString(true), "0000000001");
    bits.Set(8, true);
    EXPECT_EQ(ZBConnectionBits<10>::FromString(bits.ToString(true)), bits);
}

TEST(ConnectionBits, SharedSetsAndAnd) {
    EXPECT_EQ(ZBConnectionBits<10>::All().ToString(true), "1111111111");
    EXPECT_EQ(ZBConnectionBits<10>::None().ToString(true), "0000000000");
    EXPECT_EQ(ZBConnectionBits<4>::All().ToString(true), "1111");
    EXPECT_FALSE(ZBConnectionBits<4>::None().Any());
    auto a = ZBConnectionBits<10>::FromString("0000000011");
    auto b = ZBConnectionBits<10>::FromString("0000000110");
    EXPECT_EQ((a & b).ToString(true), "0000000010");
    EXPECT_TRUE((a & b).Any());
    EXPECT_FALSE((a & ZBConnectionBits<10>::None()).Any());
    EXPECT_NE(a, b);
}

} // namespace
