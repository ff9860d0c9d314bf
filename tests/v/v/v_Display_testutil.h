#pragma once

// Test helpers of the display and gamepad tests: an application object over a temporary
// user folder (it owns the event queue that display events are bound to), and a log
// capture.

#include "TestSupport.h"

#include <v/v_App.h>

#include <Poco/Exception.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace displaytest {

// One user folder for the test program; the application object is made per test.
class AppFixture : public testsupport::UserFolderTest {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        mApp = std::make_unique<v::App>();
    }
    // Delivers the queued events.
    void Flush() { mApp->GetEventQueue()->Dispatch(); }

    std::unique_ptr<v::App> mApp;
};

using LogCapture = testsupport::LogCapture;

// Runs xdotool with the arguments (no shell); its exit code, -1 when it cannot be started.
inline int XDoTool(const std::vector<std::string>& arguments) {
    try {
        Poco::ProcessHandle process = Poco::Process::launch("xdotool", arguments);
        return process.wait();
    } catch (const Poco::Exception&) {
        return -1;
    }
}

} // namespace displaytest
