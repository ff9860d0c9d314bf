#pragma once

// Test helpers of the display and gamepad tests: an application object over a temporary
// user folder (it owns the event queue that display events are bound to), and a log
// capture.

#include "TestSupport.h"

#include <v/v_App.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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

} // namespace displaytest
