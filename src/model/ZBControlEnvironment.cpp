#include "model/ZBControlEnvironment.h"

namespace {

const ZBControlEnvironment* gInstalled = nullptr;

} // namespace

const ZBControlEnvironment& ZBControlEnvironment::Get() {
    return gInstalled != nullptr ? *gInstalled : ZBNoApplicationEnvironment::Shared();
}

const ZBNoApplicationEnvironment& ZBNoApplicationEnvironment::Shared() {
    static const ZBNoApplicationEnvironment none;
    return none;
}

void ZBControlEnvironment::Install(const ZBControlEnvironment* environment) {
    gInstalled = environment;
}
