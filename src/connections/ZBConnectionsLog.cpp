#include "connections/ZBConnectionsLog.h"

namespace {

ZBConnectionsLog* gOpenLog = nullptr;

} // namespace

ZBConnectionsLog::~ZBConnectionsLog() {
    if (gOpenLog == this)
        gOpenLog = nullptr;
}

ZBConnectionsLog* ZBConnectionsLog::GetOpen() {
    return gOpenLog;
}

void ZBConnectionsLog::SetOpen(ZBConnectionsLog* log) {
    gOpenLog = log;
}
