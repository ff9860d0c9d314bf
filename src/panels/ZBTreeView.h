#pragma once

// A scrollable tree of labelled nodes with expand buttons, a highlighted selection and one click
// event. The widget knows nothing of what its nodes stand for: owners keep their data in each
// node's property map and decide the selection themselves from the click event, which the tree
// raises on the release that ends a click and never acts on beyond toggling a node on a plain
// double click. Nodes belong to the view tree (a node to its parent's children container, a
// top-level node to the content view); the selection holds links that empty when a node dies.
// Every row is 20 units high; every second row, from the second, lies on a grey stripe that runs
// on below the last node. Main thread only; nothing here fails (a null or unselectable node, or
// a click on no node, is ignored).

#include "v/v_Event.h"
#include "v/v_Link.h"
#include "v/v_Pointer.h"
#include "v/v_Rectangle.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace v {
class GUIButton;
class GUILabel;
class GUIScrollPanel;
class GUIStandardIcon;
} // namespace v

class ZBTreeView;

class ZBTreeViewNode : public v::GUIView, public v::LinkTarget<ZBTreeViewNode> {
public:
    using Ptr = v::RefPtr<ZBTreeViewNode>;

    static constexpr float kRowHeight = 20.0f;
    static constexpr float kExpandButtonSize = 15.0f;

    /// An expanded, selectable node labelled "Node" without children.
    ZBTreeViewNode();
    ~ZBTreeViewNode() override;

    // --- Children

    /// A new node appended to the children.
    ZBTreeViewNode* AddChild(const std::string& text);
    /// A new node placed at the index among the children; appended when the index is past the end.
    ZBTreeViewNode* InsertChild(const std::string& text, std::size_t index);
    /// Removes that child with its subtree (nothing past the end), then lets the nearest tree view
    /// drop the selection links that died with it.
    void RemoveChildAt(std::size_t index);
    std::size_t GetChildNodeCount() const;
    ZBTreeViewNode* GetChildNode(std::size_t index) const;

    // --- State

    /// Children made when first needed: until the first expansion (or MakeChildren) the node
    /// counts as having children and shows the closed expand button; the maker then runs once,
    /// adding the children.
    void SetChildrenMaker(std::function<void(ZBTreeViewNode&)> maker);
    /// Runs a pending maker now; nothing without one.
    void MakeChildren();
    /// Whether the node has children, or a maker that has not run yet.
    bool HasChildren() const;
    bool HasPendingChildren() const { return static_cast<bool>(mMaker); }
    /// Shows or hides the children container; showing runs a pending maker first.
    void SetExpanded(bool expanded);
    bool IsExpanded() const;
    /// A node that is not selectable is never hit by clicks nor selected.
    void SetSelectable(bool selectable) { mSelectable = selectable; }
    bool IsSelectable() const { return mSelectable; }
    void SetText(const std::string& text);
    const std::string& GetText() const;

    /// The node's own line (expand button and label), its expand button, label and the container
    /// of its children.
    v::GUIView* GetRow() const { return mRow; }
    v::GUIButton* GetExpandButton() const { return mExpandButton; }
    v::GUILabel* GetLabel() const { return mLabel; }
    v::GUIView* GetChildrenView() const { return mChildren; }

    /// Enables the expand button and shows the icon of the expanded state while the node has
    /// children; without children the button is disabled and shows no icon.
    void OnLayout() override;

    /// The node whose row spans the vertical position y (in the space this node's frame lives in):
    /// this node, or one in its visible subtree, children in order, first hit first; null when none.
    ZBTreeViewNode* NodeAt(float y);

private:
    bool OnExpandButton(void* sender, bool& down);

    bool mSelectable = true;
    std::function<void(ZBTreeViewNode&)> mMaker;
    v::GUIPart<v::GUIView> mRow;
    v::GUIPart<v::GUIView> mChildren;
    v::GUIPart<v::GUIButton> mExpandButton;
    v::GUIPart<v::GUIStandardIcon> mIconOpen;
    v::GUIPart<v::GUIStandardIcon> mIconClosed;
    v::GUIPart<v::GUILabel> mLabel;
};

/// The view that holds the top-level nodes inside the tree's scroll panel; it hands every release
/// to its tree view and draws nothing of its own.
class ZBTreeViewContentView : public v::GUIView {
public:
    explicit ZBTreeViewContentView(ZBTreeView* tree);
    ~ZBTreeViewContentView() override;

    void OnPointers(const std::vector<v::Pointer>& pointers) override;
    void DrawContent(v::Graphics2D& g) override;

private:
    v::GUIViewLink<ZBTreeView> mTree;
};

class ZBTreeView : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBTreeView>;

    /// What a click hit.
    struct EventData {
        /// The release that ended the click.
        v::Pointer pointer;
        bool ctrl = false;
        bool shift = false;
        /// Not owned; alive while the handlers run.
        ZBTreeViewNode* node = nullptr;
    };

    /// The row colour of a selected node.
    static const v::ColorRGBA kSelectionColour;
    /// The colour of the stripes behind every second row.
    static const v::ColorRGBA kStripeColour;

    ZBTreeView();
    ~ZBTreeView() override;

    /// Raised with the tree view as sender for every release that hits a selectable node; not bound
    /// to a queue.
    v::Event<EventData> Clicked;

    // --- Nodes

    /// A new node appended at the top level.
    ZBTreeViewNode* AddNode(const std::string& text);
    std::size_t GetNodeCount() const;
    ZBTreeViewNode* GetNode(std::size_t index) const;
    /// Clears the selection and removes every node.
    void Clear();

    // --- Selection

    /// Resets the row of every selected node to transparent and empties the selection.
    void ClearSelection();
    /// Appends the node to the selection (null or unselectable: nothing); with expandAncestors every
    /// ancestor node shows its children first; with scroll the node's row is scrolled into view now
    /// and once more after the next layout.
    void SelectNode(ZBTreeViewNode* node, bool scroll, bool expandAncestors);
    /// Paints the row of every live selected node and drops the links whose node has died.
    void UpdateSelection();
    /// Scrolls so that the whole row of the most recently selected node shows, when that node is
    /// alive and visible.
    void ScrollToSelection();
    /// The live selected nodes, oldest first.
    std::vector<ZBTreeViewNode*> GetSelection() const;

    // --- Pointer and drawing

    /// Decides a click from its release: hit-tests the nodes by the vertical position, toggles a
    /// node with children on a plain double click of the left button and raises Clicked.
    void HandleClick(const v::Pointer& pointer);
    void OnLayout() override;
    /// The stripes, under the nodes.
    void DrawContent(v::Graphics2D& g) override;
    /// The stripes' rectangles in the space the tree's frame lives in: one row high, from the second
    /// row on every second row, down to the larger of the view's and the content's bottom.
    std::vector<v::Rectangle<float>> GetStripes() const;

    v::GUIScrollPanel* GetScrollPanel() const { return mScrollPanel; }
    v::GUIView* GetContentView() const { return mContent; }

private:
    std::vector<v::Link<ZBTreeViewNode>> mSelection;
    v::GUIPart<v::GUIScrollPanel> mScrollPanel;
    v::GUIPart<ZBTreeViewContentView> mContent;
    bool mScrollPending = false;
};
