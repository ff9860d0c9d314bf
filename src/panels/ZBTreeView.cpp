/*
 * A tree control that makes row views just for the lines near the visible part. Nodes own their
 * children; a change to them reaches NodesChanged, which marks the flat line list and the placed
 * rows stale and asks for a layout. In that layout UpdateRows lets Flatten rebuild mLines, the
 * depth-first list of nodes whose ancestors are all open, and binds row views to the slice in
 * view, reusing old ones. Node and row link to each other, and a pair counts only while both ends
 * agree. A click is turned into a line by its height and passed on through Clicked, without
 * selecting anything.
 */
#include "panels/ZBTreeView.h"

#include "v_display/v_Shortcut.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

/// The flag that keeps a click from taking the keyboard focus away.
constexpr int kClickFocusFlag = v::GUIViewFlag::USER_17;
// Two row heights, so a stripe one row high covers every second row.
constexpr float kStripeSpacing = 2.0f * ZBTreeViewNode::kRowHeight;
/// A row's left edge in the content at depth 0, and the indent of each level below.
constexpr float kRowLeft = 5.0f;
constexpr float kIndent = 18.0f;
/// Between a row's right edge and the content's.
constexpr float kRowRight = 2.0f;

v::GUILayout* MakeLayout(v::GUILayout* layout, const v::GUIInsets& padding) {
    layout->SetPadding(padding);
    return layout;
}

v::GUIStandardIcon* AddIcon(v::GUIView& button, int32_t type, float w, float h, const char* name) {
    auto& icon = button.Add<v::GUIStandardIcon>(type);
    icon.SetName(name);
    icon.SetSize(w, h);
    icon.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    icon.SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::CENTER);
    // Hidden until Show picks the icon that fits the node.
    icon.SetVisible(false);
    return &icon;
}

} // namespace

// --- ZBTreeViewNode

ZBTreeViewNode::ZBTreeViewNode() = default;

ZBTreeViewNode::~ZBTreeViewNode() {
    // The children outlive no parent: held ones are taken out.
    for (Ptr& child : mChildren)
        child->mParent = nullptr;
}

ZBTreeViewNode* ZBTreeViewNode::AddChild(const std::string& text) {
    return InsertChild(text, mChildren.size());
}

// An index past the end appends: with 3 children, index 10 becomes 3. The returned pointer is a
// plain one; the parent's list owns the node.
ZBTreeViewNode* ZBTreeViewNode::InsertChild(const std::string& text, std::size_t index) {
    Ptr node(new ZBTreeViewNode(), false);
    node->mText = text;
    node->mParent = this;
    // Taken before the move below, which empties node.
    ZBTreeViewNode* added = node.get();
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(std::min(index, mChildren.size())),
                     std::move(node));
    Changed();
    return added;
}

void ZBTreeViewNode::RemoveChildAt(std::size_t index) {
    if (index >= mChildren.size())
        return;
    // mLines holds plain node pointers, so it is marked stale before a node can go away.
    Changed();
    // Keeps the child alive past the erase. If someone else holds it too, it lives on as the top
    // of a detached subtree, for which GetTree gives null.
    Ptr child = mChildren[index];
    child->Deselect();
    child->mParent = nullptr;
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
}

ZBTreeViewNode* ZBTreeViewNode::GetChildNode(std::size_t index) const {
    return index < mChildren.size() ? const_cast<ZBTreeViewNode*>(mChildren[index].get()) : nullptr;
}

// The cached mSiblingIndex is written by Flatten and can be out of date after an insert or a
// removal, so it is checked against the list before it is believed. Example: A, B, C are cached as
// 0, 1, 2; once A is removed, C's 2 is past the end and the search finds it at 1.
int ZBTreeViewNode::IndexOfChild(const ZBTreeViewNode* child) const {
    if (child == nullptr || child->mParent != this)
        return -1;
    if (child->mSiblingIndex < mChildren.size() && mChildren[child->mSiblingIndex].get() == child)
        return static_cast<int>(child->mSiblingIndex);
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

// The order must name each child exactly once. Equal sizes, the parent check and the set prove
// that together: for children A and B, the order A, A fails at the second insert. All checks come
// before the first change, so false means nothing was touched.
bool ZBTreeViewNode::ReorderChildren(const std::vector<ZBTreeViewNode*>& order) {
    if (order.size() != mChildren.size())
        return false;
    std::unordered_set<const ZBTreeViewNode*> seen;
    seen.reserve(order.size());
    for (const ZBTreeViewNode* node : order)
        if (node == nullptr || node->mParent != this || !seen.insert(node).second)
            return false;
    std::vector<Ptr> children;
    children.reserve(order.size());
    // The new list takes its own references, so the nodes survive when the old list is released on
    // return.
    for (ZBTreeViewNode* node : order)
        children.emplace_back(node, true);
    mChildren.swap(children);
    Changed();
    return true;
}

// Only top-level nodes carry mTree, so the walk goes up to the root first. A root that is in no
// tree gives null.
ZBTreeView* ZBTreeViewNode::GetTree() const {
    const ZBTreeViewNode* top = this;
    while (top->mParent != nullptr)
        top = top->mParent;
    return top->mTree.Get();
}

void ZBTreeViewNode::SetChildrenMaker(std::function<void(ZBTreeViewNode&)> maker) {
    mMaker = std::move(maker);
    // HasChildren also counts a waiting maker, so the row may gain or lose its expand icon.
    Changed();
}

void ZBTreeViewNode::MakeChildren() {
    if (!mMaker)
        return;
    // Taken out first: the maker runs once, also when it adds nothing.
    const std::function<void(ZBTreeViewNode&)> maker = std::move(mMaker);
    mMaker = nullptr;
    maker(*this);
    // Needed even when the maker added nothing: HasChildren may have turned from true to false.
    Changed();
}

bool ZBTreeViewNode::HasChildren() const {
    return !mChildren.empty() || static_cast<bool>(mMaker);
}

void ZBTreeViewNode::SetExpanded(bool expanded) {
    // Comes before the comparison below, so a maker set on a node that is already open still runs
    // on the next SetExpanded(true).
    if (expanded)
        MakeChildren();
    if (expanded == mExpanded)
        return;
    mExpanded = expanded;
    Changed();
}

// The text moves no lines, so the tree is not marked as changed. A node without a row gets its
// text into a label when Show binds it.
void ZBTreeViewNode::SetText(const std::string& text) {
    if (text == mText)
        return;
    mText = text;
    if (ZBTreeViewRow* row = GetRow())
        row->GetLabel()->SetText(text);
}

// True when the node has a line in the tree, even one scrolled out of view. Its own expanded state
// does not matter, only that of its ancestors.
bool ZBTreeViewNode::IsShown() const {
    const ZBTreeViewNode* top = this;
    for (; top->mParent != nullptr; top = top->mParent)
        if (!top->mParent->mExpanded)
            return false;
    return top->mTree.Get() != nullptr;
}

// mRow is not cleared when a row view is given to another node, so the row is asked whether it
// still stands for this one.
ZBTreeViewRow* ZBTreeViewNode::GetRow() const {
    ZBTreeViewRow* row = mRow.Get();
    return row != nullptr && row->GetNode() == this ? row : nullptr;
}

void ZBTreeViewNode::Changed() {
    if (ZBTreeView* tree = GetTree())
        tree->NodesChanged();
}

// Goes through the whole subtree, closed branches included. The entries in the tree's mSelection
// stay; GetSelection passes over them and UpdateSelection drops them.
void ZBTreeViewNode::Deselect() {
    if (mSelected) {
        mSelected = false;
        if (ZBTreeViewRow* row = GetRow())
            row->SetBackgroundColor(v::ColorRGBA::transparent);
    }
    for (Ptr& child : mChildren)
        child->Deselect();
}

// --- ZBTreeViewRow

ZBTreeViewRow::ZBTreeViewRow() {
    SetName("row");
    SetFlag(kClickFocusFlag, false);
    SetFlag(v::GUIViewFlag::ROUNDED, true);
    SetBackgroundColor(v::ColorRGBA::transparent);
    v::GUILayout* rowLayout = MakeLayout(new v::GUILayoutHorizontal(), {0.0f, 0.0f, 0.0f, 5.0f});
    rowLayout->SetDefaultAlignment({v::GUIAlign::START, v::GUIAlign::CENTER});
    rowLayout->SetDefaultSizing({v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
    rowLayout->SetSpacing(1.0f, 1.0f);
    SetLayout(rowLayout);

    // The row is not linked yet: the sizes below are unscaled ones.
    mExpandButton = &Add<v::GUIButton>();
    mExpandButton->SetName("expand");
    mExpandButton->SetSize(ZBTreeViewNode::kExpandButtonSize, ZBTreeViewNode::kExpandButtonSize);
    mExpandButton->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mExpandButton->SetFlag(v::GUIViewFlag::SHADING, false);
    mExpandButton->SetFlag(v::GUIViewFlag::HOVER_COLOR, false);
    mExpandButton->SetBackgroundOff(v::ColorRGBA::transparent);
    mExpandButton->SetBackgroundOn(v::ColorRGBA::transparent);
    mExpandButton->UpdateColors();
    mExpanding = mExpandButton->Pressed.Connect(this, &ZBTreeViewRow::OnExpandButton);
    mIconClosed = AddIcon(*mExpandButton, v::GUIStandardIcon::TRIANGLE_RIGHT, 4.0f, 5.0f, "iconClosed");
    mIconOpen = AddIcon(*mExpandButton, v::GUIStandardIcon::TRIANGLE_DOWN, 5.0f, 4.0f, "iconOpen");

    mLabel = &Add<v::GUILabel>("Node");
    mLabel->SetName("label");
    mLabel->SetBackgroundColor(v::ColorRGBA::transparent);
    mLabel->SetAutoWidth(true);
}

ZBTreeViewRow::~ZBTreeViewRow() = default;

// Sets both ends of the link, then writes the text, icons and background anew, because the view
// may have shown a different node before.
void ZBTreeViewRow::Show(ZBTreeViewNode* node) {
    mNode.Set(node);
    if (node == nullptr)
        return;
    node->mRow.Set(this);
    mLabel->SetText(node->GetText());
    const bool hasChildren = node->HasChildren();
    // For a node without children the button stays in place and just loses its icons, so labels of
    // one depth line up.
    mExpandButton->SetEnabled(hasChildren);
    mIconOpen->SetVisible(hasChildren && node->IsExpanded());
    mIconClosed->SetVisible(hasChildren && !node->IsExpanded());
    SetBackgroundColor(node->IsSelected() ? ZBTreeView::kSelectionColour : v::ColorRGBA::transparent);
}

// Acts when the press ends, not when it starts. The node is toggled, not the icons: those follow
// when the next layout binds the row.
bool ZBTreeViewRow::OnExpandButton(void* /*sender*/, bool& down) {
    ZBTreeViewNode* node = mNode.Get();
    if (!down && node != nullptr && node->HasChildren())
        node->SetExpanded(!node->IsExpanded());
    return false;
}

// --- ZBTreeViewContentView

ZBTreeViewContentView::ZBTreeViewContentView(ZBTreeView* tree) : mTree(tree) {
    SetFlag(kClickFocusFlag, false);
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    SetBackgroundColor(v::ColorRGBA::transparent);
    // As tall as the rows: the tree sets the height, and places the row views itself.
    SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    SetHeight(0.0f);
}

ZBTreeViewContentView::~ZBTreeViewContentView() = default;

void ZBTreeViewContentView::OnPointers(const std::vector<v::Pointer>& pointers) {
    for (const v::Pointer& pointer : pointers) {
        // Looked up again for each pointer, as a Clicked handler run for the one before may have
        // taken the tree away.
        ZBTreeView* tree = mTree.Get();
        if (tree != nullptr && pointer.phase == v::Pointer::UP)
            tree->HandleClick(pointer);
    }
}

// The stripes are painted by ZBTreeView::DrawContent.
void ZBTreeViewContentView::DrawContent(v::Graphics2D& /*g*/) {}

// --- ZBTreeView

const v::ColorRGBA ZBTreeView::kSelectionColour{0.4f, 0.4f, 0.0f, 0.85f};
const v::ColorRGBA ZBTreeView::kStripeColour{0.25f, 0.25f, 0.25f, 1.0f};

ZBTreeView::ZBTreeView() {
    SetFlag(kClickFocusFlag, false);
    SetFlag(v::GUIViewFlag::CLIP, true);
    auto* layout = new v::GUILayoutStack();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);

    mScrollPanel = &Add<v::GUIScrollPanel>();
    mScrollPanel->SetScrollbarPolicy(0, 2);

    v::RefPtr<ZBTreeViewContentView> content(new ZBTreeViewContentView(this));
    mContent = content.get();
    mScrollPanel->SetContentView(content.get());
}

// Nodes held elsewhere can outlive the tree; with the link cleared, their GetTree gives null and
// later changes to them notify nobody.
ZBTreeView::~ZBTreeView() {
    for (ZBTreeViewNode::Ptr& node : mNodes)
        node->mTree.Set(nullptr);
}

ZBTreeViewNode* ZBTreeView::AddNode(const std::string& text) {
    ZBTreeViewNode::Ptr node(new ZBTreeViewNode(), false);
    node->mText = text;
    node->mTree.Set(this);
    mNodes.push_back(node);
    NodesChanged();
    return node.get();
}

ZBTreeViewNode* ZBTreeView::GetNode(std::size_t index) const {
    return index < mNodes.size() ? const_cast<ZBTreeViewNode*>(mNodes[index].get()) : nullptr;
}

void ZBTreeView::Clear() {
    // Comes first, while nodes and rows are still paired, so a node held elsewhere does not stay
    // marked as selected.
    ClearSelection();
    for (ZBTreeViewNode::Ptr& node : mNodes)
        node->mTree.Set(nullptr);
    mNodes.clear();
    // The lines point at the nodes just released, so they go at the same time.
    mLines.clear();
    // A row view still held by a pointer stands for nothing any more: new rows are made.
    for (const v::GUIPart<ZBTreeViewRow>& row : mRowViews) {
        row->mNode.Reset();
        mContent->RemoveView(row);
    }
    mRowViews.clear();
    NodesChanged();
}

// The lines themselves do not change, so the flat list stays valid and the next layout only binds
// the rows again.
void ZBTreeView::SetRowBinder(RowBinder binder) {
    mBinder = std::move(binder);
    mRowsValid = false;
    InvalidateLayouts();
}

// Binds one row again without a layout. It does nothing while the flat list is stale, as the
// coming layout binds the rows in range anyway, and nothing when the node's remembered line now
// belongs to another node.
void ZBTreeView::RefreshRow(ZBTreeViewNode* node) {
    ZBTreeViewRow* row = node != nullptr ? node->GetRow() : nullptr;
    if (row == nullptr || !mFlatValid || node->mRowIndex >= mLines.size() ||
        mLines[node->mRowIndex].node != node)
        return;
    Bind(row, mLines[node->mRowIndex], node->mRowIndex);
}

// --- Rows

void ZBTreeView::NodesChanged() {
    // Only marks and asks for a layout, so many changes in a row cost a single rebuild.
    mFlatValid = false;
    mRowsValid = false;
    InvalidateLayouts();
}

void ZBTreeView::Flatten() {
    if (mFlatValid)
        return;
    mFlatValid = true;
    // Line numbers may have shifted, so rows placed by the old list must be bound again.
    mRowsValid = false;
    mLines.clear();
    // Depth first with an explicit stack of (node, depth), children pushed in reverse.
    std::vector<Line> stack;
    // Example: A is open with children A1 and A2, and B follows. B and A are pushed; A comes off
    // first and pushes A2 and A1, which gives the lines A, A1, A2, B at depths 0, 1, 1, 0.
    for (std::size_t i = mNodes.size(); i > 0; --i) {
        mNodes[i - 1]->mSiblingIndex = i - 1;
        stack.push_back({mNodes[i - 1].get(), 0});
    }
    while (!stack.empty()) {
        const Line line = stack.back();
        stack.pop_back();
        // Nodes below a closed one are not reached and keep an old mRowIndex, so its users first
        // check IsShown or compare the node in that line.
        line.node->mRowIndex = mLines.size();
        mLines.push_back(line);
        if (!line.node->mExpanded)
            continue;
        std::vector<ZBTreeViewNode::Ptr>& children = line.node->mChildren;
        for (std::size_t i = children.size(); i > 0; --i) {
            children[i - 1]->mSiblingIndex = i - 1;
            stack.push_back({children[i - 1].get(), line.depth + 1});
        }
    }
}

// Counts lines, not row views, and is right before any layout because it flattens first.
std::size_t ZBTreeView::GetRowCount() {
    Flatten();
    return mLines.size();
}

void ZBTreeView::Bind(ZBTreeViewRow* row, const Line& line, std::size_t index) {
    const float scale = GetScale();
    // At scale 1 a node of depth 2 starts at 5 + 2 * 18 = 41; in a content 200 wide its row gets
    // 200 - 41 - 2 = 157. Deep rows in a narrow panel end at width 0 instead of going negative.
    const float x = (kRowLeft + kIndent * static_cast<float>(line.depth)) * scale;
    const float w = std::max(0.0f, mContent->GetFrame().w - x - kRowRight * scale);
    row->SetFrame({x, static_cast<float>(index) * ZBTreeViewNode::kRowHeight * scale, w,
                   ZBTreeViewNode::kRowHeight * scale});
    row->SetVisible(true);
    row->Show(line.node);
    // Runs after Show, so the binder's settings win. A reused row keeps whatever the binder did
    // for its last node unless Show resets it, so a binder must also undo its own changes.
    if (mBinder)
        mBinder(*line.node, *row);
    row->LayoutIfNeeded();
}

void ZBTreeView::UpdateRows() {
    Flatten();
    const float scale = GetScale();
    const float rowHeight = ZBTreeViewNode::kRowHeight * scale;
    // A new height moves the content back when it was scrolled past the new end.
    mContent->SetHeight(static_cast<float>(mLines.size()) * rowHeight);
    // Every scroll and every new size of the panel lays the tree out again: the rows are placed
    // anew when what shows changed.
    const float top = std::max(0.0f, -mContent->GetFrame().y);
    const float height = mScrollPanel->GetContainer()->GetFrame().h;
    const float width = mContent->GetFrame().w;
    // An exact comparison will do: the same sources are read each time, and a difference merely
    // causes another binding.
    if (mRowsValid && top == mPlaced.y && height == mPlaced.h && width == mPlaced.w)
        return;
    mRowsValid = true;
    mPlaced = {0.0f, top, width, height};
    // With rows 20 high, top 110 and height 100, the visible lines run from floor(5.5) = 5 up to,
    // not including, ceil(10.5) = 11. The margin then widens this on both sides within the list.
    const auto firstVisible = static_cast<std::size_t>(std::floor(top / rowHeight));
    const auto endVisible = static_cast<std::size_t>(std::ceil((top + height) / rowHeight));
    // Compared before subtracting, as an unsigned value would wrap below 0.
    const std::size_t first = firstVisible > kMarginRows ? firstVisible - kMarginRows : 0;
    const std::size_t end = std::min(mLines.size(), endVisible + kMarginRows);

    // Rows that still show a node in the range keep it; the others are free for the rest.
    std::vector<ZBTreeViewRow*> spare;
    std::vector<ZBTreeViewRow*> rowOf(end > first ? end - first : 0, nullptr);
    for (const v::GUIPart<ZBTreeViewRow>& part : mRowViews) {
        ZBTreeViewRow* row = part;
        ZBTreeViewNode* node = row->GetNode();
        const std::size_t at = node != nullptr ? node->mRowIndex : 0;
        // The node's index may be old, so the line must still name it; at < end also keeps the
        // lookup inside mLines. A second row for the same node goes to the spares.
        if (node != nullptr && at >= first && at < end && mLines[at].node == node &&
            rowOf[at - first] == nullptr) {
            rowOf[at - first] = row;
        } else {
            // Unpaired, so GetRow and GetBoundRowCount no longer count this view until it is bound
            // again.
            row->mNode.Reset();
            row->SetVisible(false);
            spare.push_back(row);
        }
    }
    for (std::size_t i = first; i < end; ++i) {
        ZBTreeViewRow* row = rowOf[i - first];
        if (row == nullptr && !spare.empty()) {
            row = spare.back();
            spare.pop_back();
        }
        if (row == nullptr) {
            row = &mContent->AddBuilt<ZBTreeViewRow>([scale](ZBTreeViewRow& made) {
                // The row's constructor sets unscaled sizes, so a new row takes the tree's scale
                // here unless it has it already.
                if (made.GetScale() != scale)
                    made.SetScale(scale);
            });
            // Views are made only when no spare is left, so the list grows to the largest range
            // needed so far and is emptied only by Clear.
            mRowViews.emplace_back(row);
        }
        // Rows that kept their node are bound too, since its line, depth or state may have
        // changed.
        Bind(row, mLines[i], i);
    }
}

std::size_t ZBTreeView::GetBoundRowCount() const {
    return static_cast<std::size_t>(
        std::count_if(mRowViews.begin(), mRowViews.end(),
                      [](const v::GUIPart<ZBTreeViewRow>& row) { return row->GetNode() != nullptr; }));
}

// Gives null for a node under a closed ancestor; it opens nothing. The first UpdateRows settles
// line numbers and content height, the second binds rows at the new scroll position so that the
// node has one to return.
ZBTreeViewRow* ZBTreeView::ScrollToNode(ZBTreeViewNode* node) {
    if (node == nullptr || node->GetTree() != this || !node->IsShown())
        return nullptr;
    UpdateRows();
    const float rowHeight = ZBTreeViewNode::kRowHeight * GetScale();
    const float y = static_cast<float>(node->mRowIndex) * rowHeight;
    // Asking for the top and then the bottom edge brings the row in whole, whether it lay above or
    // below the view.
    mScrollPanel->ScrollToVisible({0.0f, y});
    mScrollPanel->ScrollToVisible({0.0f, y + rowHeight});
    UpdateRows();
    return node->GetRow();
}

// --- Selection

void ZBTreeView::ClearSelection() {
    for (const v::Link<ZBTreeViewNode>& link : mSelection) {
        if (ZBTreeViewNode* node = link.Get()) {
            node->mSelected = false;
            if (ZBTreeViewRow* row = node->GetRow())
                row->SetBackgroundColor(v::ColorRGBA::transparent);
        }
    }
    mSelection.clear();
}

// Adds to the selection; for a single selection the caller runs ClearSelection first. Null,
// unselectable and foreign nodes are ignored.
void ZBTreeView::SelectNode(ZBTreeViewNode* node, bool scroll, bool expandAncestors) {
    if (node == nullptr || !node->IsSelectable() || node->GetTree() != this)
        return;
    if (expandAncestors)
        for (ZBTreeViewNode* ancestor = node->mParent; ancestor != nullptr; ancestor = ancestor->mParent)
            ancestor->SetExpanded(true);
    // Only the new row is painted: a selection of many rows is made one row at a time.
    if (!node->mSelected) {
        // The flag guards the list: a node already selected gets no second entry.
        node->mSelected = true;
        mSelection.emplace_back(node);
    }
    if (ZBTreeViewRow* row = node->GetRow())
        row->SetBackgroundColor(kSelectionColour);
    if (scroll) {
        ScrollToSelection();
        // The panel's size or the lines may still change before the next layout, so OnLayout
        // scrolls once more.
        mScrollPending = true;
    }
}

void ZBTreeView::UpdateSelection() {
    // The empty check comes first, as the link of a node that is gone has nothing to read
    // mSelected from.
    std::erase_if(mSelection, [](const v::Link<ZBTreeViewNode>& link) {
        return link.IsEmpty() || !link.Get()->mSelected;
    });
    for (const v::Link<ZBTreeViewNode>& link : mSelection)
        if (ZBTreeViewRow* row = link->GetRow())
            row->SetBackgroundColor(kSelectionColour);
}

void ZBTreeView::ScrollToSelection() {
    if (mSelection.empty())
        return;
    // The latest selected node is the target; if it is gone, deselected or hidden, no earlier one
    // is tried.
    ZBTreeViewNode* node = mSelection.back().Get();
    if (node == nullptr || !node->mSelected || !node->IsShown())
        return;
    Flatten();
    const float rowHeight = ZBTreeViewNode::kRowHeight * GetScale();
    const float y = static_cast<float>(node->mRowIndex) * rowHeight;
    // The content's height follows the rows at once, so the row's place can be scrolled to now.
    mContent->SetHeight(static_cast<float>(mLines.size()) * rowHeight);
    mScrollPanel->ScrollToVisible({0.0f, y});
    mScrollPanel->ScrollToVisible({0.0f, y + rowHeight});
}

// In the order of selecting, leaving out nodes that are gone or were deselected by removal.
std::vector<ZBTreeViewNode*> ZBTreeView::GetSelection() const {
    std::vector<ZBTreeViewNode*> nodes;
    for (const v::Link<ZBTreeViewNode>& link : mSelection) {
        ZBTreeViewNode* node = link.Get();
        if (node != nullptr && node->mSelected)
            nodes.push_back(node);
    }
    return nodes;
}

// --- Pointer and drawing

void ZBTreeView::HandleClick(const v::Pointer& pointer) {
    // Content coordinates: the pointer relative to the content view's own origin.
    const glm::vec2 origin = mContent->ConvertToGUI({mContent->GetFrame().x, mContent->GetFrame().y});
    const float y = pointer.y - origin.y;
    // The tree may have changed since the last layout, and the line lookup below needs current
    // lines.
    Flatten();
    const float rowHeight = ZBTreeViewNode::kRowHeight * GetScale();
    if (y < 0.0f || rowHeight <= 0.0f)
        return;
    const auto index = static_cast<std::size_t>(std::floor(y / rowHeight));
    if (index >= mLines.size() || !mLines[index].node->IsSelectable())
        return;
    // The handlers may rebuild the tree; the node stays alive until they are done.
    ZBTreeViewNode::Ptr keep(mLines[index].node, true);
    ZBTreeViewNode* hit = keep.get();
    EventData data;
    data.pointer = pointer;
    data.node = hit;
    data.shift = (pointer.modifiers & v::KeyModifier::SHIFT) != 0;
    data.ctrl = (pointer.modifiers & v::KeyModifier::CTRL) != 0;
    // Only the second click of a plain left double click toggles. It does so before Clicked, so
    // handlers see the new state.
    if (!data.shift && !data.ctrl && pointer.clickCount == 2 && pointer.button == v::Pointer::LEFT &&
        hit->HasChildren())
        hit->SetExpanded(!hit->IsExpanded());
    Clicked.Notify(this, data);
}

void ZBTreeView::OnLayout() {
    UpdateRows();
    if (!mScrollPending)
        return;
    // Cleared before scrolling, so one request leads to one repeat.
    mScrollPending = false;
    ScrollToSelection();
    // Binds the rows at the new scroll position; it returns early when nothing moved.
    UpdateRows();
}

// Stripes start at the second line and run on to the view's lower edge, also below the last line.
// They are given in the coordinates of the tree's own frame.
std::vector<v::Rectangle<float>> ZBTreeView::GetStripes() const {
    const v::Rectangle<float>& frame = GetFrame();
    const float scale = GetScale();
    const glm::vec2 self = ConvertToGUI({frame.x, frame.y});
    const glm::vec2 content = mContent->ConvertToGUI({mContent->GetFrame().x, mContent->GetFrame().y});
    const float contentY = content.y - self.y;
    const float rowHeight = ZBTreeViewNode::kRowHeight * scale;
    const float spacing = kStripeSpacing * scale;
    // Only the stripes that reach into the view: those above a scrolled top are skipped whole.
    float y = contentY + rowHeight;
    if (y + rowHeight < 0.0f)
        y += std::floor(-(y + rowHeight) / spacing) * spacing;
    std::vector<v::Rectangle<float>> stripes;
    for (; y < frame.h; y += spacing)
        stripes.push_back({frame.x, frame.y + y, frame.w, rowHeight});
    return stripes;
}

void ZBTreeView::DrawContent(v::Graphics2D& g) {
    // Worked out on each draw from the content's current place, so the stripes scroll with the
    // rows.
    const std::vector<v::Rectangle<float>> stripes = GetStripes();
    g.FillRects(stripes, kStripeColour);
}
