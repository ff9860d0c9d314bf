/*
 * Pins down how a ZBTypedVar cell turns one kind of value into another when read, written,
 * printed, parsed, compared and copied. Two value-parameterized tables carry most of the rules:
 * each row builds a fresh cell, and a shared test body reads or writes it and checks the result
 * against the row. The readers return whether the conversion worked and leave the caller's
 * variable alone when it did not, so output variables are mostly seeded with values that show if
 * they were touched. Writes convert to the cell's type, apply its bounds and report whether the
 * stored value changed. Several checks go through the text form, which can hide fractions and
 * out-of-range channels.
 */
#include "model/ZBTypedVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// NaN never equals itself, so expectations that involve it go through std::isnan or the text "nan"
// instead of EXPECT_EQ on floats.
const float kTypedVarNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Construction does not clamp the channels: a green of 12.9 reads back as 12.9, which the
// component rows of the read table depend on.
ZBTypedVar Colour(float r, float g, float b, float a) {
    return ZBTypedVar(v::ColorRGBA(r, g, b, a));
}
// The cell keeps fractions even though its text form drops them: an x of 10.9 reads as the float
// 10.9 but prints as 10.
ZBTypedVar Rect(float x, float y, float w, float h) {
    return ZBTypedVar(v::Rectangle<float>(x, y, w, h));
}

TEST(ZBTypedVar, NewCellsHoldTheTypeDefault) {
    struct Case {
        ValueType::Type type;
        const char* text;
    } cases[] = {{ValueType::BOOLEAN, "false"},  {ValueType::INTEGER, "0"},
                 {ValueType::FLOAT, "0"},        {ValueType::STRING, ""},
                 {ValueType::COLOR, "000000FF"}, {ValueType::RECTANGLE, "0;0;0;0"}};
    for (const auto& c : cases) {
        ZBTypedVar cell(c.type);
        EXPECT_EQ(cell.GetType(), c.type);
        // Seeded with a non-empty text so that the empty default of a STRING cell is told apart
        // from a read that wrote nothing.
        std::string text = "unset";
        EXPECT_TRUE(cell.GetString(text));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(cell.GetFloatMin(), 0.0f);
        EXPECT_EQ(cell.GetFloatMax(), 1.0f);
        EXPECT_EQ(cell.GetIntMin(), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(cell.GetIntMax(), std::numeric_limits<int32_t>::max());
    }
    // Compares the channels as floats, since two hex digits per channel would hide a small
    // deviation. The default is opaque black, with alpha 1 and not 0.
    v::ColorRGBA colour;
    EXPECT_TRUE(ZBTypedVar(ValueType::COLOR).GetColor(colour));
    EXPECT_EQ(colour, v::ColorRGBA(0, 0, 0, 1));
}

// A type code outside the enumeration yields a cell that no reader can convert and no write can
// fill, rather than one of some fallback type.
TEST(ZBTypedVar, InvalidTypeCodeGivesAnEmptyCell) {
    ZBTypedVar cell(static_cast<ValueType::Type>(9));
    EXPECT_TRUE(cell.IsEmpty());
    // The seeds differ from the type defaults, so a reader that failed but still wrote a zero or
    // an empty text would be caught below.
    bool b = true;
    int32_t i = 7;
    float f = 7.0f;
    std::string s = "keep";
    v::ColorRGBA c(0.5f, 0.5f, 0.5f, 0.5f);
    v::Rectangle<float> q(1, 2, 3, 4);
    EXPECT_FALSE(cell.GetBool(b));
    EXPECT_FALSE(cell.GetInt(i));
    EXPECT_FALSE(cell.GetFloat(f));
    EXPECT_FALSE(cell.GetString(s));
    EXPECT_FALSE(cell.GetColor(c));
    EXPECT_FALSE(cell.GetRectangle(q));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(s, "keep");
    EXPECT_FALSE(cell.Set(1));
    EXPECT_TRUE(cell == ZBTypedVar(static_cast<ValueType::Type>(9)));
    // Neither < nor >= holds between an empty cell and a number, so one result must not be derived
    // by negating the other.
    EXPECT_FALSE(cell < ZBTypedVar(1));
    EXPECT_FALSE(cell >= ZBTypedVar(1));
}

// One row of the conversion table: a source cell, a component, and what each reader gives
// (nullopt: the conversion fails and the caller's default stays).
struct ReadCase {
    const char* name;
    // A factory instead of a finished cell, so that the cell is built inside the running test.
    std::function<ZBTypedVar()> make;
    // -1 addresses the whole value, 0 to 3 a channel or rectangle component. Scalar cells ignore
    // it: the integer 42 read with component 2 is still 42.
    int component;
    // Numbers are true only above zero: 0.5 is true, while -3 and NaN are false. A text needs a
    // known word or a whole number, so "2.5" fails here although it reads as a float. Opaque black
    // is false despite its alpha of 1, and green 0.5 makes a whole colour true. A rectangle with a
    // NaN width is true, an all-zero one false.
    std::optional<bool> asBool;
    // Scalars and colour channels round with halves away from zero (0.5 gives 1, -2.5 gives -3,
    // 12.9 gives 13), whereas rectangle components are cut toward zero (12.9 gives 12, -4.5 gives
    // -4). Values too large stop at 2147483647, and NaN becomes 0.
    std::optional<int32_t> asInt;
    // Keeps the fraction even where the integer read drops it. A whole colour or rectangle answers
    // with its first component, so a colour with only green set to 0.5 reads as 0.
    std::optional<float> asFloat;
    // Texts come back unchanged, blanks included. A whole colour prints as eight hex digits, a
    // single channel as a plain float, and rectangle parts as truncated integers with NaN shown as
    // 0.
    std::optional<std::string> asString;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// ReadCase; failures then show the row's name instead of raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ZBTypedVarReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ZBTypedVarReadTest, ConvertsByTheTable) {
    const ReadCase& c = GetParam();
    const ZBTypedVar cell = c.make();
    bool b = false;
    // No row expects -12345 or the text "default", so finding them afterwards proves that a failed
    // read left the variable alone.
    int32_t i = -12345;
    float f = -12345.0f;
    std::string s = "default";
    EXPECT_EQ(cell.GetBool(b, c.component), c.asBool.has_value());
    EXPECT_EQ(b, c.asBool.value_or(false));
    EXPECT_EQ(cell.GetInt(i, c.component), c.asInt.has_value());
    EXPECT_EQ(i, c.asInt.value_or(-12345));
    EXPECT_EQ(cell.GetFloat(f, c.component), c.asFloat.has_value());
    // EXPECT_EQ would fail on two NaNs, so the float_nan row asks for NaN-ness instead.
    if (c.asFloat && std::isnan(*c.asFloat))
        EXPECT_TRUE(std::isnan(f));
    else
        EXPECT_EQ(f, c.asFloat.value_or(-12345.0f));
    EXPECT_EQ(cell.GetString(s, c.component), c.asString.has_value());
    EXPECT_EQ(s, c.asString.value_or("default"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZBTypedVarReadTest,
    ::testing::Values(
        ReadCase{"bool_true", [] { return ZBTypedVar(true); }, -1, true, 1, 1.0f, "true"},
        ReadCase{"bool_false", [] { return ZBTypedVar(false); }, -1, false, 0, 0.0f, "false"},
        ReadCase{"int_neg", [] { return ZBTypedVar(int32_t{-3}); }, -1, false, -3, -3.0f, "-3"},
        ReadCase{"int_pos", [] { return ZBTypedVar(int32_t{42}); }, 2, true, 42, 42.0f, "42"},
        ReadCase{"float_half", [] { return ZBTypedVar(0.5f); }, -1, true, 1, 0.5f, "0.5"},
        ReadCase{"float_neg_half", [] { return ZBTypedVar(-2.5f); }, -1, false, -3, -2.5f, "-2.5"},
        ReadCase{"float_nan", [] { return ZBTypedVar(kTypedVarNaN); }, -1, false, 0, kTypedVarNaN, "nan"},
        ReadCase{"float_huge", [] { return ZBTypedVar(1e20f); }, -1, true, 2147483647, 1e20f, "1e+20"},
        ReadCase{"string_number", [] { return ZBTypedVar("2.5"); }, -1, std::nullopt, 3, 2.5f, "2.5"},
        ReadCase{"string_thousands", [] { return ZBTypedVar(" 1,000 "); }, -1, std::nullopt, 1000, 1000.0f,
                 " 1,000 "},
        ReadCase{"string_int", [] { return ZBTypedVar("12"); }, -1, true, 12, 12.0f, "12"},
        ReadCase{"string_yes", [] { return ZBTypedVar("YES"); }, -1, true, std::nullopt, std::nullopt, "YES"},
        ReadCase{"string_off", [] { return ZBTypedVar("off"); }, -1, false, std::nullopt, std::nullopt,
                 "off"},
        ReadCase{"string_inf", [] { return ZBTypedVar("inf"); }, -1, std::nullopt, 2147483647, kInf, "inf"},
        ReadCase{"string_empty", [] { return ZBTypedVar(""); }, -1, std::nullopt, std::nullopt, std::nullopt,
                 ""},
        ReadCase{"string_blank", [] { return ZBTypedVar("  "); }, -1, std::nullopt, std::nullopt,
                 std::nullopt, "  "},
        ReadCase{"colour_whole", [] { return Colour(0.0f, 0.0f, 0.0f, 1.0f); }, -1, false, 0, 0.0f,
                 "000000FF"},
        ReadCase{"colour_whole_green", [] { return Colour(0.0f, 0.5f, 0.0f, 1.0f); }, -1, true, 0, 0.0f,
                 "008000FF"},
        ReadCase{"colour_component", [] { return Colour(0.1f, 12.9f, 0.0f, 0.5f); }, 1, true, 13, 12.9f,
                 "12.9"},
        ReadCase{"colour_alpha", [] { return Colour(0.0f, 0.0f, 0.0f, 0.5f); }, 3, true, 1, 0.5f, "0.5"},
        ReadCase{"rect_whole", [] { return Rect(10.9f, 20.0f, 30.0f, 40.0f); }, -1, true, 10, 10.9f,
                 "10;20;30;40"},
        ReadCase{"rect_zero", [] { return Rect(0, 0, 0, 0); }, -1, false, 0, 0.0f, "0;0;0;0"},
        ReadCase{"rect_nan", [] { return Rect(0, 0, kTypedVarNaN, 0); }, -1, true, 0, 0.0f, "0;0;0;0"},
        ReadCase{"rect_component", [] { return Rect(0, 0, 12.9f, -4.5f); }, 2, true, 12, 12.9f, "12"},
        ReadCase{"rect_component_neg", [] { return Rect(0, 0, 12.9f, -4.5f); }, 3, false, -4, -4.5f, "-4"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scalar fills red, green and blue unscaled with alpha 1, so the integer 3 gives (3, 3, 3, 1);
// as a rectangle it becomes width and height at the origin. Text that is no colour still counts as
// converted and gives transparent black, while text that is no rectangle fails. Colours and
// rectangles exchange their four components in order without rounding.
TEST(ZBTypedVar, ColourAndRectangleConversions) {
    v::ColorRGBA c;
    v::Rectangle<float> q;
    struct Case {
        ZBTypedVar cell;
        std::optional<v::ColorRGBA> colour;
        std::optional<v::Rectangle<float>> rect;
    } cases[] = {
        {ZBTypedVar(true), v::ColorRGBA(1, 1, 1, 1), v::Rectangle<float>(0, 0, 1, 1)},
        {ZBTypedVar(int32_t{3}), v::ColorRGBA(3, 3, 3, 1), v::Rectangle<float>(0, 0, 3, 3)},
        {ZBTypedVar(0.25f), v::ColorRGBA(0.25f, 0.25f, 0.25f, 1), v::Rectangle<float>(0, 0, 0.25f, 0.25f)},
        {ZBTypedVar("#FF000080"), v::ColorRGBA(1, 0, 0, 128.0f / 255.0f), std::nullopt},
        {ZBTypedVar("xyz"), v::ColorRGBA(0, 0, 0, 0), std::nullopt},
        {ZBTypedVar("10;20;30;40"), v::ColorRGBA(0, 0, 0, 0), v::Rectangle<float>(10, 20, 30, 40)},
        {Colour(0.1f, 0.2f, 0.3f, 0.4f), v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f),
         v::Rectangle<float>(0.1f, 0.2f, 0.3f, 0.4f)},
        {Rect(1, 2, 3, 4), v::ColorRGBA(1, 2, 3, 4), v::Rectangle<float>(1, 2, 3, 4)},
    };
    for (const auto& k : cases) {
        // Reset for each row, otherwise the result of the previous row could pass for an untouched
        // variable.
        c = v::ColorRGBA(9, 9, 9, 9);
        q = v::Rectangle<float>(9, 9, 9, 9);
        EXPECT_EQ(k.cell.GetColor(c), k.colour.has_value()) << k.cell.ToString();
        EXPECT_EQ(c, k.colour.value_or(v::ColorRGBA(9, 9, 9, 9))) << k.cell.ToString();
        EXPECT_EQ(k.cell.GetRectangle(q), k.rect.has_value()) << k.cell.ToString();
        EXPECT_EQ(q, k.rect.value_or(v::Rectangle<float>(9, 9, 9, 9))) << k.cell.ToString();
    }
}

// Plain notation covers 0.000001 and 123456, while 1e-7 and 1000000 switch to an exponent without
// padding zeros. Negative zero loses its sign. Digits are as many as the float needs: 0.1 stays
// short, a third takes eight.
TEST(ZBTypedVar, FloatText) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.5"},
                 {1.0f, "1"},
                 {123456.0f, "123456"},
                 {0.000001f, "0.000001"},
                 {1000000.0f, "1e+6"},
                 {1e-7f, "1e-7"},
                 {-0.0f, "0"},
                 {0.1f, "0.1"},
                 {1.0f / 3.0f, "0.33333334"},
                 {kInf, "inf"},
                 {-kInf, "-inf"},
                 {kTypedVarNaN, "nan"},
                 {-1234.5f, "-1234.5"}};
    for (const auto& c : cases)
        EXPECT_EQ(ZBTypedVar(c.value).ToString(), c.text) << c.value;
}

TEST(ZBTypedVar, Parsers) {
    struct NumberCase {
        const char* text;
        std::optional<float> value;
    } numbers[] = {{"1,000", 1000.0f},    {" 2.5 ", 2.5f},       {"-1e3", -1000.0f},     {"inf", kInf},
                   {"-inf", -kInf},       {"abc", std::nullopt}, {"1.5x", std::nullopt}, {"", std::nullopt},
                   {"   ", std::nullopt}, {"1e60", kInf},        {"0x10", std::nullopt}};
    // Commas are dropped and surrounding blanks accepted, but one stray character rejects the
    // whole text, as in "1.5x" or the hexadecimal "0x10". A number beyond float range still
    // succeeds: "1e60" gives infinity.
    for (const auto& c : numbers) {
        float f = -7.0f;
        EXPECT_EQ(ZBTypedVar::ParseNumber(c.text, f), c.value.has_value()) << c.text;
        EXPECT_EQ(f, c.value.value_or(-7.0f)) << c.text;
    }
    // Kept out of the table because the row check compares with EXPECT_EQ, which NaN can never
    // satisfy.
    float nan = 0.0f;
    EXPECT_TRUE(ZBTypedVar::ParseNumber("nan", nan));
    EXPECT_TRUE(std::isnan(nan));

    struct BoolCase {
        const char* text;
        std::optional<bool> value;
    } bools[] = {
        {"yes", true},           {"On", true},       {"TRUE", true},         {"no", false}, {"Off", false},
        {"false", false},        {"0", false},       {" 1", true},           {"-2", true},  {"1,000", true},
        {"maybe", std::nullopt}, {"", std::nullopt}, {"true ", std::nullopt}};
    // Words match in either case but are not trimmed, so "true " fails while " 1" passes as a
    // number. Any non-zero integer text is true, "-2" included, unlike an integer cell, where a
    // negative value reads as false.
    for (const auto& c : bools) {
        bool b = false;
        bool parsed = ZBTypedVar::ParseBool(c.text, b);
        EXPECT_EQ(parsed, c.value.has_value()) << c.text;
        // The value is compared only after a successful parse; what b holds after a failure is
        // left open here.
        if (parsed) {
            EXPECT_EQ(b, *c.value) << c.text;
        }
    }

    struct RectCase {
        const char* text;
        std::optional<v::Rectangle<float>> value;
    } rects[] = {{"10;20;30;40", v::Rectangle<float>(10, 20, 30, 40)},
                 {" 1 ; 2;;3;4;", v::Rectangle<float>(1, 2, 3, 4)},
                 {"-1;+2;1,000;4", v::Rectangle<float>(-1, 2, 1000, 4)},
                 {"1;2;3", std::nullopt},
                 {"1;2;3;4;5", std::nullopt},
                 {"1.5;2;3;4", std::nullopt},
                 {"1;2;3;2147483648", std::nullopt},
                 {"a;b;c;d", std::nullopt},
                 {"", std::nullopt}};
    // The text is split at semicolons and empty pieces are skipped, so " 1 ; 2;;3;4;" still yields
    // four numbers. Exactly four must remain, each a whole number within 32 bits: "1.5" is
    // refused, and so is 2147483648, one above the maximum.
    for (const auto& c : rects) {
        v::Rectangle<float> q(9, 9, 9, 9);
        EXPECT_EQ(ZBTypedVar::ParseRectangle(c.text, q), c.value.has_value()) << c.text;
        EXPECT_EQ(q, c.value.value_or(v::Rectangle<float>(9, 9, 9, 9))) << c.text;
    }
}

// One write: a cell, a value written with a component, whether it reports a change and the text
// form afterwards.
struct WriteCase {
    const char* name;
    std::function<ZBTypedVar()> make;
    // Returns the result checked against changed. A row may chain calls with &&: in
    // int_same_after_clamp Set(5) stores 3 and reports a change, then Set(3) reports none, and the
    // negation makes the whole expression true.
    std::function<bool(ZBTypedVar&)> write;
    bool changed;
    // The text cannot show everything: channels of 1.0 and 2.0 both print as FF. Rows where that
    // matters also check ToFloat inside write.
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class ZBTypedVarWriteTest : public ::testing::TestWithParam<WriteCase> {};

// The write runs inside the first expectation, so the type has to be taken before it and the text
// after it. Failed conversions leave integer, boolean and rectangle cells as they were and report
// no change, but a text that is no colour turns a colour cell into 00000000 and reports one.
TEST_P(ZBTypedVarWriteTest, ConvertsClampsAndReports) {
    const WriteCase& c = GetParam();
    ZBTypedVar cell = c.make();
    const ValueType::Type type = cell.GetType();
    EXPECT_EQ(c.write(cell), c.changed);
    EXPECT_EQ(cell.ToString(), c.after);
    EXPECT_EQ(cell.GetType(), type); // a write never changes the type
}

// Setting the range does not pull the stored 0 into it. With bounds 1 to 6 the cell still holds 0,
// which is why int_lower_bound sees Set(0) report a change to 1.
ZBTypedVar IntCell(int32_t lo, int32_t hi) {
    ZBTypedVar cell(ValueType::INTEGER);
    cell.SetIntRange(lo, hi);
    return cell;
}

// A value is converted first, then clamped, then compared with the stored one, so 5 written to a
// cell bounded 0 to 3 stores 3. Float cells clamp to 0 to 1 by default, as do single colour
// channels, but a whole-colour write keeps 2.0. Rectangle components round a float or colour
// source (12.7 gives 13) and truncate a rectangle source (12.9 gives 12). They compare truncated,
// so writing 12 over 12.9 is no change. NaN always counts as a change in a float cell, since it
// differs from itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ZBTypedVarWriteTest,
    ::testing::Values(
        WriteCase{"int_clamped", [] { return IntCell(0, 3); }, [](ZBTypedVar& v) { return v.Set(5); }, true,
                  "3"},
        WriteCase{"int_same_after_clamp", [] { return IntCell(0, 3); },
                  [](ZBTypedVar& v) { return v.Set(5) && !v.Set(3); }, true, "3"},
        WriteCase{"int_lower_bound", [] { return IntCell(1, 6); }, [](ZBTypedVar& v) { return v.Set(0); },
                  true, "1"},
        WriteCase{"int_from_text_half", [] { return ZBTypedVar(ValueType::INTEGER); },
                  [](ZBTypedVar& v) { return v.Set(std::string("0.5")); }, true, "1"},
        WriteCase{"int_from_bad_text", [] { return ZBTypedVar(ValueType::INTEGER); },
                  [](ZBTypedVar& v) { return v.Set(std::string("abc")); }, false, "0"},
        WriteCase{"int_from_float_rounds_then_clamps", [] { return IntCell(1, 100); },
                  [](ZBTypedVar& v) { return v.Set(0.5f); }, true, "1"},
        WriteCase{"int_from_nan", [] { return ZBTypedVar(int32_t{5}); },
                  [](ZBTypedVar& v) { return v.Set(kTypedVarNaN); }, true, "0"},
        WriteCase{"int_from_enum", [] { return ZBTypedVar(ValueType::INTEGER); },
                  [](ZBTypedVar& v) { return v.Set(ValueType::RECTANGLE); }, true, "5"},
        WriteCase{"int_from_colour_whole", [] { return ZBTypedVar(ValueType::INTEGER); },
                  [](ZBTypedVar& v) { return v.Set(v::ColorRGBA(2.5f, 9, 9, 9), 1); }, true, "3"},
        WriteCase{"float_clamped", [] { return ZBTypedVar(ValueType::FLOAT); },
                  [](ZBTypedVar& v) { return v.Set(2.0f); }, true, "1"},
        WriteCase{"float_nan_always_changes", [] { return ZBTypedVar(ValueType::FLOAT); },
                  [](ZBTypedVar& v) { return v.Set(kTypedVarNaN) && v.Set(kTypedVarNaN); }, true, "nan"},
        WriteCase{"float_same", [] { return ZBTypedVar(0.5f); }, [](ZBTypedVar& v) { return v.Set(0.5f); },
                  false, "0.5"},
        WriteCase{"float_from_bool", [] { return ZBTypedVar(ValueType::FLOAT); },
                  [](ZBTypedVar& v) { return v.Set(true); }, true, "1"},
        WriteCase{"bool_from_yes", [] { return ZBTypedVar(false); },
                  [](ZBTypedVar& v) { return v.Set(std::string("yes")); }, true, "true"},
        WriteCase{"bool_from_zero_text", [] { return ZBTypedVar(true); },
                  [](ZBTypedVar& v) { return v.Set(std::string("0")); }, true, "false"},
        WriteCase{"bool_from_maybe", [] { return ZBTypedVar(true); },
                  [](ZBTypedVar& v) { return v.Set(std::string("maybe")); }, false, "true"},
        WriteCase{"bool_from_negative_int", [] { return ZBTypedVar(true); },
                  [](ZBTypedVar& v) { return v.Set(-1); }, true, "false"},
        WriteCase{"string_from_float", [] { return ZBTypedVar(ValueType::STRING); },
                  [](ZBTypedVar& v) { return v.Set(1000000.0f); }, true, "1e+6"},
        WriteCase{"string_from_rect", [] { return ZBTypedVar(ValueType::STRING); },
                  [](ZBTypedVar& v) { return v.Set(v::Rectangle<float>(1.9f, -2.9f, 3, 4)); }, true,
                  "1;-2;3;4"},
        WriteCase{"string_same", [] { return ZBTypedVar("abc"); },
                  [](ZBTypedVar& v) { return v.Set(std::string("abc")); }, false, "abc"},
        WriteCase{"colour_from_bad_text", [] { return ZBTypedVar(ValueType::COLOR); },
                  [](ZBTypedVar& v) { return v.Set(std::string("xyz")); }, true, "00000000"},
        WriteCase{"colour_component", [] { return ZBTypedVar(ValueType::COLOR); },
                  [](ZBTypedVar& v) { return v.Set(0.7f, 1); }, true, "00B200FF"},
        WriteCase{"colour_component_clamped", [] { return ZBTypedVar(ValueType::COLOR); },
                  [](ZBTypedVar& v) { return v.Set(2.0f, 1) && v.ToFloat(1) == 1.0f; }, true, "00FF00FF"},
        WriteCase{"colour_whole_unclamped", [] { return ZBTypedVar(ValueType::COLOR); },
                  [](ZBTypedVar& v) { return v.Set(2.0f) && v.ToFloat(0) == 2.0f; }, true, "FFFFFFFF"},
        WriteCase{"colour_component_from_rect_value", [] { return ZBTypedVar(ValueType::COLOR); },
                  [](ZBTypedVar& v) { return v.Set(v::Rectangle<float>(0, 0, 0.5f, 0), 2); }, true,
                  "000080FF"},
        WriteCase{"colour_same_whole", [] { return Colour(1, 0, 0, 1); },
                  [](ZBTypedVar& v) { return v.Set(std::string("#FF0000")); }, false, "FF0000FF"},
        WriteCase{"rect_component_rounds_from_float", [] { return ZBTypedVar(ValueType::RECTANGLE); },
                  [](ZBTypedVar& v) { return v.Set(12.7f, 2) && v.ToFloat(2) == 13.0f; }, true, "0;0;13;0"},
        WriteCase{"rect_component_compare_truncated", [] { return Rect(0, 0, 12.9f, 0); },
                  [](ZBTypedVar& v) { return v.Set(12, 2); }, false, "0;0;12;0"},
        WriteCase{"rect_component_from_rect_truncates", [] { return ZBTypedVar(ValueType::RECTANGLE); },
                  [](ZBTypedVar& v) { return v.Set(v::Rectangle<float>(12.9f, 0, 0, 0), 0); }, true,
                  "12;0;0;0"},
        WriteCase{"rect_component_from_colour_rounds", [] { return ZBTypedVar(ValueType::RECTANGLE); },
                  [](ZBTypedVar& v) { return v.Set(v::ColorRGBA(12.5f, 0, 0, 0), 0); }, true, "13;0;0;0"},
        WriteCase{"rect_component_int_bounds",
                  [] {
                      ZBTypedVar cell(ValueType::RECTANGLE);
                      // The integer range also bounds rectangle components: -5 is raised to 0,
                      // which the new cell already holds, so that write reports no change.
                      cell.SetIntRange(0, 10);
                      return cell;
                  },
                  [](ZBTypedVar& v) { return v.Set(-5, 3) && !v.Set(-1, 3); }, false, "0;0;0;0"},
        WriteCase{"rect_whole_from_text", [] { return ZBTypedVar(ValueType::RECTANGLE); },
                  [](ZBTypedVar& v) { return v.Set(std::string("1;2;3;4")); }, true, "1;2;3;4"},
        WriteCase{"rect_whole_from_bad_text", [] { return Rect(1, 2, 3, 4); },
                  [](ZBTypedVar& v) { return v.Set(std::string("1;2;3")); }, false, "1;2;3;4"},
        WriteCase{"rect_whole_from_float", [] { return ZBTypedVar(ValueType::RECTANGLE); },
                  [](ZBTypedVar& v) { return v.Set(5.5f); }, true, "0;0;5;5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Components 0 to 3 have their own type, FLOAT in a colour and INTEGER in a rectangle; an index
// outside that range, such as 4 or -1, answers for the whole value. Scripts see whole colours and
// rectangles as strings but their components as numbers.
TEST(ZBTypedVar, TypesOfComponents) {
    const ZBTypedVar colour(ValueType::COLOR);
    const ZBTypedVar rect(ValueType::RECTANGLE);
    const ZBTypedVar number(ValueType::FLOAT);
    EXPECT_EQ(colour.GetType(), ValueType::COLOR);
    EXPECT_EQ(colour.GetType(3), ValueType::FLOAT);
    EXPECT_EQ(rect.GetType(0), ValueType::INTEGER);
    EXPECT_EQ(rect.GetType(4), ValueType::RECTANGLE);
    EXPECT_EQ(colour.GetScriptType(), ValueType::STRING);
    EXPECT_EQ(rect.GetScriptType(-1), ValueType::STRING);
    EXPECT_EQ(rect.GetScriptType(1), ValueType::INTEGER);
    EXPECT_EQ(number.GetScriptType(2), ValueType::FLOAT);
    EXPECT_TRUE(number.IsNumeric());
    EXPECT_TRUE(ZBTypedVar(ValueType::INTEGER).IsNumeric());
    EXPECT_FALSE(ZBTypedVar(ValueType::STRING).IsNumeric());
    // A boolean converts to 1 or 0 when read as a number, yet does not count as numeric.
    EXPECT_FALSE(ZBTypedVar(ValueType::BOOLEAN).IsNumeric());
    EXPECT_FALSE(colour.IsNumeric());
    EXPECT_TRUE(colour.IsNumeric(0));
    EXPECT_TRUE(rect.IsNumeric(3));
}

// Colour and rectangle letters share the same four indices, so "b" and "w" both mean 2. Matching
// takes a single lower-case letter; anything else gives -1, the index that stands for the whole
// value.
TEST(ZBTypedVar, ParseComponent) {
    const std::pair<const char*, int> cases[] = {{"r", 0},   {"x", 0},  {"g", 1},  {"y", 1},  {"b", 2},
                                                 {"w", 2},   {"a", 3},  {"h", 3},  {"q", -1}, {"", -1},
                                                 {"rr", -1}, {"R", -1}, {"xy", -1}};
    for (const auto& [text, index] : cases)
        EXPECT_EQ(ZBTypedVar::ParseComponent(text), index) << text;
}

TEST(ZBTypedVar, EqualityIgnoresBoundsAndComparesByType) {
    ZBTypedVar a(0.0f);
    ZBTypedVar b(-0.0f);
    EXPECT_TRUE(a == b);
    b.SetFloatRange(-5.0f, 5.0f);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(ZBTypedVar(int32_t{1}) == ZBTypedVar(1.0f));          // different types
    // Float cells count as equal when their texts match, which makes two NaNs equal, while colours
    // compare channel by channel and a NaN channel makes them differ.
    EXPECT_TRUE(ZBTypedVar(kTypedVarNaN) == ZBTypedVar(kTypedVarNaN)); // equal text forms
    EXPECT_FALSE(Colour(kTypedVarNaN, 0, 0, 1) == Colour(kTypedVarNaN, 0, 0, 1));
    EXPECT_TRUE(Rect(1, 2, 3, 4) == Rect(1, 2, 3, 4));
    // Both sides print as 1;2;3;4, so this holds only because rectangles compare their stored
    // floats and not their texts.
    EXPECT_FALSE(Rect(1, 2, 3, 4.5f) == Rect(1, 2, 3, 4));
    EXPECT_TRUE(ZBTypedVar("a") != ZBTypedVar("b"));
}

// Numbers are ordered as text: "10" sorts before "9" because '1' precedes '9'. Code that needs
// numeric order has to convert the cells first.
TEST(ZBTypedVar, OrderingComparesTextForms) {
    const ZBTypedVar ten(int32_t{10});
    const ZBTypedVar nine(int32_t{9});
    EXPECT_TRUE(ten < nine);
    EXPECT_TRUE(ten <= nine);
    EXPECT_FALSE(ten > nine);
    EXPECT_TRUE(nine >= ten);
    EXPECT_TRUE(ZBTypedVar(0.25f) < ZBTypedVar(0.5f));
    EXPECT_TRUE(ZBTypedVar(false) < ZBTypedVar(true));
    EXPECT_TRUE(ZBTypedVar(int32_t{5}) <= ZBTypedVar(int32_t{5}));
    // Colours and rectangles are unordered.
    for (const auto& [x, y] :
         {std::pair{Colour(0, 0, 0, 1), Colour(1, 1, 1, 1)}, std::pair{Rect(0, 0, 0, 0), Rect(1, 1, 1, 1)}}) {
        // All four operators are false for such a pair, so a failed < does not mean >=, and
        // sorting by these operators gives no usable order for colours or rectangles.
        EXPECT_FALSE(x < y);
        EXPECT_FALSE(x <= y);
        EXPECT_FALSE(x > y);
        EXPECT_FALSE(x >= y);
    }
}

// Assignment replaces the target's type, here a text cell turning into an integer one, whereas Set
// keeps the type and converts the value.
TEST(ZBTypedVar, CopyTakesTypeValueAndBounds) {
    ZBTypedVar source(ValueType::INTEGER);
    source.SetIntRange(2, 8);
    source.Set(5);
    ZBTypedVar target("text");
    target = source;
    EXPECT_EQ(target.GetType(), ValueType::INTEGER);
    EXPECT_EQ(target.ToInt(), 5);
    EXPECT_EQ(target.GetIntMin(), 2);
    EXPECT_EQ(target.GetIntMax(), 8);
    // Shows that the copied bounds take effect and are not merely reported: 100 is cut to the
    // upper bound 8, which differs from the copied 5 and so counts as a change.
    EXPECT_TRUE(target.Set(100));
    EXPECT_EQ(target.ToInt(), 8);
}

} // namespace
