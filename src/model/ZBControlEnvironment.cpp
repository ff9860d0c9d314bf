/*
 * Holds the one shared no-application environment, created on first use.
 */
#include "model/ZBControlEnvironment.h"

const ZBNoApplicationEnvironment& ZBNoApplicationEnvironment::Shared() {
    static const ZBNoApplicationEnvironment none;
    return none;
}
