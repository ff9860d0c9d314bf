#include "shell/ZBUpdater.h"

#include "v_app/v_App.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_system/v_Platform.h"

#include <Poco/Format.h>
#include <Poco/Timestamp.h>

#include <utility>

#ifndef SONDRELL_UPDATE_FEED_BASE
#define SONDRELL_UPDATE_FEED_BASE "https://sondrell.app/sondrell/appcast/"
#endif
#ifndef SONDRELL_RELEASE_BUILD
#define SONDRELL_RELEASE_BUILD 0
#endif

namespace {

// The maker's web site, home of the release notes.
constexpr const char* kWebSite = "https://sondrell.app";

v::Config* Settings() {
    v::App* app = v::App::GetInstance();
    return app != nullptr ? &app->GetConfig() : nullptr;
}

} // namespace

ZBUpdater::ZBUpdater() : ZBUpdater(SONDRELL_RELEASE_BUILD != 0) {}

ZBUpdater::ZBUpdater(bool releaseBuild, Opener opener) : mOpener(std::move(opener)) {
    // Checks run only from here and from the menus; nothing else schedules one.
    UpdateURL();
    v::Config* config = Settings();
    if (config == nullptr || !releaseBuild || !config->HasKey("general.update") ||
        !config->GetBool("general.update", false))
        return;
    const uint32_t interval = config->GetUInt("general.update.interval", 86400);
    const uint32_t last = config->GetUInt("general.update.last", 0);
    // A last check in the future wraps to a large difference and checks.
    if (static_cast<uint32_t>(Now() - last) > interval)
        Check(true);
}

ZBUpdater::~ZBUpdater() = default;

void ZBUpdater::UpdateURL() {
    const v::Config* config = Settings();
    const bool beta = config != nullptr && config->HasKey("general.update.beta") &&
                      config->GetBool("general.update.beta", false);
    mURL = std::string(SONDRELL_UPDATE_FEED_BASE) + "linux/" + (beta ? "beta" : "");
    poco_debug(v::GetLogger("v"), Poco::format("ZBUpdater: URL is '%s'", mURL));
}

void ZBUpdater::Check(bool silent) {
    UpdateURL();
    if (silent) {
        // Nothing is fetched: the check only says where the feed is.
        poco_information(v::GetLogger("v"), Poco::format("ZBUpdater: silent check of '%s'", mURL));
    } else {
        const std::string address = GetReleaseNotesURL();
        if (mOpener)
            mOpener(address);
        else
            v::OpenURL(address);
    }
    // The time is recorded when a check starts, whatever it finds.
    if (v::Config* config = Settings())
        config->SetUInt("general.update.last", Now());
}

std::string ZBUpdater::GetReleaseNotesURL() {
    return std::string(kWebSite) + "/sondrell/releases";
}

uint32_t ZBUpdater::Now() {
    return static_cast<uint32_t>(Poco::Timestamp().epochTime());
}
