#pragma once

#include "views/ZBOptionsHost.h"

/// The options dialog's view of the running application (Zub): its MIDI manager, its update check,
/// its about box and its log folder. Holds nothing: without an application object there is no
/// manager, the check and the about box do nothing and the folder is empty.
class ZBOptionsAppHost : public ZBOptionsHost {
public:
    v::MIDI* GetMIDI(bool create) override;
    void CheckForUpdates(bool silent) override;
    void ShowAboutPage() override;
    std::string GetLogPath() override;
};
