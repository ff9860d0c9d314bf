#pragma once

// An environment whose scripts get the application's script API, as the application's does: any
// environment of a test (Base) with the API's globals and control bindings, and the script log the
// test gives it (none until then). Made per fixture and handed to the controls whose scripts run;
// a script in any other environment sees only the vector and framework bindings.

#include "model/ZBControlEnvironment.h"
#include "model/ZBScriptLog_testutil.h"
#include "scriptapi/ZBScriptAPI.h"

namespace zbtest {

template <class Base>
class WithScriptAPI : public WithScriptLog<Base> {
public:
    using WithScriptLog<Base>::WithScriptLog;

    ZBScriptAPIBinder GetScriptAPI() const override { return &ZBBindScriptAPI; }
};

/// The answers of working without an application, with the script API.
using ScriptAPIEnvironment = WithScriptAPI<ZBNoApplicationEnvironment>;

} // namespace zbtest
