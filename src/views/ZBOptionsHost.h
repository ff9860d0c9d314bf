#pragma once

// What the options dialog's pages use of the application beyond the settings store and its
// notification queue (those come from ZBControlEnvironment, as for every view): the MIDI manager,
// the update check, the about box and the log folder. The program's own is made by the application
// object; a test hands in one of its own. Main thread only.

#include <string>

namespace v {
class MIDI;
}

class ZBOptionsHost {
public:
    virtual ~ZBOptionsHost() = default;

    /// The MIDI manager (made when create is set and MIDI is enabled), or null.
    virtual v::MIDI* GetMIDI(bool create) = 0;
    /// Asks the updater for a check; silent: only an available update is shown.
    virtual void CheckForUpdates(bool silent) = 0;
    /// Closes the current modal view and shows the about box on its privacy policy.
    virtual void ShowAboutPage() = 0;
    /// The folder of the application's log files.
    virtual std::string GetLogPath() = 0;
};
