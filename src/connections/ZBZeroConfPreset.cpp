/*
 * Translates zero-conf presets to names and back through one table, and builds the advertised name
 * for the presets that dictate one.
 */
#include "connections/ZBZeroConfPreset.h"

#include "v_base/v_EnumText.h"

#include <Poco/Format.h>

namespace {

const v::EnumText<ZBZeroConfPreset::Type, 5> kPresetNames = {
    {{
        {ZBZeroConfPreset::DISABLED, "DISABLED"},
        {ZBZeroConfPreset::DEFAULT, "DEFAULT"},
        {ZBZeroConfPreset::CUSTOM, "CUSTOM"},
        {ZBZeroConfPreset::LOGIC_PAD, "LOGIC_PAD"},
        {ZBZeroConfPreset::LOGIC_TOUCH, "LOGIC_TOUCH"},
    }},
    ZBZeroConfPreset::DEFAULT,
    "DEFAULT",
};

} // namespace

std::string ZBZeroConfPreset::ToString(int32_t preset) {
    return kPresetNames.ToString(preset);
}

ZBZeroConfPreset::Type ZBZeroConfPreset::FromString(const std::string& text) {
    return kPresetNames.FromString(text);
}

// The computer name leads the result: "Studio" with LOGIC_PAD begins "Studio [iPad]".
std::string ZBZeroConfPreset::FixedName(int32_t preset, const std::string& computerName) {
    if (preset == LOGIC_PAD)
        return Poco::format("%s [iPad] (Sondrell)", computerName);
    if (preset == LOGIC_TOUCH)
        return Poco::format("%s [iPhone] (Sondrell)", computerName);
    // DISABLED, DEFAULT, CUSTOM and unknown numbers end here; empty means the preset fixes no
    // name.
    return std::string();
}
