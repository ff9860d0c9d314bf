#pragma once

#include "views/options/ZBOptionsHost.h"

/// The options dialog's view of the running application (Zub): its MIDI manager, its update check,
/// its about box, its log folder, its MCP server and the entry point's clipboard. Holds nothing:
/// without an application object there is no manager and no server, the check, the about box and
/// the copy do nothing and the folder is empty.
class ZBOptionsAppHost : public ZBOptionsHost {
public:
    v::MIDI* GetMIDI(bool create) override;
    void CheckForUpdates(bool silent) override;
    void ShowAboutPage() override;
    std::string GetLogPath() override;
    int32_t GetIconFont() override;
    v::Event<v::VoidEventArg>* GetMCPServerEvent() override;
    bool IsMCPServerRunning() override;
    std::string GetMCPServerError() override;
    /// Posts a copy request to the entry point's queue, whose helper puts the text on the clipboard.
    void CopyText(const std::string& text) override;
};
