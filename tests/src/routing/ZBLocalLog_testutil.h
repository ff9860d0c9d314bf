#pragma once

// Any environment of a test (Base) that answers the LOCAL page the test gives it (none until then)
// to the routers made in it, as the application's answers its open log view's page.

#include "routing/ZBLocalLogSink.h"

namespace zbtest {

template <class Base>
class WithLocalLog : public Base, public ZBLocalLogSource {
public:
    using Base::Base;

    ZBLocalLogSink* GetLocalLog() const override { return localLog; }

    ZBLocalLogSink* localLog = nullptr;
};

} // namespace zbtest
