#pragma once

// Helpers shared by the tests: a log capture, a temporary user folder, reading and writing whole
// files, and environment variables set for one test.

#include <v_base/v_File.h>
#include <v_base/v_Time.h>
#include <v_settings/v_Log.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Environment.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A log channel that keeps the texts, priorities and source places of the records it is given.
// Any thread may write to it while the test reads it.
class CaptureChannel : public Poco::Channel {
public:
    void log(const Poco::Message& msg) override {
        std::lock_guard<std::mutex> guard(mLock);
        mLines.push_back(msg.getText());
        mPriorities.push_back(msg.getPriority());
        const char* file = msg.getSourceFile();
        mSources.push_back(file != nullptr ? std::string(file) + ":" + std::to_string(msg.getSourceLine())
                                           : "");
    }

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mLines;
    }
    std::vector<Poco::Message::Priority> Priorities() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mPriorities;
    }
    // How many records are exactly `text`.
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> guard(mLock);
        return static_cast<int>(std::count(mLines.begin(), mLines.end(), text));
    }
    // Whether a record is exactly `text`.
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    // Whether a record begins with `prefix`.
    bool ContainsPrefix(const std::string& prefix) const {
        std::lock_guard<std::mutex> guard(mLock);
        return std::any_of(mLines.begin(), mLines.end(),
                           [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // Whether a record holds `fragment` anywhere.
    bool Mentions(const std::string& fragment) const {
        std::lock_guard<std::mutex> guard(mLock);
        return std::any_of(mLines.begin(), mLines.end(), [&fragment](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    }
    // "file:line" of the first record holding `fragment`; empty when that record names no source
    // place, nullopt when no record holds it.
    std::optional<std::string> SourceOf(const std::string& fragment) const {
        std::lock_guard<std::mutex> guard(mLock);
        for (size_t i = 0; i < mLines.size(); ++i) {
            if (mLines[i].find(fragment) != std::string::npos)
                return mSources[i];
        }
        return std::nullopt;
    }
    // The texts kept so far; the channel starts over empty.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(mLock);
        std::vector<std::string> lines;
        lines.swap(mLines);
        mPriorities.clear();
        mSources.clear();
        return lines;
    }
    void Clear() { Take(); }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mLines;
    std::vector<Poco::Message::Priority> mPriorities;
    std::vector<std::string> mSources;
};

// Records what one logger writes while the capture lives, at the given level; restores the
// logger's channel and level afterwards.
class LogCapture {
public:
    explicit LogCapture(const std::string& name, int level = Poco::Message::PRIO_TRACE)
        : mLogger(v::GetLogger(name)), mSavedChannel(mLogger.getChannel()), mSavedLevel(mLogger.getLevel()),
          mChannel(new CaptureChannel) {
        mLogger.setChannel(mChannel);
        mLogger.setLevel(level);
    }
    ~LogCapture() {
        mLogger.setChannel(mSavedChannel);
        mLogger.setLevel(mSavedLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const { return mChannel->Lines(); }
    std::vector<Poco::Message::Priority> Priorities() const { return mChannel->Priorities(); }
    int Count(const std::string& text) const { return mChannel->Count(text); }
    bool Contains(const std::string& text) const { return mChannel->Contains(text); }
    bool ContainsPrefix(const std::string& prefix) const { return mChannel->ContainsPrefix(prefix); }
    bool Mentions(const std::string& fragment) const { return mChannel->Mentions(fragment); }
    std::optional<std::string> SourceOf(const std::string& fragment) const {
        return mChannel->SourceOf(fragment);
    }
    std::vector<std::string> Take() { return mChannel->Take(); }
    void Clear() { mChannel->Clear(); }

private:
    Poco::Logger& mLogger;
    Poco::Channel::Ptr mSavedChannel;
    int mSavedLevel;
    Poco::AutoPtr<CaptureChannel> mChannel;
};

// A temporary folder that HOME points at while it lives, with XDG_CONFIG_HOME at its "config"
// and XDG_DOCUMENTS_DIR at its "docs" subfolder. The folder is removed with the object.
class TempUserFolder {
public:
    TempUserFolder() {
        mRoot.createDirectories();
        Poco::Environment::set("HOME", mRoot.path());
        Poco::Environment::set("XDG_CONFIG_HOME", mRoot.path() + "/config");
        Poco::Environment::set("XDG_DOCUMENTS_DIR", mRoot.path() + "/docs");
    }
    ~TempUserFolder() {
        if (mRoot.exists()) {
            mRoot.remove(true);
        }
    }
    TempUserFolder(const TempUserFolder&) = delete;
    TempUserFolder& operator=(const TempUserFolder&) = delete;

    const std::string& Path() const { return mRoot.path(); }

private:
    Poco::TemporaryFile mRoot;
};

// A test fixture whose whole suite runs over one temporary user folder.
class UserFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sUserFolder = std::make_unique<TempUserFolder>(); }
    static void TearDownTestSuite() { sUserFolder.reset(); }
    // The folder HOME points at.
    static const std::string& UserFolder() { return sUserFolder->Path(); }

private:
    static inline std::unique_ptr<TempUserFolder> sUserFolder;
};

// The whole content of a file, byte for byte; "" when it cannot be read.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the content of a file with `text`, byte for byte.
inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// How long a test waits for what it looks for before it gives up. Generous: a loaded machine may
// take long, and no test depends on how fast anything arrives.
inline constexpr std::chrono::seconds kWaitDeadline{30};

// A failed wait's reason: "waited 30 s for <what>". The caller streams what it last saw after it.
inline ::testing::AssertionResult WaitFailed(const std::string& what, std::chrono::milliseconds deadline) {
    // Written apart: an assertion's message writes a number with every digit (0.050000000000000003).
    std::ostringstream seconds;
    seconds << std::chrono::duration<double>(deadline).count();
    return ::testing::AssertionFailure() << "waited " << seconds.str() << " s for " << what;
}

// Runs the step, then asks the condition, until it holds or the deadline has passed (on a monotonic
// clock), with a short rest between tries. The deadline is no timing assertion: a fault never ends
// the wait, a loaded machine may take long. A failure names what was waited for and how long, so
// `ASSERT_TRUE(RepeatUntil(...)) << last` tells what the test looked for and what it saw.
inline ::testing::AssertionResult RepeatUntil(const std::function<void()>& step,
                                              const std::function<bool()>& condition, const std::string& what,
                                              std::chrono::milliseconds deadline = kWaitDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        step();
        if (condition())
            return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= end)
            return WaitFailed(what, deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Stops every file replacement of its lifetime just after the temporary file is written and flushed,
// where a killed program would stop, and keeps what each temporary file held at that moment.
class InterruptFileReplacement {
public:
    static constexpr const char* kReason = "interrupted before the rename";

    InterruptFileReplacement()
        : mPrevious(v::SetReplaceFileFault([this](const std::string& temporary) {
              mTemporaryFiles.push_back(temporary);
              mWritten.push_back(ReadText(temporary));
              return std::string(kReason);
          })) {}
    ~InterruptFileReplacement() { v::SetReplaceFileFault(mPrevious); }
    InterruptFileReplacement(const InterruptFileReplacement&) = delete;
    InterruptFileReplacement& operator=(const InterruptFileReplacement&) = delete;

    // The paths of the temporary files and their complete contents, one per interrupted write.
    const std::vector<std::string>& TemporaryFiles() const { return mTemporaryFiles; }
    const std::vector<std::string>& Written() const { return mWritten; }

private:
    v::ReplaceFileFault mPrevious;
    std::vector<std::string> mTemporaryFiles;
    std::vector<std::string> mWritten;
};

// Sets environment variables for one test and restores them when it goes (unsets those that were
// not set before).
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (const auto& [name, value] : mSaved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // Sets (or, with std::nullopt, unsets) a variable; the first call for a name saves its old value.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (mSaved.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            mSaved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};

// Stands in for the framework clock for its lifetime: GetMillis answers what the test set, starting
// at 0, and the monotonic clock comes back at the end.
class FakeClock {
public:
    FakeClock() : mPrevious(v::SetMicrosSource(&Now)) { sMicros = 0.0; }
    ~FakeClock() { v::SetMicrosSource(mPrevious); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void SetMillis(double millis) { sMicros = millis * 1000.0; }
    void AdvanceMillis(double millis) { sMicros = sMicros + millis * 1000.0; }

private:
    static double Now() { return sMicros; }
    static inline std::atomic<double> sMicros{0.0};
    v::MicrosSource mPrevious;
};

} // namespace testsupport
