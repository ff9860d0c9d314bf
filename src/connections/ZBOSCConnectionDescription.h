#pragma once

#include "connections/ZBOSCConnectionType.h"
#include "connections/ZBOSCFraming.h"
#include "connections/ZBZeroConfPreset.h"

#include <Poco/Net/SocketAddress.h>

#include <cstdint>
#include <string>

namespace v {
class OSCSocket;
} // namespace v

/// One OSC connection of the connection set: a UDP peer, a TCP server to connect to, or a TCP
/// port to listen on, optionally advertised by zero-conf. Copied freely; the socket, the
/// destination address (with the host's error) and the socket's error are the running state of
/// the set and are never stored.
struct ZBOSCConnectionDescription {
    /// Forgets the running state: no socket, the wildcard destination address, no host or socket
    /// error.
    void ClearRuntime();

    bool enabled = false;
    ZBOSCConnectionType::Type type = ZBOSCConnectionType::UDP;
    /// The peer's host name or address.
    std::string host;
    /// The local port to listen on (UDP, TCP server, advertisement); -1: none.
    int32_t portIn = -1;
    /// The peer's port (UDP destination, TCP server to connect to); -1: none.
    int32_t portOut = -1;
    /// The socket serving the connection while the set is started (owned by the set), else null.
    v::OSCSocket* socket = nullptr;
    /// Where UDP packets go, resolved from host and portOut at start (a host name once its lookup
    /// has ended); 0.0.0.0:0 when unset.
    Poco::Net::SocketAddress destination;
    /// Why the host gave no destination at the last start (a name that does not resolve); empty
    /// when it did, or while its lookup runs.
    std::string hostError;
    /// Why the connection's socket stopped while the set ran (a TCP server that no longer
    /// accepts); empty while it serves.
    std::string socketError;
    ZBOSCFraming::Type framing = ZBOSCFraming::OSC_1_1;
    ZBZeroConfPreset::Type zeroConfPreset = ZBZeroConfPreset::DEFAULT;
    /// The advertised name with the CUSTOM preset.
    std::string zeroConfCustom;
};
