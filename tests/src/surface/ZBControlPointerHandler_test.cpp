#include "surface/ZBControlPointerHandler.h"

#include "model/ZBControlShape.h"
#include "scriptapi/ZBPointerSource.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "surface/ZBPointer_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pointertest;
using H = ZBControlPointerHandler;
constexpr int DOWN = v::Pointer::DOWN;
constexpr int MOVE = v::Pointer::MOVE;
constexpr int UP = v::Pointer::UP;
constexpr int STILL = v::Pointer::STATIONARY;
constexpr int CANCEL = v::Pointer::CANCEL;

// Controls in play mode (behaviours that ask for the mode see CONTROL_SURFACE).
class ZBPointerBehaviourTest : public ::testing::Test {
protected:
    TestEnvironment environment{nullptr, false};
};

TEST_F(ZBPointerBehaviourTest, ButtonTypesOnTheirEdges) {
    struct Case {
        int type;
        bool press;
        bool release;
        float before;
        int phase;
        float after;
    };
    const Case cases[] = {
        {0, true, true, 0.0f, DOWN, 1.0f},   {0, true, true, 1.0f, UP, 0.0f},
        {0, true, true, 1.0f, CANCEL, 1.0f}, {0, true, true, 0.0f, MOVE, 0.0f},
        {0, false, true, 0.0f, DOWN, 0.0f},  {0, false, true, 1.0f, UP, 0.0f},
        {0, true, false, 1.0f, UP, 1.0f},    {1, true, true, 0.0f, DOWN, 0.0f},
        {1, true, true, 0.0f, UP, 1.0f},     {1, true, true, 1.0f, UP, 0.0f},
        {2, true, true, 0.0f, DOWN, 1.0f},   {2, true, true, 1.0f, DOWN, 0.0f},
        {2, true, true, 1.0f, UP, 1.0f},
    };
    for (const Case& c : cases) {
        ZBControl::Ptr button = Make(ZBControlType::BUTTON, Rect(10, 10, 50, 50));
        button->SetProperty("buttonType", c.type);
        button->SetProperty("press", c.press);
        button->SetProperty("release", c.release);
        button->SetValue("x", c.before, ZBValueSource::NONE);
        H::PointerButton(*button, Sample(1, 30, 30, c.phase));
        EXPECT_FLOAT_EQ(button->GetValueFloat("x"), c.after)
            << "type " << c.type << " press " << c.press << " release " << c.release << " phase " << c.phase;
    }
}

TEST_F(ZBPointerBehaviourTest, ButtonValuePositionOverTheInsetFrame) {
    ZBControl::Ptr button = Make(ZBControlType::BUTTON, Rect(0, 0, 20, 106));
    button->SetProperty("valuePosition", true);
    // NORTH: 3 above the bottom edge is 0, the top inset edge 1, half way 0.5.
    H::PointerButton(*button, Sample(1, 10, 103, DOWN));
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.0f);
    H::PointerButton(*button, Sample(1, 10, 3, DOWN));
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 1.0f);
    H::PointerButton(*button, Sample(1, 10, 53, DOWN));
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.5f);
}

TEST_F(ZBPointerBehaviourTest, AbsoluteFaderFollowsThePointerOnEveryPhase) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(0, 0, 50, 125));
    fader->SetProperty("cursor", true);
    fader->SetProperty("response", 0);
    // The usable length is 100, from y 12.5 to 112.5; NORTH counts from the bottom.
    const struct {
        int phase;
        float y;
        float x;
    } steps[] = {{DOWN, 62.5f, 0.5f},
                 {MOVE, 37.5f, 0.75f},
                 {STILL, 37.5f, 0.75f},
                 {UP, 87.5f, 0.25f},
                 {CANCEL, 200.0f, 0.0f}};
    for (const auto& step : steps) {
        H::PointerFader(*fader, Sample(1, 25, step.y, step.phase));
        EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), step.x) << step.phase;
    }
}

TEST_F(ZBPointerBehaviourTest, RelativeFaderMovesByTheFactorFromTheSecondMove) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(0, 0, 50, 125));
    fader->SetProperty("cursor", true);
    fader->SetProperty("response", 1);
    fader->SetProperty("responseFactor", 50);
    fader->SetValue("x", 0.25f, ZBValueSource::NONE);
    H::PointerFader(*fader, Sample(1, 25, 112.5f, DOWN));
    H::PointerFader(*fader, Sample(1, 25, 112.5f, MOVE)); // takes the reference
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.25f);
    H::PointerFader(*fader, Sample(1, 25, 62.5f, MOVE));
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.5f);
    H::PointerFader(*fader, Sample(1, 25, 12.5f, MOVE)); // the whole length in all: +0.5
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.75f);
    H::PointerFader(*fader, Sample(1, 25, 100.0f, STILL));
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.75f);
    // Another pointer restarts the drag: its first move takes the reference only.
    H::PointerFader(*fader, Sample(2, 25, 112.5f, MOVE));
    H::PointerFader(*fader, Sample(2, 25, 100.0f, MOVE));
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.75f);
    H::PointerFader(*fader, Sample(2, 25, 112.5f, MOVE));
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.6875f);
}

// Frames without room between the insets give the middle of the axis instead of a NaN.
TEST_F(ZBPointerBehaviourTest, FramesWithoutUsableLengthGiveTheMiddle) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(0, 0, 25, 200));
    fader->SetProperty("cursor", true);
    fader->SetProperty("orientation", 1); // EAST: along the width of 25
    H::PointerFader(*fader, Sample(1, 3, 100, DOWN));
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.5f);

    ZBControl::Ptr button = Make(ZBControlType::BUTTON, Rect(0, 0, 6, 40));
    button->SetProperty("valuePosition", true);
    button->SetProperty("orientation", 1);
    H::PointerButton(*button, Sample(1, 1, 20, DOWN));
    EXPECT_FLOAT_EQ(button->GetValueFloat("x"), 0.5f);

    ZBControl::Ptr xy = Make(ZBControlType::XY, Rect(0, 0, 25, 25));
    xy->SetValue("x", 0.0f, ZBValueSource::NONE);
    H::PointerXY(*xy, Sample(1, 20, 2, DOWN));
    EXPECT_FLOAT_EQ(xy->GetValueFloat("x"), 0.5f);
    EXPECT_FLOAT_EQ(xy->GetValueFloat("y"), 0.5f);
}

// A point of a round control's frame (0, 0, 100, 100) at the angle (degrees, clockwise from
// right) and the distance from the centre.
v::Pointer AtAngle(float degrees, float distance, int phase, int id = 1) {
    const float radians = degrees * 3.14159265f / 180.0f;
    return Sample(id, 50.0f + distance * std::cos(radians), 50.0f + distance * std::sin(radians), phase);
}

TEST_F(ZBPointerBehaviourTest, AbsoluteRadialSplitsTheGapAndFiltersJumps) {
    ZBControl::Ptr radial = Make(ZBControlType::RADIAL, Rect(0, 0, 100, 100));
    // NORTH: the arc starts at the lower left (120 degrees) and ends at the lower right (60).
    H::PointerRadial(*radial, AtAngle(80, 40, DOWN)); // right of the gap's middle
    EXPECT_FLOAT_EQ(radial->GetValueFloat("x"), 1.0f);
    H::PointerRadial(*radial, AtAngle(100, 40, DOWN)); // left of it
    EXPECT_FLOAT_EQ(radial->GetValueFloat("x"), 0.0f);
    H::PointerRadial(*radial, AtAngle(270, 40, DOWN)); // top: half the arc
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.5f, 1e-5f);

    // A drag from 0.95 across the gap to 0.05 stays at the last accepted position.
    H::PointerRadial(*radial, AtAngle(45, 40, DOWN)); // 0.95
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.95f, 1e-5f);
    H::PointerRadial(*radial, AtAngle(135, 40, MOVE)); // 0.05
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.95f, 1e-5f);
    H::PointerRadial(*radial, AtAngle(30, 40, MOVE)); // 0.9: within reach again
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.9f, 1e-5f);
    // A new touch lands where it is.
    H::PointerRadial(*radial, AtAngle(135, 40, DOWN));
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.05f, 1e-5f);

    radial->SetProperty("inverted", true);
    H::PointerRadial(*radial, AtAngle(135, 40, DOWN));
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.95f, 1e-5f);
}

TEST_F(ZBPointerBehaviourTest, RelativeRadialMovesByDegreesOfTheArc) {
    ZBControl::Ptr radial = Make(ZBControlType::RADIAL, Rect(0, 0, 100, 100));
    radial->SetProperty("response", 1);
    radial->SetProperty("responseFactor", 100);
    radial->SetValue("x", 0.2f, ZBValueSource::NONE);
    H::PointerRadial(*radial, AtAngle(270, 40, DOWN));
    H::PointerRadial(*radial, AtAngle(270, 40, MOVE));
    EXPECT_FLOAT_EQ(radial->GetValueFloat("x"), 0.2f);
    H::PointerRadial(*radial, AtAngle(0, 40, MOVE)); // 90 degrees clockwise: +0.3
    EXPECT_NEAR(radial->GetValueFloat("x"), 0.5f, 1e-5f);
}

TEST_F(ZBPointerBehaviourTest, EncoderDirectionAcrossZero) {
    ZBControl::Ptr encoder = Make(ZBControlType::ENCODER, Rect(0, 0, 100, 100));
    // Straight right of the centre is a quarter turn from the top.
    H::PointerEncoder(*encoder, AtAngle(0, 40, DOWN));
    EXPECT_FLOAT_EQ(encoder->GetValueFloat("x"), 0.25f);
    EXPECT_FLOAT_EQ(encoder->GetValueFloat("y"), 1.0f);

    encoder->SetValue("x", 0.98f, ZBValueSource::NONE);
    encoder->SetValue("y", 0.0f, ZBValueSource::NONE);
    H::PointerEncoder(*encoder, AtAngle(270.0f + 0.02f * 360.0f, 40, MOVE));
    EXPECT_NEAR(encoder->GetValueFloat("x"), 0.02f, 1e-5f);
    EXPECT_FLOAT_EQ(encoder->GetValueFloat("y"), 1.0f); // the jump of 0.96 counts as forward

    // No movement leaves y alone.
    encoder->SetValue("y", 0.0f, ZBValueSource::NONE);
    H::PointerEncoder(*encoder, AtAngle(270.0f + 0.02f * 360.0f, 40, STILL));
    EXPECT_FLOAT_EQ(encoder->GetValueFloat("y"), 0.0f);
}

TEST_F(ZBPointerBehaviourTest, RelativeEncoderWrapsAroundTheTurn) {
    ZBControl::Ptr encoder = Make(ZBControlType::ENCODER, Rect(0, 0, 100, 100));
    encoder->SetProperty("response", 1);
    encoder->SetProperty("responseFactor", 100);
    encoder->SetValue("x", 0.9f, ZBValueSource::NONE);
    H::PointerEncoder(*encoder, AtAngle(270, 40, DOWN));
    H::PointerEncoder(*encoder, AtAngle(270, 40, MOVE));
    EXPECT_FLOAT_EQ(encoder->GetValueFloat("x"), 0.9f);
    H::PointerEncoder(*encoder, AtAngle(0, 40, MOVE)); // a quarter turn: 1.15 wraps to 0.15
    EXPECT_NEAR(encoder->GetValueFloat("x"), 0.15f, 1e-5f);
    H::PointerEncoder(*encoder, AtAngle(180, 40, MOVE)); // half a turn back across the top
    EXPECT_NEAR(encoder->GetValueFloat("x"), 0.65f, 1e-5f);
}

TEST_F(ZBPointerBehaviourTest, XYPadCornersLocksAndRelativeDrag) {
    ZBControl::Ptr xy = Make(ZBControlType::XY, Rect(0, 0, 125, 225));
    H::PointerXY(*xy, Sample(1, 12.5f, 12.5f, DOWN));
    EXPECT_FLOAT_EQ(xy->GetValueFloat("x"), 0.0f);
    EXPECT_FLOAT_EQ(xy->GetValueFloat("y"), 1.0f);
    H::PointerXY(*xy, Sample(1, 112.5f, 212.5f, MOVE));
    EXPECT_FLOAT_EQ(xy->GetValueFloat("x"), 1.0f);
    EXPECT_FLOAT_EQ(xy->GetValueFloat("y"), 0.0f);

    xy->SetProperty("lockX", true);
    H::PointerXY(*xy, Sample(1, 62.5f, 112.5f, MOVE));
    EXPECT_FLOAT_EQ(xy->GetValueFloat("x"), 1.0f);
    EXPECT_FLOAT_EQ(xy->GetValueFloat("y"), 0.5f);
    xy->SetProperty("lockX", false);

    xy->SetProperty("response", 1);
    xy->SetProperty("responseFactor", 100);
    H::PointerXY(*xy, Sample(2, 62.5f, 112.5f, DOWN));
    H::PointerXY(*xy, Sample(2, 62.5f, 112.5f, MOVE));
    EXPECT_FLOAT_EQ(xy->GetValueFloat("x"), 1.0f);
    H::PointerXY(*xy, Sample(2, 42.5f, 72.5f, MOVE)); // -0.2 in x, +0.2 in y (NORTH: y up)
    EXPECT_NEAR(xy->GetValueFloat("x"), 0.8f, 1e-5f);
    EXPECT_NEAR(xy->GetValueFloat("y"), 0.7f, 1e-5f);
}

TEST_F(ZBPointerBehaviourTest, RadarCentreAndEdge) {
    ZBControl::Ptr radar = Make(ZBControlType::RADAR, Rect(10, 10, 100, 100));
    radar->SetValue("x", 0.5f, ZBValueSource::NONE);
    H::PointerRadar(*radar, Sample(1, 60, 60, DOWN));
    EXPECT_FLOAT_EQ(radar->GetValueFloat("x"), 0.0f);
    H::PointerRadar(*radar, Sample(1, 110, 60, MOVE));
    EXPECT_FLOAT_EQ(radar->GetValueFloat("x"), 1.0f);
    EXPECT_FLOAT_EQ(radar->GetValueFloat("y"), 0.25f);
    radar->SetProperty("lockY", true);
    H::PointerRadar(*radar, Sample(1, 60, 110, MOVE));
    EXPECT_FLOAT_EQ(radar->GetValueFloat("y"), 0.25f);
}

TEST_F(ZBPointerBehaviourTest, RadioSelectsTheStepUnderThePointer) {
    ZBControl::Ptr radio = Make(ZBControlType::RADIO, Rect(0, 0, 200, 40));
    radio->SetProperty("steps", 4);
    radio->SetProperty("orientation", 1); // EAST
    const struct {
        float x;
        int index;
    } cases[] = {{60, 1}, {260, 3}, {-30, 0}, {199, 3}, {0, 0}};
    for (const auto& c : cases) {
        H::PointerRadio(*radio, Sample(1, c.x, 20, MOVE));
        EXPECT_EQ(radio->GetValueInt("x"), c.index) << c.x;
    }
}

// A pager of three pages, 300 wide, with a tab bar 40 thick.
ZBControl::Ptr Pager(int orientation) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, Rect(0, 0, 300, 300));
    for (int i = 0; i < 3; ++i)
        pager->AddChild(Make(ZBControlType::GROUP, Rect(0, 0, 300, 260)));
    pager->SetProperty("tabbar", true);
    pager->SetProperty("tabbarSize", 40);
    pager->SetProperty("orientation", orientation);
    pager->SetCurrentPage(0, ZBValueSource::NONE);
    return pager;
}

TEST_F(ZBPointerBehaviourTest, PagerTabsByOrientation) {
    ZBControl::Ptr north = Pager(0);
    H::PointerPager(*north, Sample(1, 150, 50, DOWN));
    EXPECT_EQ(north->GetCurrentPage(), 0);
    H::PointerPager(*north, Sample(1, 150, 20, DOWN));
    EXPECT_EQ(north->GetCurrentPage(), 1);
    H::PointerPager(*north, Sample(1, 290, 20, MOVE)); // sliding along the bar
    EXPECT_EQ(north->GetCurrentPage(), 2);

    ZBControl::Ptr west = Pager(3);
    H::PointerPager(*west, Sample(1, 20, 50, DOWN)); // top third of the left strip
    EXPECT_EQ(west->GetCurrentPage(), 2);

    ZBControl::Ptr south = Pager(2);
    H::PointerPager(*south, Sample(1, 20, 280, DOWN));
    EXPECT_EQ(south->GetCurrentPage(), 0);
    H::PointerPager(*south, Sample(1, 250, 280, DOWN));
    EXPECT_EQ(south->GetCurrentPage(), 2);

    ZBControl::Ptr single = Pager(0);
    single->RemoveChild(single->GetChildren()[2].get());
    single->RemoveChild(single->GetChildren()[1].get());
    H::PointerPager(*single, Sample(1, 150, 20, DOWN));
    EXPECT_EQ(single->GetCurrentPage(), 0);
    ZBControl::Ptr barless = Pager(0);
    barless->SetProperty("tabbar", false);
    H::PointerPager(*barless, Sample(1, 150, 20, DOWN));
    EXPECT_EQ(barless->GetCurrentPage(), 0);
}

TEST_F(ZBPointerBehaviourTest, PagerDoubleTapInPlayModeOnly) {
    // The mode is the one the pager's tree answers.
    ZBControl::Ptr pager = Pager(0);
    pager->SetEnvironment(&environment);
    pager->SetProperty("tabbarDoubleTap", true);
    H::PointerPager(*pager, Sample(1, 150, 20, DOWN, 0.0, 1));
    EXPECT_EQ(pager->GetCurrentPage(), 0);
    H::PointerPager(*pager, Sample(1, 150, 20, DOWN, 0.0, 2));
    EXPECT_EQ(pager->GetCurrentPage(), 1);
    environment.SetEditorShown(true);
    H::PointerPager(*pager, Sample(1, 250, 20, DOWN, 0.0, 1));
    EXPECT_EQ(pager->GetCurrentPage(), 2);
}

// --- Dispatch and the frame

class ZBPointerDispatchTest : public ::testing::Test {
protected:
    ZBControlPointerTable Table(const ZBControl::Ptr& control, ZBControlPointerLists lists) {
        return ZBControlPointerTable{{control, std::move(lists)}};
    }

    // Scripts of the controls handed it get the script API.
    zbtest::WithScriptAPI<TestEnvironment> environment{nullptr, false};
    H handler;
};

TEST_F(ZBPointerDispatchTest, PriorityChoosesOneSample) {
    // Lists are newest first: pointer 2 is newer than pointer 1.
    struct Case {
        int priority;
        ZBControlPointerLists lists;
        float x;
    };
    const std::vector<Case> cases = {
        // OLDEST: the oldest held pointer.
        {0, {{}, {Sample(2, 25, 20, MOVE), Sample(1, 25, 80, STILL)}, {}}, 0.2f},
        // OLDEST prefers a held pointer to one that began.
        {0, {{Sample(2, 25, 20, DOWN)}, {Sample(1, 25, 80, STILL)}, {}}, 0.2f},
        // NEWEST: a pointer that began first.
        {1, {{Sample(2, 25, 20, DOWN)}, {Sample(1, 25, 80, STILL)}, {}}, 0.8f},
        {1, {{}, {Sample(2, 25, 20, MOVE), Sample(1, 25, 80, STILL)}, {}}, 0.8f},
        // An ended pointer is chosen only when none is active.
        {0, {{}, {Sample(2, 25, 20, MOVE)}, {Sample(1, 25, 80, UP)}}, 0.8f},
        {1, {{}, {}, {Sample(2, 25, 60, UP), Sample(1, 25, 80, UP)}}, 0.4f},
    };
    for (const Case& c : cases) {
        ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(0, 0, 50, 100));
        fader->SetProperty("cursor", false);
        fader->SetProperty("pointerPriority", c.priority);
        handler.ProcessPointers(Table(fader, c.lists), {});
        EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), c.x) << "priority " << c.priority;
    }
}

TEST_F(ZBPointerDispatchTest, TouchFollowsTheCountAroundTheBehaviour) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(0, 0, 50, 100));
    fader->SetProperty("cursor", false);
    LoadScript(*fader, "order = ''\n"
                       "function onValueChanged(key) order = order .. key .. ',' end\n");
    fader->SetTouchCount(1);
    handler.Dispatch(*fader, Sample(1, 25, 50, DOWN), 0.0);
    EXPECT_EQ(Eval(*fader, "order"), "touch,x,");
    EXPECT_TRUE(fader->GetValueBool("touch"));
    fader->SetTouchCount(0);
    handler.Dispatch(*fader, Sample(1, 25, 20, UP), 0.0);
    EXPECT_EQ(Eval(*fader, "order"), "touch,x,x,touch,");
    EXPECT_FALSE(fader->GetValueBool("touch"));
}

TEST_F(ZBPointerDispatchTest, OnPointerGetsOneEntryAndTrueStopsTheBehaviour) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(10, 20, 50, 100));
    fader->SetProperty("cursor", false);
    LoadScript(*fader,
               "claim = false\n"
               "function onPointer(p)\n"
               "  seen = #p .. ':' .. p[1].ID .. ':' .. p[1].x .. ',' .. p[1].y .. ':' .. p[1].state\n"
               "    .. ':' .. p[1].created .. ':' .. p[1].modified\n"
               "  return claim\n"
               "end\n");
    fader->SetTouchCount(1);
    handler.Dispatch(*fader, Sample(7, 35, 70, DOWN, 250.0), 125.0);
    EXPECT_EQ(Eval(*fader, "seen"), "1:7:25,50:0:125:250");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.5f);
    EXPECT_TRUE(fader->GetValueBool("touch"));

    // True freezes the values and touch for that frame.
    Eval(*fader, "(function() claim = true end)()");
    fader->SetTouchCount(0);
    handler.Dispatch(*fader, Sample(7, 35, 20, UP, 260.0), 125.0);
    EXPECT_EQ(Eval(*fader, "seen"), "1:7:25,0:3:125:260");
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.5f);
    EXPECT_TRUE(fader->GetValueBool("touch"));

    // A failing callback counts as false: the behaviour runs.
    LoadScript(*fader, "function onPointer(p) error('broken') end\n");
    handler.Dispatch(*fader, Sample(7, 35, 120, MOVE), 0.0);
    EXPECT_FLOAT_EQ(fader->GetValueFloat("x"), 0.0f);
    EXPECT_FALSE(fader->GetValueBool("touch"));
}

TEST_F(ZBPointerDispatchTest, GridCountsItsCellsAndIsNeverDispatched) {
    ZBControl::Ptr grid = Make(ZBControlType::GRID, Rect(0, 0, 100, 100));
    // Its scripts get the script API of the fixture's environment.
    grid->SetEnvironment(&environment);
    ZBControl::Ptr a = Add(grid, ZBControlType::FADER, Rect(0, 0, 50, 100));
    ZBControl::Ptr b = Add(grid, ZBControlType::FADER, Rect(50, 0, 50, 100));
    LoadScript(*grid, "calls = 0\nfunction onPointer(p) calls = calls + 1 end\n"
                      "changes = ''\nfunction onValueChanged(key) changes = changes .. key .. ',' end\n");
    // The cell's value changes after the GRID counts it.
    LoadScript(*a, "function onValueChanged(key)\n"
                   "  if key == 'x' then gridTouch = tostring(self.parent.values.touch) end\n"
                   "end\n");
    a->SetTouchCount(1);
    grid->SetTouchCount(1);
    handler.ProcessPointers(
        {{grid, {{Sample(1, 10, 10, DOWN)}, {}, {}}}, {a, {{Sample(2, 10, 10, DOWN)}, {}, {}}}}, {});
    EXPECT_EQ(Eval(*a, "gridTouch"), "true");
    EXPECT_EQ(Eval(*grid, "calls"), "0");
    EXPECT_TRUE(grid->GetValueBool("touch"));
    EXPECT_TRUE(a->GetValueBool("touch"));
    EXPECT_FALSE(b->GetValueBool("touch"));
    // The last pointer leaves: the count goes back to 0 after the cells' behaviour.
    a->SetTouchCount(0);
    grid->SetTouchCount(0);
    handler.ProcessPointers({{a, {{}, {}, {Sample(2, 10, 10, UP)}}}}, {});
    EXPECT_FALSE(grid->GetValueBool("touch"));
    EXPECT_EQ(Eval(*grid, "changes"), "touch,touch,");
}

// The handler answers scripts from the registered view, and nothing in EDITOR mode.
class FixedPointers : public ZBPointerSource {
public:
    explicit FixedPointers(PointerList pointers) : mPointers(std::move(pointers)) {}
    PointerList GetPointers(const ZBControl& /*control*/) const override { return mPointers; }

private:
    PointerList mPointers;
};

TEST_F(ZBPointerDispatchTest, RecordsComeFromThePlayViewOutsideTheEditor) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER, Rect(0, 0, 50, 100));
    fader->SetEnvironment(&environment); // the mode is the one the control's tree answers
    EXPECT_TRUE(handler.GetPointers(*fader).empty());
    FixedPointers view({ZBPointerRecord{4, 1.0f, 2.0f, 1, 5.0, 6.0}});
    handler.SetPlayView(&view);
    EXPECT_EQ(handler.GetPointers(*fader).size(), 1u);
    // A control in no document answers as without an application: the editor is shown.
    ZBControl::Ptr detached = Make(ZBControlType::FADER, Rect(0, 0, 50, 100));
    EXPECT_TRUE(handler.GetPointers(*detached).empty());
    environment.SetEditorShown(true);
    EXPECT_TRUE(handler.GetPointers(*fader).empty());
    environment.SetEditorShown(false);
    handler.SetPlayView(nullptr);
    EXPECT_TRUE(handler.GetPointers(*fader).empty());
    // A handler made for a view answers from it at once.
    EXPECT_EQ(H(&view).GetPointers(*fader).size(), 1u);
}

TEST(ZBControlPointerHandler, ScriptNumberingOfStates) {
    // Sample phases: 0 held, 1 began, 2 moved, others ended.
    EXPECT_EQ(ZBPointerStateForScript(0), 1);
    EXPECT_EQ(ZBPointerStateForScript(1), 0);
    EXPECT_EQ(ZBPointerStateForScript(2), 2);
    EXPECT_EQ(ZBPointerStateForScript(3), 3);
    EXPECT_EQ(ZBPointerStateForScript(-1), 3);
}

} // namespace
