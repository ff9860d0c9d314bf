#pragma once

#include "model/ValueType.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

/// The value cell of the document model: every property of a control is one, and so is each
/// slot of a named value. A cell has a fixed type, a value of that type and two ranges, one for
/// floating-point writes (and writes of one colour component) and one for integer writes (and
/// writes of one rectangle component).
///
/// Reads convert freely between the six types and never raise: they report success and leave
/// the caller's default on failure. Writes convert to the cell's own type, clamp to its range and
/// report whether anything changed.
///
/// Component index: 0..3 address r/x, g/y, b/w, a/h of a COLOR or RECTANGLE; any other index
/// (callers pass -1) means the whole value.
class ZBTypedVar {
public:
    static constexpr float kDefaultFloatMin = 0.0f;
    static constexpr float kDefaultFloatMax = 1.0f;
    static constexpr int32_t kDefaultIntMin = INT32_MIN;
    static constexpr int32_t kDefaultIntMax = INT32_MAX;

    /// The default value of the type (false, 0, 0.0, "", opaque black, the zero rectangle). A code
    /// outside 0..5 leaves the cell empty; every conversion of an empty cell fails.
    explicit ZBTypedVar(ValueType::Type type);
    /// A BOOLEAN cell holding false.
    ZBTypedVar() : ZBTypedVar(ValueType::BOOLEAN) {}
    explicit ZBTypedVar(bool value);
    explicit ZBTypedVar(int32_t value);
    explicit ZBTypedVar(float value);
    explicit ZBTypedVar(const std::string& value);
    explicit ZBTypedVar(const char* value);
    explicit ZBTypedVar(const v::ColorRGBA& value);
    explicit ZBTypedVar(const v::Rectangle<float>& value);

    ValueType::Type GetType(int component = -1) const;
    /// As GetType, except that a whole COLOR or RECTANGLE is STRING: scripts see them as text
    /// unless one component is addressed.
    ValueType::Type GetScriptType(int component = -1) const;
    bool IsNumeric(int component = -1) const;
    bool IsEmpty() const { return mValue.index() == 0; }

    bool GetBool(bool& out, int component = -1) const;
    bool GetInt(int32_t& out, int component = -1) const;
    bool GetFloat(float& out, int component = -1) const;
    bool GetString(std::string& out, int component = -1) const;
    /// The text a STRING cell holds, read in place; nullptr for a cell of another type.
    const std::string* FindText() const { return std::get_if<std::string>(&mValue); }
    bool GetColor(v::ColorRGBA& out) const;
    bool GetRectangle(v::Rectangle<float>& out) const;

    /// Convenience readers that answer the default when the conversion fails.
    bool ToBool(int component = -1, bool fallback = false) const;
    int32_t ToInt(int component = -1, int32_t fallback = 0) const;
    float ToFloat(int component = -1, float fallback = 0.0f) const;
    /// The text form (empty when the conversion fails).
    std::string ToString(int component = -1) const;

    /// Converts the value to the cell's type, clamps it and stores it; true when something was
    /// stored. An integer-coded enumeration converts like an int32 of its code.
    template <typename T>
    bool Set(const T& value, int component = -1) {
        if constexpr (std::is_enum_v<T>)
            return SetValue(static_cast<int32_t>(value), component);
        else if constexpr (std::is_same_v<T, bool>)
            return SetValue(value, component);
        else if constexpr (std::is_integral_v<T>)
            return SetValue(static_cast<int32_t>(value), component);
        else if constexpr (std::is_same_v<T, double>)
            return SetValue(static_cast<float>(value), component);
        else if constexpr (std::is_convertible_v<const T&, std::string> && !std::is_same_v<T, std::string>)
            return SetValue(std::string(value), component);
        else
            return SetValue(value, component);
    }

    /// True when writing the value into this cell would go through a NaN or an infinity: a
    /// non-finite float, or a text that reads as one, into a BOOLEAN, INTEGER or FLOAT cell or one
    /// component of a COLOR or RECTANGLE; a colour or rectangle with a non-finite component. Text
    /// into a STRING cell is never non-finite.
    template <typename T>
    bool IsNonFinite(const T& value, int component = -1) const {
        if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
            return NonFinite(static_cast<float>(value), component);
        else if constexpr (std::is_same_v<T, std::string>)
            return NonFinite(value, component);
        else if constexpr (std::is_convertible_v<const T&, std::string>)
            return TakesNumber(component) && NonFinite(std::string(value), component);
        else if constexpr (std::is_same_v<T, v::ColorRGBA> || std::is_same_v<T, v::Rectangle<float>>)
            return NonFinite(value);
        else
            return false;
    }
    /// The same for a value held by another cell.
    bool IsNonFinite(const ZBTypedVar& value, int component = -1) const;

    float GetFloatMin() const { return mFloatMin; }
    float GetFloatMax() const { return mFloatMax; }
    int32_t GetIntMin() const { return mIntMin; }
    int32_t GetIntMax() const { return mIntMax; }
    void SetFloatRange(float minimum, float maximum) {
        mFloatMin = minimum;
        mFloatMax = maximum;
    }
    void SetIntRange(int32_t minimum, int32_t maximum) {
        mIntMin = minimum;
        mIntMax = maximum;
    }

    /// Same type and value: four equal floats for COLOR and RECTANGLE (a NaN component is never
    /// equal), equal text forms otherwise. The ranges take no part.
    bool operator==(const ZBTypedVar& other) const;
    bool operator!=(const ZBTypedVar& other) const { return !(*this == other); }
    /// Byte-wise order of the text forms (so 10 sorts below 9). False when either cell is empty,
    /// a COLOR or a RECTANGLE: those are unordered.
    bool operator<(const ZBTypedVar& other) const;
    bool operator<=(const ZBTypedVar& other) const;
    bool operator>(const ZBTypedVar& other) const;
    bool operator>=(const ZBTypedVar& other) const;

    /// "r"/"x" 0, "g"/"y" 1, "b"/"w" 2, "a"/"h" 3; any other text -1.
    static int ParseComponent(const std::string& name);

    /// Text forms shared with the rest of the document model.
    static std::string FloatToString(float value);
    static std::string RectangleToString(const v::Rectangle<float>& value);
    /// Decimal number, '.' decimal point, ',' thousands separator, surrounding white space, "inf"
    /// and "nan" accepted.
    static bool ParseNumber(const std::string& text, float& out);
    /// An integer other than 0, or true/yes/on and false/no/off in any letter case.
    static bool ParseBool(const std::string& text, bool& out);
    /// Four ';'-separated whole numbers in the int32 range; blanks and empty pieces ignored.
    static bool ParseRectangle(const std::string& text, v::Rectangle<float>& out);

private:
    using Storage =
        std::variant<std::monostate, bool, int32_t, float, std::string, v::ColorRGBA, v::Rectangle<float>>;

    bool SetValue(bool value, int component);
    bool SetValue(int32_t value, int component);
    bool SetValue(float value, int component);
    bool SetValue(const std::string& value, int component);
    bool SetValue(const v::ColorRGBA& value, int component);
    bool SetValue(const v::Rectangle<float>& value, int component);
    template <typename S>
    bool Store(const S& value, int component);
    /// Converts the stored value with convert(value, result) and writes out only when that
    /// succeeds; false for an empty cell.
    template <typename T, typename Convert>
    bool Read(T& out, const Convert& convert) const;
    bool TakesNumber(int component) const;
    bool NonFinite(float value, int component) const;
    bool NonFinite(const std::string& value, int component) const;
    static bool NonFinite(const v::ColorRGBA& value);
    static bool NonFinite(const v::Rectangle<float>& value);
    bool Ordered(const ZBTypedVar& other, std::string& a, std::string& b) const;

    int32_t mType;
    Storage mValue;
    float mFloatMin = kDefaultFloatMin;
    float mFloatMax = kDefaultFloatMax;
    int32_t mIntMin = kDefaultIntMin;
    int32_t mIntMax = kDefaultIntMax;
};
