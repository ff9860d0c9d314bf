#pragma once

// Records what scripts write to the script log, one line per message in the log view's form
// "CONTROL(name) text" ("ROOT" for a control without parent), while the object lives.

#include "model/ZBControl.h"
#include "model/ZBScriptLogSink.h"

#include <deque>
#include <string>

namespace zbtest {

class RecordingScriptLog : public ZBScriptLogSink {
public:
    RecordingScriptLog() : mPrevious(GetOpen()) { SetOpen(this); }
    ~RecordingScriptLog() override { SetOpen(mPrevious); }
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
    ZBScriptLogSink* mPrevious;
    std::deque<std::string> mLines;
};

} // namespace zbtest
