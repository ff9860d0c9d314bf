#include "connections/ZBConnectionsHost.h"

#include "connections/ZBBridge.h"

#include <Poco/Clock.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>

ZBConnectionsHost::~ZBConnectionsHost() = default;

std::string ZBConnectionsHost::GetComputerName() {
    try {
        return Poco::Environment::nodeName();
    } catch (const Poco::Exception&) {
        return std::string();
    }
}

Poco::Timestamp::TimeDiff ZBConnectionsHost::GetMonotonicMicros() {
    return Poco::Clock().microseconds();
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
