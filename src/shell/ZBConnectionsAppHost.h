#pragma once

#include "connections/ZBConnectionsHost.h"

/// The connection set's view of the running application (Zub): its settings, configuration
/// folder, queues, MIDI and gamepad managers, the open log view and the active document's router.
/// Without an application object every getter gives null (or an empty folder).
class ZBConnectionsAppHost : public ZBConnectionsHost {
public:
    v::Config* GetConfig() override;
    std::string GetConfPath() override;
    v::EventQueue* GetEventQueue() override;
    v::NotificationQueue* GetNotificationQueue() override;
    v::MIDI* GetMIDI(bool create) override;
    v::GamePads* GetGamePads(bool create) override;
    ZBConnectionsLog* GetLog() override;

    void ReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message,
                     const ZBConnectionBits<10>& connections) override;
    void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                    const ZBConnectionBits<10>& connections) override;
    void ReceiveGamePad(int slot, v::GamePadInput::Type input, float value,
                        const ZBConnectionBits<4>& connections) override;
};
