#include "model/ZBControlValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Cells(const ZBControlValue& v) {
    return {v.ToString(ValueField::CURRENT), v.ToString(ValueField::LAST), v.ToString(ValueField::DEFAULT)};
}

using Texts = std::vector<std::string>;

// The lock rules over every combination of the two flags and the three fields: a STRING value
// starting at current "c", last "l", default "d" is written "new".
struct LockCase {
    bool locked;
    bool lockedDefaultCurrent;
    ValueField::Type field;
    bool changed;
    Texts after; // current, last, default
};

ZBControlValue StringValue(bool locked, bool lockedDefaultCurrent) {
    ZBControlValue value(ValueType::STRING);
    value.Set(std::string("d"), ValueField::DEFAULT);
    value.Set(std::string("l"), ValueField::CURRENT);
    value.Set(std::string("c"), ValueField::CURRENT);
    EXPECT_EQ(Cells(value), (Texts{"c", "l", "d"}));
    value.SetLocked(locked);
    value.SetLockedDefaultCurrent(lockedDefaultCurrent);
    return value;
}

TEST(ZBControlValue, LockRules) {
    const LockCase cases[] = {
        {false, false, ValueField::CURRENT, true, {"new", "c", "d"}},
        {false, false, ValueField::LAST, true, {"c", "new", "d"}},
        {false, false, ValueField::DEFAULT, true, {"c", "l", "new"}},
        {true, false, ValueField::CURRENT, false, {"c", "l", "d"}},
        {true, false, ValueField::LAST, true, {"c", "new", "d"}},
        {true, false, ValueField::DEFAULT, true, {"c", "l", "new"}},
        {false, true, ValueField::CURRENT, true, {"new", "c", "new"}},
        {false, true, ValueField::LAST, true, {"c", "new", "d"}},
        {false, true, ValueField::DEFAULT, true, {"new", "l", "new"}},
        {true, true, ValueField::CURRENT, false, {"c", "l", "d"}},
        {true, true, ValueField::LAST, false, {"c", "l", "d"}},
        {true, true, ValueField::DEFAULT, false, {"c", "l", "d"}},
    };
    for (const auto& c : cases) {
        ZBControlValue value = StringValue(c.locked, c.lockedDefaultCurrent);
        SCOPED_TRACE(testing::Message()
                     << "locked " << c.locked << " ldc " << c.lockedDefaultCurrent << " field " << c.field);
        EXPECT_EQ(value.Set(std::string("new"), c.field), c.changed);
        EXPECT_EQ(Cells(value), c.after);
        // SetFrom follows the same rules.
        ZBControlValue source(ValueType::STRING);
        source.Set(std::string("new"), c.field);
        ZBControlValue copy = StringValue(c.locked, c.lockedDefaultCurrent);
        EXPECT_EQ(copy.SetFrom(source, c.field), c.changed);
        EXPECT_EQ(Cells(copy), c.after);
    }
}

TEST(ZBControlValue, UnknownFieldReadsCurrentAndRefusesWrites) {
    ZBControlValue value(ValueType::INTEGER);
    value.Set(4);
    EXPECT_EQ(value.GetInt(7), 4);
    EXPECT_FALSE(value.Set(9, 7));
    EXPECT_EQ(value.GetInt(), 4);
}

TEST(ZBControlValue, RepeatedWriteMovesCurrentIntoLast) {
    ZBControlValue value(ValueType::FLOAT);
    EXPECT_TRUE(value.Set(0.5f));
    EXPECT_FALSE(value.Set(0.5f));
    EXPECT_EQ(value.GetFloat(ValueField::LAST), 0.5f);
    EXPECT_EQ(value.GetChange(), 0);
}

TEST(ZBControlValue, ChangeDirectionComparesNumbersAsNumbers) {
    struct Case {
        ValueType::Type type;
        std::string from;
        std::string to;
        int change;
    } cases[] = {
        {ValueType::BOOLEAN, "false", "true", 1},
        {ValueType::BOOLEAN, "true", "false", 2},
        {ValueType::FLOAT, "0.25", "0.5", 1},
        {ValueType::FLOAT, "-0.25", "-0.5", 2},
        {ValueType::FLOAT, "-0.5", "-0.25", 1},
        {ValueType::INTEGER, "9", "10", 1},
        {ValueType::INTEGER, "10", "9", 2},
        {ValueType::INTEGER, "-3", "-12", 2},
        {ValueType::INTEGER, "16777216", "16777217", 1}, // one step beyond float precision
        {ValueType::INTEGER, "3", "3", 0},
        {ValueType::STRING, "a", "b", 1},
        {ValueType::STRING, "9", "10", 2}, // texts keep their byte order
        {ValueType::COLOR, "000000FF", "FFFFFFFF", 0},
        {ValueType::RECTANGLE, "0;0;1;1", "2;2;3;3", 0},
    };
    for (const auto& c : cases) {
        ZBControlValue value(c.type);
        value.SetUnbounded();
        value.Set(c.from);
        value.Set(c.to);
        EXPECT_EQ(value.GetChange(), c.change) << c.from << " -> " << c.to;
    }
}

TEST(ZBControlValue, NonFiniteNumbersAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        ValueType::Type type;
        std::function<bool(ZBControlValue&)> write;
    } cases[] = {
        {"float NaN", ValueType::FLOAT, [&](ZBControlValue& v) { return v.Set(nan); }},
        {"float +inf", ValueType::FLOAT, [&](ZBControlValue& v) { return v.Set(inf); }},
        {"float -inf as double", ValueType::FLOAT, [&](ZBControlValue& v) { return v.Set(-double(inf)); }},
        {"text nan", ValueType::FLOAT, [](ZBControlValue& v) { return v.Set(std::string("nan")); }},
        {"text inf", ValueType::INTEGER, [](ZBControlValue& v) { return v.Set(std::string("inf")); }},
        {"text beyond float range", ValueType::FLOAT,
         [](ZBControlValue& v) { return v.Set(std::string("1e39")); }},
        {"NaN into an integer", ValueType::INTEGER, [&](ZBControlValue& v) { return v.Set(nan); }},
        {"NaN into a boolean", ValueType::BOOLEAN, [&](ZBControlValue& v) { return v.Set(nan); }},
        {"NaN default", ValueType::FLOAT, [&](ZBControlValue& v) { return v.Set(nan, ValueField::DEFAULT); }},
        {"NaN last", ValueType::FLOAT, [&](ZBControlValue& v) { return v.Set(nan, ValueField::LAST); }},
        {"NaN through SetFrom", ValueType::FLOAT,
         [](ZBControlValue& v) {
             ZBControlValue text(ValueType::STRING);
             text.Set(std::string("nan"));
             return v.SetFrom(text);
         }},
    };
    for (const auto& c : cases) {
        ZBControlValue value(c.type);
        value.SetUnbounded();
        value.Set(1);
        value.Set(2);
        const std::string current = value.ToString();
        const std::string last = value.ToString(ValueField::LAST);
        const std::string initial = value.ToString(ValueField::DEFAULT);
        EXPECT_FALSE(c.write(value)) << c.what;
        EXPECT_FALSE(c.write(value)) << c.what << ": a second write is no change either";
        EXPECT_EQ(value.ToString(), current) << c.what;
        EXPECT_EQ(value.ToString(ValueField::LAST), last) << c.what;
        EXPECT_EQ(value.ToString(ValueField::DEFAULT), initial) << c.what;
    }

    // The text "nan" is only text to a STRING value.
    ZBControlValue text(ValueType::STRING);
    EXPECT_TRUE(text.Set(std::string("nan")));
    EXPECT_EQ(text.ToString(), "nan");
}

TEST(ZBControlValue, PullTowardDefault) {
    struct Case {
        int32_t pull;
        float start;
        float target;
        std::vector<float> steps;
    } cases[] = {
        {50, 1.0f, 0.0f, {0.875f, 0.75f, 0.625f}}, {10, 0.005f, 0.0f, {0.0f}}, {100, 1.0f, 0.0f, {0.0f}},
        {50, 0.0f, 1.0f, {0.125f, 0.25f}},         {50, 0.1f, 0.0f, {0.0f}}, // within step + 0.01: snaps
    };
    for (const auto& c : cases) {
        ZBControlValue value(ValueType::FLOAT);
        value.Set(c.target, ValueField::DEFAULT);
        value.Set(c.start);
        value.SetDefaultPull(c.pull);
        float previous = c.start;
        for (float expected : c.steps) {
            EXPECT_TRUE(value.PullToDefault());
            EXPECT_FLOAT_EQ(value.GetFloat(), expected) << "pull " << c.pull;
            EXPECT_FLOAT_EQ(value.GetFloat(ValueField::LAST), previous);
            previous = expected;
        }
    }
}

TEST(ZBControlValue, PullLeavesOtherValuesAlone) {
    ZBControlValue integer(ValueType::INTEGER);
    integer.Set(5);
    integer.SetDefaultPull(100);
    EXPECT_FALSE(integer.PullToDefault());
    EXPECT_EQ(integer.GetInt(), 5);

    ZBControlValue locked(ValueType::FLOAT);
    locked.Set(1.0f);
    locked.SetDefaultPull(100);
    locked.SetLocked(true);
    EXPECT_FALSE(locked.PullToDefault());
    EXPECT_EQ(locked.GetFloat(), 1.0f);

    ZBControlValue noPull(ValueType::FLOAT);
    noPull.Set(1.0f);
    EXPECT_FALSE(noPull.PullToDefault());

    ZBControlValue atDefault(ValueType::FLOAT);
    atDefault.SetDefaultPull(100);
    EXPECT_FALSE(atDefault.PullToDefault());
}

TEST(ZBControlValue, SetFromConvertsToOwnType) {
    ZBControlValue integer(ValueType::INTEGER);
    integer.Set(7);
    ZBControlValue otherInteger(ValueType::INTEGER);
    EXPECT_TRUE(otherInteger.SetFrom(integer));
    EXPECT_EQ(otherInteger.GetInt(), 7);

    ZBControlValue number(ValueType::FLOAT);
    number.SetUnbounded();
    EXPECT_TRUE(number.SetFrom(integer));
    EXPECT_EQ(number.GetFloat(), 7.0f);

    ZBControlValue bounded(ValueType::FLOAT);
    EXPECT_TRUE(bounded.SetFrom(integer));
    EXPECT_EQ(bounded.GetFloat(), 1.0f); // the cell's own bounds apply

    ZBControlValue text(ValueType::STRING);
    EXPECT_TRUE(text.SetFrom(number));
    EXPECT_EQ(text.ToString(), "7");

    ZBControlValue colour(ValueType::COLOR);
    EXPECT_FALSE(colour.SetFrom(integer));
    EXPECT_EQ(colour.ToString(), "000000FF");

    // A component of the source is read: the green of a colour value.
    ZBControlValue source(ValueType::COLOR);
    source.Set(std::string("00FF00FF"));
    ZBControlValue flag(ValueType::BOOLEAN);
    EXPECT_TRUE(flag.SetFrom(source, ValueField::CURRENT, 1));
    EXPECT_TRUE(flag.GetBool());
}

TEST(ZBControlValue, ResetAndResetKeepingLast) {
    ZBControlValue value(ValueType::FLOAT);
    value.Set(0.25f, ValueField::DEFAULT);
    value.Set(0.75f);
    value.Reset();
    EXPECT_EQ(Cells(value), (Texts{"0.25", "0.25", "0.25"}));
    EXPECT_EQ(value.GetChange(), 0);

    value.Set(0.75f);
    value.ResetKeepingLast();
    EXPECT_EQ(Cells(value), (Texts{"0.25", "0.75", "0.25"}));
    EXPECT_EQ(value.GetChange(), 2);
}

TEST(ZBControlValue, Ranges) {
    ZBControlValue page(ValueType::INTEGER);
    page.SetIntRange(0, 1);
    EXPECT_TRUE(page.Set(5, ValueField::LAST)); // the last cell keeps its own bounds
    EXPECT_EQ(page.GetInt(ValueField::LAST), 5);
    EXPECT_TRUE(page.Set(5));
    EXPECT_EQ(page.GetInt(), 1);
    EXPECT_TRUE(page.Set(5, ValueField::DEFAULT));
    EXPECT_EQ(page.GetInt(ValueField::DEFAULT), 1);
    // A write of the current cell copies it, bounds included, into the last cell.
    EXPECT_EQ(page.GetLast().GetIntMax(), 1);

    ZBControlValue number(ValueType::FLOAT);
    number.SetUnbounded();
    EXPECT_TRUE(number.Set(-1e30f));
    EXPECT_EQ(number.GetFloat(), -1e30f);
    EXPECT_EQ(number.GetCurrent().GetIntMin(), INT32_MIN);
}

TEST(ZBControlValue, CopyTakesEveryField) {
    ZBControlValue value(ValueType::INTEGER);
    value.SetIntRange(0, 10);
    value.Set(3);
    value.SetLocked(true);
    value.SetLockedDefaultCurrent(true);
    value.SetDefaultPull(40);
    ZBControlValue copy(ValueType::STRING);
    copy = value;
    EXPECT_EQ(copy.GetType(), ValueType::INTEGER);
    EXPECT_TRUE(copy.IsLocked());
    EXPECT_TRUE(copy.IsLockedDefaultCurrent());
    EXPECT_EQ(copy.GetDefaultPull(), 40);
    EXPECT_EQ(copy.GetInt(), 3);
    EXPECT_EQ(copy.GetCurrent().GetIntMax(), 10);
}

} // namespace
