/*
 * Converts message part sources to and from their text names, with CONSTANT as the fallback for an
 * unknown number or name.
 */
#include "ZBMessagePartSource.h"

#include "ZBEnumText.h"

namespace {

// Indexed directly by the enum value, so the order must match the enumerators.
const char* const kNames[] = {"CONSTANT", "VALUE", "INDEX", "PROPERTY"};

} // namespace

std::string ZBMessagePartSource::ToString(int32_t source) {
    return source >= CONSTANT && source <= PROPERTY ? kNames[source] : kNames[CONSTANT];
}

ZBMessagePartSource::Type ZBMessagePartSource::FromString(const std::string& text) {
    const std::string upper = ZBUpperCaseASCII(text);
    for (int32_t i = CONSTANT; i <= PROPERTY; ++i) {
        if (upper == kNames[i])
            return static_cast<Type>(i);
    }
    return CONSTANT;
}
