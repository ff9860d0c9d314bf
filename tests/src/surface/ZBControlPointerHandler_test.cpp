#include "surface/ZBControlPointerHandler.h"

#include "scriptapi/ZBPointerSource.h"

#include <gtest/gtest.h>

namespace {

TEST(ZBControlPointerHandler, IsTheScriptsPointerSourceAndKeepsRecordsPerControl) {
    ZBControlPointerHandler& handler = ZBControlPointerHandler::GetInstance();
    ASSERT_EQ(ZBPointerSource::Get(), &handler);

    ZBControl::Ptr fader(
        new ZBControl(ZBControlType::FADER, v::Rectangle<float>(0, 0, 50, 200), v::ColorRGBA()));
    ZBControl::Ptr other(
        new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 50, 50), v::ColorRGBA()));
    handler.SetPointers(fader.get(), {ZBPointerRecord{4, 1.0f, 2.0f, 1, 5.0, 6.0},
                                      ZBPointerRecord{8, 3.0f, 4.0f, 2, 7.0, 9.0}});

    const ZBPointerSource::PointerList seen = ZBPointerSource::Get()->GetPointers(*fader);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 4);
    EXPECT_EQ(seen[1].id, 8);
    EXPECT_EQ(seen[1].state, 2);
    EXPECT_TRUE(ZBPointerSource::Get()->GetPointers(*other).empty());

    // An empty list forgets the control; clearing forgets every control.
    handler.SetPointers(fader.get(), {});
    EXPECT_TRUE(handler.GetPointers(*fader).empty());
    handler.SetPointers(other.get(), {ZBPointerRecord{}});
    handler.ClearPointers();
    EXPECT_TRUE(handler.GetPointers(*other).empty());
}

TEST(ZBControlPointerHandler, ScriptNumberingOfStates) {
    // Handler states: 0 held, 1 began, 2 moved, others ended.
    EXPECT_EQ(ZBPointerStateForScript(0), 1);
    EXPECT_EQ(ZBPointerStateForScript(1), 0);
    EXPECT_EQ(ZBPointerStateForScript(2), 2);
    EXPECT_EQ(ZBPointerStateForScript(3), 3);
    EXPECT_EQ(ZBPointerStateForScript(-1), 3);
}

} // namespace
