#include "scriptapi/ZBPointerSource.h"

namespace {

const ZBPointerSource* gSource = nullptr;

} // namespace

int32_t ZBPointerStateForScript(int32_t state) {
    switch (state) {
    case 0:
        return 1; // ACTIVE
    case 1:
        return 0; // BEGIN
    case 2:
        return 2; // MOVE
    default:
        return 3; // END
    }
}

const ZBPointerSource* ZBPointerSource::Get() {
    return gSource;
}

void ZBPointerSource::Install(const ZBPointerSource* source) {
    gSource = source;
}
