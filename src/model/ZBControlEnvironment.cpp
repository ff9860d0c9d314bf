#include "model/ZBControlEnvironment.h"

namespace {

const ZBControlEnvironment* gInstalled = nullptr;

} // namespace

const ZBControlEnvironment& ZBControlEnvironment::Get() {
    static const ZBNoApplicationEnvironment none;
    return gInstalled != nullptr ? *gInstalled : none;
}

void ZBControlEnvironment::Install(const ZBControlEnvironment* environment) {
    gInstalled = environment;
}
