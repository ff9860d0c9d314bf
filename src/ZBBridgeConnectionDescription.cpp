/*
 * Resets a bridge's running state and leaves its settings alone.
 */
#include "ZBBridgeConnectionDescription.h"

void ZBBridgeConnectionDescription::ClearRuntime() {
    mSocket = nullptr;
    mDestination = Poco::Net::SocketAddress();
}
