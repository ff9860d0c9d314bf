#pragma once

// What the options dialog's pages use of the application beyond the settings store and its
// notification queue (those come from the environment the dialog is handed): the MIDI manager,
// the update check, the about box, the log folder, the MCP server's state and the clipboard. The
// program's own is made by the application object; a test hands in one of its own. Main thread
// only.

#include "v_events/v_Event.h"

#include <cstdint>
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
    /// The font id of the icon face of the pages' glyphs; the framework's face by default.
    virtual int32_t GetIconFont() { return 0; }

    // --- MCP server. A host without one has no event, and its server never runs.

    /// The server's state event, fired after each start attempt made while it was stopped and each
    /// stop of the running server; null without a server. Its user holds it by a link, as the server
    /// may go first.
    virtual v::Event<v::VoidEventArg>* GetMCPServerEvent() { return nullptr; }
    virtual bool IsMCPServerRunning() { return false; }
    /// Why the server's last start failed, empty after a successful one.
    virtual std::string GetMCPServerError() { return {}; }
    /// Puts the text on the system clipboard (the empty text leaves it as it is).
    virtual void CopyText(const std::string& /*text*/) {}
};
