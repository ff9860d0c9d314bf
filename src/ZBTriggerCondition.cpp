/*
 * Converts trigger conditions to and from their text names, with ANY as the fallback for an
 * unknown number or name.
 */
#include "ZBTriggerCondition.h"

#include "ZBEnumText.h"

namespace {

// The enum value is the index, so keep the enumerators' order.
const char* const kNames[] = {"ANY", "RISE", "FALL"};

} // namespace

std::string ZBTriggerCondition::ToString(int32_t condition) {
    return condition >= ANY && condition <= FALL ? kNames[condition] : kNames[ANY];
}

ZBTriggerCondition::Type ZBTriggerCondition::FromString(const std::string& text) {
    const std::string upper = ZBUpperCaseASCII(text);
    for (int32_t i = ANY; i <= FALL; ++i) {
        if (upper == kNames[i])
            return static_cast<Type>(i);
    }
    return ANY;
}
