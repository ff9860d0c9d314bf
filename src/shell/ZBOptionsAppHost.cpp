/*
 * Forwards the options dialog's requests to the running application. Each call looks the
 * application up anew through Zub::GetInstance and keeps no pointer, so a call made before the
 * application exists or after it has gone falls back to null, zero, false or an empty string.
 */
#include "shell/ZBOptionsAppHost.h"

#include "mcp/ZBMCPServer.h"
#include "shell/Zub.h"
#include "v_settings/v_Notification.h"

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

int32_t ZBOptionsAppHost::GetIconFont() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetIconFont() : 0;
}

namespace {

// Null in two cases, no application or an application without a server, so callers need just one
// check.
ZBMCPServer* Server() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetMCPServer() : nullptr;
}

} // namespace

v::Event<v::VoidEventArg>* ZBOptionsAppHost::GetMCPServerEvent() {
    // The server is itself the event to subscribe to; a null server converts to a null event.
    return Server();
}

bool ZBOptionsAppHost::IsMCPServerRunning() {
    const ZBMCPServer* server = Server();
    return server != nullptr && server->IsRunning();
}

std::string ZBOptionsAppHost::GetMCPServerError() {
    const ZBMCPServer* server = Server();
    return server != nullptr ? server->GetError() : std::string();
}

void ZBOptionsAppHost::CopyText(const std::string& text) {
    if (Zub* app = Zub::GetInstance())
        app->PostNotification(new v::ClipboardNotification(v::ClipboardNotification::COPY, text));
}
