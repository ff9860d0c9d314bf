// The program pauses its drawing while the system sleeps or the screen saver is active, as the
// login manager and the screen saver announce them on the buses (here buses of the test's own).
#include "app/Program_testutil.h"
#include "v/v_system/native/v_PrivateBus_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using programtest::WaitFor;

// Plays the login manager and the screen saver on two private buses and follows the program's
// reaction through its log. Each source in turn emits true, then false, and the test waits for the
// matching pause and resume lines, so the second source starts from a program that draws again.
class PowerProgram : public programtest::ProgramTest {};

TEST_F(PowerProgram, DrawingPausesWhileTheSystemSleepsOrTheScreenSaverRuns) {
    testbus::PrivateBus system;
    testbus::PrivateBus session;
    ASSERT_FALSE(system.GetAddress().empty()) << "dbus-daemon did not start";
    ASSERT_FALSE(session.GetAddress().empty()) << "dbus-daemon did not start";
    testbus::Peer login(system.GetAddress());
    testbus::Peer saver(session.GetAddress());
    ASSERT_TRUE(login.Own("org.freedesktop.login1"));
    ASSERT_TRUE(saver.Own("org.freedesktop.ScreenSaver"));
    // SetUp left both addresses empty, and Spawn copies mEnv into the child's environment, so they
    // are replaced before it runs.
    mEnv["DBUS_SYSTEM_BUS_ADDRESS"] = system.GetAddress();
    mEnv["DBUS_SESSION_BUS_ADDRESS"] = session.GetAddress();

    const pid_t pid = Spawn("", {"--general.usage=false", "--general.debug=true"}, Folder("run.txt"));
    // A bus keeps no signals for later listeners: a notice emitted before the program follows both
    // buses would be lost.
    ASSERT_TRUE(WaitFor(
        [&] {
            return LogText().find(
                       "PowerState: sleep on the system bus followed; screen saver on the session bus "
                       "followed") != std::string::npos;
        },
        "the system and session buses to be followed"))
        << testsupport::ReadText(Folder("run.txt"));
    // Rereads the whole log on each call, so a count covers the run from its start.
    const auto count = [&](const std::string& text) {
        const std::string log = LogText();
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    const struct {
        const char* service;
        const char* path;
        const char* interface;
        const char* member;
        testbus::Peer& peer;
    } sources[] = {
        {"sleep", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", login},
        {"screen saver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
         saver},
    };
    // Runs on across the sources, as the log does: 1 after the sleep notice, 2 after the screen
    // saver's.
    int pauses = 0;
    for (const auto& source : sources) {
        SCOPED_TRACE(source.service);
        source.peer.Emit(source.path, source.interface, source.member, true);
        ++pauses;
        ASSERT_TRUE(WaitFor([&] { return count("Rendering paused, display unavailable") == pauses; },
                            "the rendering to pause"))
            << LogText();
        source.peer.Emit(source.path, source.interface, source.member, false);
        // Drawing starts again once the wait after the notice has passed.
        ASSERT_TRUE(WaitFor([&] { return count("Rendering resumed") == pauses; }, "the rendering to resume"))
            << LogText();
    }
    // Stop sends SIGTERM and gives -1 for a death by signal, so 0 needs the program to end by
    // itself.
    EXPECT_EQ(Stop(pid), 0);
}

} // namespace
