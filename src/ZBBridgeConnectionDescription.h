#pragma once

#include <Poco/Net/SocketAddress.h>

#include <string>

namespace v {
class OSCSocket;
} // namespace v

/// One bridge connection: the host of a companion bridge program that lends its MIDI ports over
/// OSC/UDP. The socket and the destination address are the running state of the set.
class ZBBridgeConnectionDescription {
public:
    /// Forgets the running state: no socket, the wildcard destination address.
    void ClearRuntime();

    bool mEnabled = false;
    /// Host name or address of the bridge; a text beginning with "<" stands for any bridge.
    std::string mHost;
    /// The shared bridge socket while the set is started (owned by the set), else null.
    v::OSCSocket* mSocket = nullptr;
    /// The bridge's address and port, set at start; 0.0.0.0:0 when unset.
    Poco::Net::SocketAddress mDestination;
};
