#pragma once

#include "ZBOSCConnectionType.h"
#include "ZBOSCFraming.h"
#include "ZBZeroConfPreset.h"

#include <Poco/Net/SocketAddress.h>

#include <cstdint>
#include <string>

namespace v {
class OSCSocket;
} // namespace v

/// One OSC connection of the connection set: a UDP peer, a TCP server to connect to, or a TCP
/// port to listen on, optionally advertised by zero-conf. Copied freely; the socket and the
/// destination address are the running state of the set and are never stored.
class ZBOSCConnectionDescription {
public:
    /// Forgets the running state: no socket, the wildcard destination address.
    void ClearRuntime();

    bool mEnabled = false;
    ZBOSCConnectionType::Type mType = ZBOSCConnectionType::UDP;
    /// The peer's host name or address.
    std::string mHost;
    /// The local port to listen on (UDP, TCP server, advertisement); -1: none.
    int32_t mPortIn = -1;
    /// The peer's port (UDP destination, TCP server to connect to); -1: none.
    int32_t mPortOut = -1;
    /// The socket serving the connection while the set is started (owned by the set), else null.
    v::OSCSocket* mSocket = nullptr;
    /// Where UDP packets go, resolved from host and portOut at start; 0.0.0.0:0 when unset.
    Poco::Net::SocketAddress mDestination;
    ZBOSCFraming::Type mFraming = ZBOSCFraming::OSC_1_1;
    ZBZeroConfPreset::Type mZeroConfPreset = ZBZeroConfPreset::DEFAULT;
    /// The advertised name with the CUSTOM preset.
    std::string mZeroConfCustom;
};
