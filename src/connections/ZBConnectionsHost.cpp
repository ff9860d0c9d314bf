/*
 * Default answers for the host questions that need nothing from the application's managers:
 * computer name, clock, name lookup and bridge addressing. Each is virtual, so a host can replace
 * it.
 */
#include "connections/ZBConnectionsHost.h"

#include "connections/ZBBridge.h"

#include <Poco/Clock.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/Net/DNS.h>
#include <Poco/Net/HostEntry.h>
#include <Poco/Net/NetException.h>

ZBConnectionsHost::~ZBConnectionsHost() = default;

std::string ZBConnectionsHost::GetComputerName() {
    try {
        return Poco::Environment::nodeName();
    } catch (const Poco::Exception&) {
        // A failed name query gives an empty string, so callers must cope with a blank name.
        return std::string();
    }
}

Poco::Timestamp::TimeDiff ZBConnectionsHost::GetMonotonicMicros() {
    return Poco::Clock().microseconds();
}

std::vector<Poco::Net::IPAddress> ZBConnectionsHost::LookUpHost(const std::string& host) {
    Poco::Net::IPAddress address;
    if (Poco::Net::IPAddress::tryParse(host, address))
        return {address};
    std::vector<Poco::Net::IPAddress> addresses = Poco::Net::DNS::hostByName(host).addresses();
    // Throwing on an empty answer guarantees that a returned list has at least one address.
    if (addresses.empty())
        throw Poco::Net::HostNotFoundException("No address found for host", host);
    return addresses;
}

int ZBConnectionsHost::GetBridgeLocalPort() {
    return ZBBridge::kLocalPort;
}

int ZBConnectionsHost::GetBridgeRemotePort() {
    return ZBBridge::kRemotePort;
}

std::string ZBConnectionsHost::GetBridgeGreetingHost() {
    return ZBBridge::kGreetingHost;
}
