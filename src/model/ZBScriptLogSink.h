#pragma once

#include <string>

class ZBControl;

/// Where scripts' errors and print output go besides the log: the SCRIPT page of the log view
/// while that view is open. A script finds the one its control's environment answers
/// (ZBControlEnvironment::GetScriptLog); there is no process-wide one.
class ZBScriptLogSink {
public:
    virtual ~ZBScriptLogSink() = default;

    /// A message of the control's script.
    virtual void AddMessage(const ZBControl* control, const std::string& text) = 0;
};
