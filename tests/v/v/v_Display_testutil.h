#pragma once

// Test helpers of the display and gamepad tests: an application object over a temporary
// user folder (it owns the event queue that display events are bound to), and a log
// capture.

#include <v/v_App.h>
#include <v/v_Log.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Environment.h>
#include <Poco/Logger.h>
#include <Poco/Message.h>
#include <Poco/TemporaryFile.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace displaytest {

// One user folder for the test program; the application object is made per test.
class AppFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sRoot = std::make_unique<Poco::TemporaryFile>();
        sRoot->createDirectories();
        Poco::Environment::set("HOME", sRoot->path());
        Poco::Environment::set("XDG_CONFIG_HOME", sRoot->path() + "/config");
        Poco::Environment::set("XDG_DOCUMENTS_DIR", sRoot->path() + "/docs");
    }
    static void TearDownTestSuite() {
        sRoot->remove(true);
        sRoot.reset();
    }
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        mApp = std::make_unique<v::App>();
    }
    // Delivers the queued events.
    void Flush() { mApp->GetEventQueue()->Dispatch(); }

    static inline std::unique_ptr<Poco::TemporaryFile> sRoot;
    std::unique_ptr<v::App> mApp;
};

// Records the texts a logger writes while it is alive; restores the logger afterwards.
class LogCapture {
public:
    explicit LogCapture(const std::string& name, int level = Poco::Message::PRIO_TRACE)
        : mLogger(v::GetLogger(name)), mSavedChannel(mLogger.getChannel()), mSavedLevel(mLogger.getLevel()),
          mChannel(new Channel) {
        mLogger.setChannel(mChannel);
        mLogger.setLevel(level);
    }
    ~LogCapture() {
        mLogger.setChannel(mSavedChannel);
        mLogger.setLevel(mSavedLevel);
    }
    const std::vector<std::string>& Lines() const { return mChannel->lines; }
    const std::vector<int>& Priorities() const { return mChannel->priorities; }

private:
    class Channel : public Poco::Channel {
    public:
        void log(const Poco::Message& msg) override {
            lines.push_back(msg.getText());
            priorities.push_back(msg.getPriority());
        }
        std::vector<std::string> lines;
        std::vector<int> priorities;
    };

    Poco::Logger& mLogger;
    Poco::Channel::Ptr mSavedChannel;
    int mSavedLevel;
    Poco::AutoPtr<Channel> mChannel;
};

} // namespace displaytest
