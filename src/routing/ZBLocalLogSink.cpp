#include "routing/ZBLocalLogSink.h"

namespace {

ZBLocalLogSink* gOpenSink = nullptr;

} // namespace

ZBLocalLogSink* ZBLocalLogSink::GetOpen() {
    return gOpenSink;
}

void ZBLocalLogSink::SetOpen(ZBLocalLogSink* sink) {
    gOpenSink = sink;
}
