/*
 * Keeps one process-wide, non-owning sink pointer, null until SetOpen stores one.
 */
#include "model/ZBScriptLogSink.h"

namespace {

ZBScriptLogSink* gOpenSink = nullptr;

} // namespace

ZBScriptLogSink* ZBScriptLogSink::GetOpen() {
    return gOpenSink;
}

void ZBScriptLogSink::SetOpen(ZBScriptLogSink* sink) {
    gOpenSink = sink;
}
