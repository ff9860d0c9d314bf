#pragma once

#include <cstdint>
#include <string>

/// The type code of a typed cell (ZBTypedVar): of a property, of a value's slots, and the
/// conversion of a message part.
class ValueType {
public:
    enum Type : int32_t {
        BOOLEAN = 0,
        INTEGER = 1,
        FLOAT = 2,
        STRING = 3,
        COLOR = 4,
        RECTANGLE = 5,
    };

    /// "BOOLEAN" .. "RECTANGLE"; any other code gives "BOOLEAN".
    static std::string ToString(int32_t type);
    /// "b", "i", "f", "s", "c", "r"; any other code gives "b".
    static std::string ToLetter(int32_t type);
    /// The code of a name in any ASCII letter case; an unknown text gives BOOLEAN.
    static Type FromString(const std::string& text);
    static bool IsValid(int32_t type) { return type >= BOOLEAN && type <= RECTANGLE; }
};
