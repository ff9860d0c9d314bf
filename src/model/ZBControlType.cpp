/*
 * Translates control type codes to names and back, and checks codes, by passing each call to one
 * constant table.
 */
#include "model/ZBControlType.h"

#include "v_base/v_EnumText.h"

namespace {

// Each entry carries its own code, since the codes jump from 9 (RADIO) to 100 (GROUP) and can't
// serve as positions. A new type needs an entry and a larger count.
const v::EnumText<ZBControlType::Type, 13> kControlTypeNames = {
    {{
        {ZBControlType::BOX, "BOX"},
        {ZBControlType::BUTTON, "BUTTON"},
        {ZBControlType::LABEL, "LABEL"},
        {ZBControlType::TEXT, "TEXT"},
        {ZBControlType::FADER, "FADER"},
        {ZBControlType::XY, "XY"},
        {ZBControlType::RADIAL, "RADIAL"},
        {ZBControlType::ENCODER, "ENCODER"},
        {ZBControlType::RADAR, "RADAR"},
        {ZBControlType::RADIO, "RADIO"},
        {ZBControlType::GROUP, "GROUP"},
        {ZBControlType::PAGER, "PAGER"},
        {ZBControlType::GRID, "GRID"},
    }},
    ZBControlType::BOX,
    "BOX",
};

} // namespace

std::string ZBControlType::ToString(uint32_t type) {
    return kControlTypeNames.ToString(type);
}

ZBControlType::Type ZBControlType::FromString(const std::string& text) {
    return kControlTypeNames.FromString(text);
}

bool ZBControlType::IsValid(uint32_t type) {
    return kControlTypeNames.Contains(type);
}
