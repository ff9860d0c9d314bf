#pragma once

// Crash reports: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) a
// report with the signal, the program's identity and a backtrace is written to
// a file "crash-<seconds>-<pid>.txt" in the report folder; then the signal takes
// its default course. Nothing is sent anywhere.

#include <string>

namespace v {

class PdrCrashReport {
public:
    /// Installs the handlers. The texts are copied; the folder must exist when a
    /// crash happens. False when the handlers could not be installed.
    static bool Init(const std::string& database, const std::string& appName, const std::string& version,
                     const std::string& folder);
};

} // namespace v
