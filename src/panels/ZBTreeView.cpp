#include "panels/ZBTreeView.h"

#include "v/v_Shortcut.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <algorithm>

namespace {

/// The flag that keeps a click from taking the keyboard focus away.
constexpr int kClickFocusFlag = v::GUIViewFlag::USER_17;
constexpr float kStripeSpacing = 2.0f * ZBTreeViewNode::kRowHeight;

v::GUILayout* MakeLayout(v::GUILayout* layout, const v::GUIInsets& padding) {
    layout->SetPadding(padding);
    return layout;
}

v::GUIStandardIcon* MakeIcon(int32_t type, float w, float h, const char* name) {
    auto* icon = new v::GUIStandardIcon(type);
    icon->SetName(name);
    icon->SetSize(w, h);
    icon->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    icon->SetAlignment(v::GUIAlign::CENTER, v::GUIAlign::CENTER);
    icon->SetVisible(false);
    return icon;
}

/// The tree view a node belongs to, or null while it is outside one.
ZBTreeView* TreeOf(v::GUIView* view) {
    for (v::GUIView* p = view; p != nullptr; p = p->GetParent()) {
        if (auto* tree = dynamic_cast<ZBTreeView*>(p))
            return tree;
    }
    return nullptr;
}

} // namespace

// --- ZBTreeViewNode

ZBTreeViewNode::ZBTreeViewNode() {
    SetFlag(kClickFocusFlag, false);
    SetBackgroundColor(v::ColorRGBA::transparent);
    SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    SetLayout(MakeLayout(new v::GUILayoutVertical(), {0.0f, 0.0f, 3.0f, 0.0f}));

    mRow = new v::GUIView();
    mRow->Release();
    mRow->SetName("row");
    mRow->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mRow->SetBackgroundColor(v::ColorRGBA::transparent);
    mRow->SetHeight(kRowHeight);
    mRow->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mRow->SetMargins(0.0f, 0.0f, 0.0f, -5.0f);
    v::GUILayout* rowLayout = MakeLayout(new v::GUILayoutHorizontal(), {0.0f, 0.0f, 0.0f, 5.0f});
    rowLayout->SetDefaultAlignment({v::GUIAlign::START, v::GUIAlign::CENTER});
    rowLayout->SetDefaultSizing({v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
    rowLayout->SetSpacing(1.0f, 1.0f);
    mRow->SetLayout(rowLayout);
    AddView(mRow);

    mExpandButton = new v::GUIButton();
    mExpandButton->Release();
    mExpandButton->SetName("expand");
    mExpandButton->SetSize(kExpandButtonSize, kExpandButtonSize);
    mExpandButton->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
    mExpandButton->SetFlag(v::GUIViewFlag::SHADING, false);
    mExpandButton->SetFlag(v::GUIViewFlag::HOVER_COLOR, false);
    mExpandButton->SetBackgroundOff(v::ColorRGBA::transparent);
    mExpandButton->SetBackgroundOn(v::ColorRGBA::transparent);
    mExpandButton->UpdateColors();
    mExpandButton->Pressed.AddHandler(
        v::GUIViewEventHandler<ZBTreeViewNode, bool>(this, &ZBTreeViewNode::OnExpandButton));
    mIconClosed = MakeIcon(v::GUIStandardIcon::TRIANGLE_RIGHT, 4.0f, 5.0f, "iconClosed");
    mIconClosed->Release();
    mIconOpen = MakeIcon(v::GUIStandardIcon::TRIANGLE_DOWN, 5.0f, 4.0f, "iconOpen");
    mIconOpen->Release();
    mExpandButton->AddView(mIconClosed);
    mExpandButton->AddView(mIconOpen);
    mRow->AddView(mExpandButton);

    mLabel = new v::GUILabel("Node");
    mLabel->Release();
    mLabel->SetName("label");
    mLabel->SetBackgroundColor(v::ColorRGBA::transparent);
    mLabel->SetAutoWidth(true);
    mRow->AddView(mLabel);

    mChildren = new v::GUIView();
    mChildren->Release();
    mChildren->SetName("children");
    mChildren->SetFlag(kClickFocusFlag, false);
    mChildren->SetBackgroundColor(v::ColorRGBA::transparent);
    mChildren->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    mChildren->SetLayout(new v::GUILayoutVertical());
    mChildren->SetMargins(0.0f, 0.0f, kExpandButtonSize, 0.0f);
    AddView(mChildren);
}

ZBTreeViewNode::~ZBTreeViewNode() {
    mExpandButton->Pressed.RemoveHandler(
        v::GUIViewEventHandler<ZBTreeViewNode, bool>(this, &ZBTreeViewNode::OnExpandButton));
}

ZBTreeViewNode* ZBTreeViewNode::AddChild(const std::string& text) {
    return InsertChild(text, mChildren->GetChildCount());
}

ZBTreeViewNode* ZBTreeViewNode::InsertChild(const std::string& text, std::size_t index) {
    auto* node = new ZBTreeViewNode();
    node->SetText(text);
    mChildren->InsertView(index, node);
    node->Release();
    return node;
}

void ZBTreeViewNode::RemoveChildAt(std::size_t index) {
    if (index >= mChildren->GetChildCount())
        return;
    mChildren->RemoveViewAt(index);
    if (ZBTreeView* tree = TreeOf(this))
        tree->UpdateSelection();
}

std::size_t ZBTreeViewNode::GetChildNodeCount() const {
    return mChildren->GetChildCount();
}

ZBTreeViewNode* ZBTreeViewNode::GetChildNode(std::size_t index) const {
    return dynamic_cast<ZBTreeViewNode*>(mChildren->GetChild(index));
}

void ZBTreeViewNode::SetChildrenMaker(std::function<void(ZBTreeViewNode&)> maker) {
    mMaker = std::move(maker);
    InvalidateLayouts();
}

void ZBTreeViewNode::MakeChildren() {
    if (!mMaker)
        return;
    // Taken out first: the maker runs once, also when it adds nothing.
    const std::function<void(ZBTreeViewNode&)> maker = std::move(mMaker);
    mMaker = nullptr;
    maker(*this);
}

bool ZBTreeViewNode::HasChildren() const {
    return mChildren->GetChildCount() > 0 || static_cast<bool>(mMaker);
}

void ZBTreeViewNode::SetExpanded(bool expanded) {
    if (expanded)
        MakeChildren();
    mChildren->SetVisible(expanded);
}

bool ZBTreeViewNode::IsExpanded() const {
    return mChildren->IsVisible();
}

void ZBTreeViewNode::SetText(const std::string& text) {
    mLabel->SetText(text);
}

const std::string& ZBTreeViewNode::GetText() const {
    return mLabel->GetText();
}

void ZBTreeViewNode::OnLayout() {
    const bool hasChildren = HasChildren();
    mExpandButton->SetEnabled(hasChildren);
    mIconOpen->SetVisible(hasChildren && IsExpanded());
    mIconClosed->SetVisible(hasChildren && !IsExpanded());
}

ZBTreeViewNode* ZBTreeViewNode::NodeAt(float y) {
    const v::Rectangle<float>& frame = GetFrame();
    if (y < frame.y || y >= frame.y + frame.h)
        return nullptr;
    const float local = y - frame.y;
    const v::Rectangle<float>& row = mRow->GetFrame();
    if (local >= row.y && local < row.y + row.h)
        return this;
    if (!mChildren->IsVisible())
        return nullptr;
    const float inChildren = local - mChildren->GetFrame().y;
    for (v::GUIView* child : mChildren->GetChildren()) {
        auto* node = dynamic_cast<ZBTreeViewNode*>(child);
        if (node == nullptr || !node->IsVisible())
            continue;
        if (ZBTreeViewNode* hit = node->NodeAt(inChildren))
            return hit;
    }
    return nullptr;
}

bool ZBTreeViewNode::OnExpandButton(void* /*sender*/, bool& down) {
    if (!down && HasChildren())
        SetExpanded(!IsExpanded());
    return false;
}

// --- ZBTreeViewContentView

ZBTreeViewContentView::ZBTreeViewContentView(ZBTreeView* tree) : mTree(tree) {
    SetFlag(kClickFocusFlag, false);
    SetFlag(v::GUIViewFlag::TAKES_POINTERS, true);
    SetBackgroundColor(v::ColorRGBA::transparent);
    SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    SetLayout(MakeLayout(new v::GUILayoutVertical(), {0.0f, 0.0f, 2.0f, 2.0f}));
}

ZBTreeViewContentView::~ZBTreeViewContentView() = default;

void ZBTreeViewContentView::OnPointers(const std::vector<v::Pointer>& pointers) {
    for (const v::Pointer& pointer : pointers) {
        ZBTreeView* tree = mTree.Get();
        if (tree != nullptr && pointer.phase == v::Pointer::UP)
            tree->HandleClick(pointer);
    }
}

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

    mScrollPanel = new v::GUIScrollPanel();
    mScrollPanel->Release();
    mScrollPanel->SetScrollbarPolicy(0, 2);
    AddView(mScrollPanel);

    mContent = new ZBTreeViewContentView(this);
    mContent->Release();
    mScrollPanel->SetContentView(mContent);
}

ZBTreeView::~ZBTreeView() = default;

ZBTreeViewNode* ZBTreeView::AddNode(const std::string& text) {
    auto* node = new ZBTreeViewNode();
    node->SetText(text);
    mContent->AddView(node);
    node->Release();
    return node;
}

std::size_t ZBTreeView::GetNodeCount() const {
    return mContent->GetChildCount();
}

ZBTreeViewNode* ZBTreeView::GetNode(std::size_t index) const {
    return dynamic_cast<ZBTreeViewNode*>(mContent->GetChild(index));
}

void ZBTreeView::Clear() {
    ClearSelection();
    mContent->RemoveAllViews();
}

void ZBTreeView::ClearSelection() {
    for (const v::Link<ZBTreeViewNode>& link : mSelection) {
        if (ZBTreeViewNode* node = link.Get())
            node->GetRow()->SetBackgroundColor(v::ColorRGBA::transparent);
    }
    mSelection.clear();
}

void ZBTreeView::SelectNode(ZBTreeViewNode* node, bool scroll, bool expandAncestors) {
    if (node == nullptr || !node->IsSelectable())
        return;
    if (expandAncestors) {
        for (v::GUIView* p = node->GetParent(); p != nullptr && p != this; p = p->GetParent()) {
            if (auto* ancestor = dynamic_cast<ZBTreeViewNode*>(p))
                ancestor->SetExpanded(true);
        }
    }
    // Only the new row is painted: a selection of many rows is made one row at a time.
    mSelection.emplace_back(node);
    node->GetRow()->SetBackgroundColor(kSelectionColour);
    if (scroll) {
        ScrollToSelection();
        mScrollPending = true;
    }
}

void ZBTreeView::UpdateSelection() {
    std::erase_if(mSelection, [](const v::Link<ZBTreeViewNode>& link) { return link.IsEmpty(); });
    for (const v::Link<ZBTreeViewNode>& link : mSelection)
        link->GetRow()->SetBackgroundColor(kSelectionColour);
}

void ZBTreeView::ScrollToSelection() {
    if (mSelection.empty())
        return;
    ZBTreeViewNode* node = mSelection.back().Get();
    if (node == nullptr || !node->IsVisibleInTree())
        return;
    // The node's origin in the content view's own space.
    const v::Rectangle<float>& frame = node->GetFrame();
    const glm::vec2 inGUI = node->ConvertToGUI({frame.x, frame.y});
    const glm::vec2 contentOrigin = mContent->ConvertToGUI({mContent->GetFrame().x, mContent->GetFrame().y});
    const float y = inGUI.y - contentOrigin.y;
    mScrollPanel->ScrollToVisible({0.0f, y});
    mScrollPanel->ScrollToVisible({0.0f, y + ZBTreeViewNode::kRowHeight * GetScale()});
}

std::vector<ZBTreeViewNode*> ZBTreeView::GetSelection() const {
    std::vector<ZBTreeViewNode*> nodes;
    for (const v::Link<ZBTreeViewNode>& link : mSelection) {
        if (ZBTreeViewNode* node = link.Get())
            nodes.push_back(node);
    }
    return nodes;
}

void ZBTreeView::HandleClick(const v::Pointer& pointer) {
    // Content coordinates: the pointer relative to the content view's own origin.
    const glm::vec2 origin = mContent->ConvertToGUI({mContent->GetFrame().x, mContent->GetFrame().y});
    const float y = pointer.y - origin.y;
    ZBTreeViewNode* hit = nullptr;
    for (v::GUIView* child : mContent->GetChildren()) {
        auto* node = dynamic_cast<ZBTreeViewNode*>(child);
        if (node == nullptr || !node->IsVisible())
            continue;
        ZBTreeViewNode* candidate = node->NodeAt(y);
        if (candidate != nullptr && candidate->IsSelectable()) {
            hit = candidate;
            break;
        }
    }
    if (hit == nullptr)
        return;
    // The handlers may rebuild the tree; the node stays alive until they are done.
    ZBTreeViewNode::Ptr keep(hit, true);
    EventData data;
    data.pointer = pointer;
    data.node = hit;
    data.shift = (pointer.modifiers & v::KeyModifier::SHIFT) != 0;
    data.ctrl = (pointer.modifiers & v::KeyModifier::CTRL) != 0;
    if (!data.shift && !data.ctrl && pointer.clickCount == 2 && pointer.button == v::Pointer::LEFT &&
        hit->HasChildren())
        hit->SetExpanded(!hit->IsExpanded());
    Clicked.Notify(this, data);
}

void ZBTreeView::OnLayout() {
    if (!mScrollPending)
        return;
    mScrollPending = false;
    ScrollToSelection();
}

std::vector<v::Rectangle<float>> ZBTreeView::GetStripes() const {
    const v::Rectangle<float>& frame = GetFrame();
    const float scale = GetScale();
    const glm::vec2 self = ConvertToGUI({frame.x, frame.y});
    const glm::vec2 content = mContent->ConvertToGUI({mContent->GetFrame().x, mContent->GetFrame().y});
    const float contentY = content.y - self.y;
    const float top = mContent->GetLayout() != nullptr ? mContent->GetLayout()->GetPadding().top : 0.0f;
    const float bottom = std::max(frame.h, mContent->GetFrame().h);
    std::vector<v::Rectangle<float>> stripes;
    for (float y = contentY + top + ZBTreeViewNode::kRowHeight * scale; y < bottom;
         y += kStripeSpacing * scale)
        stripes.push_back({frame.x, frame.y + y, frame.w, ZBTreeViewNode::kRowHeight * scale});
    return stripes;
}

void ZBTreeView::DrawContent(v::Graphics2D& g) {
    const std::vector<v::Rectangle<float>> stripes = GetStripes();
    g.FillRects(stripes, kStripeColour);
}
