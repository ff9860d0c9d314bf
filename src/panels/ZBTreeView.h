#pragma once

// A scrollable tree of labelled nodes with expand buttons, a highlighted selection and one click
// event. The nodes are a model of their own: the widget makes row views only for the nodes whose
// rows lie in the visible part of the scroll area and a few rows either side, and recycles them
// as the view scrolls, resizes or the nodes change, so a tree of ten thousand nodes makes about
// as many views as one of forty. A row view is bound to its node when it is placed: it reads the
// node's text, expand state and selection then, and the owner's binder adds what it shows beside
// the label. The widget knows nothing of what its nodes stand for: owners keep their data in each
// node's property map and decide the selection themselves from the click event, which the tree
// raises on the release that ends a click and never acts on beyond toggling a node on a plain
// double click. Nodes belong to their parent node (a top-level node to the tree view); the
// selection is kept by node and holds links that empty when a node dies. Every row is 20 units
// high; every second row, from the second, lies on a grey stripe that runs on below the last
// node. Main thread only; nothing here fails (a null or unselectable node, or a click on no node,
// is ignored).

#include "v_base/v_Rectangle.h"
#include "v_base/v_RefCounted.h"
#include "v_display/v_Pointer.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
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
class ZBTreeViewRow;

class ZBTreeViewNode : public v::RefCounted, public v::LinkTarget<ZBTreeViewNode> {
public:
    using Ptr = v::RefPtr<ZBTreeViewNode>;

    static constexpr float kRowHeight = 20.0f;
    static constexpr float kExpandButtonSize = 15.0f;

    /// An expanded, selectable node labelled "Node" without children.
    ZBTreeViewNode();
    ~ZBTreeViewNode() override;

    /// Free-form data of the node's owner; keys compared byte for byte.
    v::GUIView::PropertyMap Properties;

    // --- Children

    /// A new node appended to the children.
    ZBTreeViewNode* AddChild(const std::string& text);
    /// A new node placed at the index among the children; appended when the index is past the end.
    ZBTreeViewNode* InsertChild(const std::string& text, std::size_t index);
    /// Removes that child with its subtree (nothing past the end); its nodes leave the selection.
    void RemoveChildAt(std::size_t index);
    std::size_t GetChildNodeCount() const { return mChildren.size(); }
    ZBTreeViewNode* GetChildNode(std::size_t index) const;
    /// The child's position among the children, or -1.
    int IndexOfChild(const ZBTreeViewNode* child) const;
    /// Puts the children in the given order, which must hold each child exactly once; any other
    /// sequence changes nothing and answers false.
    bool ReorderChildren(const std::vector<ZBTreeViewNode*>& order);
    /// The node whose children hold this one, or null for a top-level node or one taken out.
    ZBTreeViewNode* GetParentNode() const { return mParent; }
    /// The tree view the node belongs to, or null while it is outside one.
    ZBTreeView* GetTree() const;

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
    /// Shows or hides the children's rows; showing runs a pending maker first.
    void SetExpanded(bool expanded);
    bool IsExpanded() const { return mExpanded; }
    /// A node that is not selectable is never hit by clicks nor selected.
    void SetSelectable(bool selectable) { mSelectable = selectable; }
    bool IsSelectable() const { return mSelectable; }
    void SetText(const std::string& text);
    const std::string& GetText() const { return mText; }
    /// Whether the node is in its tree's selection.
    bool IsSelected() const { return mSelected; }
    /// Whether the node has a row in its tree: it belongs to one and every ancestor is expanded.
    bool IsShown() const;

    /// The row view bound to the node while its row lies in or near the visible part of the tree,
    /// else null; ZBTreeView::ScrollToNode brings it there.
    ZBTreeViewRow* GetRow() const;

private:
    friend class ZBTreeView;
    friend class ZBTreeViewRow;

    /// Tells the tree the rows are to be placed again.
    void Changed();
    /// Takes the subtree's nodes out of the selection.
    void Deselect();

    std::string mText{"Node"};
    bool mSelectable = true;
    bool mExpanded = true;
    bool mSelected = false;
    ZBTreeViewNode* mParent = nullptr;
    std::vector<Ptr> mChildren;
    std::function<void(ZBTreeViewNode&)> mMaker;
    /// Set on top-level nodes only.
    v::GUIViewLink<ZBTreeView> mTree;
    v::GUIViewLink<ZBTreeViewRow> mRow;
    /// The node's position among the visible rows and among its siblings when the rows were last
    /// placed; hints that are checked before use.
    std::size_t mRowIndex = 0;
    std::size_t mSiblingIndex = 0;
};

/// The view of one row: expand button and label, and whatever the owner's binder adds after them.
/// Made and recycled by the tree view, bound to one node at a time.
class ZBTreeViewRow : public v::GUIView {
public:
    ZBTreeViewRow();
    ~ZBTreeViewRow() override;

    /// The node the row shows, or null while it is unbound or the node has died.
    ZBTreeViewNode* GetNode() const { return mNode.Get(); }
    v::GUIButton* GetExpandButton() const { return mExpandButton; }
    v::GUILabel* GetLabel() const { return mLabel; }

private:
    friend class ZBTreeView;

    /// Reads the node's text, expand state and selection.
    void Show(ZBTreeViewNode* node);
    bool OnExpandButton(void* sender, bool& down);

    v::Link<ZBTreeViewNode> mNode;
    v::GUIPart<v::GUIButton> mExpandButton;
    v::GUIPart<v::GUIStandardIcon> mIconOpen;
    v::GUIPart<v::GUIStandardIcon> mIconClosed;
    v::GUIPart<v::GUILabel> mLabel;
    /// The expand button's presses.
    v::Subscription mExpanding;
};

/// The view that holds the row views inside the tree's scroll panel, as tall as all rows together;
/// it hands every release to its tree view and draws nothing of its own.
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

    /// Called whenever a row view is bound to a node, after the tree has shown the node's own
    /// state, so that the owner can show what the node stands for beside the label.
    using RowBinder = std::function<void(ZBTreeViewNode& node, ZBTreeViewRow& row)>;

    /// The row colour of a selected node.
    static const v::ColorRGBA kSelectionColour;
    /// The colour of the stripes behind every second row.
    static const v::ColorRGBA kStripeColour;
    /// Rows made beyond each edge of the visible part, so that a scroll step shows made rows.
    static constexpr std::size_t kMarginRows = 4;

    ZBTreeView();
    ~ZBTreeView() override;

    /// Raised with the tree view as sender for every release that hits a selectable node; not bound
    /// to a queue.
    v::Event<EventData> Clicked;

    // --- Nodes

    /// A new node appended at the top level.
    ZBTreeViewNode* AddNode(const std::string& text);
    std::size_t GetNodeCount() const { return mNodes.size(); }
    ZBTreeViewNode* GetNode(std::size_t index) const;
    /// Clears the selection, removes every node and lets go of every row view.
    void Clear();
    void SetRowBinder(RowBinder binder);
    /// Binds the node's row view again when it has one, so that it shows the node and what it
    /// stands for as they are now.
    void RefreshRow(ZBTreeViewNode* node);

    // --- Rows

    /// Places the row views for the visible part now when the nodes or the scroll changed since.
    void UpdateRows();
    /// The nodes that have rows, top to bottom (every node whose ancestors are all expanded).
    std::size_t GetRowCount();
    /// Scrolls just far enough that the whole row of the node shows, when it has one, and binds the
    /// rows there; the node's row view, or null.
    ZBTreeViewRow* ScrollToNode(ZBTreeViewNode* node);
    /// The row views that are bound to nodes now.
    std::size_t GetBoundRowCount() const;

    // --- Selection

    /// Resets the row of every selected node to transparent and empties the selection.
    void ClearSelection();
    /// Appends the node to the selection (null or unselectable: nothing); with expandAncestors every
    /// ancestor node shows its children first; with scroll the node's row is scrolled into view now
    /// and once more after the next layout.
    void SelectNode(ZBTreeViewNode* node, bool scroll, bool expandAncestors);
    /// Paints the row of every live selected node and drops the links whose node has died or left.
    void UpdateSelection();
    /// Scrolls so that the whole row of the most recently selected node shows, when that node is
    /// alive and has a row.
    void ScrollToSelection();
    /// The live selected nodes, oldest first.
    std::vector<ZBTreeViewNode*> GetSelection() const;

    // --- Pointer and drawing

    /// Decides a click from its release: finds the row by the vertical position, toggles a node
    /// with children on a plain double click of the left button and raises Clicked.
    void HandleClick(const v::Pointer& pointer);
    /// Places the rows.
    void OnLayout() override;
    /// The stripes, under the nodes.
    void DrawContent(v::Graphics2D& g) override;
    /// The stripes' rectangles in the space the tree's frame lives in: one row high, from the second
    /// row on every second row, those that reach into the view down to its bottom.
    std::vector<v::Rectangle<float>> GetStripes() const;

    v::GUIScrollPanel* GetScrollPanel() const { return mScrollPanel; }
    v::GUIView* GetContentView() const { return mContent; }

private:
    friend class ZBTreeViewNode;

    struct Line {
        ZBTreeViewNode* node;
        int depth;
    };

    /// A node changed the rows there are.
    void NodesChanged();
    /// The rows from the nodes when they changed.
    void Flatten();
    void Bind(ZBTreeViewRow* row, const Line& line, std::size_t index);

    std::vector<ZBTreeViewNode::Ptr> mNodes;
    /// Every node that has a row, top to bottom; read only while mFlatValid.
    std::vector<Line> mLines;
    bool mFlatValid = true;
    bool mRowsValid = true;
    /// The scrolled top, the width and the height the rows were placed for (x unused).
    v::Rectangle<float> mPlaced{0.0f, 0.0f, 0.0f, 0.0f};
    /// Made row views: bound ones and the spare ones, hidden.
    std::vector<v::GUIPart<ZBTreeViewRow>> mRowViews;
    RowBinder mBinder;
    std::vector<v::Link<ZBTreeViewNode>> mSelection;
    v::GUIPart<v::GUIScrollPanel> mScrollPanel;
    v::GUIPart<ZBTreeViewContentView> mContent;
    bool mScrollPending = false;
};
