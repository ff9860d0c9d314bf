#pragma once

#include <string>

class ZBControlEnvironment;

/// Where the router writes one line per local message that set a value or property of another
/// control: the LOCAL page of the log view while that view is open.
class ZBLocalLogSink {
public:
    virtual ~ZBLocalLogSink() = default;

    /// Whether lines are wanted now.
    virtual bool IsActive() const = 0;
    /// Appends a line.
    virtual void AddLine(const std::string& text) = 0;
};

/// What answers a router the open LOCAL page: the application's environment is one. A router
/// finds it as a part of the environment its document hands it (v::FindRole); there is no process-wide page.
class ZBLocalLogSource {
public:
    virtual ~ZBLocalLogSource() = default;

    /// The open log view's LOCAL page, or null while no log view is open.
    virtual ZBLocalLogSink* GetLocalLog() const = 0;
};
