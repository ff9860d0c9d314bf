#pragma once

// Logging: named Poco loggers that share one output chain. Every record is
// formatted once ("[%L%H:%M:%S.%i][%q][%s] %t") and written to the debugger
// output (stderr on this platform) and, once the application has added it, to
// the log file "app.log" in the log folder.

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Logger.h>

#include <string>

namespace v {

/// The pattern every log record is written with.
inline constexpr const char* kLogPattern = "[%L%H:%M:%S.%i][%q][%s] %t";
/// Name of the log file inside the log folder and the size at which it rotates.
inline constexpr const char* kLogFileName = "app.log";
inline constexpr const char* kLogFileRotation = "256 K";

/// The logger of that name, created on first use. The first call of the process
/// builds the shared output chain.
Poco::Logger& GetLogger(const std::string& name);

/// Adds a channel behind the formatter; it receives every record as one
/// formatted line, after the channels added before it.
void AddLogChannel(Poco::AutoPtr<Poco::Channel> channel);
/// Takes a channel added with AddLogChannel out again (closing it); nothing for another one.
void RemoveLogChannel(Poco::AutoPtr<Poco::Channel> channel);

/// A simple file channel writing logFolder + "app.log", rotated at "256 K".
/// The file is opened here, so a folder that cannot be written raises the
/// library's file exception. The caller adds it with AddLogChannel.
Poco::AutoPtr<Poco::Channel> CreateLogFileChannel(const std::string& logFolder);

/// Writes each record's text, followed by a line end, to the debugger output of
/// the process. On Linux that is the standard error stream.
class DebugChannel : public Poco::Channel {
public:
    void log(const Poco::Message& msg) override;

protected:
    ~DebugChannel() override = default;
};

} // namespace v
