/*
 * Drives the power state through real D-Bus traffic on private buses that the tests start
 * themselves. Test peers own the names of the login manager and the screen saver and send their
 * signals; a watch with its own thread receives them and updates a PowerState, whose clock is a
 * variable the test sets. Since the updates arrive from another thread, the tests poll for a
 * result before they check what follows from it. The last part turns to the opposite direction, in
 * which the program asks the screen saver to stay off.
 */
#include "TestSupport.h"

#include "v/v_system/native/v_PrivateBus_testutil.h"
#include "v_system/native/v_PowerState_LINUX.h"
#include "v_system/v_PowerState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::RepeatUntil;

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

// The test moves this clock while the watch's thread may be reading it through FakeTick, hence the
// atomic.
std::atomic<std::uint64_t> gNow{1000};
std::uint64_t FakeTick() {
    return gNow.load();
}

// A system bus and a session bus of the test's own, with the login manager and the screen saver
// on them.
class PowerBuses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mSystem.GetAddress().empty()) << "dbus-daemon did not start";
        ASSERT_FALSE(mSession.GetAddress().empty()) << "dbus-daemon did not start";
        // The peers own their names before a watch exists, so a watch finds both services present
        // when it starts.
        mLogin = std::make_unique<testbus::Peer>(mSystem.GetAddress());
        mSaver = std::make_unique<testbus::Peer>(mSession.GetAddress());
        ASSERT_TRUE(mLogin->Own(kLogin));
        ASSERT_TRUE(mSaver->Own(kScreenSaver));
        // The clock is global and the tests move it forward, so each one has to start it again.
        gNow = 1000;
    }

    v::PdrPowerBuses Buses() const { return {mSystem.GetAddress(), mSession.GetAddress()}; }

    std::unique_ptr<v::PdrPowerWatch> Watch(v::PowerState& state) {
        // Waiting for readiness matters because a bus does not keep signals for later listeners:
        // one sent before the watch has subscribed would be lost. The check is an EXPECT since
        // ASSERT cannot be used in a function that returns a value.
        auto watch = std::make_unique<v::PdrPowerWatch>(state, Buses());
        EXPECT_TRUE(RepeatUntil([] {}, [&] { return watch->IsReady(); }, "the watch to be ready"));
        return watch;
    }

    void Sleep(bool sleeping) { mLogin->Emit(kLoginPath, kLoginManager, "PrepareForSleep", sleeping); }
    void ScreenSaver(bool active) { mSaver->Emit(kScreenSaverPath, kScreenSaver, "ActiveChanged", active); }

    // Declared before the peers, so the peers are destroyed first, while their buses still exist.
    testbus::PrivateBus mSystem;
    testbus::PrivateBus mSession;
    std::unique_ptr<testbus::Peer> mLogin;
    std::unique_ptr<testbus::Peer> mSaver;
};

TEST_F(PowerBuses, SleepAndWakeFromTheLoginManagerPauseDrawingAndRestartTheWait) {
    testsupport::LogCapture log("v");
    v::PowerState state(&FakeTick);
    auto watch = Watch(state);
    EXPECT_TRUE(watch->FollowsSleep());
    EXPECT_TRUE(watch->FollowsScreenSaver());
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{
                  "PowerState: sleep on the system bus followed; screen saver on the session bus followed"});
    EXPECT_TRUE(state.CanRender());

    Sleep(true);
    ASSERT_TRUE(RepeatUntil([] {}, [&] { return state.IsSuspended(); }, "the suspension"));
    EXPECT_FALSE(state.CanRender());
    // The clock moves before the wake signal is sent, so the notice is stamped 50000 and the
    // elapsed time reads 0 until the test moves the clock again.
    gNow = 50000;
    Sleep(false);
    // The wait after waking starts at the notice.
    ASSERT_TRUE(
        RepeatUntil([] {}, [&] { return state.GetMillisSinceDisplayOn() == 0; }, "the display to turn on"))
        << "last saw " << state.GetMillisSinceDisplayOn();
    EXPECT_FALSE(state.IsSuspended());
    // Being awake is not enough: drawing also waits until the display has been on for a while.
    EXPECT_FALSE(state.CanRender());
    // 52001 is 2001 ms after the stamp of 50000, which has to lie beyond the wait.
    gNow = 52001;
    EXPECT_TRUE(state.CanRender());
}

TEST_F(PowerBuses, AnActiveScreenSaverTurnsTheDisplayOff) {
    v::PowerState state(&FakeTick);
    auto watch = Watch(state);
    ScreenSaver(true);
    ASSERT_TRUE(RepeatUntil([] {}, [&] { return !state.IsDisplayOn(); }, "the display to turn off"));
    EXPECT_FALSE(state.CanRender());
    gNow = 9000;
    ScreenSaver(false);
    ASSERT_TRUE(
        RepeatUntil([] {}, [&] { return state.GetMillisSinceDisplayOn() == 0; }, "the display to turn on"))
        << "last saw " << state.GetMillisSinceDisplayOn();
    EXPECT_TRUE(state.IsDisplayOn());
    // Again 2001 ms after the notice, which was stamped 9000.
    gNow = 11001;
    EXPECT_TRUE(state.CanRender());
}

TEST_F(PowerBuses, SignalsFromAnyoneButTheServiceChangeNothing) {
    testsupport::LogCapture log("v");
    v::PowerState state(&FakeTick);
    auto watch = Watch(state);
    // Another program on each bus sends the service's signals to every connection there.
    for (const std::string& address : {mSystem.GetAddress(), mSession.GetAddress()}) {
        testbus::Peer other(address);
        ASSERT_TRUE(other.IsOpen());
        // A signal addressed to one connection is delivered even if that connection never
        // subscribed to it. The watch therefore has to compare the sender with the service's owner
        // itself, and this loop tests that check.
        for (const std::string& name : other.Others()) {
            other.Emit(kLoginPath, kLoginManager, "PrepareForSleep", true, name);
            other.Emit(kScreenSaverPath, kScreenSaver, "ActiveChanged", true, name);
        }
        // And to everyone: the bus gives the watch only the owner's.
        other.Emit(kLoginPath, kLoginManager, "PrepareForSleep", true);
        other.Emit(kScreenSaverPath, kScreenSaver, "ActiveChanged", true);
        const std::string ignored = "PowerState: ignoring ";
        ASSERT_TRUE(
            RepeatUntil([] {}, [&] { return log.ContainsPrefix(ignored); }, "the log line " + ignored))
            << ::testing::PrintToString(log.Lines());
        const std::vector<std::string> lines = log.Take();
        // The line names the signal that belongs to the bus and the unique name of the sender:
        // PrepareForSleep on the system bus, ActiveChanged on the session bus.
        EXPECT_EQ(lines.back(),
                  "PowerState: ignoring " +
                      std::string(address == mSystem.GetAddress() ? "PrepareForSleep" : "ActiveChanged") +
                      " from '" + other.GetName() + "', which does not own the service");
        // A new watch for the second bus, whose first refusal is said again.
        watch = Watch(state);
        // Drops the lines the new watch wrote on starting. That watch was ready before the
        // assignment destroyed the old one, so for a moment both fed the same state.
        log.Clear();
    }
    EXPECT_FALSE(state.IsSuspended());
    EXPECT_TRUE(state.IsDisplayOn());
    // The services themselves are still heard.
    Sleep(true);
    EXPECT_TRUE(RepeatUntil([] {}, [&] { return state.IsSuspended(); }, "the suspension"));
}

TEST_F(PowerBuses, WhatAServiceReportedEndsWithItsOwnerAndANewOwnerIsAsked) {
    testsupport::LogCapture log("v");
    // Each service goes through three endings: no new owner, a new owner that says it is inactive,
    // and one that says it is active. Only the last may leave the program paused.
    const struct {
        bool sleep; // the login manager, else the screen saver
        std::optional<bool> newOwner;
    } cases[] = {
        {true, std::nullopt},  {true, false},  {true, true},
        {false, std::nullopt}, {false, false}, {false, true},
    };
    for (const auto& c : cases) {
        const char* service = c.sleep ? kLogin : kScreenSaver;
        const std::string address = c.sleep ? mSystem.GetAddress() : mSession.GetAddress();
        // A reference to the fixture's own pointer, because Sleep and ScreenSaver send through
        // those members and must use the peer made here.
        std::unique_ptr<testbus::Peer>& owner = c.sleep ? mLogin : mSaver;
        SCOPED_TRACE(std::string(service) +
                     (c.newOwner ? *c.newOwner ? ", active" : ", inactive" : ", gone"));
        // A case without a new owner leaves the pointer empty, so the next case for that service
        // starts by making one.
        if (!owner) {
            owner = std::make_unique<testbus::Peer>(address);
            ASSERT_TRUE(owner->Own(service));
        }
        v::PowerState state(&FakeTick);
        const auto paused = [&] { return c.sleep ? state.IsSuspended() : !state.IsDisplayOn(); };
        auto watch = Watch(state);
        // Removes the watch's starting line, so that the wait below looks only at what the change
        // of owner logs.
        log.Clear();
        // The service reports sleep or an active screen saver, then ends.
        c.sleep ? Sleep(true) : ScreenSaver(true);
        ASSERT_TRUE(RepeatUntil([] {}, paused, "the pause"));
        // Destroying the peer closes its connection, and the bus then releases the name. The
        // service never says that the sleep or the screen saver ended.
        owner.reset();
        std::string line = "PowerState: '" + std::string(service) + "' left the bus";
        if (c.newOwner) {
            owner = std::make_unique<testbus::Peer>(address);
            // The answer is set before the peer serves, so the watch cannot be told an old value
            // when it asks.
            owner->SetActive(*c.newOwner);
            // Owned before it serves: the serving thread would take the bus's answer.
            ASSERT_TRUE(owner->Own(service));
            owner->Serve();
            line = "PowerState: '" + std::string(service) + "' now owned by '" + owner->GetName() + "' (" +
                   (*c.newOwner ? "active" : "inactive") + ")";
        }
        const bool expected = c.newOwner.value_or(false);
        // The log line and the state change come from another thread and may be seen in either
        // order, so the wait asks for both at once.
        EXPECT_TRUE(RepeatUntil([] {}, [&] { return log.Contains(line) && paused() == expected; }, line))
            << testing::PrintToString(log.Lines());
        if (!expected) {
            // Drawing resumes once the wait after the change has passed.
            EXPECT_FALSE(state.CanRender());
            // The clock has stood still since the change, so drawing is still held back. One
            // millisecond beyond the delay is enough to release it. The clock is not reset between
            // cases and only moves forward.
            gNow += v::PowerState::kDisplayOnDelayMillis + 1;
            EXPECT_TRUE(state.CanRender());
        }
    }
}

TEST_F(PowerBuses, WithoutTheBusesTheProgramRunsOnWithOneLine) {
    testsupport::LogCapture log("v");
    v::PowerState state(&FakeTick);
    // Each bus is followed or given up on its own, so a bad address for one must not stop the
    // other. Where a reason stands in brackets the expected text breaks off at "(", because the
    // test compares only the start of the line and leaves the wording of the connection error
    // open.
    const struct {
        v::PdrPowerBuses buses;
        bool sleep, saver;
        std::string line;
    } cases[] = {
        {{"", ""},
         false,
         false,
         "PowerState: sleep on the system bus not followed (no bus); screen saver on the session bus not "
         "followed (no bus)"},
        {{"unix:path=/nonexistent/bus", mSession.GetAddress()},
         false,
         true,
         "PowerState: sleep on the system bus not followed ("},
        {{mSystem.GetAddress(), "nonsense:"},
         true,
         false,
         "PowerState: sleep on the system bus followed; screen "
         "saver on the session bus not followed ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        v::PdrPowerWatch watch(state, c.buses);
        ASSERT_TRUE(RepeatUntil([] {}, [&] { return watch.IsReady(); }, "the watch to be ready"));
        EXPECT_EQ(watch.FollowsSleep(), c.sleep);
        EXPECT_EQ(watch.FollowsScreenSaver(), c.saver);
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        // A missing bus is logged as information, not as a warning: the program works without it.
        EXPECT_EQ(log.Priorities()[0], Poco::Message::PRIO_INFORMATION);
        // With no service to report a pause, drawing must stay allowed.
        EXPECT_TRUE(state.CanRender());
    }
}

TEST_F(PowerBuses, StartFollowsTheBusesOfTheEnvironmentUntilStopped) {
    testsupport::EnvGuard env;
    // The addresses must be in the environment before Start, which is given none by its caller.
    env.Set("DBUS_SYSTEM_BUS_ADDRESS", mSystem.GetAddress());
    env.Set("DBUS_SESSION_BUS_ADDRESS", mSession.GetAddress());
    const v::PdrPowerBuses buses = v::PdrPowerBuses::FromEnvironment();
    EXPECT_EQ(buses.system, mSystem.GetAddress());
    EXPECT_EQ(buses.session, mSession.GetAddress());

    v::PowerState state(&FakeTick);
    ASSERT_TRUE(state.Start());
    // A second Start while the watch is running succeeds as well.
    EXPECT_TRUE(state.Start());
    // The watch's thread connects on its own; the screen saver's notices reach the state once it has.
    ASSERT_TRUE(RepeatUntil([] {},
                            [&] {
                                // Sent again on every round, because a signal from before the
                                // watch subscribed is lost. Repeating it does no harm, since the
                                // state stays the same.
                                ScreenSaver(true);
                                return !state.IsDisplayOn();
                            },
                            "the display to turn off"));
    Sleep(true);
    ASSERT_TRUE(RepeatUntil([] {}, [&] { return state.IsSuspended(); }, "the suspension"));
    // Neither service has reported an end, so it is Stop itself that must clear the pause;
    // otherwise nothing would be left to lift it.
    state.Stop();
    EXPECT_TRUE(state.IsDisplayOn());
    EXPECT_FALSE(state.IsSuspended());
}

TEST(PowerBusesFromEnvironment, EmptyAddressesMeanNoBusAndStartSaysSoOnce) {
    testsupport::EnvGuard env;
    env.Set("DBUS_SYSTEM_BUS_ADDRESS", "");
    env.Set("DBUS_SESSION_BUS_ADDRESS", "");
    const v::PdrPowerBuses buses = v::PdrPowerBuses::FromEnvironment();
    // A variable that is set but empty means no bus, and no default is looked up in its place.
    EXPECT_EQ(buses.system, "");
    EXPECT_EQ(buses.session, "");

    // Unset, the session bus is the runtime folder's "bus" where one is there.
    Poco::TemporaryFile runtime;
    runtime.createDirectories();
    env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    env.Set("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_EQ(v::PdrPowerBuses::FromEnvironment().session, "");
    // An empty ordinary file is enough, since FromEnvironment only looks whether the path exists
    // and does not connect. Before it is there the address is empty; afterwards it is "unix:path="
    // followed by that path.
    std::ofstream(runtime.path() + "/bus") << "";
    EXPECT_EQ(v::PdrPowerBuses::FromEnvironment().session, "unix:path=" + runtime.path() + "/bus");
    runtime.remove(true);
}

// --- Keeping the display on

class KeepDisplayOn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(mSession.GetAddress().empty()) << "dbus-daemon did not start"; }
    testbus::PrivateBus mSession;
};

TEST_F(KeepDisplayOn, TheScreenSaverIsInhibitedUntilLetGoOrTheEnd) {
    testbus::Peer saver(mSession.GetAddress());
    ASSERT_TRUE(saver.Own(kScreenSaver));
    saver.Serve();
    // The call must carry the program's short name, which glibc takes from the last part of
    // argv[0], and the reason shown to the user.
    const std::string inhibit =
        "Inhibit " + std::string(program_invocation_short_name) + " 'Keeping the display on'";
    {
        v::PdrScreenSaverInhibitor inhibitor(mSession.GetAddress());
        inhibitor.Set(true);
        // Set only hands over the wish, and the call to the screen saver is made elsewhere.
        // GetDone counts the finished ones, so waiting for 1, 2 and 3 tells the test when the
        // state and the call list can be read.
        ASSERT_TRUE(RepeatUntil([] {}, [&] { return inhibitor.GetDone() == 1; }, "the first inhibitor call"))
            << "last saw " << inhibitor.GetDone();
        EXPECT_TRUE(inhibitor.IsInhibited());
        EXPECT_EQ(saver.Calls(), std::vector<std::string>{inhibit});
        inhibitor.Set(false);
        ASSERT_TRUE(RepeatUntil([] {}, [&] { return inhibitor.GetDone() == 2; }, "the second inhibitor call"))
            << "last saw " << inhibitor.GetDone();
        EXPECT_FALSE(inhibitor.IsInhibited());
        // In the ScreenSaver interface UnInhibit takes the cookie that Inhibit returned, so the
        // inhibitor has to keep it between the two calls.
        EXPECT_EQ(saver.Calls(), (std::vector<std::string>{inhibit, "UnInhibit 7"}));
        // Asked on, then gone: let go on the way out.
        inhibitor.Set(true);
        ASSERT_TRUE(RepeatUntil([] {}, [&] { return inhibitor.GetDone() == 3; }, "the third inhibitor call"))
            << "last saw " << inhibitor.GetDone();
    }
    // Leaving the block destroyed the inhibitor while it was still on. Its last UnInhibit must
    // have arrived by the time the destructor returns, because nothing waits here.
    EXPECT_EQ(saver.Calls(), (std::vector<std::string>{inhibit, "UnInhibit 7", inhibit, "UnInhibit 7"}));
}

TEST_F(KeepDisplayOn, WithoutAScreenSaverItIsSaidOnceAndNothingElseHappens) {
    testsupport::LogCapture log("v");
    // The first address leads to a working bus on which nobody owns the screen saver's name; the
    // empty one means there is no bus at all.
    for (const std::string& address : {mSession.GetAddress(), std::string()}) {
        SCOPED_TRACE(address);
        log.Clear();
        v::PdrScreenSaverInhibitor inhibitor(address);
        for (int i = 1; i <= 3; ++i) {
            // The rounds ask for on, off and on again. Calls that cannot succeed still count as
            // done, or the wait below would never end.
            inhibitor.Set(i % 2 == 1);
            ASSERT_TRUE(RepeatUntil([] {},
                                    [&] { return inhibitor.GetDone() == static_cast<std::uint64_t>(i); },
                                    "the inhibitor calls"));
            EXPECT_FALSE(inhibitor.IsInhibited());
        }
        const std::vector<std::string> lines = log.Lines();
        // Two of the three rounds asked for the display to stay on, yet the failure is logged just
        // once per inhibitor.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(address.empty() ? "SetKeepDisplayOn: no session bus (no address)"
                                                 : "SetKeepDisplayOn: the screen saver cannot be inhibited (",
                                 0),
                  0u)
            << lines[0];
    }
}

} // namespace
