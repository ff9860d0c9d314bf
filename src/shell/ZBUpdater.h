#pragma once

// The update check. The program never downloads, installs or runs anything and opens no connection
// for it: the feed address is worked out and logged, a check with interface opens the release-notes
// page in the browser, and every check records its time in "general.update.last". At most one
// silent check runs at start in a release build, once per "general.update.interval" seconds across
// runs. Main thread only.

#include "v_events/v_Event.h"

#include <cstdint>
#include <functional>
#include <string>

class ZBUpdater {
public:
    /// Opens an address in the user's browser.
    using Opener = std::function<void(const std::string& address)>;

    /// Set-up and the automatic check of a release build.
    ZBUpdater();
    /// Set-up; the automatic check runs only when releaseBuild is set. A check with interface opens
    /// the release notes with the opener, or with v::OpenURL when it is empty.
    explicit ZBUpdater(bool releaseBuild, Opener opener = {});
    ~ZBUpdater();

    /// Checks for an update; silent checks show nothing. Records the time of the check.
    void Check(bool silent);
    /// True when a check found an update; no check here reads the feed, so never.
    bool IsUpdateAvailable() const { return false; }
    /// Recomputes the feed address from "general.update.beta" and logs it.
    void UpdateURL();
    /// The feed address the last check used.
    const std::string& GetURL() const { return mURL; }

    /// The release-notes page that a check with interface opens.
    static std::string GetReleaseNotesURL();

    /// Fired when the update state changes.
    v::Event<v::VoidEventArg> UpdaterEvent;

private:
    /// Seconds since 1970-01-01 UTC, truncated to 32 bits.
    static uint32_t Now();

    /// Set once at construction, so a check reads it without a lock.
    const Opener mOpener;
    std::string mURL;
};
