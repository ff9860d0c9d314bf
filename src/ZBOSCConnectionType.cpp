/*
 * Converts OSC connection types to and from their text names, with UDP as the fallback in both
 * directions.
 */
#include "ZBOSCConnectionType.h"

#include "ZBEnumText.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<ZBOSCConnectionType::Type, const char*>, 3> kNames = {{
    {ZBOSCConnectionType::UDP, "UDP"},
    {ZBOSCConnectionType::TCP_CLIENT, "TCP_CLIENT"},
    {ZBOSCConnectionType::TCP_SERVER, "TCP_SERVER"},
}};

} // namespace

std::string ZBOSCConnectionType::ToString(int32_t type) {
    // The table is searched by value, so its order need not follow the enum's numbers.
    for (const auto& entry : kNames) {
        if (entry.first == type)
            return entry.second;
    }
    return "UDP";
}

ZBOSCConnectionType::Type ZBOSCConnectionType::FromString(const std::string& text) {
    // Upper-casing first lets "tcp_client" find TCP_CLIENT.
    const std::string upper = ZBUpperCaseASCII(text);
    for (const auto& entry : kNames) {
        if (upper == entry.second)
            return entry.first;
    }
    return UDP;
}
