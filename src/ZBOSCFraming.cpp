/*
 * Converts OSC framings to and from their text names through one table of pairs.
 */
#include "ZBOSCFraming.h"

#include "ZBEnumText.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<ZBOSCFraming::Type, const char*>, 3> kNames = {{
    {ZBOSCFraming::OSC_1_0, "OSC_1_0"},
    {ZBOSCFraming::OSC_1_1, "OSC_1_1"},
    {ZBOSCFraming::OSC_BRIDGE, "OSC_BRIDGE"},
}};

} // namespace

std::string ZBOSCFraming::ToString(int32_t framing) {
    for (const auto& entry : kNames) {
        if (entry.first == framing)
            return entry.second;
    }
    return "OSC_1_0";
}

ZBOSCFraming::Type ZBOSCFraming::FromString(const std::string& text) {
    const std::string upper = ZBUpperCaseASCII(text);
    for (const auto& entry : kNames) {
        if (upper == entry.second)
            return entry.first;
    }
    // Unknown text gives OSC_1_0, although a new connection description starts with OSC_1_1;
    // ToString has the same fallback.
    return OSC_1_0;
}
