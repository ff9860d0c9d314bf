/*
 * Checks when PowerState lets the program render, using a clock the tests set by hand. Each
 * scenario is a list of timed steps: the loop moves the clock, Apply turns the step's event into a
 * notice to the state, and the render gate is compared with the expected answer. Two further tests
 * leave the fake clock aside and cover the shared instance, whose Start fails here, and the real
 * system tick.
 */
#include "TestSupport.h"

#include <v_settings/v_Log.h>
#include <v_system/v_PowerState.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because FakeTick is handed over as a plain function and can capture nothing; it keeps its
// value from one test to the next.
std::uint64_t gNow = 0;
std::uint64_t FakeTick() {
    return gNow;
}

using CaptureChannel = testsupport::CaptureChannel;

// One step of a scenario: an event at a time, then what the main loop sees.
struct Step {
    enum Kind { NONE, DISPLAY_OFF, DISPLAY_ON, SUSPEND, RESUME, RESUME_AUTO, OTHER_KIND };
    std::uint64_t time;
    Kind event;
    bool render;
};

void Apply(v::PowerState& state, Step::Kind event) {
    switch (event) {
    case Step::DISPLAY_OFF:
        state.OnDisplayState(false);
        break;
    case Step::DISPLAY_ON:
        state.OnDisplayState(true);
        break;
    case Step::SUSPEND:
        state.OnSuspendResume(v::PowerState::kSuspend);
        break;
    case Step::RESUME:
        state.OnSuspendResume(v::PowerState::kResumeSuspend);
        break;
    case Step::RESUME_AUTO:
        state.OnSuspendResume(v::PowerState::kResumeAutomatic);
        break;
    case Step::OTHER_KIND:
        state.OnSuspendResume(10);
        break;
    // Only the clock moves, which lets a row show the wait running out.
    case Step::NONE:
        break;
    }
}

} // namespace

TEST(PowerState, InitialStateRenders) {
    v::PowerState state(&FakeTick);
    gNow = 123;
    EXPECT_TRUE(state.IsDisplayOn());
    EXPECT_FALSE(state.IsSuspended());
    // The largest 64-bit value, so a state that has had no notice passes the 2000 ms test even at
    // tick 123.
    EXPECT_EQ(state.GetMillisSinceDisplayOn(), 18446744073709551615ull);
    EXPECT_TRUE(state.CanRender());
}

TEST(PowerState, RenderGateTable) {
    using S = Step;
    // The limit is strict: on at 10000, 12000 gives 2000 and still pauses, 12001 gives 2001 and
    // renders. In the repeated-on row, 2201 is 2001 ms after the first notice but only 1901 after
    // the second, so a restarted wait would fail it.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } scenarios[] = {
        {"display off pauses until more than 2000 ms after it comes back",
         {{1000, S::NONE, true},
          {1000, S::DISPLAY_OFF, false},
          {9000, S::NONE, false},
          {10000, S::DISPLAY_ON, false},
          {12000, S::NONE, false},
          {12001, S::NONE, true}}},
        {"dimmed counts as on and restarts nothing when already on",
         {{5000, S::DISPLAY_ON, true}, {5001, S::NONE, true}}},
        {"repeated on notices keep the first on time",
         {{100, S::DISPLAY_OFF, false},
          {200, S::DISPLAY_ON, false},
          {300, S::DISPLAY_ON, false},
          {2201, S::NONE, true}}},
        {"suspended pauses; resume restarts the wait without a display notice",
         {{500, S::SUSPEND, false},
          {60000, S::NONE, false},
          {70000, S::RESUME, false},
          {72000, S::NONE, false},
          {72001, S::NONE, true}}},
        {"automatic resume restarts the wait even when not suspended",
         {{3000, S::RESUME_AUTO, false}, {5001, S::NONE, true}}},
        {"other suspend kinds do nothing", {{3000, S::OTHER_KIND, true}}},
        {"display off while suspended: both must clear",
         {{100, S::SUSPEND, false},
          {200, S::DISPLAY_OFF, false},
          {300, S::RESUME, false},
          {5000, S::NONE, false},
          {6000, S::DISPLAY_ON, false},
          {8001, S::NONE, true}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A fresh state for each scenario, since the times start again from lower values.
        v::PowerState state(&FakeTick);
        for (const Step& step : scenario.steps) {
            // The clock moves before the event, because a display-on or resume notice starts its
            // wait at the current tick.
            gNow = step.time;
            Apply(state, step.event);
            EXPECT_EQ(state.CanRender(), step.render) << "at " << step.time;
            EXPECT_EQ(state.CanRender(),
                      state.IsDisplayOn() && !state.IsSuspended() && state.GetMillisSinceDisplayOn() > 2000);
        }
    }
}

TEST(PowerState, StartIsUnavailableWithoutBusesAndStopResetsFlags) {
    testsupport::EnvGuard env;
    env.Set("DBUS_SYSTEM_BUS_ADDRESS", "");
    env.Set("DBUS_SESSION_BUS_ADDRESS", "");
    Poco::AutoPtr<CaptureChannel> capture(new CaptureChannel);
    Poco::Logger& logger = v::GetLogger("v");
    Poco::AutoPtr<Poco::Channel> old = logger.getChannel();
    const int oldLevel = logger.getLevel();
    logger.setChannel(capture);
    // Start reports at debug level, so a stricter level would leave the capture empty.
    logger.setLevel(Poco::Message::PRIO_DEBUG);

    v::PowerState& state = v::PowerState::GetInstance();
    EXPECT_EQ(&state, &v::PowerState::GetInstance());
    EXPECT_FALSE(state.Start());
    EXPECT_FALSE(state.Start());
    // A failed Start leaves the state unregistered, so the second call fails and logs again.
    EXPECT_EQ(capture->Lines(), (std::vector<std::string>{"PowerState: power notifications not available",
                                                          "PowerState: power notifications not available"}));
    EXPECT_TRUE(state.CanRender()) << "an unavailable monitor never pauses rendering";

    state.OnSuspendResume(v::PowerState::kSuspend);
    state.OnDisplayState(false);
    EXPECT_FALSE(state.CanRender());
    // Stop resets both flags even though Start never succeeded.
    state.Stop();
    EXPECT_TRUE(state.IsDisplayOn());
    EXPECT_FALSE(state.IsSuspended());

    // The logger is shared by name across the process, so later tests would otherwise write into
    // this capture.
    logger.setChannel(old);
    logger.setLevel(oldLevel);
}

TEST(PowerState, SystemTickIsMonotonic) {
    const std::uint64_t a = v::PowerState::GetSystemTick();
    const std::uint64_t b = v::PowerState::GetSystemTick();
    EXPECT_GT(a, 0u);
    // Equality is allowed because two quick reads can fall within the same millisecond.
    EXPECT_GE(b, a);
}
