/*
 * Resets the running state of a connection; its configured settings stay.
 */
#include "ZBOSCConnectionDescription.h"

void ZBOSCConnectionDescription::ClearRuntime() {
    mSocket = nullptr;
    mDestination = Poco::Net::SocketAddress();
}
