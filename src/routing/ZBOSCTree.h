#pragma once

#include "model/ZBControl.h"
#include "model/ZBOSCMessageDesc.h"
#include "v_base/v_RefCounted.h"
#include "v_events/v_Link.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/// Hash of text keys that also takes string views, so lookups need no copy of the segment.
struct ZBTextKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

/// One node of the OSC address tree: the descriptions whose address ends here, the next
/// segments below, and how many inserted descriptions run through or end at this node.
struct ZBOSCTreeNode : v::RefCounted {
    using Ptr = v::RefPtr<ZBOSCTreeNode>;
    /// The control is held weakly: a control destroyed while its route is filed is skipped.
    struct Entry {
        v::Link<ZBControl> control;
        v::RefPtr<ZBOSCMessageDesc> description;
    };
    using ChildMap = std::unordered_map<std::string, Ptr, ZBTextKeyHash, std::equal_to<>>;

    ZBOSCTreeNode() = default;
    ZBOSCTreeNode(const ZBOSCTreeNode&) = delete;
    ZBOSCTreeNode& operator=(const ZBOSCTreeNode&) = delete;
    /// Empties the insert path of every description held here, then releases the subtree (without
    /// recursion, so an address of any depth is safe).
    ~ZBOSCTreeNode() override;

    std::vector<Entry> entries;
    ChildMap children;
    int32_t count = 1;
};

/// The OSC descriptions of a document filed by the concrete address each gives for its control.
/// Stored addresses never hold wildcards; an arriving address may, segment by segment, as glob
/// patterns ('*', '?', '[set]', '[!set]', '\' escapes; '{' and ',' are ordinary characters).
class ZBOSCTree {
public:
    /// A found route; both members are counted references, so they outlive changes that scripts
    /// make to the document while the route is applied.
    using Pair = std::pair<ZBControl::Ptr, v::RefPtr<ZBOSCMessageDesc>>;
    using Result = std::vector<Pair>;

    ZBOSCTree();
    ZBOSCTree(const ZBOSCTree&) = delete;
    ZBOSCTree& operator=(const ZBOSCTree&) = delete;

    /// Files the description under the address it gives for the control. Refused (logged) for a
    /// description that is filed already and for an address with wildcards. An address without
    /// segments ("" or "/") is not filed and leaves the insert path empty.
    void Insert(ZBOSCMessageDesc* description, ZBControl* control);
    /// The routes an arriving address reaches: depth first, in insertion order within a node.
    /// Empty for an address without segments.
    Result Find(std::string_view address) const;
    /// The same, appended to a list the caller reuses.
    void Find(std::string_view address, Result& result) const;
    /// Takes the description out by its insert path and prunes nodes no longer used.
    void Remove(ZBOSCMessageDesc* description, ZBControl* control);
    /// A new empty root; every description that was filed forgets its insert path.
    void Clear();

    const ZBOSCTreeNode& GetRoot() const { return *mRoot; }
    /// The number of nodes that hold routes (distinct filed addresses).
    size_t GetNodeCount() const;

    /// The concrete address of a description for a control: its path parts written as text.
    static std::string MakeAddress(const ZBControl& control, const ZBOSCMessageDesc& description);
    /// The wildcard test: a text passes when it holds '*', '?' or '[' and no line feed.
    static bool IsWildcard(std::string_view text);
    /// Matches one key against a glob pattern, by UTF-8 characters and case-sensitively. A
    /// pattern with an unclosed '[' or a trailing '\' matches nothing.
    static bool GlobMatch(std::string_view pattern, std::string_view text);

private:
    ZBOSCTreeNode::Ptr mRoot;
};
