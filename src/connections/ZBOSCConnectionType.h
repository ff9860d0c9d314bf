#pragma once

#include <cstdint>
#include <string>

/// The transport of an OSC connection.
class ZBOSCConnectionType {
public:
    enum Type : int32_t {
        UDP = 0,
        TCP_CLIENT = 1,
        TCP_SERVER = 2,
    };

    /// "UDP", "TCP_CLIENT" or "TCP_SERVER"; any other number gives "UDP".
    static std::string ToString(int32_t type);
    /// The type of a name in any ASCII letter case; any other text gives UDP.
    static Type FromString(const std::string& text);
};
