/*
 * Translates OSC framings to names and back through one shared table.
 */
#include "connections/ZBOSCFraming.h"

#include "v_base/v_EnumText.h"

namespace {

// The fallback differs from the OSC_1_1 a new connection description starts with, so an unknown
// name changes the framing.
const v::EnumText<ZBOSCFraming::Type, 3> kFramingNames = {
    {{
        {ZBOSCFraming::OSC_1_0, "OSC_1_0"},
        {ZBOSCFraming::OSC_1_1, "OSC_1_1"},
        {ZBOSCFraming::OSC_BRIDGE, "OSC_BRIDGE"},
    }},
    ZBOSCFraming::OSC_1_0,
    "OSC_1_0",
};

} // namespace

std::string ZBOSCFraming::ToString(int32_t framing) {
    return kFramingNames.ToString(framing);
}

ZBOSCFraming::Type ZBOSCFraming::FromString(const std::string& text) {
    return kFramingNames.FromString(text);
}
