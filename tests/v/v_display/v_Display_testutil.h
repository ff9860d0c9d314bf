#pragma once

// Test helpers of the display and gamepad tests: an application object over a temporary
// user folder (it owns the event queue that display events are bound to), and a log
// capture.

#include "TestSupport.h"

#include <v_app/v_App.h>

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
// A test that sends X input needs the server's pointer and keyboard focus to itself, so its name
// must hold "RealX": such tests get the CTest label own_x (cmake/Sondrell.cmake), and
// scripts/test.sh runs each on an X server of its own. Any other test that
// calls this fails here.
inline int XDoTool(const std::vector<std::string>& arguments) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test != nullptr &&
        (std::string(test->test_suite_name()) + "." + test->name()).find("RealX") == std::string::npos) {
        ADD_FAILURE() << "a test that sends X input must hold \"RealX\" in its name";
        return -1;
    }
    try {
        Poco::ProcessHandle process = Poco::Process::launch("xdotool", arguments);
        return process.wait();
    } catch (const Poco::Exception&) {
        return -1;
    }
}

// Why a test that sends X input cannot run here: no X display, or no xdotool; empty when it can.
// Its fixture skips with the reason.
inline std::string MissingXInput() {
    if (std::getenv("DISPLAY") == nullptr)
        return "needs an X display (run under xvfb-run)";
    if (XDoTool({"version"}) != 0)
        return "needs xdotool (scripts/setup.sh installs it)";
    return "";
}

} // namespace displaytest
