/*
 * Cross-casts an environment to its log source role, null without one.
 */
#include "routing/ZBLocalLogSink.h"

#include "model/ZBControlEnvironment.h"

const ZBLocalLogSource* ZBLocalLogSource::Find(const ZBControlEnvironment& environment) {
    return dynamic_cast<const ZBLocalLogSource*>(&environment);
}
