/*
 * Runs the editor view's arranging commands on real documents and checks two things after each:
 * where the controls end up and how many undo steps were added. Most tests share a fixture of four
 * boxes in one group; they place the boxes, select some, call the view and compare Steps() with
 * its earlier value. A command that would change nothing must add no step. The last test instead
 * gives one view a second document and checks that edits and undo stay there.
 */
#include "ZBEditorCommands_testutil.h"

#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlStructure.h"

#include <functional>

namespace {

using namespace editortest;

struct Arrange : ::testing::Test, World {
    // Four plain children a, b, c, d of a group that is the current container.
    ZBControl::Ptr four = Add(root, ZBControlType::GROUP, "four", Rect(0, 0, 600, 400));
    // Indices 0 to 3 stay a to d even after a command reorders the group's children.
    ZBControl::ControlList items;

    Arrange() {
        for (const char* name : {"a", "b", "c", "d"})
            items.push_back(Add(four, ZBControlType::BOX, name, Rect(0, 0, 50, 50)));
        document->SetCurrentContainer(four);
    }
    // Names run from the back to the front, so "bdac" has c on top.
    std::string Order() {
        std::string order;
        for (const auto& child : four->GetChildren())
            order += child->GetName();
        return order;
    }
};

TEST_F(Arrange, StackingOrderCommands) {
    struct Case {
        const char* name;
        std::function<void(ZBEditorDocumentView&)> command;
        // The listing order does not matter for stacking: {3, 2} brought to front still expects c
        // beneath d.
        std::vector<size_t> selected;
        // Selected neighbours move as a block: forward with b and c selected, both pass d, giving
        // "adbc". One already at the end stays: backward with a and c, only c passes b, giving
        // "acbd".
        const char* order;
        int steps;
    } cases[] = {
        {"bring to front", &ZBEditorDocumentView::BringToFront, {0, 2}, "bdac", 1},
        {"bring the front to front", &ZBEditorDocumentView::BringToFront, {3, 2}, "abcd", 0},
        {"move forward", &ZBEditorDocumentView::MoveForward, {1, 2}, "adbc", 1},
        {"move the top forward", &ZBEditorDocumentView::MoveForward, {3}, "abcd", 0},
        {"move backward", &ZBEditorDocumentView::MoveBackward, {0, 2}, "acbd", 1},
        {"move the bottom backward", &ZBEditorDocumentView::MoveBackward, {0, 1}, "abcd", 0},
        {"send to back", &ZBEditorDocumentView::SendToBack, {2, 3}, "cdab", 1},
        {"send the back to back", &ZBEditorDocumentView::SendToBack, {1, 0}, "abcd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZBControl::ControlList selected;
        for (size_t index : c.selected)
            selected.push_back(items[index]);
        Select(selected);
        const int32_t steps = Steps();
        c.command(*view);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(Steps() - steps, c.steps);
        // Only a case that added a step has one to undo. The final undo restores "abcd", which the
        // next case starts from.
        if (c.steps == 1) {
            view->Undo();
            EXPECT_EQ(Order(), "abcd");
            view->Redo();
            EXPECT_EQ(Order(), c.order);
            view->Undo();
        }
    }
}

TEST_F(Arrange, AlignOneAgainstTheContainerAndSeveralAgainstEachOther) {
    items[0]->SetFrame(Rect(100, 20, 50, 50));
    Select({items[0]});
    struct {
        // 1 aligns to the left or top, 2 to the centre, 3 to the right or bottom. In the 600 x 400
        // group a 50 wide box is centred at (600 - 50) / 2 = 275.
        int kind;
        bool vertical;
        Rect frame;
    } single[] = {{1, false, Rect(0, 20, 50, 50)},   {3, false, Rect(550, 20, 50, 50)},
                  {2, false, Rect(275, 20, 50, 50)}, {1, true, Rect(275, 0, 50, 50)},
                  {3, true, Rect(275, 350, 50, 50)}, {2, true, Rect(275, 175, 50, 50)}};
    // The cases build on each other: the vertical ones expect x = 275 because the last horizontal
    // one centred the box.
    for (const auto& c : single) {
        if (c.vertical)
            view->AlignVertical(c.kind);
        else
            view->AlignHorizontal(c.kind);
        EXPECT_EQ(items[0]->GetFrame(), c.frame) << c.kind << c.vertical;
    }

    // Three to the right, all left of the container: every right edge on the largest one.
    items[0]->SetFrame(Rect(-300, 0, 50, 50));
    items[1]->SetFrame(Rect(-200, 60, 20, 50));
    // The right edges are -250, -180 and -150, so all three must end at -150 and not at the
    // group's own edge of 600.
    items[2]->SetFrame(Rect(-250, 120, 100, 50));
    Select({items[0], items[1], items[2]});
    const int32_t steps = Steps();
    view->AlignHorizontal(3);
    EXPECT_EQ(Steps(), steps + 1);
    for (size_t i = 0; i < 3; ++i) {
        const Rect frame = items[i]->GetFrame();
        EXPECT_EQ(frame.x + frame.w, -150) << i;
    }
    view->AlignHorizontal(3);
    EXPECT_EQ(Steps(), steps + 1); // aligned already
}

TEST_F(Arrange, DistributeSpacesCentresAndKeepsCentreOrder) {
    items[0]->SetFrame(Rect(90, 0, 20, 20));  // centre 100
    items[1]->SetFrame(Rect(-10, 0, 20, 20)); // centre 0
    items[2]->SetFrame(Rect(5, 0, 10, 10));   // centre 10
    Select({items[0], items[1], items[2]});
    view->Distribute(0);
    // The outer centres 0 and 100 stay and the middle one goes to 50, so a box 10 wide starts at
    // 45.
    EXPECT_EQ(items[2]->GetFrame(), Rect(45, 0, 10, 10));
    EXPECT_EQ(items[1]->GetFrame().x, -10);
    EXPECT_EQ(items[0]->GetFrame().x, 90);
    // Selected as a, b, c, the controls are now listed by centre: b, c, a.
    EXPECT_EQ(Selection().GetControls(), (ZBControl::ControlList{items[1], items[2], items[0]}));
    const int32_t steps = Steps();
    view->Distribute(2); // no such direction
    Select({items[0], items[1]});
    view->Distribute(0); // two controls
    EXPECT_EQ(Steps(), steps);
}

TEST_F(Arrange, WidthScalesTheBlockInOneStep) {
    items[0]->SetFrame(Rect(10, 10, 50, 50));
    items[1]->SetFrame(Rect(100, 40, 20, 20));
    Select({items[0], items[1]});
    // The block spans x 10 to 120, so 220 doubles its width of 110. The second box's offset of 90
    // becomes 180, hence x = 190; heights and y stay.
    view->SetSelectionWidth(220);
    EXPECT_EQ(items[0]->GetFrame(), Rect(10, 10, 100, 50));
    EXPECT_EQ(items[1]->GetFrame(), Rect(190, 40, 40, 20));
    ASSERT_EQ(Steps(), 1);
    // The single step must be a group holding one frame action for each control.
    const auto* step =
        dynamic_cast<const ZBUAControlGroup*>(document->GetUndoManager().GetUndoAction().get());
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->GetActions().size(), 2u);
    for (const auto& action : step->GetActions())
        EXPECT_NE(dynamic_cast<const ZBUAControlFrame*>(action.get()), nullptr);
    view->Undo();
    EXPECT_EQ(items[1]->GetFrame(), Rect(100, 40, 20, 20));
    view->SetSelectionWidth(110); // the present width
    // The block's corner is already at (10, 10), so this adds no step either.
    view->MoveSelectionTo({10, 10});
    EXPECT_EQ(Steps(), 0);
    EXPECT_FALSE(document->GetUndoManager().CanUndo());
}

TEST_F(Arrange, ZoomToFitTheContainer) {
    four->SetFrame(Rect(0, 0, 400, 840));
    view->GetCanvas().SetSize(880, 500);
    view->ZoomToFit();
    // Height decides: 840 at 0.5 takes 420 of the 500 pixels, while the width would still fit at a
    // larger zoom.
    EXPECT_FLOAT_EQ(document->GetZoom(), 0.5f);
    // The canvas shows the container's middle, to the whole pixel its origin is rounded to.
    const Rect shown = view->GetCanvas().GetVisibleRect();
    // The tolerance is in container units: at zoom 0.5 one pixel covers two of them.
    EXPECT_NEAR(shown.x + shown.w / 2, 200, 2.0);
    EXPECT_NEAR(shown.y + shown.h / 2, 420, 2.0);
    view->GetCanvas().SetSize(60, 60); // no room: the smallest zoom
    view->ZoomToFit();
    EXPECT_FLOAT_EQ(document->GetZoom(), 0.1f);
}

// Document-wide edits go to the view's own document and its history, whichever is active.
TEST(ArrangeDocuments, SettingsActOnTheViewsOwnDocument) {
    World active;
    ZBDocument::Ptr other(new ZBDocument());
    // A view moved from the active document to the other one.
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(active.document, active.host));
    view->SetDocument(other);
    EXPECT_EQ(view->GetDocument(), other.get());
    // Captured after the view changed documents, so a difference can only come from the edits
    // below.
    const State activeBefore = Capture(*active.document);
    view->SetDocumentColor(v::ColorRGBA(0.5f, 0, 0, 1));
    view->SetDocumentSize(100, 200);
    view->SetDocumentRouting({0, 1, 2, 3, 4});
    view->AddScriptInclude();
    EXPECT_EQ(other->GetColor(), v::ColorRGBA(0.5f, 0, 0, 1));
    EXPECT_EQ(other->GetSize(), (ZBControl::Point{100, 200}));
    EXPECT_EQ(other->GetRouter().GetRouting(), (ZBDocument::RoutingWords{0, 1, 2, 3, 4}));
    ASSERT_EQ(other->GetIncludes().size(), 1u);
    EXPECT_EQ(other->GetUndoManager().GetStack().GetActions().size(), 4u);
    EXPECT_TRUE(Capture(*active.document) == activeBefore);
    EXPECT_FALSE(active.document->GetUndoManager().CanUndo());
    // One undo for each of the four edits, taking the new document back to its initial size and no
    // includes.
    for (int i = 0; i < 4; ++i)
        view->Undo();
    EXPECT_EQ(other->GetSize(), (ZBControl::Point{640, 860}));
    EXPECT_TRUE(other->GetIncludes().empty());
    other->Clear();
}

} // namespace
