/*
 * Feeds touch samples to a control surface view in play mode and checks what the controls, their
 * scripts and the MIDI output make of them. The fixture joins a scripting context, a document, a
 * view and a clock set by hand, and the context points scripts at the view's pointer handler. A
 * test adds controls under the root, passes samples through Frame, which queues them and runs one
 * Update, then reads back values, touch counts, logged states and creation times. Since scripts
 * log on each dispatch, the logs show in which pass a state was delivered as well as its order.
 * The hit test is also called directly, with no pointers involved.
 */
#include "surface/ZBControlSurfaceView.h"

#include "document/ZBDocument.h"
#include "document/ZBOutgoing_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "model/ZBControlShape.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBTriggerCondition.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "surface/ZBControlPointerHandler.h"
#include "surface/ZBPointer_testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pointertest;
// In the logs below a DOWN reads 0, a MOVE 2 and an UP 3. A 1 is a finger still held in a pass
// that brought no new sample for it.
constexpr int DOWN = v::Pointer::DOWN;
constexpr int MOVE = v::Pointer::MOVE;
constexpr int UP = v::Pointer::UP;
// The stored values of a button's "buttonType".
constexpr int kPush = 0;
// A tap sends nothing on the press; the value changes in the pass that handles the release.
constexpr int kToggleOnRelease = 1;
// The value changes with the press, and the release that follows sends nothing.
constexpr int kToggleOnPress = 2;

// A script that appends the state of every pointer it is handed to `states`.
const char* const kStateLog = "states = ''\n"
                              "function onPointer(p) states = states .. p[1].state .. ',' end\n";

// A window's context as the application makes it: its scripts read the pointers of the window's
// play view, which the context answers once the view exists.
class PlayContext : public ZBTestEnvironment, public ZBPointerSourceOwner {
public:
    using ZBTestEnvironment::ZBTestEnvironment;
    const ZBPointerSource* GetPointerSource() const override { return pointers; }
    // Not owned. It is null until the fixture has a view, and has to be cleared before the view it
    // points into goes away.
    const ZBPointerSource* pointers = nullptr;
};

// A document in play mode, 1000 x 1000, drawn 1:1 by the view, with a clock the test sets.
class ZBPlayPointersTest : public ::testing::Test {
protected:
    // The root and the view get the same frame, so sample coordinates can be read directly as
    // positions in the root. The handler is published here because it belongs to the view.
    void SetUp() override {
        root = document->GetRoot();
        root->SetProperty("frame", Rect(0, 0, 1000, 1000));
        view->SetFrame(Rect(0, 0, 1000, 1000));
        context.pointers = &view->GetPointerHandler();
    }

    // One frame: the samples arrive, then the pass runs.
    void Frame(const std::vector<v::Pointer>& samples = {}) {
        // An idle frame still runs a pass: fingers already down stay held and samples queued
        // earlier still get their turn.
        if (!samples.empty())
            view->OnPointers(samples);
        view->Update();
    }

    // Its scripts get the script API.
    zbtest::WithScriptAPI<PlayContext> context{nullptr, false};
    v::RefPtr<ZBDocument> document{context.MakeDocument()};
    ScopedClock clock;
    v::RefPtr<ZBControlSurfaceView> view{new ZBControlSurfaceView(context)};
    ZBControl::Ptr root;
};

// A press and release that arrive together must not cancel out. The pass takes one of them and
// leaves the other queued, so the control is seen pressed for a whole pass.
TEST_F(ZBPlayPointersTest, ATapBetweenFramesIsAPressInOnePassAndItsReleaseInTheNext) {
    // Each button sends its value as a control change; what it sends in each pass is what a
    // performer's peer hears.
    zbtest::OutgoingHarness harness{false, context};
    document->GetRouter().SetConnections(&harness.Set());
    using Bytes = std::vector<std::vector<uint8_t>>;
    const Bytes none;
    // Control change on the first channel, controller 7. The button's value 1 becomes 127 and 0
    // becomes 0.
    const Bytes on = {{0xB0, 7, 127}};
    const Bytes off = {{0xB0, 7, 0}};
    const struct Case {
        const char* what;
        int buttonType;
        // One inner list per pass. An empty list is a pass without new samples, which gives queued
        // ones time to drain.
        std::vector<std::vector<v::Pointer>> frames;
        // Indexed together with frames, so both need the same length.
        std::vector<Bytes> sent;
        // The whole script log once all passes have run, not a log per pass.
        const char* states;
    } cases[] = {
        {"push",
         kPush,
         {{Sample(1, 150, 150, DOWN), Sample(1, 150, 150, UP)}, {}, {}},
         {on, off, none},
         "0,3,"},
        {"toggle on release",
         kToggleOnRelease,
         {{Sample(1, 150, 150, DOWN), Sample(1, 150, 150, UP)}, {}, {}},
         {none, on, none},
         "0,3,"},
        {"toggle on press",
         kToggleOnPress,
         {{Sample(1, 150, 150, DOWN), Sample(1, 150, 150, UP)}, {}, {}},
         {on, none, none},
         "0,3,"},
        // A press that moves before the frame is still a press, where the pointer is now.
        {"push that moves",
         kPush,
         {{Sample(1, 120, 120, DOWN), Sample(1, 130, 130, MOVE), Sample(1, 140, 140, UP)}, {}},
         {on, off},
         "0,3,"},
        // Two taps in one frame (a double click): press, release, press, release, a pass each.
        {"double tap on a toggle",
         kToggleOnPress,
         {{Sample(1, 150, 150, DOWN), Sample(1, 150, 150, UP), Sample(1, 150, 150, DOWN, 0.0, 2),
           Sample(1, 150, 150, UP, 0.0, 2)},
          {},
          {},
          {},
          {}},
         {on, none, off, none, none},
         "0,3,0,3,"},
        // The same tap over two frames, as a slower hand makes it.
        {"slow push",
         kPush,
         {{Sample(1, 150, 150, DOWN)}, {Sample(1, 150, 150, UP)}, {}},
         {on, off, none},
         "0,3,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh button at the same place. It is removed at the end of the loop so
        // that it can't catch the next case's taps.
        ZBControl::Ptr button = Add(root, ZBControlType::BUTTON, Rect(100, 100, 100, 100));
        button->SetProperty("buttonType", c.buttonType);
        v::RefPtr<ZBMIDIMessageDesc> message(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
        message->GetMessage().SetData1(7);
        // The second data byte carries the control's "x" value scaled to 0..127; the first was
        // fixed at 7 above.
        message->GetValues()[ZBMIDIMessageDesc::DATA2] =
            ZBMIDIMessageValue{ZBMessagePartSource::VALUE, "x", 0, 127};
        message->SetConnections(ZBConnectionBits<10>::FromString("0000000001"));
        // Either direction of change in "x" sends, which is why a push button yields both an on
        // and an off message.
        message->GetTriggers()["x"] = ZBTriggerCondition::ANY;
        button->GetMIDIMessages().push_back(message);
        LoadScript(*button, kStateLog);
        // Done after the message is complete and attached, so that the routes are built from the
        // finished button.
        document->RebuildRoutes();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Frame(c.frames[i]);
            // Expects this pass's messages alone: after on and off, the third pass of a push must
            // give an empty list.
            EXPECT_EQ(harness.TakeMIDI("synth.out"), c.sent[i]) << "pass " << i;
        }
        EXPECT_EQ(Eval(*button, "states"), c.states);
        // Presses and releases have to balance, also after the double tap with its two of each.
        EXPECT_EQ(button->GetTouchCount(), 0);
        root->RemoveChild(button.get());
    }
}

// A finger that doesn't move still reaches the script in each pass, as state 1, with its position
// and creation time unchanged.
TEST_F(ZBPlayPointersTest, AHeldFingerIsActiveEveryFrameInTheControlsParentSpace) {
    ZBControl::Ptr group = Add(root, ZBControlType::GROUP, Rect(100, 100, 300, 300));
    // Nested in the group, the fader covers x 110 to 160 and y 110 to 210 in the root.
    ZBControl::Ptr fader = Add(group, ZBControlType::FADER, Rect(10, 10, 50, 100));
    fader->SetProperty("cursor", false);
    LoadScript(*fader, "states = ''\n"
                       "function onPointer(p)\n"
                       "  states = states .. p[1].state .. ','\n"
                       "  at = p[1].x .. ',' .. p[1].y .. '@' .. p[1].created\n"
                       "end\n");
    clock.Set(1000.0);
    Frame({Sample(1, 120, 170, DOWN, 1000.0)});
    clock.Set(1016.0);
    Frame();
    clock.Set(1032.0);
    Frame();
    // The root position (120, 170) less the group's offset of 100 and the fader's of 10 gives (10,
    // 60). The creation time is still that of the press, though the clock has moved on by 32.
    EXPECT_EQ(Eval(*fader, "at"), "10,60@1000");
    // The value rises from the bottom edge: (210 - 170) / 100 = 0.4. At y 130 below it is 0.8.
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.4f);
    Frame({Sample(1, 120, 130, MOVE, 1040.0)});
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.8f);
    EXPECT_EQ(fader->GetTouchCount(), 1);
    EXPECT_TRUE(fader->GetValueBool("touch"));
    Frame({Sample(1, 120, 130, UP, 1050.0)});
    // One entry per pass: the press, two idle passes, the move and the release.
    EXPECT_EQ(Eval(*fader, "states"), "0,1,1,2,3,");
    EXPECT_EQ(fader->GetTouchCount(), 0);
    EXPECT_FALSE(fader->GetValueBool("touch"));
    // The creation time of an ended pointer goes at the next pass.
    EXPECT_EQ(view->GetPointerCreationTime(1), 1000.0);
    Frame();
    // 0.0 is the answer for an id that is no longer known.
    EXPECT_EQ(view->GetPointerCreationTime(1), 0.0);
}

TEST_F(ZBPlayPointersTest, OldestKeepsTheFirstFingerNewestTakesTheSecond) {
    // The order of creation decides, whichever finger has the lower id.
    const struct {
        // 0 lets the oldest finger drive the fader, 1 the newest.
        int priority;
        int first;
        int second;
        // The fader's value while both fingers are down: 0.2 is the first finger's height, 0.8 the
        // second's.
        float withBoth;
    } cases[] = {{0, 5, 3, 0.2f}, {1, 5, 3, 0.8f}, {0, 3, 5, 0.2f}, {1, 3, 5, 0.8f}};
    for (const auto& c : cases) {
        ZBControl::Ptr fader = Add(root, ZBControlType::FADER, Rect(100, 100, 50, 100));
        fader->SetProperty("cursor", false);
        fader->SetProperty("pointerPriority", c.priority);
        // The samples are given no times here, so the clock has to move between the two presses to
        // put them in order.
        clock.Set(2000.0);
        Frame({Sample(c.first, 125, 180, DOWN)}); // 0.2
        clock.Set(2016.0);
        Frame({Sample(c.second, 125, 120, DOWN)}); // 0.8
        EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), c.withBoth) << c.priority << " " << c.first;
        clock.Set(2032.0);
        Frame();
        EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), c.withBoth) << c.priority << " " << c.first;
        // Both fingers count as touching, although one of them alone drives the value.
        EXPECT_EQ(fader->GetTouchCount(), 2);
        // The first finger lifts: the one still held drives, the lifted one is not dispatched.
        Frame({Sample(c.first, 125, 150, UP)});
        // Dispatching the lifted finger at y 150 would have set 0.5. The value is 0.8 under either
        // priority: newest already had it, and oldest passes to the finger still down.
        EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.8f) << c.priority << " " << c.first;
        // Ends the last touch before the fader is removed, so the next case can use the same ids
        // again.
        Frame({Sample(c.second, 125, 120, UP)});
        root->RemoveChild(fader.get());
    }
}

// Without focus grabbing, a pointer that leaves a control ends there and goes on as a move on the
// control now under it, both within the same pass.
TEST_F(ZBPlayPointersTest, SlidingOffEndsThereAndMovesOnTheNextControlInOneFrame) {
    ZBControl::Ptr a = Add(root, ZBControlType::BUTTON, Rect(100, 100, 100, 100));
    ZBControl::Ptr b = Add(root, ZBControlType::BUTTON, Rect(250, 100, 100, 100));
    a->SetProperty("grabFocus", false);
    b->SetProperty("grabFocus", false);
    LoadScript(*a, kStateLog);
    LoadScript(*b, kStateLog);
    Frame({Sample(1, 150, 150, DOWN)});
    EXPECT_FLOAT_EQ(a->GetValueFloat("x"), 1.0f);
    Frame({Sample(1, 300, 150, MOVE)});
    EXPECT_EQ(Eval(*a, "states"), "0,3,");
    // The log starts with 2, not 0: this control never saw the press.
    EXPECT_EQ(Eval(*b, "states"), "2,");
    EXPECT_FLOAT_EQ(a->GetValueFloat("x"), 0.0f); // the momentary button let go
    EXPECT_FLOAT_EQ(b->GetValueFloat("x"), 0.0f); // a move presses nothing
    Frame({Sample(1, 300, 150, UP)});
    EXPECT_EQ(Eval(*b, "states"), "2,3,");

    // A control that grabs the focus keeps the pointer wherever it goes.
    a->SetProperty("grabFocus", true);
    LoadScript(*a, kStateLog);
    LoadScript(*b, kStateLog);
    Frame({Sample(2, 150, 150, DOWN)});
    Frame({Sample(2, 300, 150, MOVE)});
    // No control lies at (600, 600), yet the button that was pressed goes on receiving the moves.
    Frame({Sample(2, 600, 600, MOVE)});
    EXPECT_EQ(Eval(*a, "states"), "0,2,2,");
    EXPECT_EQ(Eval(*b, "states"), "");
    EXPECT_FLOAT_EQ(a->GetValueFloat("x"), 1.0f);
    Frame({Sample(2, 600, 600, UP)});
    EXPECT_FLOAT_EQ(a->GetValueFloat("x"), 0.0f);
}

// When the pressed control doesn't grab, an ancestor that does can hold the pointer instead. It
// gets the moves itself while none of its own children is under the finger.
TEST_F(ZBPlayPointersTest, AnAncestorThatGrabsTheFocusTakesThePointer) {
    ZBControl::Ptr group = Add(root, ZBControlType::GROUP, Rect(100, 100, 200, 200));
    group->SetProperty("grabFocus", true);
    ZBControl::Ptr a = Add(group, ZBControlType::BUTTON, Rect(0, 0, 50, 50));
    ZBControl::Ptr c = Add(group, ZBControlType::BUTTON, Rect(100, 100, 50, 50));
    ZBControl::Ptr b = Add(root, ZBControlType::BUTTON, Rect(500, 100, 100, 100));
    // All three give the pointer up when it leaves them, so it is the group's setting that decides
    // where it goes.
    for (ZBControl::Ptr button : {a, b, c}) {
        button->SetProperty("grabFocus", false);
        LoadScript(*button, kStateLog);
    }
    LoadScript(*group, kStateLog);
    Frame({Sample(1, 120, 120, DOWN)});
    Frame({Sample(1, 550, 150, MOVE)}); // over b, outside the group: the group keeps it
    EXPECT_EQ(Eval(*a, "states"), "0,3,");
    EXPECT_EQ(Eval(*group, "states"), "2,");
    EXPECT_EQ(Eval(*b, "states"), "");
    // (220, 220) is (120, 120) inside the group, which falls in c's square from 100 to 150. The
    // group's turn ends and c takes over in one pass.
    Frame({Sample(1, 220, 220, MOVE)}); // back over a control inside the group
    EXPECT_EQ(Eval(*group, "states"), "2,3,");
    EXPECT_EQ(Eval(*c, "states"), "2,");
}

// Unlike a plain group, a grabbing grid doesn't take the pointer itself: it passes it to the cell
// closest to the finger, even when the finger is outside the grid.
TEST_F(ZBPlayPointersTest, AGridThatGrabsTheFocusRebindsToTheNearestCell) {
    ZBControl::Ptr grid = Add(root, ZBControlType::GRID, Rect(100, 100, 200, 100));
    grid->SetProperty("grabFocus", true);
    // The cells share the width: the first covers x 100 to 200 in the root, the second 200 to 300.
    ZBControl::Ptr first = Add(grid, ZBControlType::BUTTON, Rect(0, 0, 100, 100));
    ZBControl::Ptr second = Add(grid, ZBControlType::BUTTON, Rect(100, 0, 100, 100));
    for (ZBControl::Ptr cell : {first, second}) {
        cell->SetProperty("grabFocus", false);
        LoadScript(*cell, kStateLog);
    }
    // Counts calls to the grid's own handler, which must stay at 0 while its cells get the
    // pointer.
    LoadScript(*grid, "calls = 0\nfunction onPointer(p) calls = calls + 1 end\n");
    Frame({Sample(1, 150, 150, DOWN)});
    // The grid reads as touched while a cell is, and stays so when the touch moves from one cell
    // to the other.
    EXPECT_TRUE(grid->GetValueBool("touch"));
    Frame({Sample(1, 700, 160, MOVE)}); // far right of the grid: nearest is the second cell
    EXPECT_EQ(Eval(*first, "states"), "0,3,");
    EXPECT_EQ(Eval(*second, "states"), "2,");
    EXPECT_EQ(second->GetTouchCount(), 1);
    EXPECT_TRUE(grid->GetValueBool("touch"));
    Frame({Sample(1, 90, 50, MOVE)}); // above left: the first cell again
    EXPECT_EQ(Eval(*first, "states"), "0,3,2,");
    Frame({Sample(1, 90, 50, UP)});
    EXPECT_FALSE(grid->GetValueBool("touch"));
    EXPECT_EQ(Eval(*grid, "calls"), "0");
}

// The handler's argument holds just the pointer that is dispatched, while self.pointers lists all
// those on the control, ended ones included for that pass.
TEST_F(ZBPlayPointersTest, TwoFingersGiveOneEntryToOnPointerAndBothToPointers) {
    ZBControl::Ptr fader = Add(root, ZBControlType::FADER, Rect(100, 100, 50, 100));
    LoadScript(*fader,
               "function onPointer(p)\n"
               "  handed = #p\n"
               "  listed = ''\n"
               "  for i, q in ipairs(self.pointers) do listed = listed .. q.ID .. ':' .. q.state .. ',' end\n"
               "end\n");
    clock.Set(3000.0);
    Frame({Sample(1, 125, 150, DOWN)});
    clock.Set(3016.0);
    Frame({Sample(2, 125, 160, DOWN)});
    EXPECT_EQ(Eval(*fader, "handed"), "1");
    EXPECT_EQ(Eval(*fader, "listed"), "1:1,2:0,"); // held, then new, each oldest first
    clock.Set(3032.0);
    Frame({Sample(1, 125, 150, UP)});
    EXPECT_EQ(Eval(*fader, "listed"), "1:3,2:1,"); // ended first
    // Between frames scripts read the lists of the last pass; the editor sees none.
    EXPECT_EQ(Eval(*fader, "#self.pointers"), "2");
    // No pass runs between the two reads, so this flag alone changes the answer from 2 to 0.
    context.editor = true;
    EXPECT_EQ(Eval(*fader, "#self.pointers"), "0");
}

// The pass leaves queued samples alone while there is no document, so a press made in the meantime
// takes effect once a document is back.
TEST_F(ZBPlayPointersTest, NothingHappensWithoutADocumentAndTheQueueWaits) {
    ZBControl::Ptr button = Add(root, ZBControlType::BUTTON, Rect(100, 100, 100, 100));
    v::VoidEventArg changed;
    // The context is changed before the view is notified, both here and when the document returns.
    context.document = nullptr;
    view->OnActiveDocumentChanged(nullptr, changed);
    Frame({Sample(1, 150, 150, DOWN)});
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.0f);
    context.document = document.get();
    view->OnActiveDocumentChanged(nullptr, changed);
    // Brings no samples: the press comes from the queue.
    Frame();
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 1.0f);
}

// Two ways to drop a binding without an end: a reset forgets the pointers altogether, a release
// forgets one control's bindings while the finger stays down.
TEST_F(ZBPlayPointersTest, ResetAndReleaseDropBindings) {
    ZBControl::Ptr button = Add(root, ZBControlType::BUTTON, Rect(100, 100, 100, 100));
    LoadScript(*button, kStateLog);
    Frame({Sample(1, 150, 150, DOWN)});
    view->ResetPointers();
    Frame();
    // No 3 is logged, and the idle pass after the reset adds no 1 either.
    EXPECT_EQ(Eval(*button, "states"), "0,");
    EXPECT_EQ(button->GetTouchCount(), 1); // left as it was
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 1.0f);

    // A released binding is made afresh at the next frame, without a BEGIN.
    clock.Set(5000.0);
    // A new id, pressed at 5000, so that the rebinding below can be told from this press by its
    // time.
    Frame({Sample(2, 150, 150, DOWN)});
    view->ReleaseControlPointers(button.get());
    clock.Set(5100.0);
    Frame();
    // The second 0 is finger 2's press. After the release it comes back as 1, since it is held and
    // no new press took place.
    EXPECT_EQ(Eval(*button, "states"), "0,0,1,");
    // The time is that of the new binding, not of the press at 5000.
    EXPECT_EQ(view->GetPointerCreationTime(2), 5100.0);
    const ZBPointerSource::PointerList records = view->GetPointers(*button);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 2);
    EXPECT_EQ(records[0].created, 5100.0);
}

TEST_F(ZBPlayPointersTest, EachViewAnswersScriptsFromItsOwnPointers) {
    // A second window's play view with a document of its own, in play mode, in a context of its own.
    zbtest::WithScriptAPI<PlayContext> otherContext{nullptr, false};
    v::RefPtr<ZBDocument> otherDocument{new ZBDocument(otherContext)};
    otherContext.document = otherDocument.get();
    otherDocument->GetRoot()->SetProperty("frame", Rect(0, 0, 1000, 1000));
    // Held through a unique_ptr so that the test can drop its reference halfway, while the other
    // document and context live on.
    auto other = std::make_unique<v::RefPtr<ZBControlSurfaceView>>(new ZBControlSurfaceView(otherContext));
    (*other)->SetFrame(Rect(0, 0, 1000, 1000));
    otherContext.pointers = &(*other)->GetPointerHandler();

    ZBControl::Ptr mine = Add(root, ZBControlType::BUTTON, Rect(100, 100, 100, 100));
    ZBControl::Ptr theirs = Add(otherDocument->GetRoot(), ZBControlType::BUTTON, Rect(100, 100, 100, 100));
    LoadScript(*mine, "-- reads its pointers");
    LoadScript(*theirs, "-- reads its pointers");
    // A function called on the spot, so it can be evaluated as one expression. It joins the ids of
    // the control's pointers and gives an empty string when there are none.
    const std::string ids = "(function() local t = '' for _, p in ipairs(self.pointers) do t = t .. p.ID end "
                            "return t end)()";
    // The buttons have the same frame in both documents, so the ids 1 and 2 are what tells the two
    // views' pointers apart.
    Frame({Sample(1, 150, 150, DOWN)});
    (*other)->OnPointers({Sample(2, 150, 150, DOWN)});
    (*other)->Update();

    // Each handler answers the pointers of its own view, whichever view was made last; the scripts
    // of each document read those of the view of their own context.
    const ZBPointerSource& myPointers = view->GetPointerHandler();
    const ZBPointerSource& theirPointers = (*other)->GetPointerHandler();
    // Pairs each handler with each button. A handler asked about the other document's control has
    // to return an empty list.
    const struct Case {
        const char* what;
        const ZBPointerSource* source;
        const ZBControl* control;
        int id; // 0: no records
    } cases[] = {
        {"this view, its button", &myPointers, mine.get(), 1},
        {"this view, the other's button", &myPointers, theirs.get(), 0},
        {"the other view, its button", &theirPointers, theirs.get(), 2},
        {"the other view, this view's button", &theirPointers, mine.get(), 0},
    };
    for (const Case& c : cases) {
        const ZBPointerSource::PointerList records = c.source->GetPointers(*c.control);
        // Stops the test on a wrong size, so the element read below exists.
        ASSERT_EQ(records.size(), c.id != 0 ? 1u : 0u) << c.what;
        if (c.id != 0)
            EXPECT_EQ(records[0].id, c.id) << c.what;
    }
    EXPECT_EQ(Eval(*mine, ids), "1");
    EXPECT_EQ(Eval(*theirs, ids), "2");
    // The other window going leaves this view's handler answering as before.
    otherContext.pointers = nullptr;
    // The context's pointer was cleared first, as it refers to a handler inside this view.
    other.reset();
    const ZBPointerSource::PointerList records = myPointers.GetPointers(*mine);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(Eval(*mine, ids), "1");
    // With no source in its context a script sees an empty list rather than an error.
    EXPECT_EQ(Eval(*theirs, ids), "");
}

// --- Hit test

TEST_F(ZBPlayPointersTest, HitTestFollowsShapesVisibilityAndPages) {
    ZBControl::Ptr round = Add(root, ZBControlType::BUTTON, Rect(0, 0, 100, 100));
    round->SetProperty("shape", static_cast<int32_t>(ZBControlShape::CIRCLE));
    ZBControl::Ptr triangle = Add(root, ZBControlType::BUTTON, Rect(200, 0, 100, 100));
    triangle->SetProperty("shape", static_cast<int32_t>(ZBControlShape::TRIANGLE));
    // The radial is hit on its ring, not its box: the centre misses, as does (450, 95) in the gap
    // at the bottom, while (450, 10) and (410, 80) hit.
    ZBControl::Ptr radial = Add(root, ZBControlType::RADIAL, Rect(400, 0, 100, 100));
    ZBControl::Ptr hidden = Add(root, ZBControlType::GROUP, Rect(0, 200, 100, 100));
    // Covers the hidden group completely, so a miss at (50, 250) shows that an invisible parent
    // hides its children as well.
    Add(hidden, ZBControlType::BUTTON, Rect(0, 0, 100, 100));
    hidden->SetProperty("visible", false);
    ZBControl::Ptr passive = Add(root, ZBControlType::GROUP, Rect(200, 200, 100, 100));
    passive->SetProperty("interactive", false);
    // Covers 210 to 230 in the root. It can still be hit inside its non-interactive parent.
    ZBControl::Ptr inner = Add(passive, ZBControlType::BUTTON, Rect(10, 10, 20, 20));
    ZBControl::Ptr pager = Add(root, ZBControlType::PAGER, Rect(400, 200, 100, 100));
    ZBControl::Ptr page0 = Add(pager, ZBControlType::GROUP, Rect(0, 0, 100, 100));
    // Both pages fill the pager, so the current page decides which button is found, not the order
    // in which they were added.
    ZBControl::Ptr page1 = Add(pager, ZBControlType::GROUP, Rect(0, 0, 100, 100));
    ZBControl::Ptr onPage0 = Add(page0, ZBControlType::BUTTON, Rect(0, 0, 100, 100));
    ZBControl::Ptr onPage1 = Add(page1, ZBControlType::BUTTON, Rect(0, 0, 100, 100));
    ZBControl::Ptr label = Add(root, ZBControlType::LABEL, Rect(600, 0, 100, 100));
    label->SetProperty("interactive", false);

    struct Case {
        float x;
        float y;
        ZBControl* expected;
        bool interactiveOnly;
    };
    // The circle has its centre at (50, 50) and radius 50: (5, 5) is about 64 away and misses,
    // while (100, 50) lies exactly on the edge and counts as a hit. The triangle is hit near the
    // middle of its top edge but not in its top left corner.
    const std::vector<Case> cases = {
        {50, 50, round.get(), true},     {5, 5, nullptr, true},
        {100, 50, round.get(), true},    {250, 5, triangle.get(), true},
        {205, 5, nullptr, true},         {250, 70, triangle.get(), true},
        {450, 10, radial.get(), true},   {450, 50, nullptr, true},
        {450, 95, nullptr, true},        {410, 80, radial.get(), true},
        {50, 250, nullptr, true},        {220, 220, inner.get(), true},
        {280, 280, nullptr, true},       {280, 280, passive.get(), false},
        {450, 250, onPage0.get(), true}, {650, 50, nullptr, true},
        {650, 50, label.get(), false},   {1200, 50, nullptr, true},
    };
    for (const Case& c : cases) {
        // The search starts from the root's children, so the root itself is not a result and a
        // point over none of them gives null.
        const ZBControl::Ptr found = ZBControlSurfaceView::FindControlsAt(
            root->GetChildren(), ZBControl::Point{c.x, c.y}, c.interactiveOnly);
        EXPECT_EQ(found.get(), c.expected) << c.x << "," << c.y << " interactiveOnly " << c.interactiveOnly;
    }
    pager->SetCurrentPage(1, ZBValueSource::NONE);
    EXPECT_EQ(
        ZBControlSurfaceView::FindControlsAt(root->GetChildren(), ZBControl::Point{450, 250}, true).get(),
        onPage1.get());
    // An empty list of controls is valid input and finds nothing.
    EXPECT_EQ(ZBControlSurfaceView::FindControlsAt({}, ZBControl::Point{0, 0}, true).get(), nullptr);
}

// The same shape test as above, this time through the pointer path: a press that misses the shape
// must not bind to the button.
TEST_F(ZBPlayPointersTest, ARoundButtonMissesItsCornersInPlay) {
    ZBControl::Ptr round = Add(root, ZBControlType::BUTTON, Rect(100, 100, 100, 100));
    round->SetProperty("shape", static_cast<int32_t>(ZBControlShape::CIRCLE));
    // Inside the button's box but about 65 from its centre at (150, 150), beyond the radius of 50.
    Frame({Sample(1, 104, 104, DOWN)});
    EXPECT_FLOAT_EQ(round->GetValueFloat("x"), 0.0f);
    Frame({Sample(1, 104, 104, UP)});
    Frame({Sample(2, 150, 150, DOWN)});
    EXPECT_FLOAT_EQ(round->GetValueFloat("x"), 1.0f);
}

} // namespace
