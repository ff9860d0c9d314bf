/*
 * Resets the running state of a bridge connection, keeping its settings.
 */
#include "connections/ZBBridgeConnectionDescription.h"

void ZBBridgeConnectionDescription::ClearRuntime() {
    socket = nullptr;
    destination = Poco::Net::SocketAddress();
    senders.clear();
}
