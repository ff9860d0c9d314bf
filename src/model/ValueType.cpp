/*
 * Translates value type codes to names and letters and names back to codes, with BOOLEAN standing
 * in for whatever it does not know.
 */
#include "model/ValueType.h"

#include "v_base/v_EnumText.h"

namespace {

const v::EnumText<ValueType::Type, 6> kNames = {
    {{
        {ValueType::BOOLEAN, "BOOLEAN"},
        {ValueType::INTEGER, "INTEGER"},
        {ValueType::FLOAT, "FLOAT"},
        {ValueType::STRING, "STRING"},
        {ValueType::COLOR, "COLOR"},
        {ValueType::RECTANGLE, "RECTANGLE"},
    }},
    ValueType::BOOLEAN,
    "BOOLEAN",
};

// Indexed by the type code itself, so the order must stay that of ValueType::Type.
const char* const kLetters[] = {"b", "i", "f", "s", "c", "r"};

} // namespace

std::string ValueType::ToString(int32_t type) {
    return kNames.ToString(type);
}

ValueType::Type ValueType::FromString(const std::string& text) {
    return kNames.FromString(text);
}

std::string ValueType::ToLetter(int32_t type) {
    return IsValid(type) ? kLetters[type] : kLetters[BOOLEAN];
}
