/*
 * Converts value types to names or letters and names back to types, falling back to BOOLEAN.
 */
#include "ValueType.h"

#include "ZBEnumText.h"

namespace {

// Indexed by the type value, so the order must follow the enum from BOOLEAN to RECTANGLE, as in
// kLetters.
const char* const kNames[] = {"BOOLEAN", "INTEGER", "FLOAT", "STRING", "COLOR", "RECTANGLE"};
const char* const kLetters[] = {"b", "i", "f", "s", "c", "r"};

} // namespace

std::string ValueType::ToString(int32_t type) {
    return IsValid(type) ? kNames[type] : kNames[BOOLEAN];
}

std::string ValueType::ToLetter(int32_t type) {
    return IsValid(type) ? kLetters[type] : kLetters[BOOLEAN];
}

ValueType::Type ValueType::FromString(const std::string& text) {
    const std::string upper = ZBUpperCaseASCII(text);
    for (int32_t i = BOOLEAN; i <= RECTANGLE; ++i) {
        if (upper == kNames[i])
            return static_cast<Type>(i);
    }
    return BOOLEAN;
}
