/*
 * Translates OSC transports to names and back through one shared table, so both directions agree.
 */
#include "connections/ZBOSCConnectionType.h"

#include "v_base/v_EnumText.h"

namespace {

// The two values after the table are the fallbacks for unknown text and unknown numbers.
const v::EnumText<ZBOSCConnectionType::Type, 3> kNames = {
    {{
        {ZBOSCConnectionType::UDP, "UDP"},
        {ZBOSCConnectionType::TCP_CLIENT, "TCP_CLIENT"},
        {ZBOSCConnectionType::TCP_SERVER, "TCP_SERVER"},
    }},
    ZBOSCConnectionType::UDP,
    "UDP",
};

} // namespace

std::string ZBOSCConnectionType::ToString(int32_t type) {
    return kNames.ToString(type);
}

ZBOSCConnectionType::Type ZBOSCConnectionType::FromString(const std::string& text) {
    return kNames.FromString(text);
}
