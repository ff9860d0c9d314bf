#pragma once

// A connection-set host with no application around it: no folder, queues, gamepads or log, and
// MIDI only when one is handed in. What arrives is dropped. For benchmarks and fuzz targets that
// drive a connection set on its own.

#include "connections/ZBConnectionsHost.h"

#include <string>

class ZBNullConnectionsHost : public ZBConnectionsHost {
public:
    explicit ZBNullConnectionsHost(v::MIDI* midi = nullptr) : mMIDI(midi) {}
    v::Config* GetConfig() override { return nullptr; }
    std::string GetConfPath() override { return std::string(); }
    v::EventQueue* GetEventQueue() override { return nullptr; }
    v::NotificationQueue* GetNotificationQueue() override { return nullptr; }
    v::MIDI* GetMIDI(bool) override { return mMIDI; }
    v::GamePads* GetGamePads(bool) override { return nullptr; }
    ZBConnectionsLog* GetLog() override { return nullptr; }
    void ReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>&, const ZBConnectionBits<10>&) override {}
    void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>&, const ZBConnectionBits<10>&) override {}
    void ReceiveGamePad(int, v::GamePadInput::Type, float, const ZBConnectionBits<4>&) override {}

private:
    v::MIDI* mMIDI;
};
