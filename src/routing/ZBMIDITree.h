#pragma once

#include "model/ZBControl.h"
#include "model/ZBMIDIMessageDesc.h"
#include "v_base/v_RefCounted.h"
#include "v_events/v_Link.h"
#include "v_midi/v_MIDIMessage.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

/// One node of the MIDI key tree: the descriptions whose key path ends here, the next keys below,
/// and how many inserted descriptions run through or end at this node.
struct ZBMIDITreeNode : v::RefCounted {
    using Ptr = v::RefPtr<ZBMIDITreeNode>;
    /// The control is held weakly: a control destroyed while its route is filed is skipped.
    struct Entry {
        v::Link<ZBControl> control;
        v::RefPtr<ZBMIDIMessageDesc> description;
    };

    ZBMIDITreeNode() = default;
    ZBMIDITreeNode(const ZBMIDITreeNode&) = delete;
    ZBMIDITreeNode& operator=(const ZBMIDITreeNode&) = delete;
    /// Empties the insert path of every description held here, then releases the subtree.
    ~ZBMIDITreeNode() override;

    std::vector<Entry> entries;
    std::unordered_map<int32_t, Ptr> children;
    int32_t count = 1;
};

/// The MIDI descriptions of a document filed by the message each gives for its control: the
/// status (note-off and note-on share the key 112), the channel and, for note and controller
/// kinds, data1. The byte that carries the value is stored as -1 and matches any number.
class ZBMIDITree {
public:
    /// A found route; both members are counted references.
    using Pair = std::pair<ZBControl::Ptr, v::RefPtr<ZBMIDIMessageDesc>>;
    using Result = std::vector<Pair>;

    /// The stored key of the value-carrying byte.
    static constexpr int32_t kAnyKey = -1;
    /// The shared status key of NOTE_OFF and NOTE_ON.
    static constexpr int32_t kNoteKey = 112;

    ZBMIDITree();
    ZBMIDITree(const ZBMIDITree&) = delete;
    ZBMIDITree& operator=(const ZBMIDITree&) = delete;

    /// Files the description under the key path of the message it gives for the control. Refused
    /// (logged) for a description that is filed already; kinds without keys are not filed.
    void Insert(ZBMIDIMessageDesc* description, ZBControl* control);
    /// The routes an arriving message reaches: at each level the exact key before -1, within a
    /// node in insertion order.
    Result Find(const v::MIDIMessage& message) const;
    /// The same, appended to a list the caller reuses.
    void Find(const v::MIDIMessage& message, Result& result) const;
    /// Takes the description out by its insert path and prunes nodes no longer used.
    void Remove(ZBMIDIMessageDesc* description, ZBControl* control);
    /// Empties the root; every description that was filed forgets its insert path.
    void Clear();

    const ZBMIDITreeNode& GetRoot() const { return *mRoot; }
    /// The number of nodes that hold routes (distinct filed key paths).
    size_t GetNodeCount() const;

    /// Key levels of a kind: 4 for NOTE_OFF, NOTE_ON, POLYPRESSURE, CONTROLCHANGE; 3 for
    /// PROGRAMCHANGE, CHANNELPRESSURE, PITCHBEND, SONGSELECT; 0 for every other kind.
    static int KeyDepth(int32_t kind);
    /// The level-0 key of a kind.
    static int32_t StatusKey(int32_t kind);

private:
    ZBMIDITreeNode::Ptr mRoot;
};
