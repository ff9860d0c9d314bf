/*
 * Converts between control type numbers and names by scanning one table from the front. Both
 * directions fall back to BOX for unknown input, so a caller that must tell an unknown number from
 * a real box asks IsValid.
 */
#include "ZBControlType.h"

#include "ZBEnumText.h"

#include <array>
#include <utility>

namespace {

// The size must match the number of rows: a larger one leaves null names at the end, which
// FromString would then compare against.
const std::array<std::pair<ZBControlType::Type, const char*>, 13> kNames = {{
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
}};

} // namespace

std::string ZBControlType::ToString(uint32_t type) {
    for (const auto& entry : kNames) {
        if (entry.first == type)
            return entry.second;
    }
    return "BOX";
}

ZBControlType::Type ZBControlType::FromString(const std::string& text) {
    // Makes matching ignore ASCII case: "fader" finds FADER, while an unlisted name ends as BOX.
    const std::string upper = ZBUpperCaseASCII(text);
    for (const auto& entry : kNames) {
        if (upper == entry.second)
            return entry.first;
    }
    return BOX;
}

bool ZBControlType::IsValid(uint32_t type) {
    for (const auto& entry : kNames) {
        if (entry.first == type)
            return true;
    }
    return false;
}
