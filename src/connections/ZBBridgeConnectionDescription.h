#pragma once

#include <Poco/Net/IPAddress.h>
#include <Poco/Net/SocketAddress.h>

#include <string>
#include <vector>

namespace v {
class OSCSocket;
} // namespace v

/// One bridge connection: the host of a companion bridge program that lends its MIDI ports over
/// OSC/UDP. The socket and the destination address are the running state of the set.
struct ZBBridgeConnectionDescription {
    /// Forgets the running state: no socket, the wildcard destination address, no sender addresses.
    void ClearRuntime();

    bool enabled = false;
    /// Host name or address of the bridge; a text beginning with "<" stands for any bridge.
    std::string host;
    /// The shared bridge socket while the set is started (owned by the set), else null.
    v::OSCSocket* socket = nullptr;
    /// The bridge's address and port, set at start; 0.0.0.0:0 when unset.
    Poco::Net::SocketAddress destination{};
    /// Every address of the host, in IPv6 form, resolved at start: MIDI from the bridge socket is
    /// taken only from these (empty while stopped or when the host does not resolve).
    std::vector<Poco::Net::IPAddress> senders{};
};
