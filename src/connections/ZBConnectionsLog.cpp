/*
 * Holds only the out-of-line destructor of the abstract log interface.
 */
#include "connections/ZBConnectionsLog.h"

ZBConnectionsLog::~ZBConnectionsLog() = default;
