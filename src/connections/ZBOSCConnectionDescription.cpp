/*
 * Resets the running state; the socket is only forgotten here, never closed.
 */
#include "connections/ZBOSCConnectionDescription.h"

void ZBOSCConnectionDescription::ClearRuntime() {
    socket = nullptr;
    destination = Poco::Net::SocketAddress();
    hostError.clear();
    socketError.clear();
}
