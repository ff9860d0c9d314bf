#pragma once

// A router is handed the application's environment (mode, settings and their changes, the open
// LOCAL log page through ZBLocalLogSource) and the connection set it sends through (and whose log
// it writes skipped duplicates to) by its owner, the document.

#include "model/ZBConnectionBits.h"
#include "model/ZBControl.h"
#include "model/ZBControlValue.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "model/ZBRouteIndex.h"
#include "model/ZBTriggerCondition.h"
#include "routing/ZBMIDITree.h"
#include "routing/ZBOSCTree.h"
#include "v_base/v_RefCounted.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_midi/v_MIDIMessage.h"
#include "v_net/v_OSC.h"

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
} // namespace v

class ZBConnections;
class ZBConnectionsLog;
class ZBControlEnvironment;
class ZBLocalLogSink;
class ZBLocalLogSource;
class ZBLocalMessageDesc;

/// The router of one document. It keeps the routes of incoming input (the MIDI key tree, the OSC
/// address tree and the gamepad map), the routing matrix that says which message kinds a value
/// change from each source may send, the buffer outgoing OSC packets of the document are built in,
/// and the "log.control.path" flag of its local-message log. It subscribes to the value events of
/// the controls it registers. Incoming input goes first to the script of its document's root,
/// which the document tells it. Main thread only.
class ZBRouter : public ZBRouteIndex {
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
    /// construction. The document reads and writes it (its routing text).
    const RoutingWords& GetRouting() const { return mRouting; }
    void SetRouting(const RoutingWords& routing) { mRouting = routing; }

    /// Empty routes, all masks 15; follows "log.control.path" through the environment's
    /// notification queue when it has one. The environment answers the mode and the settings;
    /// outgoing traffic goes through the connection set (none: nothing is sent). Local lines go to
    /// the LOCAL page the environment answers (a ZBLocalLogSource; none: no lines are made).
    /// The owner keeps both alive as long as the router.
    ZBRouter(const ZBControlEnvironment& environment, ZBConnections* connections);
    ZBRouter(const ZBRouter&) = delete;
    ZBRouter& operator=(const ZBRouter&) = delete;
    /// Leaves the notification queue and takes its handler off every control it still
    /// subscribes (a control may outlive its document).
    ~ZBRouter() override;

    /// Empties both trees and the gamepad map; the matrix and the subscriptions stay.
    void Clear();
    /// Subscribes the router to the control's value event (once) and files its OSC, MIDI and
    /// gamepad descriptions. A GRID is ignored; children are not visited. Null raises.
    void AddControl(ZBControl* control) override;
    /// Unsubscribes the control and takes its descriptions out of the routes. A GRID is ignored.
    void RemoveControl(ZBControl* control) override;
    /// Takes the description out of its tree and files it again under its current key.
    void Rekey(ZBMIDIMessageDesc* description, ZBControl* owner) override;
    void Rekey(ZBOSCMessageDesc* description, ZBControl* owner) override;
    /// The root of the router's document, whose script sees incoming input first (kept weakly).
    void SetRoot(ZBControl* root) { mRoot = root; }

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

    /// The router's handler on the value events of its controls: outside EDITOR mode it sends
    /// the control's enabled, triggered MIDI, OSC and local messages that the routing matrix lets
    /// a change from that source send, in that order. Always true, so later handlers of the
    /// event are not called.
    bool OnValueChanged(void* sender, ZBValueEventData& data);

    /// Send one description of a control now, whatever the mode, matrix and triggers. With the
    /// duplicate check on, a description with noDuplicates does not send a message equal to the
    /// last one it sent (and remembers each one it does send).
    void SendMIDI(ZBControl& control, ZBMIDIMessageDesc& description, bool checkDuplicates);
    void SendOSC(ZBControl& control, ZBOSCMessageDesc& description, bool checkDuplicates);
    /// Sets the target value or property of a local message from the source control.
    void SendLocal(ZBControl& control, const ZBLocalMessageDesc& description);

    /// The connection set outgoing traffic goes through; null when nothing is sent.
    ZBConnections* GetConnections() const { return mConnections; }
    /// Sends through another connection set from now on (null: nothing is sent); the owner keeps
    /// it alive as long as the router.
    void SetConnections(ZBConnections* connections) { mConnections = connections; }
    /// The environment the router answers to.
    const ZBControlEnvironment& GetEnvironment() const { return mEnvironment; }

    /// Local messages that set values which send local messages again nest. A description that is
    /// already being sent further out is skipped (a loop), and chains deeper than this are cut
    /// off; both with a warning in the application log and the sending control's script log.
    static constexpr int kMaxLocalDepth = 32;

    static constexpr const char* kSkippedDuplicate = "WARNING    | Skipped sending duplicate message";
    static constexpr const char* kEmptyAddress =
        "WARNING    | Discarding malformed message: Empty address string";
    static constexpr const char* kDiscardedPrefix = "WARNING    | Discarding malformed message: ";

    /// Incoming input from the connection set, each with the connections it arrived on. Ignored
    /// in EDITOR mode and before the document set its root.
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
    RoutingWords mRouting;
    void ApplyMIDI(ZBControl& control, const ZBMIDIMessageDesc& description, const v::MIDIMessage& message);
    void ApplyOSCArgument(ZBControl& control, const ZBOSCMessagePart& part,
                          const osc::ReceivedMessageArgument& argument);
    void ApplyGamePad(ZBControl& control, const ZBGamePadMessageDesc& description, float value);
    std::string LogName(const ZBControl& control) const;
    /// The open LOCAL page the environment answers, or null.
    ZBLocalLogSink* LocalLog() const;
    /// The log of the connection set's host, or null.
    ZBConnectionsLog* ConnectionsLog() const;
    std::string MakeLocalLine(const ZBControl& source, const ZBControl& target,
                              const ZBLocalMessageDesc& description, const ZBTypedVar& value) const;

    const ZBControlEnvironment& mEnvironment;
    ZBConnections* mConnections;
    /// What answers the open LOCAL page: the environment, when it does.
    const ZBLocalLogSource* mLocalLog;
    ZBMIDITree mMIDITree;
    ZBOSCTree mOSCTree;
    v::Link<ZBControl> mRoot;
    GamePadMap mGamePads;
    std::unique_ptr<v::OSCOutboundPacket> mPacket;
    bool mLogControlPath = false;
    Poco::Logger& mLogger;
    /// A control carrying the router's value handler: the link says whether the control at that
    /// address is still the one subscribed.
    struct Handled {
        std::unique_ptr<v::Link<ZBControl>> link;
        v::Subscription subscription;
    };
    /// The settings handler; ended before the router's other parts go.
    v::Subscription mConfigSubscription;
    /// Controls carrying the router's value handler, ended first when the router goes.
    std::unordered_map<ZBControl*, Handled> mHandled;
};
