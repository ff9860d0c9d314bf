// The tree widget: clicks decided on release (double clicks toggle, modifiers only report), the
// expand button following the children, a selection that opens and scrolls to its node and that
// clears exactly what it painted, links that empty when a selected node dies, the stripes
// behind every second row, and row views made only around the visible rows.

#include "panels/ZBTreeView.h"

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_display/v_Shortcut.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIScrollPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

class TreeViewTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        tree = new ZBTreeView();
        tree->SetFrame({0.0f, 0.0f, 200.0f, 100.0f});
        gui->AddView(tree);
        tree->Release();
        tree->Clicked.AddHandler(
            v::EventHandler<TreeViewTest, ZBTreeView::EventData>(this, &TreeViewTest::OnClick));
    }
    void TearDown() override {
        gui->RemoveView(tree);
        g2dtest::RecordingTest::TearDown();
    }
    bool OnClick(void* sender, ZBTreeView::EventData& data) {
        EXPECT_EQ(sender, tree);
        clicks.push_back(data);
        return false;
    }
    /// Lays out children first, so a parent's placing shows in its children's layout one pass
    /// later, as in successive frames; a few passes settle a tree this deep.
    void Layout() {
        for (int pass = 0; pass < 6; ++pass)
            tree->LayoutIfNeeded();
    }
    /// A press and release at the point in GUI space; the release carries the click's details.
    void Click(float x, float y, int button = v::Pointer::LEFT, int clickCount = 1, int modifiers = 0) {
        v::Pointer p;
        p.x = x;
        p.y = y;
        p.button = button;
        p.modifiers = modifiers;
        p.clickCount = clickCount;
        p.phase = v::Pointer::DOWN;
        gui->DeliverPointer(p);
        p.phase = v::Pointer::UP;
        gui->DeliverPointer(p);
    }
    /// The GUI-space y of the middle of a node's row view; NaN, which no check accepts, when the
    /// node has none.
    static float RowMiddle(const ZBTreeViewNode* node) {
        const ZBTreeViewRow* view = node->GetRow();
        if (view == nullptr)
            return std::numeric_limits<float>::quiet_NaN();
        const v::Rectangle<float>& row = view->GetFrame();
        return view->ConvertToGUI({row.x, row.y}).y + row.h / 2.0f;
    }

    guitest::WindowlessDisplay<400, 400> display;
    v::GUI* gui = nullptr;
    ZBTreeView* tree = nullptr;
    std::vector<ZBTreeView::EventData> clicks;
};

TEST_F(TreeViewTest, ClicksAreDecidedOnReleaseAndOnlyAPlainLeftDoubleClickToggles) {
    ZBTreeViewNode* parent = tree->AddNode("parent");
    parent->AddChild("child");
    ZBTreeViewNode* leaf = tree->AddNode("leaf");
    Layout();
    struct Case {
        const char* name;
        int button;
        int clickCount;
        int modifiers;
        bool toggles;
    };
    const Case cases[] = {
        {"single click", v::Pointer::LEFT, 1, 0, false},
        {"double click", v::Pointer::LEFT, 2, 0, true},
        {"double click again", v::Pointer::LEFT, 2, 0, true},
        {"double click with Ctrl", v::Pointer::LEFT, 2, v::KeyModifier::CTRL, false},
        {"double click with Shift", v::Pointer::LEFT, 2, v::KeyModifier::SHIFT, false},
        {"right double click", v::Pointer::RIGHT, 2, 0, false},
    };
    for (const Case& c : cases) {
        clicks.clear();
        const bool before = parent->IsExpanded();
        // The press alone decides nothing.
        v::Pointer down;
        down.x = 120.0f;
        down.y = RowMiddle(parent);
        down.button = c.button;
        down.clickCount = c.clickCount;
        down.modifiers = c.modifiers;
        down.phase = v::Pointer::DOWN;
        gui->DeliverPointer(down);
        EXPECT_TRUE(clicks.empty()) << c.name;
        v::Pointer up = down;
        up.phase = v::Pointer::UP;
        gui->DeliverPointer(up);
        Layout();
        EXPECT_EQ(parent->IsExpanded(), c.toggles ? !before : before) << c.name;
        ASSERT_EQ(clicks.size(), 1u) << c.name;
        EXPECT_EQ(clicks[0].node, parent) << c.name;
        EXPECT_EQ(clicks[0].ctrl, (c.modifiers & v::KeyModifier::CTRL) != 0) << c.name;
        EXPECT_EQ(clicks[0].shift, (c.modifiers & v::KeyModifier::SHIFT) != 0) << c.name;
        EXPECT_EQ(clicks[0].pointer, up) << c.name;
    }
    // A double click on a childless node reports it and toggles nothing; the widget never selects.
    clicks.clear();
    Click(120.0f, RowMiddle(leaf), v::Pointer::LEFT, 2);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].node, leaf);
    EXPECT_TRUE(leaf->IsExpanded());
    EXPECT_TRUE(tree->GetSelection().empty());
}

TEST_F(TreeViewTest, ClicksOnNoSelectableNodeRaiseNothingAndChildrenAreHitThroughTheirParent) {
    ZBTreeViewNode* parent = tree->AddNode("parent");
    ZBTreeViewNode* child = parent->AddChild("child");
    ZBTreeViewNode* hidden = tree->AddNode("not selectable");
    hidden->SetSelectable(false);
    Layout();
    Click(120.0f, RowMiddle(child));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].node, child);
    clicks.clear();
    Click(120.0f, RowMiddle(hidden));
    Click(120.0f, 95.0f); // below the last node
    EXPECT_TRUE(clicks.empty());
    tree->SelectNode(hidden, false, false);
    tree->SelectNode(nullptr, true, true);
    EXPECT_TRUE(tree->GetSelection().empty());
}

TEST_F(TreeViewTest, TheExpandButtonFollowsTheChildren) {
    ZBTreeViewNode* node = tree->AddNode("node");
    Layout();
    ASSERT_NE(node->GetRow(), nullptr);
    v::GUIButton* button = node->GetRow()->GetExpandButton();
    v::GUIView* open = button->FindView("iconOpen");
    v::GUIView* closed = button->FindView("iconClosed");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(open->IsVisible());
    EXPECT_FALSE(closed->IsVisible());

    node->AddChild("first");
    Layout();
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_TRUE(open->IsVisible());
    EXPECT_FALSE(closed->IsVisible());

    // A click on the button collapses, shown by the other icon; a press alone changes nothing.
    const v::Rectangle<float>& frame = button->GetFrame();
    const glm::vec2 middle = button->ConvertToGUI({frame.x + frame.w / 2.0f, frame.y + frame.h / 2.0f});
    v::Pointer p;
    p.x = middle.x;
    p.y = middle.y;
    p.phase = v::Pointer::DOWN;
    gui->DeliverPointer(p);
    EXPECT_TRUE(node->IsExpanded());
    p.phase = v::Pointer::UP;
    gui->DeliverPointer(p);
    Layout();
    EXPECT_FALSE(node->IsExpanded());
    EXPECT_FALSE(open->IsVisible());
    EXPECT_TRUE(closed->IsVisible());

    node->RemoveChildAt(0);
    Layout();
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(closed->IsVisible());
}

TEST_F(TreeViewTest, ChildrenMadeOnFirstOpeningAreMadeOnce) {
    ZBTreeViewNode* node = tree->AddNode("node");
    int made = 0;
    node->SetExpanded(false);
    node->SetChildrenMaker([&made](ZBTreeViewNode& self) {
        ++made;
        self.AddChild("child");
    });
    Layout();
    ASSERT_NE(node->GetRow(), nullptr);
    v::GUIButton* button = node->GetRow()->GetExpandButton();
    // A closed node that has children to come.
    EXPECT_TRUE(node->HasChildren());
    EXPECT_EQ(node->GetChildNodeCount(), 0u);
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_TRUE(button->FindView("iconClosed")->IsVisible());
    // A double click opens it and makes the children; closing and opening again makes none.
    Click(120.0f, RowMiddle(node), v::Pointer::LEFT, 2);
    EXPECT_TRUE(node->IsExpanded());
    EXPECT_EQ(made, 1);
    ASSERT_EQ(node->GetChildNodeCount(), 1u);
    node->SetExpanded(false);
    node->SetExpanded(true);
    node->MakeChildren();
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(node->HasPendingChildren());
    // Made without opening.
    ZBTreeViewNode* other = tree->AddNode("other");
    other->SetExpanded(false);
    other->SetChildrenMaker([](ZBTreeViewNode& self) { self.AddChild("a"); });
    other->MakeChildren();
    EXPECT_FALSE(other->IsExpanded());
    EXPECT_EQ(other->GetChildNodeCount(), 1u);
}

TEST_F(TreeViewTest, SelectingInACollapsedBranchOpensItsAncestorsAndScrollsAfterLayout) {
    for (int i = 0; i < 8; ++i)
        tree->AddNode("top " + std::to_string(i));
    ZBTreeViewNode* outer = tree->AddNode("outer");
    ZBTreeViewNode* inner = outer->AddChild("inner");
    ZBTreeViewNode* target = inner->AddChild("target");
    inner->SetExpanded(false);
    outer->SetExpanded(false);
    Layout();
    ASSERT_FALSE(target->IsShown());

    tree->SelectNode(target, true, true);
    EXPECT_TRUE(outer->IsExpanded());
    EXPECT_TRUE(inner->IsExpanded());
    Layout();
    // The whole row lies inside the tree's frame.
    const float top = RowMiddle(target) - ZBTreeViewNode::kRowHeight / 2.0f;
    EXPECT_GE(top, 0.0f);
    EXPECT_LE(top + ZBTreeViewNode::kRowHeight, tree->GetFrame().h);
    EXPECT_LT(tree->GetContentView()->GetFrame().y, 0.0f);
    ASSERT_NE(target->GetRow(), nullptr);
    EXPECT_EQ(target->GetRow()->GetBackgroundColor(), ZBTreeView::kSelectionColour);

    // A click on it now reaches it through the scrolled content.
    Click(120.0f, RowMiddle(target));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].node, target);
}

TEST_F(TreeViewTest, ClearingTheSelectionResetsExactlyTheSelectedRows) {
    ZBTreeViewNode* a = tree->AddNode("a");
    ZBTreeViewNode* b = tree->AddNode("b");
    ZBTreeViewNode* c = tree->AddNode("c");
    Layout();
    ASSERT_NE(b->GetRow(), nullptr);
    const v::ColorRGBA own{0.1f, 0.2f, 0.3f, 1.0f};
    b->GetRow()->SetBackgroundColor(own);
    tree->SelectNode(a, false, false);
    tree->SelectNode(c, false, false);
    EXPECT_EQ(tree->GetSelection(), (std::vector<ZBTreeViewNode*>{a, c}));
    EXPECT_EQ(a->GetRow()->GetBackgroundColor(), ZBTreeView::kSelectionColour);
    EXPECT_EQ(b->GetRow()->GetBackgroundColor(), own);
    tree->ClearSelection();
    EXPECT_TRUE(tree->GetSelection().empty());
    EXPECT_EQ(a->GetRow()->GetBackgroundColor(), v::ColorRGBA::transparent);
    EXPECT_EQ(b->GetRow()->GetBackgroundColor(), own);
    EXPECT_EQ(c->GetRow()->GetBackgroundColor(), v::ColorRGBA::transparent);
    EXPECT_EQ(tree->GetNodeCount(), 3u);
}

TEST_F(TreeViewTest, ASelectedNodeThatDiesLeavesTheSelection) {
    ZBTreeViewNode* parent = tree->AddNode("parent");
    ZBTreeViewNode* first = parent->AddChild("first");
    ZBTreeViewNode* second = parent->AddChild("second");
    tree->SelectNode(first, false, false);
    tree->SelectNode(second, false, false);
    parent->RemoveChildAt(0);
    EXPECT_EQ(tree->GetSelection(), std::vector<ZBTreeViewNode*>{second});
    // The tree itself emptied: the remaining link empties with it and ClearSelection touches nothing.
    tree->Clear();
    EXPECT_EQ(tree->GetNodeCount(), 0u);
    EXPECT_TRUE(tree->GetSelection().empty());
    tree->ClearSelection();
}

TEST_F(TreeViewTest, StripesLieBehindEverySecondRowAndRunOnBelowTheLastNode) {
    tree->SetFrame({0.0f, 0.0f, 200.0f, 300.0f});
    std::vector<ZBTreeViewNode*> nodes;
    for (int i = 0; i < 10; ++i)
        nodes.push_back(tree->AddNode("row " + std::to_string(i + 1)));
    Layout();
    const std::vector<v::Rectangle<float>> stripes = tree->GetStripes();
    auto onStripe = [&](float y) {
        for (const v::Rectangle<float>& s : stripes) {
            if (y >= s.y && y < s.y + s.h)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(onStripe(RowMiddle(nodes[i])), i % 2 == 1) << "row " << i + 1;
    // Ten rows end at 200; the stripes go on to the view's bottom at 300.
    ASSERT_FALSE(stripes.empty());
    EXPECT_GT(stripes.back().y, RowMiddle(nodes.back()));
    EXPECT_LT(stripes.back().y, 300.0f);
    EXPECT_GE(stripes.back().y + 2.0f * ZBTreeViewNode::kRowHeight, 300.0f);
    for (const v::Rectangle<float>& s : stripes)
        EXPECT_EQ(s.w, 200.0f);
}

TEST_F(TreeViewTest, RowViewsAreMadeOnlyAroundTheVisibleRowsAndRecycledAsTheViewScrolls) {
    // A thousand nodes, one of them with three children, in a view five rows high.
    std::vector<ZBTreeViewNode*> order;
    for (int i = 0; i < 1000; ++i) {
        order.push_back(tree->AddNode("n" + std::to_string(i)));
        if (i == 500)
            for (int c = 0; c < 3; ++c)
                order.push_back(order[500]->AddChild("c" + std::to_string(c)));
    }
    Layout();
    ASSERT_EQ(tree->GetRowCount(), order.size());
    EXPECT_EQ(tree->GetContentView()->GetFrame().h,
              static_cast<float>(order.size()) * ZBTreeViewNode::kRowHeight);
    const size_t limit =
        100 / static_cast<size_t>(ZBTreeViewNode::kRowHeight) + 2 + 2 * ZBTreeView::kMarginRows;
    size_t made = 0;
    for (const size_t target :
         {size_t{0}, size_t{3}, size_t{499}, size_t{501}, size_t{503}, size_t{700}, order.size() - 1}) {
        ZBTreeViewRow* view = tree->ScrollToNode(order[target]);
        Layout();
        ASSERT_NE(view, nullptr) << target;
        EXPECT_EQ(view, order[target]->GetRow()) << target;
        // The node's whole row shows.
        const float middle = RowMiddle(order[target]);
        EXPECT_GE(middle - ZBTreeViewNode::kRowHeight / 2.0f, 0.0f) << target;
        EXPECT_LE(middle + ZBTreeViewNode::kRowHeight / 2.0f, 100.0f) << target;
        // Every bound view shows its own node in its place, indented by its depth.
        EXPECT_LE(tree->GetBoundRowCount(), limit) << target;
        for (v::GUIView* child : tree->GetContentView()->GetChildren()) {
            auto* row = dynamic_cast<ZBTreeViewRow*>(child);
            if (row == nullptr || row->GetNode() == nullptr)
                continue;
            const auto index = static_cast<size_t>(row->GetFrame().y / ZBTreeViewNode::kRowHeight);
            ASSERT_LT(index, order.size());
            EXPECT_EQ(row->GetNode(), order[index]) << index;
            EXPECT_EQ(row->GetLabel()->GetText(), order[index]->GetText()) << index;
            EXPECT_EQ(row->GetFrame().x, order[index]->GetParentNode() != nullptr ? 23.0f : 5.0f) << index;
        }
        // Spare views are reused: no more are ever made than fit.
        made = std::max(made, tree->GetContentView()->GetChildCount());
        EXPECT_LE(made, limit) << target;
        // A click reaches the node through the scrolled content.
        clicks.clear();
        Click(120.0f, middle);
        ASSERT_EQ(clicks.size(), 1u) << target;
        EXPECT_EQ(clicks[0].node, order[target]) << target;
    }
    // A selected node far out of view shows its highlight when scrolled to; its old view does not
    // carry the highlight to the node it shows next.
    tree->SelectNode(order[2], false, false);
    ASSERT_NE(tree->ScrollToNode(order[2]), nullptr);
    Layout();
    ZBTreeViewRow* selectedView = order[2]->GetRow();
    EXPECT_EQ(selectedView->GetBackgroundColor(), ZBTreeView::kSelectionColour);
    tree->ScrollToNode(order[900]);
    Layout();
    for (v::GUIView* child : tree->GetContentView()->GetChildren()) {
        auto* row = dynamic_cast<ZBTreeViewRow*>(child);
        if (row != nullptr && row->GetNode() != nullptr)
            EXPECT_EQ(row->GetBackgroundColor(), v::ColorRGBA::transparent) << row->GetLabel()->GetText();
    }
    EXPECT_EQ(order[2]->GetRow(), nullptr);
    EXPECT_EQ(tree->ScrollToNode(order[2])->GetBackgroundColor(), ZBTreeView::kSelectionColour);
    // Collapsing the branch takes its rows out: the nodes after it move up.
    order[500]->SetExpanded(false);
    Layout();
    EXPECT_EQ(tree->GetRowCount(), 1000u);
    EXPECT_EQ(tree->ScrollToNode(order[504])->GetFrame().y, 501.0f * ZBTreeViewNode::kRowHeight);
    EXPECT_EQ(tree->ScrollToNode(order[501]), nullptr);
}

} // namespace
