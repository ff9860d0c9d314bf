#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_display/v_Shortcut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using editortest::Rect;
using Gesture = ZBCanvasGesture;

constexpr int kShift = v::KeyModifier::SHIFT;
constexpr int kCtrl = v::KeyModifier::CTRL;
constexpr int kAlt = v::KeyModifier::ALT;

// A host that records panel rebuilds and whose main window is a windowless display, where the
// canvas pushes its cursors and the test places the mouse.
class InputHost : public editortest::TestContext {
public:
    using TestContext::TestContext;
    v::Display* GetMainDisplay() override { return &display; }
    guitest::WindowlessDisplay<800, 600> display;
};

// A 400 x 300 document (grid lines every 20 units from 0 on both axes) in the editor, shown by
// the canvas of its document view in an 800 x 600 window at zoom 1.
struct CanvasInput : ::testing::Test {
    InputHost host;
    ZBDocument::Ptr document{host.MakeDocument()};
    ZBEditorDocumentView::Ptr view;
    ZBEditorControlSurfaceView* canvas = nullptr;
    ZBControl::Ptr root;

    void SetUp() override {
        document->SetSize(400, 300);
        root = document->GetRoot();
        view = new ZBEditorDocumentView(document, host);
        view->SetFrame(Rect(0, 0, 800, 600));
        canvas = &view->GetCanvas();
        canvas->SetFrame(Rect(0, 0, 800, 600));
        canvas->UpdateLayout();
        ASSERT_EQ(canvas->GetGridStep(), 20);
        ASSERT_EQ(canvas->GetGridOrigin(), glm::vec2(0, 0));
    }
    void TearDown() override {
        view = nullptr;
        document->Clear();
    }

    ZBControl::Ptr Add(uint32_t type, const std::string& name, const Rect& frame,
                       ZBControl::Ptr parent = ZBControl::Ptr()) {
        return editortest::Add(parent.isNull() ? document->GetCurrentContainer() : parent, type, name, frame);
    }
    // The window point of a point of the current container.
    glm::vec2 Window(const glm::vec2& container) const {
        return canvas->ConvertToGUI(canvas->ConvertFromLocal(canvas->ContainerToView(container)));
    }
    v::Pointer Sample(int phase, const glm::vec2& at, int modifiers = 0, int id = 0, int button = 0,
                      int clicks = 1) const {
        v::Pointer p;
        const glm::vec2 w = Window(at);
        p.id = id;
        p.x = w.x;
        p.y = w.y;
        p.phase = phase;
        p.modifiers = modifiers;
        p.button = button;
        p.clickCount = clicks;
        return p;
    }
    void Send(int phase, const glm::vec2& at, int modifiers = 0, int id = 0, int button = 0, int clicks = 1) {
        canvas->OnPointers({Sample(phase, at, modifiers, id, button, clicks)});
    }
    // Press, one move and release with the same modifiers.
    void Drag(const glm::vec2& from, const glm::vec2& to, int modifiers = 0) {
        Send(v::Pointer::DOWN, from, modifiers);
        Send(v::Pointer::MOVE, to, modifiers);
        Send(v::Pointer::UP, to, modifiers);
    }
    void Click(const glm::vec2& at, int modifiers = 0, int clicks = 1) {
        Send(v::Pointer::DOWN, at, modifiers, 0, 0, clicks);
        Send(v::Pointer::UP, at, modifiers, 0, 0, clicks);
    }
    void Select(const ZBControl::ControlList& controls) {
        document->GetSelection().Clear();
        document->GetSelection().AddAll(controls);
    }
    int32_t Steps() { return document->GetUndoManager().GetStack().GetIndex() + 1; }
    bool Key(int key, int action, int modifiers = 0) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = action;
        data.modifiers = modifiers;
        return canvas->OnKey(data);
    }
};

TEST_F(CanvasInput, PicksTheTopmostChildEdgesIncludedAndPassesOverLockedOnes) {
    ZBControl::Ptr back = Add(ZBControlType::BUTTON, "back", Rect(10, 10, 40, 40));
    ZBControl::Ptr front = Add(ZBControlType::BUTTON, "front", Rect(30, 30, 40, 40));
    EXPECT_EQ(canvas->PickControl({35, 35}, true), front);
    EXPECT_EQ(canvas->PickControl({10, 10}, true), back);
    EXPECT_EQ(canvas->PickControl({70, 70}, true), front);
    EXPECT_TRUE(canvas->PickControl({71, 70}, true).isNull());
    front->SetProperty("locked", true);
    EXPECT_EQ(canvas->PickControl({35, 35}, true), back);
    EXPECT_EQ(canvas->PickControl({35, 35}, false), front);
    EXPECT_TRUE(canvas->PickControl({60, 60}, true).isNull());
}

TEST_F(CanvasInput, ALockedControlIsNeverPickedSelectedOrDragged) {
    ZBControl::Ptr locked = Add(ZBControlType::BUTTON, "locked", Rect(110, 110, 40, 40));
    locked->SetProperty("locked", true);
    Send(v::Pointer::DOWN, {120, 120});
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    // Pressing on it is pressing on empty space: a band starts, and the band passes over it.
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::BAND);
    Send(v::Pointer::MOVE, {170, 170});
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    Send(v::Pointer::UP, {170, 170});
    EXPECT_EQ(locked->GetFrame(), Rect(110, 110, 40, 40));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(CanvasInput, SnapsValuesAndRangesToTheGrid) {
    struct ValueCase {
        float in, out;
        bool snapped;
    };
    for (const ValueCase& c : {ValueCase{26, 20, true}, ValueCase{34, 40, true}, ValueCase{30, 30, false},
                               ValueCase{-3, 0, true}, ValueCase{40, 40, true}}) {
        float v = c.in;
        EXPECT_EQ(canvas->SnapValue(v, 0), c.snapped) << c.in;
        EXPECT_FLOAT_EQ(v, c.out) << c.in;
    }
    // Against a grid origin of 5 the lines lie at 5, 25, 45...
    float v = 30;
    EXPECT_TRUE(canvas->SnapValue(v, 5));
    EXPECT_FLOAT_EQ(v, 25);

    struct RangeCase {
        float start, length, out;
        bool snapped;
    };
    for (const RangeCase& c : {RangeCase{23, 50, 20, true}, RangeCase{27, 50, 30, true},
                               RangeCase{30, 20, 30, false}, RangeCase{45, 30, 50, true}}) {
        float s = c.start;
        EXPECT_EQ(canvas->SnapRange(s, c.length, 0), c.snapped) << c.start << "+" << c.length;
        EXPECT_FLOAT_EQ(s, c.out) << c.start << "+" << c.length;
    }
}

TEST_F(CanvasInput, AMovedBlockSnapsByItsNearerEdge) {
    struct Case {
        float width, to, landed;
    };
    // A 50-wide block at 23 snaps its near edge to 20; at 27 its far edge (77) to 80; a 20-wide
    // block at 30 has both edges 10 from a line and stays.
    for (const Case& c : {Case{50, 23, 20}, Case{50, 27, 30}, Case{20, 30, 30}}) {
        ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, c.width, 40));
        Select({block});
        // Grabbed 10 in from its corner: the block's new x is the pointer's less 10.
        Send(v::Pointer::DOWN, {120, 120});
        ASSERT_EQ(canvas->GetGestureMode(), Gesture::MOVE);
        Send(v::Pointer::MOVE, {c.to + 10, 120});
        EXPECT_FLOAT_EQ(block->GetFrame().x, c.landed) << c.width << " at " << c.to;
        EXPECT_FLOAT_EQ(block->GetFrame().y, 110) << c.width << " at " << c.to;
        Send(v::Pointer::UP, {c.to + 10, 120});
        EXPECT_FLOAT_EQ(block->GetFrame().x, c.landed) << c.width << " at " << c.to;
        root->RemoveChild(block);
        document->GetSelection().Clear();
    }
}

TEST_F(CanvasInput, ADragOfTwoUnitsIsPutBackAndOfThreeRecordsOneStep) {
    // 110..150 lies 10 from the grid lines on both sides: a move of 2 or 3 does not snap.
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Select({block});
    int refreshes = host.refreshes;
    Send(v::Pointer::DOWN, {130, 130});
    Send(v::Pointer::MOVE, {132, 130});
    // The move is live...
    EXPECT_EQ(block->GetFrame(), Rect(112, 110, 40, 40));
    EXPECT_GT(host.refreshes, refreshes);
    Send(v::Pointer::UP, {132, 130});
    // ...and too short to keep.
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);

    Drag({130, 130}, {133, 130});
    EXPECT_EQ(block->GetFrame(), Rect(113, 110, 40, 40));
    EXPECT_EQ(Steps(), 1);
    view->Undo();
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));

    // A drag that comes back to where it started records nothing either.
    Send(v::Pointer::DOWN, {130, 130});
    Send(v::Pointer::MOVE, {160, 130});
    Send(v::Pointer::MOVE, {130, 130});
    Send(v::Pointer::UP, {130, 130});
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(CanvasInput, CtrlLimitsAMoveToOneAxis) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Select({block});
    Send(v::Pointer::DOWN, {130, 130});
    Send(v::Pointer::MOVE, {170, 142}, kCtrl);
    EXPECT_EQ(block->GetFrame(), Rect(150, 110, 40, 40));
    Send(v::Pointer::MOVE, {141, 170}, kCtrl);
    EXPECT_EQ(block->GetFrame(), Rect(110, 150, 40, 40));
    Send(v::Pointer::UP, {141, 170}, kCtrl);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(CanvasInput, ResizesWithTheHandlesSymmetricWithCtrlAndInProportionWithShift) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 30));
    Select({block});
    struct Case {
        const char* name;
        glm::vec2 press, to;
        int modifiers;
        int mode;
        Rect frame;
    };
    const Case cases[] = {
        // The right edge follows the pointer and lands on the line at 160.
        {"right", {150, 125}, {158, 125}, 0, Gesture::RESIZE_RIGHT, Rect(110, 110, 50, 30)},
        // Ctrl: the right handle by +10 grows the width by 20 around the centre.
        {"ctrl right", {150, 125}, {160, 125}, kCtrl, Gesture::RESIZE_RIGHT, Rect(100, 110, 60, 30)},
        // Shift: doubling the width on the bottom-right handle doubles the height.
        {"shift bottom-right",
         {150, 140},
         {190, 150},
         kShift,
         Gesture::RESIZE_BOTTOM_RIGHT,
         Rect(110, 110, 80, 60)},
        // The left edge moves and the right one stays.
        {"left", {110, 125}, {90, 125}, 0, Gesture::RESIZE_LEFT, Rect(90, 110, 60, 30)},
        // The top edge snaps from 84 to the line at 80.
        {"top", {130, 110}, {130, 84}, 0, Gesture::RESIZE_TOP, Rect(110, 80, 40, 60)},
        // Shift on the bottom handle keeps the proportion and centres the width change.
        {"shift bottom", {130, 140}, {130, 170}, kShift, Gesture::RESIZE_BOTTOM, Rect(90, 110, 80, 60)},
        // Ctrl on the top-left corner centres both ways.
        {"ctrl top-left", {110, 110}, {100, 100}, kCtrl, Gesture::RESIZE_TOP_LEFT, Rect(100, 100, 60, 50)},
    };
    for (const Case& c : cases) {
        block->SetFrame(Rect(110, 110, 40, 30));
        Send(v::Pointer::DOWN, c.press);
        EXPECT_EQ(canvas->GetGestureMode(), c.mode) << c.name;
        Send(v::Pointer::MOVE, c.to, c.modifiers);
        EXPECT_EQ(block->GetFrame(), c.frame) << c.name;
        // Every move starts again from the frames at the press.
        Send(v::Pointer::MOVE, c.to, c.modifiers);
        EXPECT_EQ(block->GetFrame(), c.frame) << c.name;
        const int32_t before = Steps();
        Send(v::Pointer::UP, c.to, c.modifiers);
        EXPECT_EQ(block->GetFrame(), c.frame) << c.name;
        EXPECT_EQ(Steps(), before + 1) << c.name;
    }
    view->Undo();
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 30));
}

TEST_F(CanvasInput, TheBandSelectsTheOverlappedChildrenAndWithShiftOnlyAdds) {
    ZBControl::Ptr a = Add(ZBControlType::BOX, "a", Rect(10, 10, 40, 40));
    ZBControl::Ptr b = Add(ZBControlType::BOX, "b", Rect(60, 10, 40, 40));
    ZBControl::Ptr c = Add(ZBControlType::BOX, "c", Rect(200, 200, 40, 40));
    ZBControl::Ptr locked = Add(ZBControlType::BOX, "locked", Rect(10, 60, 40, 40));
    locked->SetProperty("locked", true);
    Select({c});
    // A press on empty space outside the selection drops it and starts a band.
    Send(v::Pointer::DOWN, {5, 5});
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::BAND);
    Send(v::Pointer::MOVE, {70, 70});
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{b, a}));
    Send(v::Pointer::MOVE, {30, 30});
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a}));
    // A band whose edge touches a child does not take it.
    Send(v::Pointer::MOVE, {60, 30});
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a}));
    Send(v::Pointer::UP, {60, 30});

    // With Shift the selection stays and children only join.
    Select({c});
    Send(v::Pointer::DOWN, {5, 5}, kShift);
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::BAND);
    Send(v::Pointer::MOVE, {70, 30}, kShift);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{c, b, a}));
    Send(v::Pointer::MOVE, {20, 20}, kShift);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{c, b, a}));
    Send(v::Pointer::UP, {20, 20}, kShift);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(CanvasInput, ClicksSelectAndShiftClicksInTheGrownFrameToggle) {
    ZBControl::Ptr a = Add(ZBControlType::BOX, "a", Rect(10, 10, 40, 40));
    ZBControl::Ptr b = Add(ZBControlType::BOX, "b", Rect(55, 10, 40, 40));
    ZBControl::Ptr far = Add(ZBControlType::BOX, "far", Rect(200, 200, 40, 40));
    Click({20, 20});
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a}));
    // 56 lies 6 outside a's frame, inside the frame grown by 8: Shift adds b, then removes it.
    Click({56, 20}, kShift);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a, b}));
    Click({56, 20}, kShift);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a}));
    // Without Shift a click in the grown frame on another control selects it alone.
    Click({56, 20});
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{b}));
    // Shift outside the grown frame adds; a plain click there selects alone; on nothing, clears.
    Click({210, 210}, kShift);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{b, far}));
    Click({20, 20});
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a}));
    Click({150, 150});
    EXPECT_TRUE(document->GetSelection().IsEmpty());
}

TEST_F(CanvasInput, WhileAResizeCursorShowsAShiftClickChangesNothingAndResizes) {
    ZBControl::Ptr a = Add(ZBControlType::BOX, "a", Rect(10, 10, 40, 40));
    Select({a});
    // The mouse over a's right-middle handle: the canvas pushes the horizontal resize cursor.
    const glm::vec2 handle = Window({50, 30});
    host.display.SetCursorPosition(handle.x, handle.y);
    canvas->UpdateCursor();
    EXPECT_EQ(canvas->GetCursorKind(), 7);
    EXPECT_EQ(host.display.GetCursorKind(), 7);
    Send(v::Pointer::DOWN, {50, 30}, kShift);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{a}));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::RESIZE_RIGHT);
    Send(v::Pointer::UP, {50, 30}, kShift);
}

TEST_F(CanvasInput, TheHoverCursorFollowsHandlesAndGesturesWithOnePushedCursor) {
    ZBControl::Ptr a = Add(ZBControlType::BOX, "a", Rect(100, 100, 60, 40));
    const auto hover = [&](const glm::vec2& at) {
        const glm::vec2 w = Window(at);
        host.display.SetCursorPosition(w.x, w.y);
        canvas->UpdateCursor();
        return canvas->GetCursorKind();
    };
    // Nothing selected: no cursor.
    EXPECT_EQ(hover({100, 100}), 0);
    Select({a});
    struct Case {
        glm::vec2 at;
        int kind;
    };
    for (const Case& c : {Case{{130, 100}, 8}, Case{{130, 146}, 8}, Case{{95, 120}, 7}, Case{{160, 120}, 7},
                          Case{{100, 100}, 9}, Case{{160, 140}, 9}, Case{{100, 140}, 10},
                          Case{{160, 100}, 10}, Case{{130, 120}, 0}}) {
        EXPECT_EQ(hover(c.at), c.kind) << c.at.x << "," << c.at.y;
        EXPECT_EQ(host.display.GetCursorKind(), c.kind == 0 ? 1 : c.kind);
        EXPECT_LE(host.display.GetCursorStackSize(), 1u);
    }
    // During a gesture its cursor shows wherever the mouse is inside the canvas.
    Send(v::Pointer::DOWN, {100, 140});
    ASSERT_EQ(canvas->GetGestureMode(), Gesture::RESIZE_BOTTOM_LEFT);
    EXPECT_EQ(hover({300, 250}), 10);
    Send(v::Pointer::UP, {100, 140});
    EXPECT_TRUE(Key(32, v::Display::kKeyDown));
    EXPECT_EQ(hover({300, 250}), 5);
    EXPECT_EQ(host.display.GetCursorStackSize(), 1u);
    // Space up ends the pan and empties the cursor stack.
    EXPECT_TRUE(Key(32, v::Display::kKeyUp));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    EXPECT_EQ(host.display.GetCursorStackSize(), 0u);
    // Outside the canvas it takes the display's kind as its own and changes nothing.
    host.display.PushCursor(3);
    host.display.SetCursorPosition(900, 700);
    canvas->UpdateCursor();
    EXPECT_EQ(canvas->GetCursorKind(), 3);
    EXPECT_EQ(host.display.GetCursorStackSize(), 1u);
}

TEST_F(CanvasInput, DoubleClickEntersASelectedGroupAndOutsideLeavesIt) {
    ZBControl::Ptr group = Add(ZBControlType::GROUP, "group", Rect(100, 100, 100, 80));
    ZBControl::Ptr inner = Add(ZBControlType::BOX, "inner", Rect(10, 10, 20, 20), group);
    Click({150, 150});
    Click({150, 150}, 0, 2);
    EXPECT_EQ(document->GetCurrentContainer(), group);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    // A double click inside the container stays in it, also on a child.
    Click({50, 50});
    Click({50, 50}, 0, 2);
    EXPECT_EQ(document->GetCurrentContainer(), group);
    Click({15, 15});
    Click({15, 15}, 0, 2);
    EXPECT_EQ(document->GetCurrentContainer(), group);
    // Outside its bounds: back to the root.
    Click({-20, 40});
    Click({-20, 40}, 0, 2);
    EXPECT_EQ(document->GetCurrentContainer(), root);
    // A double click outside the root changes nothing; on a selected non-container neither.
    Click({-20, 40});
    Click({-20, 40}, 0, 2);
    EXPECT_EQ(document->GetCurrentContainer(), root);
    ZBControl::Ptr box = Add(ZBControlType::BOX, "box", Rect(300, 200, 40, 40));
    Click({310, 210});
    Click({310, 210}, 0, 2);
    EXPECT_EQ(document->GetCurrentContainer(), root);
    EXPECT_EQ(Steps(), 0);
}

// The second press of a double click on the selected group moves before its release: the drag
// ends before the group is entered, put back when it moved less than the least drag and recorded
// otherwise, so that undoing every step gives the document's first snapshot back.
TEST_F(CanvasInput, ADoubleClickThatMovesEndsItsDragBeforeEnteringTheGroup) {
    struct Case {
        const char* name;
        glm::vec2 release;
        Rect framePutBackOrRecorded;
        int steps;
    };
    // 103 is 3 from a grid line: a jitter of one pixel snaps the group to 100.
    const Case cases[] = {
        {"a jitter of one pixel", {151, 150}, Rect(103, 100, 100, 80), 0},
        {"a move of thirty", {181, 150}, Rect(140, 100, 100, 80), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->SetCurrentContainer(root);
        ZBControl::Ptr group = Add(ZBControlType::GROUP, "group", Rect(103, 100, 100, 80));
        Add(ZBControlType::BOX, "inner", Rect(10, 10, 20, 20), group);
        const editortest::State first = editortest::Capture(*document);
        Click({150, 150});
        Send(v::Pointer::DOWN, {150, 150}, 0, 0, 0, 2);
        Send(v::Pointer::MOVE, c.release, 0, 0, 0, 2);
        ASSERT_NE(group->GetFrame(), Rect(103, 100, 100, 80)) << "the drag is live";
        Send(v::Pointer::UP, c.release, 0, 0, 0, 2);
        EXPECT_EQ(document->GetCurrentContainer(), group);
        EXPECT_EQ(group->GetFrame(), c.framePutBackOrRecorded);
        EXPECT_EQ(Steps(), c.steps);
        while (Steps() > 0)
            view->Undo();
        EXPECT_TRUE(editortest::Capture(*document) == first);
        document->SetCurrentContainer(root);
        root->RemoveChild(group.get());
    }
}

// Ctrl+Z or Ctrl+Shift+Z while the button is held replaces the selection under a move, a resize or
// a link drag: the gesture ends there, moved or resized frames put back and nothing recorded, and
// the rest of the drag does nothing, also where it is released over another control.
TEST_F(CanvasInput, AnUndoOrRedoDuringADragEndsTheDragWithoutAStep) {
    enum Kind { UNDO, REDO };
    struct Case {
        const char* name;
        glm::vec2 press;
        int modifiers;
        Gesture::Type gesture;
        Rect live;
    };
    // a is Rect(110, 110, 40, 40); the drag goes to (170, 170), then to b at (230, 150).
    const Case cases[] = {
        {"move", {130, 130}, 0, Gesture::MOVE, Rect(150, 150, 40, 40)},
        {"resize", {150, 150}, 0, Gesture::RESIZE_BOTTOM_RIGHT, Rect(110, 110, 60, 60)},
        {"link", {130, 130}, kAlt, Gesture::LINK, Rect(110, 110, 40, 40)},
    };
    for (const Case& c : cases) {
        for (const Kind kind : {UNDO, REDO}) {
            SCOPED_TRACE(std::string(c.name) + (kind == UNDO ? " undo" : " redo"));
            ZBControl::Ptr a = Add(ZBControlType::FADER, "a", Rect(110, 110, 40, 40));
            ZBControl::Ptr b = Add(ZBControlType::FADER, "b", Rect(210, 110, 40, 80));
            const size_t messages = a->GetLocalMessages().size();
            const editortest::State first = editortest::Capture(*document);
            // One step that moves b, with b selected; for a redo it is undone first.
            Click({230, 130});
            Drag({230, 130}, {230, 170});
            ASSERT_EQ(Steps(), 1);
            ASSERT_EQ(b->GetFrame(), Rect(210, 150, 40, 80));
            if (kind == REDO)
                view->Undo();
            const Rect bBefore = b->GetFrame();
            Click({130, 130});
            ASSERT_EQ(document->GetSelection().GetControls(), ZBControl::ControlList{a});
            Send(v::Pointer::DOWN, c.press, c.modifiers);
            ASSERT_EQ(canvas->GetGestureMode(), c.gesture);
            Send(v::Pointer::MOVE, {170, 170}, c.modifiers);
            ASSERT_EQ(a->GetFrame(), c.live);
            if (kind == UNDO)
                view->Undo();
            else
                view->Redo();
            const Rect bStepped = b->GetFrame();
            ASSERT_NE(bStepped, bBefore);
            EXPECT_EQ(a->GetFrame(), Rect(110, 110, 40, 40));
            EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
            // On to b and released there.
            const glm::vec2 onB{230, bStepped.y + 20};
            Send(v::Pointer::MOVE, onB, c.modifiers);
            Send(v::Pointer::UP, onB, c.modifiers);
            EXPECT_EQ(a->GetFrame(), Rect(110, 110, 40, 40));
            EXPECT_EQ(b->GetFrame(), bStepped);
            EXPECT_EQ(a->GetLocalMessages().size(), messages);
            EXPECT_EQ(Steps(), kind == UNDO ? 0 : 1);
            while (Steps() > 0)
                view->Undo();
            EXPECT_TRUE(editortest::Capture(*document) == first);
            document->GetSelection().Clear();
            root->RemoveChild(a.get());
            root->RemoveChild(b.get());
        }
    }
}

TEST_F(CanvasInput, AnAltDragOntoAControlWithValuesAddsOneLocalMessagePerSelectedControlWithValues) {
    ZBControl::Ptr button = Add(ZBControlType::BUTTON, "button", Rect(10, 10, 40, 40));
    ZBControl::Ptr fader = Add(ZBControlType::FADER, "fader", Rect(60, 10, 40, 100));
    ZBControl::Ptr bare = Add(ZBControlType::BOX, "bare", Rect(10, 60, 40, 40));
    bare->GetValueMap().clear();
    ZBControl::Ptr target = Add(ZBControlType::RADIAL, "target", Rect(200, 100, 60, 60));
    ZBControl::Ptr empty = Add(ZBControlType::BOX, "empty", Rect(300, 100, 40, 40));
    empty->GetValueMap().clear();
    Select({button, bare, fader});

    // Released on nothing, on a selected control, on a control without values: nothing.
    for (const glm::vec2& at : {glm::vec2(150, 250), glm::vec2(70, 50), glm::vec2(310, 110)}) {
        Send(v::Pointer::DOWN, {20, 20}, kAlt);
        EXPECT_EQ(canvas->GetGestureMode(), Gesture::LINK);
        Send(v::Pointer::MOVE, at, kAlt);
        Send(v::Pointer::UP, at, kAlt);
        EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    }
    // Letting go of Alt during the drag ends the link.
    Send(v::Pointer::DOWN, {20, 20}, kAlt);
    Send(v::Pointer::MOVE, {220, 120});
    Send(v::Pointer::UP, {220, 120});
    EXPECT_EQ(Steps(), 0);
    const size_t buttonLocals = button->GetLocalMessages().size();
    const size_t faderLocals = fader->GetLocalMessages().size();

    Send(v::Pointer::DOWN, {20, 20}, kAlt);
    Send(v::Pointer::MOVE, {220, 120}, kAlt);
    Send(v::Pointer::UP, {220, 120}, kAlt);
    EXPECT_EQ(Steps(), 2);
    EXPECT_TRUE(bare->GetLocalMessages().empty());
    ASSERT_EQ(button->GetLocalMessages().size(), buttonLocals + 1);
    ASSERT_EQ(fader->GetLocalMessages().size(), faderLocals + 1);
    for (const ZBControl::Ptr& source : {button, fader}) {
        const auto& message = source->GetLocalMessages().back();
        const std::string key = source->GetPrimaryValueName();
        EXPECT_EQ(message->GetValue(), key);
        EXPECT_EQ(message->GetTriggers(), (ZBTriggerMap{{key, ZBTriggerCondition::ANY}}));
        EXPECT_EQ(message->GetDstVar(), target->GetValueMap().begin()->first);
        EXPECT_EQ(message->GetTarget(), target.get());
    }
    // The frames never moved, and each message is its own step.
    EXPECT_EQ(button->GetFrame(), Rect(10, 10, 40, 40));
    view->Undo();
    EXPECT_EQ(fader->GetLocalMessages().size(), faderLocals);
    EXPECT_EQ(button->GetLocalMessages().size(), buttonLocals + 1);
}

TEST_F(CanvasInput, APendingLocalMessageTargetTakesTheNextPress) {
    ZBControl::Ptr button = Add(ZBControlType::BUTTON, "button", Rect(10, 10, 40, 40));
    ZBControl::Ptr fader = Add(ZBControlType::FADER, "fader", Rect(60, 10, 40, 100));
    v::RefPtr<ZBLocalMessageDesc> message(new ZBLocalMessageDesc());
    button->GetLocalMessages().push_back(message);
    document->BeginLocalMessageTarget(button, message);
    ASSERT_TRUE(document->IsPickingLocalTarget());
    Send(v::Pointer::DOWN, {70, 50});
    EXPECT_FALSE(document->IsPickingLocalTarget());
    EXPECT_EQ(button->GetLocalMessages().back()->GetTarget(), fader.get());
    // The press did nothing else.
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    Send(v::Pointer::UP, {70, 50});
}

TEST_F(CanvasInput, ASecondFingerDuringAMovePutsTheFramesBackThenZooms) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Select({block});
    Send(v::Pointer::DOWN, {130, 130}, 0, 1);
    Send(v::Pointer::MOVE, {170, 130}, 0, 1);
    ASSERT_EQ(block->GetFrame(), Rect(150, 110, 40, 40));
    // The second finger 100 view pixels right of the first.
    const glm::vec2 first = Window({170, 130});
    v::Pointer second = Sample(v::Pointer::DOWN, {270, 130}, 0, 2);
    canvas->OnPointers({second});
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    EXPECT_FLOAT_EQ(document->GetZoom(), 1);
    // The centroid's container point stays under the centroid while the fingers spread.
    const glm::vec2 centroid =
        canvas->ConvertToLocal(canvas->ConvertFromGUI((first + glm::vec2(second.x, second.y)) / 2.0f));
    const glm::vec2 under = canvas->ViewToContainer(centroid);
    second.phase = v::Pointer::MOVE;
    second.x = first.x + 200;
    canvas->OnPointers({second});
    EXPECT_FLOAT_EQ(document->GetZoom(), 2);
    EXPECT_FLOAT_EQ(canvas->GetZoom(), 2);
    const glm::vec2 newCentroid = canvas->ConvertToLocal(canvas->ConvertFromGUI({first.x + 100, first.y}));
    EXPECT_NEAR(canvas->ViewToContainer(newCentroid).x, under.x, 1);
    EXPECT_NEAR(canvas->ViewToContainer(newCentroid).y, under.y, 1);
    second.phase = v::Pointer::UP;
    canvas->OnPointers({second});
    v::Pointer one = Sample(v::Pointer::UP, {170, 130}, 0, 1);
    one.x = first.x;
    one.y = first.y;
    canvas->OnPointers({one});
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(CanvasInput, TwoFingersPinchZoomAboutTheirCentroid) {
    const glm::vec2 a = Window({100, 100});
    const glm::vec2 b = Window({200, 100});
    v::Pointer p1;
    p1.id = 7;
    p1.x = a.x;
    p1.y = a.y;
    p1.phase = v::Pointer::DOWN;
    v::Pointer p2 = p1;
    p2.id = 8;
    p2.x = b.x;
    canvas->OnPointers({p1, p2});
    const glm::vec2 mid = canvas->ConvertToLocal(canvas->ConvertFromGUI((a + b) / 2.0f));
    const glm::vec2 under = canvas->ViewToContainer(mid);
    EXPECT_FLOAT_EQ(document->GetZoom(), 1);
    // Fingers half as far apart, about the same centroid: half the zoom, the same point under it.
    p1.phase = p2.phase = v::Pointer::MOVE;
    p1.x = a.x + 25;
    p2.x = b.x - 25;
    canvas->OnPointers({p1, p2});
    EXPECT_FLOAT_EQ(document->GetZoom(), 0.5f);
    EXPECT_NEAR(canvas->ViewToContainer(mid).x, under.x, 2);
    EXPECT_NEAR(canvas->ViewToContainer(mid).y, under.y, 2);
    // A third finger is no pinch candidate: when it lifts, the pinch starts again from the zoom
    // it had reached.
    v::Pointer p3 = p1;
    p3.id = 9;
    p3.phase = v::Pointer::DOWN;
    canvas->OnPointers({p3});
    p3.phase = v::Pointer::UP;
    canvas->OnPointers({p3});
    p1.x = a.x;
    p2.x = b.x;
    canvas->OnPointers({p1, p2});
    EXPECT_FLOAT_EQ(document->GetZoom(), 1);
    p1.phase = p2.phase = v::Pointer::UP;
    canvas->OnPointers({p1, p2});
    EXPECT_TRUE(document->GetSelection().IsEmpty());
}

// Each canvas keeps its own pointers: a finger on another window's canvas while a block is dragged
// here pinches neither canvas, and both gestures carry on as if alone.
TEST_F(CanvasInput, TwoCanvasesKeepTheirOwnGestures) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Select({block});
    ZBDocument::Ptr otherDocument{host.MakeDocument()};
    otherDocument->SetSize(400, 300);
    ZBEditorDocumentView::Ptr otherView(new ZBEditorDocumentView(otherDocument, host));
    otherView->SetFrame(Rect(0, 0, 800, 600));
    ZBEditorControlSurfaceView& other = otherView->GetCanvas();
    other.SetFrame(Rect(0, 0, 800, 600));
    other.UpdateLayout();

    Send(v::Pointer::DOWN, {130, 130}, 0, 1);
    ASSERT_EQ(canvas->GetGestureMode(), Gesture::MOVE);
    // A finger pans the other canvas's empty space.
    v::Pointer finger = Sample(v::Pointer::DOWN, {300, 250}, 0, 2);
    other.OnPointers({finger});
    const int otherMode = other.GetGestureMode();
    finger.phase = v::Pointer::MOVE;
    finger.x += 60;
    other.OnPointers({finger});
    EXPECT_FLOAT_EQ(otherDocument->GetZoom(), 1);
    EXPECT_EQ(other.GetGestureMode(), otherMode);

    Send(v::Pointer::MOVE, {170, 130}, 0, 1);
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::MOVE);
    EXPECT_EQ(block->GetFrame(), Rect(150, 110, 40, 40));
    EXPECT_FLOAT_EQ(document->GetZoom(), 1);
    Send(v::Pointer::UP, {170, 130}, 0, 1);
    EXPECT_EQ(block->GetFrame(), Rect(150, 110, 40, 40));
    EXPECT_EQ(Steps(), 1);

    finger.phase = v::Pointer::UP;
    other.OnPointers({finger});
    EXPECT_FLOAT_EQ(otherDocument->GetZoom(), 1);
    EXPECT_EQ(other.GetGestureMode(), Gesture::IDLE);
    otherView = nullptr;
    otherDocument->Clear();
}

TEST_F(CanvasInput, ACancelPutsTheSavedFramesBack) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Select({block});
    for (const glm::vec2& press : {glm::vec2(130, 130), glm::vec2(150, 130)}) {
        Send(v::Pointer::DOWN, press);
        Send(v::Pointer::MOVE, press + glm::vec2(40, 20));
        ASSERT_NE(block->GetFrame(), Rect(110, 110, 40, 40));
        Send(v::Pointer::CANCEL, press + glm::vec2(40, 20));
        EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
        EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    }
    EXPECT_EQ(Steps(), 0);
    // Undo after a cancelled drag still restores the earlier step's frame.
    Drag({130, 130}, {170, 130});
    ASSERT_EQ(block->GetFrame(), Rect(150, 110, 40, 40));
    Send(v::Pointer::DOWN, {170, 130});
    Send(v::Pointer::MOVE, {230, 190});
    Send(v::Pointer::CANCEL, {230, 190});
    EXPECT_EQ(block->GetFrame(), Rect(150, 110, 40, 40));
    view->Undo();
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
}

TEST_F(CanvasInput, ArrowsNudgeByOneOrFiveAndDeleteRemovesTheSelection) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    // Without a selection the arrows do nothing; every key is taken.
    EXPECT_TRUE(Key(v::Key::RIGHT, v::Display::kKeyDown));
    EXPECT_TRUE(Key('A', v::Display::kKeyDown));
    EXPECT_EQ(Steps(), 0);
    Select({block});
    struct Case {
        int key, modifiers;
        Rect frame;
    };
    for (const Case& c :
         {Case{262, 0, Rect(111, 110, 40, 40)}, Case{264, 0, Rect(111, 111, 40, 40)},
          Case{263, kShift, Rect(106, 111, 40, 40)}, Case{265, kShift, Rect(106, 106, 40, 40)}}) {
        const int32_t before = Steps();
        EXPECT_TRUE(Key(c.key, v::Display::kKeyDown, c.modifiers));
        EXPECT_EQ(block->GetFrame(), c.frame) << c.key;
        EXPECT_EQ(Steps(), before + 1) << c.key;
    }
    // A release moves nothing.
    EXPECT_TRUE(Key(v::Key::RIGHT, v::Display::kKeyUp));
    EXPECT_EQ(Steps(), 4);
    EXPECT_TRUE(Key(v::Key::DELETE, v::Display::kKeyDown));
    EXPECT_TRUE(root->GetChildren().empty());
    EXPECT_EQ(Steps(), 5);
    view->Undo();
    ASSERT_EQ(root->GetChildren().size(), 1u);
    Select({block});
    EXPECT_TRUE(Key(v::Key::BACKSPACE, v::Display::kKeyDown));
    EXPECT_TRUE(root->GetChildren().empty());
}

TEST_F(CanvasInput, SpaceHeldPansWithTheNextDrag) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Select({block});
    EXPECT_TRUE(Key(32, v::Display::kKeyDown));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::PAN);
    const glm::vec2 origin = canvas->GetOrigin();
    const glm::vec2 from = Window({130, 130});
    v::Pointer p;
    p.x = from.x;
    p.y = from.y;
    p.phase = v::Pointer::DOWN;
    canvas->OnPointers({p});
    p.phase = v::Pointer::MOVE;
    p.x += 30;
    p.y -= 20;
    canvas->OnPointers({p});
    EXPECT_NEAR(canvas->GetOrigin().x, origin.x + 30, 1);
    EXPECT_NEAR(canvas->GetOrigin().y, origin.y - 20, 1);
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
    p.phase = v::Pointer::UP;
    canvas->OnPointers({p});
    // Every release ends the gesture; the next repeat of Space starts panning again.
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    EXPECT_TRUE(Key(32, v::Display::kKeyDown));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::PAN);
    EXPECT_TRUE(Key(32, v::Display::kKeyUp));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{block}));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(CanvasInput, TheRightButtonSelectsButStartsNoGesture) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(110, 110, 40, 40));
    Send(v::Pointer::DOWN, {130, 130}, 0, 0, v::Pointer::RIGHT);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{block}));
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::IDLE);
    Send(v::Pointer::MOVE, {170, 170}, 0, 0, v::Pointer::RIGHT);
    Send(v::Pointer::UP, {170, 170}, 0, 0, v::Pointer::RIGHT);
    EXPECT_EQ(block->GetFrame(), Rect(110, 110, 40, 40));
    EXPECT_EQ(Steps(), 0);
}

TEST_F(CanvasInput, APressOnAPagerTabSwitchesItsPage) {
    ZBControl::Ptr group = Add(ZBControlType::GROUP, "group", Rect(20, 20, 340, 260));
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    pager->SetFrame(Rect(30, 10, 300, 240));
    group->AddChild(pager);
    pager->UpdateGrid();
    ASSERT_EQ(pager->GetChildren().size(), 3u);
    ASSERT_EQ(pager->GetCurrentPage(), 0);
    const int refreshes = host.refreshes;
    // The third tab of the PAGER inside the group, in the root's coordinates.
    Click({20 + 30 + 250, 20 + 10 + 5});
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    EXPECT_GT(host.refreshes, refreshes);
    // The press went on to select the group.
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{group}));
    // Below the tab bar the page stays.
    Click({20 + 30 + 50, 20 + 10 + 100});
    EXPECT_EQ(pager->GetCurrentPage(), 2);
}

// Settings reach the canvas through the notification queue of the context it is handed.
struct CanvasInputSettings : CanvasInput {
    void Set(const std::string& key, bool value) {
        host.Config().SetBool(key, value);
        host.Dispatch();
    }
};

TEST_F(CanvasInputSettings, WithSnapOffMovesAndResizesFollowThePointer) {
    ZBControl::Ptr block = Add(ZBControlType::BOX, "block", Rect(100, 100, 40, 40));
    Select({block});
    Set("editor.grid.snap", false);
    Send(v::Pointer::DOWN, {120, 120});
    Send(v::Pointer::MOVE, {123, 124});
    EXPECT_EQ(block->GetFrame(), Rect(103, 104, 40, 40));
    Send(v::Pointer::UP, {123, 124});
    EXPECT_EQ(Steps(), 1);
    Send(v::Pointer::DOWN, {143, 124});
    ASSERT_EQ(canvas->GetGestureMode(), Gesture::RESIZE_RIGHT);
    Send(v::Pointer::MOVE, {147, 124});
    EXPECT_EQ(block->GetFrame(), Rect(103, 104, 44, 40));
    Send(v::Pointer::UP, {147, 124});
    EXPECT_EQ(Steps(), 2);
}

TEST_F(CanvasInputSettings, AStepOf12SnapsTheTieUpAndNoStepBelowTheSmallestReachesSnapping) {
    host.Config().SetInt("editor.grid.step", 12);
    host.Dispatch();
    ASSERT_EQ(canvas->GetGridStep(), 12);
    float v = 6;
    EXPECT_TRUE(canvas->SnapValue(v, 0));
    EXPECT_FLOAT_EQ(v, 12);
    float s = 3;
    EXPECT_TRUE(canvas->SnapRange(s, 6, 0)); // both edges 3 from a line: the tie moves up
    EXPECT_FLOAT_EQ(s, 6);
    // A step of 0 or below snaps with the smallest step instead of dividing by it.
    for (int step : {0, -5}) {
        host.Config().SetInt("editor.grid.step", step);
        host.Dispatch();
        float value = 26;
        EXPECT_TRUE(canvas->SnapValue(value, 0)) << step;
        EXPECT_FLOAT_EQ(value, 25) << step;
        float start = 22;
        EXPECT_TRUE(canvas->SnapRange(start, 50, 0)) << step;
        EXPECT_FLOAT_EQ(start, 20) << step;
    }
}

TEST_F(CanvasInputSettings, WithTabsOnAltOnlyAPlainPressOnlySelectsThePager) {
    ZBControl::Ptr pager = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    pager->SetFrame(Rect(40, 20, 300, 240));
    root->AddChild(pager);
    pager->UpdateGrid();
    Set("editor.nav.group.alt", true);
    ASSERT_TRUE(canvas->IsPagerTabsAltOnly());
    Click({40 + 150, 25});
    EXPECT_EQ(pager->GetCurrentPage(), 0);
    EXPECT_EQ(document->GetSelection().GetControls(), (ZBControl::ControlList{pager}));
    // With Alt the page switches, and with the PAGER selected a link starts.
    Send(v::Pointer::DOWN, {40 + 150, 25}, kAlt);
    EXPECT_EQ(pager->GetCurrentPage(), 1);
    EXPECT_EQ(canvas->GetGestureMode(), Gesture::LINK);
    Send(v::Pointer::UP, {40 + 150, 25}, kAlt);
    Set("editor.nav.group.alt", false);
    Click({40 + 250, 25});
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    EXPECT_EQ(Steps(), 0);
}

} // namespace
