#pragma once

// A real GL3 window's fixture for tests that type and click through the X server with xdotool.
// Such tests need the keyboard focus of their X server, so their names hold "RealX": that gives
// them the label own_x, and scripts/test.sh runs each on a server of its own.

#include "TestSupport.h"
#include "v/v_display/v_Display_testutil.h"

#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_render/v_RenderDevice.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace guitest {

using displaytest::XDoTool;

// The application over a temporary user folder, GL3 as the only device, and the test's display.
class RealXInputFixture : public displaytest::AppFixture {
protected:
    void SetUp() override {
        displaytest::AppFixture::SetUp();
        if (IsSkipped())
            return;
        if (XDoTool({"version"}) != 0)
            GTEST_SKIP() << "needs xdotool (scripts/setup.sh installs it)";
        mSavedPreferred = v::RenderDevice::PreferredRenderDevices;
        v::RenderDevice::PreferredRenderDevices = {"GL3"};
        ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    }
    void TearDown() override {
        if (mDisplay) {
            v::GUI::SetHoveredView(nullptr);
            mDisplay.reset();
            v::RenderDevice::ReleaseDefaultRenderDevice();
            v::RenderDevice::PreferredRenderDevices = mSavedPreferred;
        }
    }
    // Main-loop turns (window events, the queue flush, a frame) until the condition holds.
    ::testing::AssertionResult PumpUntil(const std::function<bool()>& condition,
                                         const std::string& what = "the condition") {
        return testsupport::RepeatUntil(
            [&] {
                mApp->Update();
                mApp->Render();
            },
            condition, what);
    }

    std::unique_ptr<v::Display> mDisplay;
    std::vector<std::string> mSavedPreferred;
};

} // namespace guitest
