/*
 * Holds one value of a fixed type in a variant and converts it to and from the other types. Reads
 * go through Read, which visits the stored alternative and picks a conversion overload by source
 * type; writes go through Store, which converts the input to the cell's own type, applies the
 * number limits where they count and reports whether anything changed. Both share the overload
 * families ToBoolean, ToInteger, ToFloating, ToText, ToColour and ToRect, so a changed rule there
 * affects getters and setters alike. The type tag and the variant's alternative must agree,
 * because Store and the equality test fetch the alternative by the tag.
 */
#include "model/ZBTypedVar.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <cmath>
#include <limits>

namespace {

using Rect = v::Rectangle<float>;

// Any index outside 0..3, such as the -1 from ParseComponent, means the whole value.
bool IsComponent(int k) {
    return k >= 0 && k <= 3;
}

// Callers check IsComponent first: the default branch would answer the alpha for a bad index too.
float Component(const v::ColorRGBA& c, int k) {
    switch (k) {
    case 0:
        return c.r;
    case 1:
        return c.g;
    case 2:
        return c.b;
    default:
        return c.a;
    }
}

float Component(const Rect& q, int k) {
    switch (k) {
    case 0:
        return q.x;
    case 1:
        return q.y;
    case 2:
        return q.w;
    default:
        return q.h;
    }
}

// As in the reading helper, an index outside 0..3 lands on the last field, so callers must check
// it first.
void SetComponent(v::ColorRGBA& c, int k, float f) {
    switch (k) {
    case 0:
        c.r = f;
        break;
    case 1:
        c.g = f;
        break;
    case 2:
        c.b = f;
        break;
    default:
        c.a = f;
        break;
    }
}

void SetComponent(Rect& q, int k, float f) {
    switch (k) {
    case 0:
        q.x = f;
        break;
    case 1:
        q.y = f;
        break;
    case 2:
        q.w = f;
        break;
    default:
        q.h = f;
        break;
    }
}

Rect MakeRect(float x, float y, float w, float h) {
    Rect q;
    q.x = x;
    q.y = y;
    q.w = w;
    q.h = h;
    return q;
}

// Float-to-integer conversions saturate: NaN gives 0, numbers beyond the int32 range give its
// limits, so that no input reaches an undefined conversion.
int32_t Saturate(double d) {
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast.
    if (std::isnan(d))
        return 0;
    // Both int32 limits are exact as doubles, so these comparisons lose nothing, and what passes
    // them fits the cast.
    if (d <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (d >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(d);
}

int32_t RoundToInt(double d) {
    return Saturate(std::round(d)); // halves away from zero
}

// Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2, where RoundToInt gives 3 and -3.
int32_t TruncateToInt(double d) {
    return Saturate(std::trunc(d));
}

// Reads a number after trimming blanks, with '.' as decimal and ',' as thousands separator. The
// out parameter is written only on success, so callers can keep their previous value when the text
// is no number.
bool ParseNumberDouble(const std::string& text, double& out) {
    const std::string trimmed = Poco::trim(text);
    if (trimmed.empty())
        return false;
    // The infinities and NaN are matched here, in lower case only, before the general parser sees
    // the text.
    if (trimmed == "inf" || trimmed == "+inf") {
        out = std::numeric_limits<double>::infinity();
        return true;
    }
    if (trimmed == "-inf") {
        out = -std::numeric_limits<double>::infinity();
        return true;
    }
    if (trimmed == "nan" || trimmed == "+nan" || trimmed == "-nan") {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    double value = 0.0;
    if (!Poco::NumberParser::tryParseFloat(trimmed, value, '.', ','))
        return false;
    out = value;
    return true;
}

// --- The conversion table: one overload per source type and target. k is the component of the
// source (whole when outside 0..3); it matters only for colours and rectangles.

bool ToBoolean(bool b, int, bool& out) {
    out = b;
    return true;
}
bool ToBoolean(int32_t v, int, bool& out) {
    out = v > 0;
    return true;
}
bool ToBoolean(float f, int, bool& out) {
    out = f > 0.0f;
    return true;
}
bool ToBoolean(const std::string& s, int, bool& out) {
    return ZBTypedVar::ParseBool(s, out);
}
bool ToBoolean(const v::ColorRGBA& c, int k, bool& out) {
    // A whole colour is true when red, green or blue is above 0; alpha is left out, so opaque
    // black is false.
    out = IsComponent(k) ? Component(c, k) > 0.0f : (c.r > 0.0f || c.g > 0.0f || c.b > 0.0f);
    return true;
}
bool ToBoolean(const Rect& q, int k, bool& out) {
    // A NaN component counts as not equal to 0.
    out =
        IsComponent(k) ? Component(q, k) > 0.0f : !(q.x == 0.0f && q.y == 0.0f && q.w == 0.0f && q.h == 0.0f);
    return true;
}

bool ToInteger(bool b, int, int32_t& out) {
    out = b ? 1 : 0;
    return true;
}
bool ToInteger(int32_t v, int, int32_t& out) {
    out = v;
    return true;
}
bool ToInteger(float f, int, int32_t& out) {
    // Rounds rather than truncates, so 0.6 gives 1; NaN gives 0 through Saturate.
    out = RoundToInt(f);
    return true;
}
bool ToInteger(const std::string& s, int, int32_t& out) {
    double d = 0.0;
    // Text is parsed as a double, so "2.5" is accepted and becomes 3; text that is no number fails
    // and leaves out alone.
    if (!ParseNumberDouble(s, d))
        return false;
    out = RoundToInt(d);
    return true;
}
bool ToInteger(const v::ColorRGBA& c, int k, int32_t& out) {
    // A whole colour is represented by its red channel when a single number is wanted.
    out = RoundToInt(IsComponent(k) ? Component(c, k) : c.r);
    return true;
}
bool ToInteger(const Rect& q, int k, int32_t& out) {
    // Rectangle fields are truncated, unlike colour channels: a width of 2.7 gives 2. GetString
    // and RectangleToString cut the same way, so number and text forms agree.
    out = TruncateToInt(IsComponent(k) ? Component(q, k) : q.x);
    return true;
}

bool ToFloating(bool b, int, float& out) {
    out = b ? 1.0f : 0.0f;
    return true;
}
bool ToFloating(int32_t v, int, float& out) {
    // A float holds integers exactly only up to 2^24 in magnitude; 16777217 becomes 16777216.
    out = static_cast<float>(v);
    return true;
}
bool ToFloating(float f, int, float& out) {
    out = f;
    return true;
}
bool ToFloating(const std::string& s, int, float& out) {
    return ZBTypedVar::ParseNumber(s, out);
}
bool ToFloating(const v::ColorRGBA& c, int k, float& out) {
    out = IsComponent(k) ? Component(c, k) : c.r;
    return true;
}
bool ToFloating(const Rect& q, int k, float& out) {
    // The whole rectangle is represented by its x, matching the integer conversion.
    out = IsComponent(k) ? Component(q, k) : q.x;
    return true;
}

bool ToText(bool b, int, std::string& out) {
    out = b ? "true" : "false";
    return true;
}
bool ToText(int32_t v, int, std::string& out) {
    out = std::to_string(v);
    return true;
}
bool ToText(float f, int, std::string& out) {
    out = ZBTypedVar::FloatToString(f);
    return true;
}
bool ToText(const std::string& s, int, std::string& out) {
    out = s;
    return true;
}
bool ToText(const v::ColorRGBA& c, int k, std::string& out) {
    // One channel prints as a number, the whole colour as its hex string.
    out = IsComponent(k) ? ZBTypedVar::FloatToString(Component(c, k)) : v::ColorRGBA::ToHexString(c);
    return true;
}
bool ToText(const Rect& q, int k, std::string& out) {
    out = IsComponent(k) ? std::to_string(TruncateToInt(Component(q, k))) : ZBTypedVar::RectangleToString(q);
    return true;
}

bool ToColour(bool b, v::ColorRGBA& out) {
    // A single number turns into an opaque grey: it fills red, green and blue while alpha stays 1.
    // No range is applied here or in the number overloads below.
    const float f = b ? 1.0f : 0.0f;
    out = v::ColorRGBA(f, f, f, 1.0f);
    return true;
}
bool ToColour(int32_t v, v::ColorRGBA& out) {
    const float f = static_cast<float>(v);
    out = v::ColorRGBA(f, f, f, 1.0f);
    return true;
}
bool ToColour(float f, v::ColorRGBA& out) {
    out = v::ColorRGBA(f, f, f, 1.0f);
    return true;
}
bool ToColour(const std::string& s, v::ColorRGBA& out) {
    // This conversion reports success for any text, so the result for text that is no colour is
    // whatever FromHexString returns.
    out = v::ColorRGBA::FromHexString(s);
    return true;
}
bool ToColour(const v::ColorRGBA& c, v::ColorRGBA& out) {
    out = c;
    return true;
}
bool ToColour(const Rect& q, v::ColorRGBA& out) {
    // Fields map by position, x, y, w, h to r, g, b, a, the reverse of the colour case in ToRect
    // and the same order as the component indices.
    out = v::ColorRGBA(q.x, q.y, q.w, q.h);
    return true;
}

bool ToRect(bool b, Rect& out) {
    const float f = b ? 1.0f : 0.0f;
    // A single number becomes the size of a square at the origin: 5 in the overloads below gives x
    // 0, y 0, w 5, h 5.
    out = MakeRect(0.0f, 0.0f, f, f);
    return true;
}
bool ToRect(int32_t v, Rect& out) {
    const float f = static_cast<float>(v);
    out = MakeRect(0.0f, 0.0f, f, f);
    return true;
}
bool ToRect(float f, Rect& out) {
    out = MakeRect(0.0f, 0.0f, f, f);
    return true;
}
bool ToRect(const std::string& s, Rect& out) {
    // Needs exactly four integers; otherwise the conversion fails and the cell being written keeps
    // its value.
    return ZBTypedVar::ParseRectangle(s, out);
}
bool ToRect(const v::ColorRGBA& c, Rect& out) {
    out = MakeRect(c.r, c.g, c.b, c.a);
    return true;
}
bool ToRect(const Rect& q, Rect& out) {
    out = q;
    return true;
}

// Compares with float equality: 0 equals -0, and a NaN field makes the values differ even from
// themselves. Store therefore reports a change each time it is given a whole colour or rectangle
// with NaN.
bool SameFloats(const v::ColorRGBA& a, const v::ColorRGBA& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool SameFloats(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

// Gives the cell the starting value of its type, so that the variant holds the alternative that
// Store later fetches with std::get. A type without a case leaves the variant as
// default-constructed.
ZBTypedVar::ZBTypedVar(ValueType::Type type) : mType(type) {
    switch (type) {
    case ValueType::BOOLEAN:
        mValue = false;
        break;
    case ValueType::INTEGER:
        // The explicit int32_t selects the integer alternative of the variant, the one Store asks
        // for by type.
        mValue = int32_t{0};
        break;
    case ValueType::FLOAT:
        mValue = 0.0f;
        break;
    case ValueType::STRING:
        mValue = std::string();
        break;
    case ValueType::COLOR:
        // Colours start as opaque black, not as four zeros.
        mValue = v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        break;
    case ValueType::RECTANGLE:
        mValue = MakeRect(0.0f, 0.0f, 0.0f, 0.0f);
        break;
    default:
        break;
    }
}

ZBTypedVar::ZBTypedVar(bool value) : mType(ValueType::BOOLEAN), mValue(value) {}
ZBTypedVar::ZBTypedVar(int32_t value) : mType(ValueType::INTEGER), mValue(value) {}
ZBTypedVar::ZBTypedVar(float value) : mType(ValueType::FLOAT), mValue(value) {}
ZBTypedVar::ZBTypedVar(const std::string& value) : mType(ValueType::STRING), mValue(value) {}
// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion and beats the one to std::string. A null pointer gives an empty string.
ZBTypedVar::ZBTypedVar(const char* value)
    : mType(ValueType::STRING), mValue(std::string(value ? value : "")) {}
ZBTypedVar::ZBTypedVar(const v::ColorRGBA& value) : mType(ValueType::COLOR), mValue(value) {}
ZBTypedVar::ZBTypedVar(const v::Rectangle<float>& value) : mType(ValueType::RECTANGLE), mValue(value) {}

// Answers the type seen through a component: a colour channel is a FLOAT, a rectangle field an
// INTEGER even though it is stored as a float. For other types the component has no effect.
ValueType::Type ZBTypedVar::GetType(int component) const {
    if (IsComponent(component)) {
        if (mType == ValueType::COLOR)
            return ValueType::FLOAT;
        if (mType == ValueType::RECTANGLE)
            return ValueType::INTEGER;
    }
    return static_cast<ValueType::Type>(mType);
}

// Whole colours and rectangles count as STRING here, while their components and the simple types
// keep the answer of GetType.
ValueType::Type ZBTypedVar::GetScriptType(int component) const {
    if (!IsComponent(component) && (mType == ValueType::COLOR || mType == ValueType::RECTANGLE))
        return ValueType::STRING;
    return GetType(component);
}

// Follows GetType, so a whole colour is not numeric but its channel 0 is; BOOLEAN is not numeric
// either.
bool ZBTypedVar::IsNumeric(int component) const {
    const ValueType::Type type = GetType(component);
    return type == ValueType::INTEGER || type == ValueType::FLOAT;
}

// Common body of the getters: runs the given conversion on whichever alternative is stored. It
// returns false for an empty cell or a failed conversion, and then out keeps what the caller had
// in it.
template <typename T, typename Convert>
bool ZBTypedVar::Read(T& out, const Convert& convert) const {
    return std::visit(
        [&](const auto& value) -> bool {
            // The empty alternative must be split off at compile time, because the conversion
            // families have no overload for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
                return false;
            } else {
                // The conversion writes to a local first, so a failing one cannot leave a
                // half-written value in out.
                T result{};
                if (!convert(value, result))
                    return false;
                out = std::move(result);
                return true;
            }
        },
        mValue);
}

bool ZBTypedVar::GetBool(bool& out, int component) const {
    return Read(out,
                [component](const auto& value, bool& result) { return ToBoolean(value, component, result); });
}

bool ZBTypedVar::GetInt(int32_t& out, int component) const {
    return Read(
        out, [component](const auto& value, int32_t& result) { return ToInteger(value, component, result); });
}

bool ZBTypedVar::GetFloat(float& out, int component) const {
    return Read(
        out, [component](const auto& value, float& result) { return ToFloating(value, component, result); });
}

bool ZBTypedVar::GetString(std::string& out, int component) const {
    return Read(out, [component](const auto& value, std::string& result) {
        return ToText(value, component, result);
    });
}

bool ZBTypedVar::GetColor(v::ColorRGBA& out) const {
    return Read(out, [](const auto& value, v::ColorRGBA& result) { return ToColour(value, result); });
}

bool ZBTypedVar::GetRectangle(v::Rectangle<float>& out) const {
    return Read(out, [](const auto& value, Rect& result) { return ToRect(value, result); });
}

// The by-value fallback doubles as the out parameter: GetBool overwrites it only on success, so a
// failed read returns it unchanged. ToInt and ToFloat rely on the same rule of Read.
bool ZBTypedVar::ToBool(int component, bool fallback) const {
    GetBool(fallback, component);
    return fallback;
}

int32_t ZBTypedVar::ToInt(int component, int32_t fallback) const {
    GetInt(fallback, component);
    return fallback;
}

float ZBTypedVar::ToFloat(int component, float fallback) const {
    GetFloat(fallback, component);
    return fallback;
}

// An empty cell gives "", which cannot be told from a stored empty string; GetString makes that
// difference through its result.
std::string ZBTypedVar::ToString(int component) const {
    std::string text;
    GetString(text, component);
    return text;
}

// Common body of the SetValue overloads. It converts the input to the cell's type, never changes
// that type, and returns true only when the stored value changed. False thus means either a failed
// conversion or an equal value, and in both cases the cell is left as it was.
template <typename S>
bool ZBTypedVar::Store(const S& value, int component) {
    switch (mType) {
    case ValueType::BOOLEAN: {
        bool b = false;
        // Simple targets pass -1, so the source is converted as a whole and the caller's component
        // is ignored: a colour written to a BOOLEAN or FLOAT cell goes by the whole-colour rules.
        if (!ToBoolean(value, -1, b))
            return false;
        bool& stored = std::get<bool>(mValue);
        if (stored == b)
            return false;
        stored = b;
        return true;
    }
    case ValueType::INTEGER: {
        int32_t i = 0;
        if (!ToInteger(value, -1, i))
            return false;
        // The limits apply before the comparison. With limits 0 and 127 and 127 stored, writing
        // 200 is cut to 127 and reports no change. The upper limit is tested last, so it wins if
        // the two ever cross.
        if (i < mIntMin)
            i = mIntMin;
        if (i > mIntMax)
            i = mIntMax;
        int32_t& stored = std::get<int32_t>(mValue);
        if (stored == i)
            return false;
        stored = i;
        return true;
    }
    case ValueType::FLOAT: {
        float f = 0.0f;
        if (!ToFloating(value, -1, f))
            return false;
        // A NaN passes both bounds unchanged and always counts as different.
        if (f < mFloatMin)
            f = mFloatMin;
        if (f > mFloatMax)
            f = mFloatMax;
        float& stored = std::get<float>(mValue);
        if (stored == f)
            return false;
        stored = f;
        return true;
    }
    case ValueType::STRING: {
        std::string s;
        // A whole colour arrives as hex text and a whole rectangle as its four numbers joined by
        // ';'.
        if (!ToText(value, -1, s))
            return false;
        std::string& stored = std::get<std::string>(mValue);
        if (stored == s)
            return false;
        stored = std::move(s);
        return true;
    }
    case ValueType::COLOR: {
        v::ColorRGBA& stored = std::get<v::ColorRGBA>(mValue);
        if (IsComponent(component)) {
            float f = 0.0f;
            // The component selects both the channel to write and the matching field of a colour
            // or rectangle source: writing channel 1 from a rectangle takes its y. A plain number
            // or text has no parts and is used as it is.
            if (!ToFloating(value, component, f))
                return false;
            // The float limits hold for single channels as well; a NaN passes both tests here too.
            if (f < mFloatMin)
                f = mFloatMin;
            if (f > mFloatMax)
                f = mFloatMax;
            if (Component(stored, component) == f)
                return false;
            SetComponent(stored, component, f);
            return true;
        }
        // A whole colour is stored as converted; the float limits are not applied on this path.
        v::ColorRGBA c;
        if (!ToColour(value, c))
            return false;
        if (SameFloats(stored, c))
            return false;
        stored = c;
        return true;
    }
    case ValueType::RECTANGLE: {
        Rect& stored = std::get<Rect>(mValue);
        if (IsComponent(component)) {
            int32_t i = 0;
            // Text and floats are rounded here while a rectangle source is truncated: "2.7" gives
            // 3, but a rectangle whose field is 2.7 gives 2.
            if (!ToInteger(value, component, i))
                return false;
            if (i < mIntMin)
                i = mIntMin;
            if (i > mIntMax)
                i = mIntMax;
            // Compares with the integer that a reader of this field would get. If x is stored as
            // 10.7, writing 10 counts as no change and the 10.7 stays.
            if (TruncateToInt(Component(stored, component)) == i)
                return false;
            SetComponent(stored, component, static_cast<float>(i));
            return true;
        }
        // A whole rectangle keeps its fractions and skips the integer limits, so a field can hold
        // a value that a component write would not produce.
        Rect q;
        if (!ToRect(value, q))
            return false;
        if (SameFloats(stored, q))
            return false;
        stored = q;
        return true;
    }
    default:
        return false;
    }
}

// The overloads only choose the source type of Store; its conversion, limits and change report
// hold for all of them.
bool ZBTypedVar::SetValue(bool value, int component) {
    return Store(value, component);
}
bool ZBTypedVar::SetValue(int32_t value, int component) {
    return Store(value, component);
}
bool ZBTypedVar::SetValue(float value, int component) {
    return Store(value, component);
}
bool ZBTypedVar::SetValue(const std::string& value, int component) {
    return Store(value, component);
}
bool ZBTypedVar::SetValue(const v::ColorRGBA& value, int component) {
    return Store(value, component);
}
bool ZBTypedVar::SetValue(const v::Rectangle<float>& value, int component) {
    return Store(value, component);
}

// Tells whether a write at this component ends in a number or truth value. STRING cells and whole
// colours or rectangles answer false, and the scalar NonFinite tests then let the input pass as
// finite.
bool ZBTypedVar::TakesNumber(int component) const {
    switch (mType) {
    case ValueType::BOOLEAN:
    case ValueType::INTEGER:
    case ValueType::FLOAT:
        return true;
    case ValueType::COLOR:
    case ValueType::RECTANGLE:
        return IsComponent(component);
    default:
        return false;
    }
}

// Tests the incoming value before any conversion: infinity counts for an INTEGER cell as well,
// although Saturate would turn it into a limit.
bool ZBTypedVar::NonFinite(float value, int component) const {
    return !std::isfinite(value) && TakesNumber(component);
}

// "inf" and "nan" count, and so does "1e39", which ParseNumber turns into infinity because it
// exceeds the float range. A STRING cell takes the same texts as plain text, so there the answer
// is false.
bool ZBTypedVar::NonFinite(const std::string& value, int component) const {
    float number = 0.0f;
    return TakesNumber(component) && ParseNumber(value, number) && !std::isfinite(number);
}

// No target is considered here: one NaN or infinite channel is enough, whatever cell the colour is
// meant for.
bool ZBTypedVar::NonFinite(const v::ColorRGBA& value) {
    return !std::isfinite(value.r) || !std::isfinite(value.g) || !std::isfinite(value.b) ||
           !std::isfinite(value.a);
}

bool ZBTypedVar::NonFinite(const v::Rectangle<float>& value) {
    return !std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.w) ||
           !std::isfinite(value.h);
}

// Applies the matching NonFinite test to the content of another cell. The component refers to this
// cell, the target of the write, so the value is read whole.
bool ZBTypedVar::IsNonFinite(const ZBTypedVar& value, int component) const {
    switch (value.GetType()) {
    case ValueType::FLOAT:
        return NonFinite(value.ToFloat(), component);
    case ValueType::STRING:
        return NonFinite(value.ToString(), component);
    case ValueType::COLOR: {
        v::ColorRGBA c;
        return value.GetColor(c) && NonFinite(c);
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> r;
        return value.GetRectangle(r) && NonFinite(r);
    }
    // Booleans and integers have no non-finite values, and an empty cell has nothing to test.
    default:
        return false;
    }
}

// Types must match, with no conversion: integer 1 and float 1 are different. Two empty cells of
// the same type are equal.
bool ZBTypedVar::operator==(const ZBTypedVar& other) const {
    if (mType != other.mType)
        return false;
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() && other.IsEmpty();
    switch (mType) {
    case ValueType::BOOLEAN:
        return std::get<bool>(mValue) == std::get<bool>(other.mValue);
    case ValueType::INTEGER:
        return std::get<int32_t>(mValue) == std::get<int32_t>(other.mValue);
    case ValueType::FLOAT: {
        // Equal text forms: the shortest text identifies the number, except that 0 and -0 print
        // alike and so does every NaN.
        const float a = std::get<float>(mValue);
        const float b = std::get<float>(other.mValue);
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case ValueType::STRING:
        return std::get<std::string>(mValue) == std::get<std::string>(other.mValue);
    case ValueType::COLOR:
        return SameFloats(std::get<v::ColorRGBA>(mValue), std::get<v::ColorRGBA>(other.mValue));
    case ValueType::RECTANGLE:
        return SameFloats(std::get<Rect>(mValue), std::get<Rect>(other.mValue));
    default:
        return false;
    }
}

// Prepares an ordering by producing the text of both cells; the operators then compare the strings
// character by character. Integers 10 and 9 are therefore ordered as "10" before "9". Cells of
// different types can be ordered this way.
bool ZBTypedVar::Ordered(const ZBTypedVar& other, std::string& a, std::string& b) const {
    auto orderable = [](const ZBTypedVar& cell) {
        return !cell.IsEmpty() && cell.mType != ValueType::COLOR && cell.mType != ValueType::RECTANGLE;
    };
    // An empty cell, a colour or a rectangle on either side has no order, and all four operators
    // then answer false. Callers cannot take !(a < b) to mean a >= b.
    if (!orderable(*this) || !orderable(other))
        return false;
    return GetString(a) && other.GetString(b);
}

bool ZBTypedVar::operator<(const ZBTypedVar& other) const {
    std::string a, b;
    return Ordered(other, a, b) && a < b;
}

// Equality here is that of the texts, not operator==: integer 1 and string "1" satisfy both <= and
// >= while == is false.
bool ZBTypedVar::operator<=(const ZBTypedVar& other) const {
    std::string a, b;
    return Ordered(other, a, b) && a <= b;
}

bool ZBTypedVar::operator>(const ZBTypedVar& other) const {
    std::string a, b;
    return Ordered(other, a, b) && a > b;
}

bool ZBTypedVar::operator>=(const ZBTypedVar& other) const {
    std::string a, b;
    return Ordered(other, a, b) && a >= b;
}

// Turns a one-letter lower-case name into an index, or -1, which the other methods read as the
// whole value. The cell's type plays no part: 'r' and 'x' both give 0, and 'w' is the third field,
// index 2.
int ZBTypedVar::ParseComponent(const std::string& name) {
    if (name.size() != 1)
        return -1;
    switch (name[0]) {
    case 'r':
    case 'x':
        return 0;
    case 'g':
    case 'y':
        return 1;
    case 'b':
    case 'w':
        return 2;
    case 'a':
    case 'h':
        return 3;
    default:
        return -1;
    }
}

std::string ZBTypedVar::FloatToString(float value) {
    return Poco::NumberFormatter::format(value);
}

// Fractions are cut from the text: 10.9, 20, 30, 40 gives "10;20;30;40". ParseRectangle reads this
// form back.
std::string ZBTypedVar::RectangleToString(const v::Rectangle<float>& value) {
    return std::to_string(TruncateToInt(value.x)) + ";" + std::to_string(TruncateToInt(value.y)) + ";" +
           std::to_string(TruncateToInt(value.w)) + ";" + std::to_string(TruncateToInt(value.h));
}

// Parses as a double and then narrows to float. A NaN fails both range tests and is carried over
// by the plain cast.
bool ZBTypedVar::ParseNumber(const std::string& text, float& out) {
    double d = 0.0;
    if (!ParseNumberDouble(text, d))
        return false;
    // Magnitudes beyond the float range become infinities instead of an undefined conversion.
    if (d > static_cast<double>(std::numeric_limits<float>::max()))
        out = std::numeric_limits<float>::infinity();
    else if (d < -static_cast<double>(std::numeric_limits<float>::max()))
        out = -std::numeric_limits<float>::infinity();
    else
        out = static_cast<float>(d);
    return true;
}

bool ZBTypedVar::ParseBool(const std::string& text, bool& out) {
    // Parsing into a local keeps out untouched on failure, which the fallback getters depend on.
    bool value = false;
    if (!Poco::NumberParser::tryParseBool(text, value))
        return false;
    out = value;
    return true;
}

// Splits at ';', trims each piece and skips empty ones, so "1; 2;;3;4;" is read as 1, 2, 3, 4. It
// fails on fewer or more than four numbers and on a piece that is no integer, leaving out
// untouched.
bool ZBTypedVar::ParseRectangle(const std::string& text, v::Rectangle<float>& out) {
    int32_t numbers[4] = {0, 0, 0, 0};
    size_t count = 0;
    size_t start = 0;
    // The test includes equality so that the piece after a trailing ';' is still visited as an
    // empty one; substr accepts a start equal to the size. After the last piece, start is size + 1
    // and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = Poco::trim(text.substr(start, end - start));
        if (!piece.empty()) {
            // Checked before the write below, so a fifth number fails instead of running past the
            // array.
            if (count == 4)
                return false;
            int value = 0;
            if (!Poco::NumberParser::tryParse(piece, value, ','))
                return false;
            numbers[count++] = value;
        }
        start = end + 1;
    }
    if (count != 4)
        return false;
    // Fields are floats, so integers beyond 2^24 in magnitude may be rounded on the way in.
    out = MakeRect(static_cast<float>(numbers[0]), static_cast<float>(numbers[1]),
                   static_cast<float>(numbers[2]), static_cast<float>(numbers[3]));
    return true;
}
