/*
 * Converts trigger conditions to and from their names through one constant table, which also
 * carries the fallbacks for an unknown code or text: ANY and "ANY".
 */
#include "model/ZBTriggerCondition.h"

#include "v_base/v_EnumText.h"

namespace {

const v::EnumText<ZBTriggerCondition::Type, 3> kConditionNames = {
    {{
        {ZBTriggerCondition::ANY, "ANY"},
        {ZBTriggerCondition::RISE, "RISE"},
        {ZBTriggerCondition::FALL, "FALL"},
    }},
    ZBTriggerCondition::ANY,
    "ANY",
};

} // namespace

std::string ZBTriggerCondition::ToString(int32_t condition) {
    return kConditionNames.ToString(condition);
}

ZBTriggerCondition::Type ZBTriggerCondition::FromString(const std::string& text) {
    return kConditionNames.FromString(text);
}
