/*
 * Files MIDI descriptions in a tree of integer keys and answers which controls an arriving message
 * reaches. Insert and Find turn a message into the same key list of status, channel, data1 and
 * data2, but Insert stores the any-number key in place of the value byte and Find follows both
 * branches. Insert records the keys it walked in the description's insert path; a path that is not
 * empty marks the description as filed, and Remove walks it back. Node counts tell Remove when a
 * branch has no user left.
 */
#include "routing/ZBMIDITree.h"

#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <array>

namespace {

Poco::Logger& FrameworkLogger() {
    return v::GetLogger("v");
}

// Skips entries whose control has died; the counted references in the result keep control and
// description alive for the caller even if the route is removed meanwhile.
void Collect(const ZBMIDITreeNode& node, ZBMIDITree::Result& result) {
    for (const ZBMIDITreeNode::Entry& entry : node.entries) {
        if (ZBControl* control = entry.control.Get())
            result.emplace_back(ZBControl::Ptr(control, true), entry.description);
    }
}

// For note 60 with velocity 100 on channel 3 the keys are 112, 3, 60, 100; at the last level 100
// finds no child and the stored -1 does, so the route is collected once.
void Visit(const ZBMIDITreeNode& node, int level, int depth, const std::array<int32_t, 4>& keys,
           ZBMIDITree::Result& result) {
    if (level == depth) {
        Collect(node, result);
        return;
    }
    const int32_t key = keys[static_cast<size_t>(level)];
    // An arriving -1 takes the any-number branch only, so nothing is listed twice.
    if (key != ZBMIDITree::kAnyKey) {
        auto exact = node.children.find(key);
        if (exact != node.children.end())
            Visit(*exact->second, level + 1, depth, keys, result);
    }
    auto any = node.children.find(ZBMIDITree::kAnyKey);
    if (any != node.children.end())
        Visit(*any->second, level + 1, depth, keys, result);
}

} // namespace

// --- Nodes

ZBMIDITreeNode::~ZBMIDITreeNode() {
    // A description outlives its node when others hold it; an empty path lets it be filed again.
    for (Entry& entry : entries) {
        if (!entry.description.isNull())
            entry.description->GetInsertPath().clear();
    }
}

// --- Tree

ZBMIDITree::ZBMIDITree() : mRoot(new ZBMIDITreeNode()) {}

int ZBMIDITree::KeyDepth(int32_t kind) {
    // The status, the channel and the keys before the value slot, then the value's own level.
    const int slot = ZBMIDIMessageDesc::GetValueSlot(kind);
    return slot == 0 ? 0 : slot + 2;
}

int32_t ZBMIDITree::StatusKey(int32_t kind) {
    return kind == v::MIDIMessage::NOTE_OFF || kind == v::MIDIMessage::NOTE_ON ? kNoteKey : kind;
}

void ZBMIDITree::Insert(ZBMIDIMessageDesc* description, ZBControl* control) {
    if (description == nullptr)
        throw Poco::NullPointerException("ZBMIDITree::Insert");
    if (!description->GetInsertPath().empty()) {
        poco_debug(FrameworkLogger(), "ZBMIDITree::Insert: Trying to insert message that has insert path!");
        return;
    }
    if (control == nullptr)
        throw Poco::NullPointerException("ZBMIDITree::Insert");
    const v::MIDIMessage message = ZBControl::MakeMIDIMessage(*control, *description);
    const int depth = KeyDepth(message.GetType());
    if (depth == 0)
        return;
    std::array<int32_t, 4> keys{StatusKey(message.GetType()), message.GetChannel(), message.GetData1(),
                                message.GetData2()};
    // Slot 2 of a note overwrites keys[3], its data2; slot 1 of a pitch bend overwrites keys[2].
    // Either way the any-number key is the last level walked.
    keys[static_cast<size_t>(1 + ZBMIDIMessageDesc::GetValueSlot(message.GetType()))] = kAnyKey;

    ZBMIDITreeNode* node = mRoot.get();
    for (int level = 0; level < depth; ++level) {
        const int32_t key = keys[static_cast<size_t>(level)];
        // Recorded as filed, since the control may give another message by the time Remove needs
        // the keys.
        description->GetInsertPath().push_back(key);
        auto child = node->children.find(key);
        if (child != node->children.end()) {
            // A created node starts with count 1 for this description, so only nodes met on the
            // way are raised.
            ++child->second->count;
            node = child->second.get();
        } else {
            ZBMIDITreeNode::Ptr created(new ZBMIDITreeNode());
            ZBMIDITreeNode* next = created.get();
            node->children.emplace(key, std::move(created));
            node = next;
        }
    }
    node->entries.push_back(
        ZBMIDITreeNode::Entry{v::Link<ZBControl>(control), v::RefPtr<ZBMIDIMessageDesc>(description, true)});
}

ZBMIDITree::Result ZBMIDITree::Find(const v::MIDIMessage& message) const {
    Result result;
    Find(message, result);
    return result;
}

void ZBMIDITree::Find(const v::MIDIMessage& message, Result& result) const {
    const int depth = KeyDepth(message.GetType());
    if (depth == 0)
        return;
    const std::array<int32_t, 4> keys{StatusKey(message.GetType()), message.GetChannel(), message.GetData1(),
                                      message.GetData2()};
    Visit(*mRoot, 0, depth, keys, result);
}

void ZBMIDITree::Remove(ZBMIDIMessageDesc* description, ZBControl* control) {
    if (description == nullptr)
        throw Poco::NullPointerException("ZBMIDITree::Remove");
    const std::vector<int32_t> path = description->GetInsertPath();
    if (path.empty())
        return;
    description->GetInsertPath().clear();

    // The entry may hold the last other reference; this one lets the description outlive its
    // erasure.
    v::RefPtr<ZBMIDIMessageDesc> keep(description, true);
    ZBMIDITreeNode* node = mRoot.get();
    for (const int32_t key : path) {
        auto child = node->children.find(key);
        if (child == node->children.end())
            return;
        // At zero no other description runs through this node, so erasing it drops the whole
        // branch with the entry and nothing below needs a visit.
        if (--child->second->count <= 0) {
            node->children.erase(child);
            return;
        }
        node = child->second.get();
    }
    if (node == mRoot.get())
        return;
    // The entry of exactly this (control, description): one control may file several
    // descriptions under one key path, and each must take out its own.
    auto& entries = node->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ZBMIDITreeNode::Entry& entry) {
        return entry.description.get() == description && entry.control.Get() == control;
    });
    // Falls back to the description alone when the control's link has emptied or another control
    // was passed.
    if (it == entries.end()) {
        it = std::find_if(entries.begin(), entries.end(), [&](const ZBMIDITreeNode::Entry& entry) {
            return entry.description.get() == description;
        });
    }
    if (it != entries.end())
        entries.erase(it);
}

void ZBMIDITree::Clear() {
    // Taken out first, so the nodes are released after the root no longer reaches them.
    std::unordered_map<int32_t, ZBMIDITreeNode::Ptr> children;
    children.swap(mRoot->children);
    std::vector<ZBMIDITreeNode::Entry> entries;
    entries.swap(mRoot->entries);
    // The root stays, so its destructor does not do this for its own entries; the paths below are
    // emptied as children goes out of scope.
    for (ZBMIDITreeNode::Entry& entry : entries) {
        if (!entry.description.isNull())
            entry.description->GetInsertPath().clear();
    }
}

size_t ZBMIDITree::GetNodeCount() const {
    size_t count = 0;
    std::vector<const ZBMIDITreeNode*> stack{mRoot.get()};
    while (!stack.empty()) {
        const ZBMIDITreeNode* node = stack.back();
        stack.pop_back();
        if (!node->entries.empty())
            ++count;
        for (const auto& child : node->children)
            stack.push_back(child.second.get());
    }
    return count;
}
