/*
 * Converts zero-conf presets to and from their text names, with DEFAULT as the fallback in both
 * directions.
 */
#include "ZBZeroConfPreset.h"

#include "ZBEnumText.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<ZBZeroConfPreset::Type, const char*>, 5> kNames = {{
    {ZBZeroConfPreset::DISABLED, "DISABLED"},
    {ZBZeroConfPreset::DEFAULT, "DEFAULT"},
    {ZBZeroConfPreset::CUSTOM, "CUSTOM"},
    {ZBZeroConfPreset::LOGIC_PAD, "LOGIC_PAD"},
    {ZBZeroConfPreset::LOGIC_TOUCH, "LOGIC_TOUCH"},
}};

} // namespace

std::string ZBZeroConfPreset::ToString(int32_t preset) {
    // Compares values instead of indexing, so the table may be in another order than the enum.
    for (const auto& entry : kNames) {
        if (entry.first == preset)
            return entry.second;
    }
    return "DEFAULT";
}

ZBZeroConfPreset::Type ZBZeroConfPreset::FromString(const std::string& text) {
    // The table holds upper-case names, so the text is converted before comparing: "custom" gives
    // CUSTOM.
    const std::string upper = ZBUpperCaseASCII(text);
    for (const auto& entry : kNames) {
        if (upper == entry.second)
            return entry.first;
    }
    return DEFAULT;
}
