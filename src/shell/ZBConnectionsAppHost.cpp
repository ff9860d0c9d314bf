/*
 * Connects the connection set to the running application without holding state of its own: the
 * application object is looked up on every call, so the host works before one exists and after it
 * is gone. Getters pass the application's answer through. Incoming MIDI, OSC and gamepad input
 * goes to the router of the active document alone, and is dropped when there is no application or
 * no active document.
 */
#include "shell/ZBConnectionsAppHost.h"

#include "connections/ZBConnectionsLog.h"
#include "document/ZBDocument.h"
#include "routing/ZBRouter.h"
#include "shell/Zub.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_net/v_OSC.h"
#include "views/logs/ZBLogView.h"

namespace {

// The router of the application's active document, or null. Written against the application's
// document list, which reaches the router once the application keeps documents.
template <class App>
ZBRouter* ActiveRouter(App* app) {
    // Checked first because callers pass GetInstance() straight in, and that may be null.
    if (app == nullptr)
        return nullptr;
    // Decided at compile time: an App without GetActiveDocument() compiles to the null branch.
    // This has to stay a template, since in an ordinary function the unused branch would still
    // have to compile.
    if constexpr (requires(App & a) { a.GetActiveDocument(); }) {
        // The router is part of the document, so the returned pointer is meant for immediate use
        // and not for keeping.
        auto& document = app->GetActiveDocument();
        return document ? &document->GetRouter() : nullptr;
    } else {
        return nullptr;
    }
}

} // namespace

v::Config* ZBConnectionsAppHost::GetConfig() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? &app->GetConfig() : nullptr;
}

std::string ZBConnectionsAppHost::GetConfPath() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetConfPath() : std::string();
}

v::EventQueue* ZBConnectionsAppHost::GetEventQueue() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetEventQueue() : nullptr;
}

v::NotificationQueue* ZBConnectionsAppHost::GetNotificationQueue() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetNotificationQueue() : nullptr;
}

// The create flag is passed on untouched; the application decides what to do with it, and the
// result may be null.
v::MIDI* ZBConnectionsAppHost::GetMIDI(bool create) {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetMIDI(create) : nullptr;
}

v::GamePads* ZBConnectionsAppHost::GetGamePads(bool create) {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetGamePads(create) : nullptr;
}

// The returned view converts to its ZBConnectionsLog base, which needs the full definition of
// ZBLogView and so its include.
ZBConnectionsLog* ZBConnectionsAppHost::GetLog() {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? app->GetLogView() : nullptr;
}

// The router is looked up for each message, so after a switch of documents the next message
// already goes to the newly active one.
void ZBConnectionsAppHost::ReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message,
                                       const ZBConnectionBits<10>& connections) {
    if (ZBRouter* router = ActiveRouter(Zub::GetInstance()))
        router->OnReceiveMIDI(message, connections);
}

void ZBConnectionsAppHost::ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                                      const ZBConnectionBits<10>& connections) {
    if (ZBRouter* router = ActiveRouter(Zub::GetInstance()))
        router->OnReceiveOSC(message, connections);
}

// Gamepad input carries four connection flags, not the ten of MIDI and OSC; slot, input and value
// reach the router unchanged.
void ZBConnectionsAppHost::ReceiveGamePad(int slot, v::GamePadInput::Type input, float value,
                                          const ZBConnectionBits<4>& connections) {
    if (ZBRouter* router = ActiveRouter(Zub::GetInstance()))
        router->OnReceiveGamePad(slot, input, value, connections);
}
