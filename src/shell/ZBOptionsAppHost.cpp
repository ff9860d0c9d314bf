#include "shell/ZBOptionsAppHost.h"

#include "shell/Zub.h"

v::MIDI* ZBOptionsAppHost::GetMIDI(bool create) {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetMIDI(create) : nullptr;
}

void ZBOptionsAppHost::CheckForUpdates(bool silent) {
    if (Zub* app = Zub::GetInstance())
        app->CheckForUpdates(silent);
}

void ZBOptionsAppHost::ShowAboutPage() {
    if (Zub* app = Zub::GetInstance())
        app->ShowAboutPage();
}

std::string ZBOptionsAppHost::GetLogPath() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetLogPath() : std::string();
}
