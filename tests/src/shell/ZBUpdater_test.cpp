/*
 * Checks when the updater looks for a new version, which address it uses, and what it opens for
 * the user. Each updater reads its settings from the Zub made by the fixture, so a test prepares
 * the configuration first and constructs the updater afterwards, since construction alone may
 * already check. Results are seen in three places: the captured log, the stored time of the last
 * check and the addresses handed to an opener that only records them.
 */
#include "shell/ZBUpdater.h"

#include "TestSupport.h"

#include "shell/ZBSettings.h"
#include "shell/Zub.h"
#include "v_settings/v_Log.h"

#include <Poco/Timestamp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class UpdaterTestZub : public Zub {};

// Seconds since the epoch in 32 unsigned bits, the form in which the last check is stored, so
// differences wrap around as unsigned numbers.
uint32_t Now() {
    return static_cast<uint32_t>(Poco::Timestamp().epochTime());
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        // The temporary user folder must be in place before the Zub is made and must outlast it,
        // so TearDown releases them in the opposite order. After a skip both pointers are null and
        // the resets do nothing.
        folder = std::make_unique<testsupport::TempUserFolder>();
        zub = std::make_unique<UpdaterTestZub>();
        ZBSetConfigDefaults(zub->GetConfig());
    }
    void TearDown() override {
        zub.reset();
        folder.reset();
    }
    v::Config& Config() { return zub->GetConfig(); }
    // An opener that records the addresses in `opened` instead of opening them.
    ZBUpdater::Opener Recorder() {
        // Captures the fixture, so the opener must not be used after the test. The updaters here
        // are locals of the test bodies and end sooner.
        return [this](const std::string& address) { opened.push_back(address); };
    }

    std::unique_ptr<testsupport::TempUserFolder> folder;
    std::unique_ptr<UpdaterTestZub> zub;
    std::vector<std::string> opened;
};

TEST_F(UpdaterTest, TheFeedAddressIsLoggedAtDebugLevelAndFollowsTheBetaChannel) {
    // Debug logging on the framework's logger, as start-up sets it for "general.debug".
    testsupport::LogCapture log("v", Poco::Message::PRIO_DEBUG);
    // Set before construction, because the constructor already logs the address.
    Config().SetBool("general.update.beta", true);
    ZBUpdater updater(false, Recorder());
    EXPECT_TRUE(log.Contains("ZBUpdater: URL is 'https://sondrell.app/sondrell/appcast/linux/beta'"));
    Config().SetBool("general.update.beta", false);
    updater.Check(true);
    EXPECT_TRUE(log.Contains("ZBUpdater: URL is 'https://sondrell.app/sondrell/appcast/linux/'"))
        << "a change of channel counts at the next check";
    EXPECT_EQ(updater.GetURL(), "https://sondrell.app/sondrell/appcast/linux/");
    EXPECT_FALSE(updater.IsUpdateAvailable());
}

TEST_F(UpdaterTest, AReleaseBuildChecksSilentlyAtMostOncePerInterval) {
    testsupport::LogCapture log("v");
    // The defaults: interval 86400, never checked.
    { ZBUpdater first(true, Recorder()); }
    // Nothing but the constructor ran, so the one silent check came from it.
    EXPECT_EQ(log.Count("ZBUpdater: silent check of 'https://sondrell.app/sondrell/appcast/linux/'"), 1);
    const uint32_t last = Config().GetUInt("general.update.last", 0);
    // The subtraction is unsigned, so a time still at 0 or one in the future gives a huge
    // difference and fails as well.
    EXPECT_LE(Now() - last, 5u);
    EXPECT_TRUE(opened.empty()) << "a silent check shows nothing";

    // A second start within the interval checks nothing.
    log.Clear();
    // 86000 of the 86400 seconds have passed, so the next check is still 400 seconds away.
    Config().SetUInt("general.update.last", Now() - 86000);
    { ZBUpdater second(true, Recorder()); }
    EXPECT_FALSE(log.Mentions("silent check"));
    EXPECT_EQ(Config().GetUInt("general.update.last", 0), Now() - 86000);

    // A last check in the future wraps around and checks.
    Config().SetUInt("general.update.last", Now() + 1000);
    { ZBUpdater future(true, Recorder()); }
    // With a last check 1000 seconds ahead, the unsigned difference is 4294966296, far above the
    // interval of 86400.
    EXPECT_TRUE(log.Mentions("silent check"));
    EXPECT_LE(Now() - Config().GetUInt("general.update.last", 0), 5u);

    // Switched off, or not a release build: no check at start.
    log.Clear();
    // With 0 stored the interval has long passed, so only the build flag or the setting can hold
    // back the checks below.
    Config().SetUInt("general.update.last", 0);
    { ZBUpdater debugBuild(false, Recorder()); }
    Config().SetBool("general.update", false);
    { ZBUpdater off(true, Recorder()); }
    EXPECT_FALSE(log.Mentions("silent check"));
    // The fallback is 1, so a 0 here was read from the store.
    EXPECT_EQ(Config().GetUInt("general.update.last", 1), 0u);
}

TEST_F(UpdaterTest, ACheckWithInterfaceOpensTheReleaseNotesOnceAndRecordsTheTime) {
    // Turns off the check at start, so what is opened below comes from the explicit call, which
    // works even with the setting off.
    Config().SetBool("general.update", false);
    ZBUpdater updater(true, Recorder());
    EXPECT_TRUE(opened.empty());
    updater.Check(false);
    EXPECT_EQ(opened, std::vector<std::string>{"https://sondrell.app/sondrell/releases"});
    EXPECT_EQ(ZBUpdater::GetReleaseNotesURL(), "https://sondrell.app/sondrell/releases");
    EXPECT_LE(Now() - Config().GetUInt("general.update.last", 0), 5u);
}

TEST_F(UpdaterTest, EachUpdaterOpensWithItsOwnOpener) {
    Config().SetBool("general.update", false);
    // A separate list for the second updater shows whose opener ran. A shared opener would put
    // both addresses into one list.
    std::vector<std::string> openedBySecond;
    ZBUpdater first(false, Recorder());
    ZBUpdater second(false,
                     [&openedBySecond](const std::string& address) { openedBySecond.push_back(address); });
    second.Check(false);
    EXPECT_TRUE(opened.empty()) << "the second check used the first updater's opener";
    EXPECT_EQ(openedBySecond, std::vector<std::string>{"https://sondrell.app/sondrell/releases"});
    first.Check(false);
    EXPECT_EQ(opened, std::vector<std::string>{"https://sondrell.app/sondrell/releases"});
    EXPECT_EQ(openedBySecond.size(), 1u) << "the first check used the second updater's opener";
}

} // namespace
