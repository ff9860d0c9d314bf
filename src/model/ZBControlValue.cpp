/*
 * Keeps a value as three cells and guards how they are written. A write to the current cell first
 * passes the lock rules, then copies current into last, then stores, so that GetChange can compare
 * the two cells later. PullToDefault follows the same order on its own, while the resets and range
 * setters work on the cells without asking the locks.
 */
#include "model/ZBControlValue.h"

#include <cmath>
#include <limits>

ZBControlValue::ZBControlValue(ValueType::Type type) : mCurrent(type), mLast(type), mDefault(type) {}

const ZBTypedVar& ZBControlValue::GetCell(int32_t field) const {
    switch (field) {
    case ValueField::LAST:
        return mLast;
    case ValueField::DEFAULT:
        return mDefault;
    default:
        return mCurrent;
    }
}

ZBTypedVar& ZBControlValue::Cell(int32_t field) {
    return const_cast<ZBTypedVar&>(static_cast<const ZBControlValue*>(this)->GetCell(field));
}

bool ZBControlValue::GetBool(int32_t field, int component) const {
    return GetCell(field).ToBool(component, false);
}

int32_t ZBControlValue::GetInt(int32_t field, int component) const {
    return GetCell(field).ToInt(component, 0);
}

float ZBControlValue::GetFloat(int32_t field, int component) const {
    return GetCell(field).ToFloat(component, 0.0f);
}

std::string ZBControlValue::ToString(int32_t field, int component) const {
    return GetCell(field).ToString(component);
}

bool ZBControlValue::AcceptsWrite(int32_t field) const {
    // GetCell maps unknown codes to the current cell, so without this test a write with code 7
    // would land there.
    if (field != ValueField::CURRENT && field != ValueField::LAST && field != ValueField::DEFAULT)
        return false;
    return !(mLocked && (field == ValueField::CURRENT || mLockedDefaultCurrent));
}

bool ZBControlValue::BeginWrite(int32_t field) {
    if (!AcceptsWrite(field))
        return false;
    // Must run before the new value is stored, or last would equal current and no change would
    // show.
    if (field == ValueField::CURRENT)
        mLast = mCurrent;
    return true;
}

bool ZBControlValue::SetFrom(const ZBControlValue& other, int32_t field, int component) {
    // This value's own type picks the getter; a source that doesn't convert writes the getter's
    // fallback, such as 0 for an INTEGER.
    switch (GetType()) {
    case ValueType::BOOLEAN:
        return Set(other.GetBool(field, component), field);
    case ValueType::INTEGER:
        return Set(other.GetInt(field, component), field);
    case ValueType::FLOAT:
        return Set(other.GetFloat(field, component), field);
    case ValueType::STRING:
        return Set(other.ToString(field, component), field);
    default:
        return false;
    }
}

namespace {

int Direction(bool rise, bool fall) {
    return rise ? 1 : (fall ? 2 : 0);
}

} // namespace

int ZBControlValue::GetChange() const {
    const ValueType::Type now = mCurrent.GetType();
    const ValueType::Type before = mLast.GetType();
    // Integers as integers, so that steps beyond float precision still count.
    if (now == ValueType::INTEGER && before == ValueType::INTEGER) {
        const int32_t a = mCurrent.ToInt();
        const int32_t b = mLast.ToInt();
        return Direction(a > b, a < b);
    }
    const auto isNumber = [](ValueType::Type type) {
        return type == ValueType::INTEGER || type == ValueType::FLOAT || type == ValueType::BOOLEAN;
    };
    if (isNumber(now) && isNumber(before)) {
        float a = 0.0f;
        float b = 0.0f;
        if (!mCurrent.GetFloat(a) || !mLast.GetFloat(b))
            return 0;
        // Integers are read again as int, because float can't hold every int32: 16777217 would
        // become 16777216. A double holds both kinds exactly.
        const double x = now == ValueType::INTEGER ? static_cast<double>(mCurrent.ToInt()) : a;
        const double y = before == ValueType::INTEGER ? static_cast<double>(mLast.ToInt()) : b;
        // A NaN compares neither way: no direction.
        return Direction(x > y, x < y);
    }
    if (now == ValueType::STRING && before == ValueType::STRING)
        return Direction(mCurrent > mLast, mCurrent < mLast);
    // Colours, rectangles and mixed text and number cells have no order.
    return 0;
}

bool ZBControlValue::PullToDefault() {
    if (mDefaultPull == 0)
        return false;
    const float strength = static_cast<float>(mDefaultPull) / 100.0f;
    // Cubing makes low settings gentle: a pull of 50 steps 0.125 per call, a pull of 10 only
    // 0.001.
    const float step = strength * strength * strength;
    if (mCurrent == mDefault || mCurrent.GetType() != ValueType::FLOAT)
        return false;
    const float current = mCurrent.ToFloat();
    const float target = mDefault.ToFloat();
    const float d = target - current;
    float next;
    // Lands on the target once it is within reach, so the value can't swing past it. With a pull
    // of 50, going from 0 to 1 takes eight calls: at 0.875 the distance 0.125 is under 0.135.
    if (std::fabs(d) <= step + 0.01f)
        next = target;
    else
        next = d > 0.0f ? current + step : current - step;
    // Tested before the copy into last, so a refused step changes no cell.
    if (mLocked)
        return false;
    mLast = mCurrent;
    if (mLockedDefaultCurrent)
        mDefault.Set(next);
    return mCurrent.Set(next);
}

void ZBControlValue::Reset() {
    mCurrent = mDefault;
    // Copied after the reset, so both cells match and GetChange gives 0.
    mLast = mCurrent;
}

void ZBControlValue::ResetKeepingLast() {
    // Taken before the reset, so going from 0.8 to a default of 0.2 reads as a fall, 2.
    mLast = mCurrent;
    mCurrent = mDefault;
}

void ZBControlValue::SetIntRange(int32_t minimum, int32_t maximum) {
    mCurrent.SetIntRange(minimum, maximum);
    mDefault.SetIntRange(minimum, maximum);
}

void ZBControlValue::SetUnbounded() {
    const int32_t intMin = std::numeric_limits<int32_t>::min();
    const int32_t intMax = std::numeric_limits<int32_t>::max();
    // The lower bound is the negated maximum, since the float min() is the smallest positive
    // normal number.
    const float floatMax = std::numeric_limits<float>::max();
    mCurrent.SetIntRange(intMin, intMax);
    mDefault.SetIntRange(intMin, intMax);
    mCurrent.SetFloatRange(-floatMax, floatMax);
    mDefault.SetFloatRange(-floatMax, floatMax);
}
