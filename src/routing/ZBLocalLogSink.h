#pragma once

#include <string>

/// Where the router writes one line per local message that set a value or property of another
/// control: the LOCAL page of the log view while that view is open.
class ZBLocalLogSink {
public:
    virtual ~ZBLocalLogSink() = default;

    /// Whether lines are wanted now.
    virtual bool IsActive() const = 0;
    /// Appends a line.
    virtual void AddLine(const std::string& text) = 0;

    /// The open sink, or null.
    static ZBLocalLogSink* GetOpen();
    /// Opens a sink (kept by the caller); null closes.
    static void SetOpen(ZBLocalLogSink* sink);
};
