#pragma once

#include "ZBControlValue.h"
#include "ZBGamePadMessageDesc.h"
#include "ZBMIDIMessageDesc.h"
#include "ZBOSCMessageDesc.h"
#include "v/v_Link.h"
#include "v/v_RefCounted.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ZBControl;

/// The MIDI messages of a document filed by routing key: the status and, as the status needs
/// them, the channel and the first data byte, evaluated on the owning control when the message
/// is filed. The key a message was filed under is kept in the description.
class ZBMIDITree {
public:
    using Entry = std::pair<ZBControl*, v::RefPtr<ZBMIDIMessageDesc>>;

    /// Files the pair under its current key; nothing when the description is filed already.
    void Insert(ZBMIDIMessageDesc* description, ZBControl* control);
    /// Takes the pair out of the node of its stored key, prunes an empty node and forgets the key.
    void Remove(ZBMIDIMessageDesc* description, ZBControl* control);
    /// Empties the tree; every description filed in it forgets its key.
    void Clear();

    /// The pairs filed under a key, or null.
    const std::vector<Entry>* Find(const std::vector<int32_t>& key) const;
    size_t GetNodeCount() const { return mNodes.size(); }

    /// The key of a description evaluated on a control.
    static std::vector<int32_t> MakeKey(const ZBControl& control, const ZBMIDIMessageDesc& description);
    /// How many of channel and data1 take part in the key of a status: 2, 1 or 0.
    static int GetKeyPartCount(int32_t status);

private:
    std::map<std::vector<int32_t>, std::vector<Entry>> mNodes;
};

/// The OSC messages of a document filed by their concrete address, evaluated on the owning
/// control when the message is filed. The address is kept in the description.
class ZBOSCTree {
public:
    using Entry = std::pair<ZBControl*, v::RefPtr<ZBOSCMessageDesc>>;

    /// Files the pair under its current address. Refused for a description that is filed already,
    /// an empty address and an address with wildcards.
    void Insert(ZBOSCMessageDesc* description, ZBControl* control);
    /// Takes the pair out of its stored address, prunes an empty node and clears the address.
    void Remove(ZBOSCMessageDesc* description, ZBControl* control);
    void Clear();

    const std::vector<Entry>* Find(const std::string& address) const;
    size_t GetNodeCount() const { return mNodes.size(); }

    /// The concrete address of a description on a control.
    static std::string MakeAddress(const ZBControl& control, const ZBOSCMessageDesc& description);

private:
    std::map<std::string, std::vector<Entry>> mNodes;
};

/// The router of one document: the routing matrix and the message trees the controls are filed in.
class ZBRouter {
public:
    using GamePadEntry = std::pair<ZBControl*, v::RefPtr<ZBGamePadMessageDesc>>;
    using GamePadMap = std::map<int32_t, std::vector<GamePadEntry>>;

    /// Per value source (TOUCH, MIDI, OSC, LOCAL, GAMEPAD) the message kinds a change from that
    /// source may send: 2 MIDI, 4 OSC, 8 LOCAL. All 15 at construction.
    std::array<uint32_t, 5> mRouting;

    ZBRouter();
    ZBRouter(const ZBRouter&) = delete;
    ZBRouter& operator=(const ZBRouter&) = delete;
    ~ZBRouter();

    /// Empties the trees and the gamepad map; the routing words stay.
    void Clear();
    /// Registers the router on the control's value event and files its OSC, MIDI and gamepad
    /// messages. Nothing for a GRID; children are not visited. A null control raises.
    void AddControl(ZBControl* control);
    /// The reverse of AddControl.
    void RemoveControl(ZBControl* control);

    ZBMIDITree& GetMIDITree() { return mMIDITree; }
    ZBOSCTree& GetOSCTree() { return mOSCTree; }
    const GamePadMap& GetGamePadMap() const { return mGamePads; }

    /// The router's handler on the value events of its controls.
    bool OnValueChanged(void* sender, ZBValueEventData& data);

private:
    ZBMIDITree mMIDITree;
    ZBOSCTree mOSCTree;
    GamePadMap mGamePads;
    // Controls carrying the router's handler, so that a router that goes first takes it back.
    std::unordered_map<ZBControl*, std::unique_ptr<v::Link<ZBControl>>> mHandled;
};
