#pragma once

// Records what scripts write to the script log, one line per message in the log view's form
// "CONTROL(name) text" ("ROOT" for a control without parent). A test's environment answers it as
// its script log (ZBControlEnvironment::GetScriptLog, WithScriptLog) to the scripts of its
// controls.

#include "model/ZBControl.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBScriptLogSink.h"

#include <deque>
#include <string>

namespace zbtest {

class RecordingScriptLog : public ZBScriptLogSink {
public:
    RecordingScriptLog() = default;
    RecordingScriptLog(const RecordingScriptLog&) = delete;
    RecordingScriptLog& operator=(const RecordingScriptLog&) = delete;

    void AddMessage(const ZBControl* control, const std::string& text) override {
        const std::string name = control == nullptr || control->GetParent() == nullptr
                                     ? std::string("ROOT")
                                     : control->GetPropertyString("name", "");
        mLines.push_back("CONTROL(" + name + ") " + text);
    }
    const std::deque<std::string>& GetLines() const { return mLines; }
    void Clear() { mLines.clear(); }

private:
    std::deque<std::string> mLines;
};

// Any environment of a test (Base) with the script log the test gives it (none until then), as
// the application's answers its open log view's SCRIPT page.
template <class Base>
class WithScriptLog : public Base {
public:
    using Base::Base;

    ZBScriptLogSink* GetScriptLog() const override { return scriptLog; }

    ZBScriptLogSink* scriptLog = nullptr;
};

} // namespace zbtest
