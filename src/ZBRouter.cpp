/*
 * Files the message descriptions of controls under lookup keys, so that incoming MIDI, OSC and
 * gamepad input can be matched to controls. AddControl subscribes to a control's value event and
 * hands its descriptions to the two trees and the gamepad map; RemoveControl undoes this. In the
 * trees a description's mInsertPath is both its key and the mark that it is filed, so Insert,
 * Remove and Clear must keep it in step with the nodes. Keys are computed at insertion, so a
 * control whose address or channel changes has to be removed and added again.
 */
#include "ZBRouter.h"

#include "ZBControl.h"
#include "v/v_Log.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <sstream>

namespace {

Poco::Logger& Logger() {
    return v::GetLogger("zb.Router");
}

// Shared by both trees. It drops the node along with its last entry, so that Find answers null for
// an unused key instead of an empty list.
template <typename Map, typename Key, typename Description>
void RemoveEntry(Map& nodes, const Key& key, const Description* description, const ZBControl* control) {
    auto node = nodes.find(key);
    if (node == nodes.end())
        return;
    auto& entries = node->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const auto& entry) {
                                     return entry.first == control && entry.second.get() == description;
                                 }),
                  entries.end());
    if (entries.empty())
        nodes.erase(node);
}

// Adding and removing both build the handler here, so they name the same router and method.
v::EventHandler<ZBRouter, ZBValueEventData> Handler(ZBRouter* router) {
    return v::EventHandler<ZBRouter, ZBValueEventData>(router, &ZBRouter::OnValueChanged);
}

} // namespace

// --- MIDI keys

int ZBMIDITree::GetKeyPartCount(int32_t status) {
    // The count says what follows the type in a key: 2 adds the channel and the first data byte, 1
    // the channel alone, 0 nothing.
    switch (status) {
    case v::MIDIMessage::NOTE_OFF:
    case v::MIDIMessage::NOTE_ON:
    case v::MIDIMessage::POLYPRESSURE:
    case v::MIDIMessage::CONTROLCHANGE:
        return 2;
    case v::MIDIMessage::PROGRAMCHANGE:
    case v::MIDIMessage::CHANNELPRESSURE:
    case v::MIDIMessage::PITCHBEND:
    case v::MIDIMessage::SONGSELECT:
        return 1;
    default:
        return 0;
    }
}

// The type comes from the description, the channel and data byte from the message built for the
// control. A CONTROLCHANGE on channel 2 with first data byte 74 gives {CONTROLCHANGE, 2, 74}, a
// PITCHBEND on that channel {PITCHBEND, 2}. The second data byte is left out, so messages that
// differ only there share a key.
std::vector<int32_t> ZBMIDITree::MakeKey(const ZBControl& control, const ZBMIDIMessageDesc& description) {
    const v::MIDIMessage message = ZBControl::MakeMIDIMessage(control, description);
    std::vector<int32_t> key{description.mMessage.mType};
    const int parts = GetKeyPartCount(description.mMessage.mType);
    if (parts >= 1)
        key.push_back(message.mChannel);
    if (parts >= 2)
        key.push_back(message.mData1);
    return key;
}

// A description that already has a path is skipped, which makes a repeated insert harmless but
// also keeps the old key; call Remove first to file it under a new one.
void ZBMIDITree::Insert(ZBMIDIMessageDesc* description, ZBControl* control) {
    if (description == nullptr || control == nullptr || !description->mInsertPath.empty())
        return;
    description->mInsertPath = MakeKey(*control, *description);
    description->AddRef();
    mNodes[description->mInsertPath].emplace_back(control, v::RefPtr<ZBMIDIMessageDesc>(description));
}

void ZBMIDITree::Remove(ZBMIDIMessageDesc* description, ZBControl* control) {
    if (description == nullptr || description->mInsertPath.empty())
        return;
    // Uses the stored key, not a fresh one, because the control may have changed since insertion
    // and a new key could miss the node.
    RemoveEntry(mNodes, description->mInsertPath, description, control);
    description->mInsertPath.clear();
}

void ZBMIDITree::Clear() {
    for (auto& node : mNodes) {
        // A path left behind here would make Insert take the description for filed and skip it
        // from then on.
        for (auto& entry : node.second)
            entry.second->mInsertPath.clear();
    }
    mNodes.clear();
}

// The result points into the tree's own list, so do not keep it across Insert, Remove or Clear.
const std::vector<ZBMIDITree::Entry>* ZBMIDITree::Find(const std::vector<int32_t>& key) const {
    auto node = mNodes.find(key);
    return node != mNodes.end() ? &node->second : nullptr;
}

// --- OSC addresses

std::string ZBOSCTree::MakeAddress(const ZBControl& control, const ZBOSCMessageDesc& description) {
    // No separator is added between the parts: parts written as "/fader" and "1" give "/fader1".
    std::ostringstream address;
    for (const ZBOSCMessagePart& part : description.mPath)
        ZBControl::WriteMessagePart(control, part, address);
    return address.str();
}

void ZBOSCTree::Insert(ZBOSCMessageDesc* description, ZBControl* control) {
    if (description == nullptr || control == nullptr || !description->mInsertPath.empty())
        return;
    const std::string address = MakeAddress(*control, *description);
    // An empty path means "not filed", so an entry under an empty address could not be removed
    // again.
    if (address.empty())
        return;
    if (address.find_first_of("*?[]{}") != std::string::npos) {
        Logger().error("ZBOSCPathTree::Insert: ERROR: Path contains wildcard!");
        return;
    }
    description->mInsertPath = address;
    description->AddRef();
    mNodes[address].emplace_back(control, v::RefPtr<ZBOSCMessageDesc>(description));
}

void ZBOSCTree::Remove(ZBOSCMessageDesc* description, ZBControl* control) {
    if (description == nullptr || description->mInsertPath.empty())
        return;
    RemoveEntry(mNodes, description->mInsertPath, description, control);
    description->mInsertPath.clear();
}

void ZBOSCTree::Clear() {
    // Resets the paths before the nodes go, for the same reason as in the MIDI tree.
    for (auto& node : mNodes) {
        for (auto& entry : node.second)
            entry.second->mInsertPath.clear();
    }
    mNodes.clear();
}

const std::vector<ZBOSCTree::Entry>* ZBOSCTree::Find(const std::string& address) const {
    auto node = mNodes.find(address);
    return node != mNodes.end() ? &node->second : nullptr;
}

// --- Router

ZBRouter::ZBRouter() {
    mRouting.fill(15);
}

ZBRouter::~ZBRouter() {
    for (auto& handled : mHandled) {
        // The link is asked first because a control may be gone before the router, and then there
        // is no event to leave.
        if (ZBControl* control = handled.second->Get())
            control->GetValueEvent().RemoveHandler(Handler(this));
    }
    mHandled.clear();
    Clear();
}

void ZBRouter::Clear() {
    // Drops only the links whose control is gone. Live ones must stay, since their handlers are
    // still attached and the destructor finds them through this map.
    for (auto handled = mHandled.begin(); handled != mHandled.end();)
        handled = handled->second->Get() == nullptr ? mHandled.erase(handled) : std::next(handled);
    mMIDITree.Clear();
    mOSCTree.Clear();
    mGamePads.clear();
}

void ZBRouter::AddControl(ZBControl* control) {
    if (control == nullptr)
        throw Poco::NullPointerException("ZBRouter::AddControl");
    if (control->GetType() == ZBControlType::GRID)
        return;
    control->GetValueEvent().AddHandler(Handler(this));
    auto& link = mHandled[control];
    // The map is keyed by address, and a new control can get the address of a destroyed one. The
    // old link then no longer yields this control and is replaced.
    if (!link || link->Get() != control)
        link = std::make_unique<v::Link<ZBControl>>(control);
    for (auto& description : control->GetOSCMessages())
        mOSCTree.Insert(description.get(), control);
    for (auto& description : control->GetMIDIMessages())
        mMIDITree.Insert(description.get(), control);
    for (auto& description : control->GetGamePadMessages()) {
        auto& entries = mGamePads[description->mType];
        const GamePadEntry entry(control, description);
        // Gamepad descriptions are not marked as filed the way tree entries are, so a repeated
        // AddControl is caught by searching the list.
        if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    }
}

void ZBRouter::RemoveControl(ZBControl* control) {
    if (control == nullptr)
        throw Poco::NullPointerException("ZBRouter::RemoveControl");
    if (control->GetType() == ZBControlType::GRID)
        return;
    control->GetValueEvent().RemoveHandler(Handler(this));
    mHandled.erase(control);
    for (auto& description : control->GetOSCMessages())
        mOSCTree.Remove(description.get(), control);
    for (auto& description : control->GetMIDIMessages())
        mMIDITree.Remove(description.get(), control);
    // Scans the whole map instead of looking up the control's current descriptions, so entries go
    // even if a description has changed its type or left the control since it was added.
    for (auto node = mGamePads.begin(); node != mGamePads.end();) {
        auto& entries = node->second;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const GamePadEntry& entry) { return entry.first == control; }),
                      entries.end());
        node = entries.empty() ? mGamePads.erase(node) : std::next(node);
    }
}

bool ZBRouter::OnValueChanged(void*, ZBValueEventData&) {
    // The router keeps its controls' routing keys; sending their messages is not done here.
    return false;
}
