#pragma once

#include "ZBConnectionBits.h"
#include "ZBControl.h"
#include "ZBControlValue.h"
#include "ZBGamePadMessageDesc.h"
#include "ZBMIDIMessageDesc.h"
#include "ZBMIDITree.h"
#include "ZBOSCMessageDesc.h"
#include "ZBOSCTree.h"
#include "ZBTriggerCondition.h"
#include "v/v_Link.h"
#include "v/v_MIDIMessage.h"
#include "v/v_OSC.h"
#include "v/v_RefCounted.h"

#include <Poco/SharedPtr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Poco {
class Logger;
}

namespace v {
class ConfigNotification;
class NotificationQueue;
} // namespace v

/// The router of one document. It keeps the routes of incoming input (the MIDI key tree, the OSC
/// address tree and the gamepad map), the routing matrix that says which message kinds a value
/// change from each source may send, the buffer outgoing OSC packets of the document are built in,
/// and the "log.control.path" flag of its local-message log. It subscribes to the value events of
/// the controls it registers. Main thread only.
class ZBRouter {
public:
    using GamePadEntry = std::pair<ZBControl::Ptr, v::RefPtr<ZBGamePadMessageDesc>>;
    using GamePadMap = std::unordered_map<uint32_t, std::vector<GamePadEntry>>;
    using RoutingWords = std::array<uint32_t, 5>;

    /// Bits of a routing mask: the outgoing kinds a change may send. Bit 0 is kept but never read.
    enum RoutingBit : uint32_t {
        ROUTE_NONE = 1,
        ROUTE_MIDI = 2,
        ROUTE_OSC = 4,
        ROUTE_LOCAL = 8,
        ROUTE_ALL = 15,
    };

    /// The size of the outgoing OSC packet buffer.
    static constexpr size_t kPacketSize = 51200;

    /// The routing matrix, indexed by value source (TOUCH, MIDI, OSC, LOCAL, GAMEPAD); all 15 at
    /// construction. The document reads and writes it directly (its routing text).
    RoutingWords mRouting;

    /// Empty routes, all masks 15; follows "log.control.path" through the application's
    /// notification queue when there is an application.
    ZBRouter();
    ZBRouter(const ZBRouter&) = delete;
    ZBRouter& operator=(const ZBRouter&) = delete;
    /// Leaves the notification queue and takes its handler off every control it still
    /// subscribes (a control may outlive its document).
    ~ZBRouter();

    /// Empties both trees and the gamepad map; the matrix and the subscriptions stay.
    void Clear();
    /// Subscribes the router to the control's value event (once) and files its OSC, MIDI and
    /// gamepad descriptions. A GRID is ignored; children are not visited. Null raises.
    void AddControl(ZBControl* control);
    /// Unsubscribes the control and takes its descriptions out of the routes. A GRID is ignored.
    void RemoveControl(ZBControl* control);

    ZBMIDITree& GetMIDITree() { return mMIDITree; }
    const ZBMIDITree& GetMIDITree() const { return mMIDITree; }
    ZBOSCTree& GetOSCTree() { return mOSCTree; }
    const ZBOSCTree& GetOSCTree() const { return mOSCTree; }
    const GamePadMap& GetGamePadMap() const { return mGamePads; }

    /// The buffer every OSC message of the document is built in.
    v::OSCOutboundPacket& GetPacket() { return *mPacket; }
    /// Whether the local-message log names controls by their name path ("log.control.path").
    bool IsLogControlPath() const { return mLogControlPath; }

    /// The trigger test of outgoing messages: the map has an entry for the changed value and it
    /// is ANY, or RISE on a rise, or FALL on a fall of that value.
    static bool IsTriggered(const ZBControl& control, const std::string& name, const ZBTriggerMap& triggers);
    /// The direction of the last change of a control's value: 1 rise, 2 fall, 0 neither or no
    /// such value. Numbers compare as numbers, texts by their bytes.
    static int GetChangeDirection(const ZBControl& control, const std::string& name);

    /// Follows "log.control.path".
    void OnConfig(v::ConfigNotification* notification);

    /// The router's handler on the value events of its controls.
    bool OnValueChanged(void* sender, ZBValueEventData& data);

    /// Incoming input from the connection set, each with the connections it arrived on. Ignored
    /// in EDITOR mode and without an active document.
    void OnReceiveMIDI(const Poco::SharedPtr<v::MIDIMessage>& message, const ZBConnectionBits<10>& arrival);
    void OnReceiveOSC(const Poco::SharedPtr<v::OSCReceivedMessage>& message,
                      const ZBConnectionBits<10>& arrival);
    /// A gamepad input: the slot of the adapter it came from, the input id (`v::GamePadInput`)
    /// and its value.
    void OnReceiveGamePad(int32_t slot, int32_t input, float value, const ZBConnectionBits<4>& arrival);

    /// The MIDI and OSC descriptions whose incoming message is being applied right now (null
    /// otherwise); outgoing messages do not echo them unless their feedback is on.
    static ZBMIDIMessageDesc* GetReceivingMIDI();
    static ZBOSCMessageDesc* GetReceivingOSC();

private:
    void ApplyMIDI(ZBControl& control, const ZBMIDIMessageDesc& description, const v::MIDIMessage& message);
    void ApplyOSCArgument(ZBControl& control, const ZBOSCMessagePart& part,
                          const osc::ReceivedMessageArgument& argument);
    void ApplyGamePad(ZBControl& control, const ZBGamePadMessageDesc& description, float value);

    ZBMIDITree mMIDITree;
    ZBOSCTree mOSCTree;
    GamePadMap mGamePads;
    std::unique_ptr<v::OSCOutboundPacket> mPacket;
    bool mLogControlPath = false;
    Poco::Logger& mLogger;
    // The queue the settings handler was registered with.
    v::NotificationQueue* mQueue = nullptr;
    // Controls carrying the router's value handler, so that a router that goes first takes it back.
    std::unordered_map<ZBControl*, std::unique_ptr<v::Link<ZBControl>>> mHandled;
};
