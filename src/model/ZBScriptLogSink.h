#pragma once

#include <string>

class ZBControl;

/// Where scripts' errors and print output go besides the log: the SCRIPT page of the log view
/// while that view is open.
class ZBScriptLogSink {
public:
    virtual ~ZBScriptLogSink() = default;

    /// A message of the control's script.
    virtual void AddMessage(const ZBControl* control, const std::string& text) = 0;

    /// The open sink, or null.
    static ZBScriptLogSink* GetOpen();
    /// Opens a sink (kept by the caller); null closes.
    static void SetOpen(ZBScriptLogSink* sink);
};
