#pragma once

// A connection set is handed its host (this interface) by its owner when it is made; the host
// answers everything the set reaches of the application, the open log view's pages included.

#include "model/ZBConnectionBits.h"
#include "v_gamepad/v_GamePadInput.h"

#include <Poco/Net/IPAddress.h>
#include <Poco/SharedPtr.h>
#include <Poco/Timestamp.h>

#include <string>
#include <vector>

namespace v {
class Config;
class EventQueue;
class GamePads;
class MIDI;
class MIDIMessage;
class NotificationQueue;
class OSCReceivedMessage;
} // namespace v

class ZBConnectionsLog;

/// What the connection set uses of the application around it: settings, folders, queues, the
/// MIDI and gamepad managers, the log view and the router of the active document. The program's
/// own is ZBConnectionsAppHost; a test hands in one of its own.
class ZBConnectionsHost {
public:
    virtual ~ZBConnectionsHost();

    /// The settings store, or null.
    virtual v::Config* GetConfig() = 0;
    /// The folder of the connection files.
    virtual std::string GetConfPath() = 0;
    /// The queue that delivers the set's change event and its sockets' events on the main thread;
    /// null: immediate delivery.
    virtual v::EventQueue* GetEventQueue() = 0;
    /// The queue whose settings-change notifications the set follows, or null.
    virtual v::NotificationQueue* GetNotificationQueue() = 0;
    /// The MIDI manager (made when create is set and MIDI is enabled), or null.
    virtual v::MIDI* GetMIDI(bool create) = 0;
    /// The gamepad manager (made when create is set and gamepads are enabled), or null.
    virtual v::GamePads* GetGamePads(bool create) = 0;
    /// The log view's pages while the view exists, else null.
    virtual ZBConnectionsLog* GetLog() = 0;

    /// Hand input with the connections it arrived on to the router of the active document;
    /// nothing without one.
    virtual void ReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message,
                             const ZBConnectionBits<10>& connections) = 0;
    virtual void ReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                            const ZBConnectionBits<10>& connections) = 0;
    virtual void ReceiveGamePad(int slot, v::GamePadInput::Type input, float value,
                                const ZBConnectionBits<4>& connections) = 0;

    /// The computer's name as the system reports it.
    virtual std::string GetComputerName();
    /// Microseconds of a monotonic clock.
    virtual Poco::Timestamp::TimeDiff GetMonotonicMicros();
    /// The addresses of a host name, or the address a numeric host text spells, in the system's
    /// order; throws the library's exception when there are none. Called on threads of the default
    /// thread pool, never on the main thread: a name lookup may take long.
    virtual std::vector<Poco::Net::IPAddress> LookUpHost(const std::string& host);
    /// The bridge's local and remote UDP ports and where the greeting goes.
    virtual int GetBridgeLocalPort();
    virtual int GetBridgeRemotePort();
    virtual std::string GetBridgeGreetingHost();
};
