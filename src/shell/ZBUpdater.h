#pragma once

// The update check. Main thread only.

#include "v/v_Event.h"

class ZBUpdater {
public:
    ZBUpdater();
    ~ZBUpdater();

    /// Checks for an update; silent checks show nothing.
    void Check(bool silent);
    /// True when a check found an update.
    bool IsUpdateAvailable() const { return false; }

    /// Fired when the update state changes.
    v::Event<v::VoidEventArg> UpdaterEvent;
};
