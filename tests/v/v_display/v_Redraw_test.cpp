#include "v_display/v_Redraw.h"

#include "v_base/v_Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A minute, in milliseconds.
constexpr double kMinute = 60000.0;

std::atomic<int> gWakeUps{0};
void CountWakeUp() {
    ++gWakeUps;
}

// A schedule past its first frame and the frames that settle it, at time 0.
class RedrawScheduleTest : public testing::Test {
protected:
    void SetUp() override {
        gWakeUps = 0;
        EXPECT_TRUE(mSchedule.TakeFrame(0.0));
        for (int i = 0; i < v::RedrawSchedule::kSettleFrames; ++i)
            EXPECT_TRUE(mSchedule.TakeFrame(0.0));
    }
    // The turns, at steps of 8 ms from `from` up to `to` (exclusive), that draw.
    std::vector<double> FramesBetween(double from, double to) {
        std::vector<double> frames;
        for (double t = from; t < to; t += 8.0) {
            if (mSchedule.TakeFrame(t))
                frames.push_back(t);
        }
        return frames;
    }

    v::RedrawSchedule mSchedule;
};

TEST_F(RedrawScheduleTest, AnIdleProgramDrawsNothing) {
    EXPECT_FALSE(mSchedule.IsDue(8.0));
    // A minute of turns without a request: no frame at all.
    EXPECT_EQ(FramesBetween(8.0, kMinute), std::vector<double>{});
    EXPECT_FALSE(mSchedule.IsDue(kMinute));
}

TEST_F(RedrawScheduleTest, ARequestDrawsTheNextTurnAndTheFramesThatSettleIt) {
    mSchedule.Request();
    EXPECT_TRUE(mSchedule.IsDue(8.0));
    std::vector<double> expected{8.0};
    for (int i = 1; i <= v::RedrawSchedule::kSettleFrames; ++i)
        expected.push_back(8.0 + 8.0 * i);
    EXPECT_EQ(FramesBetween(8.0, 400.0), expected);
    // Requests between two turns make one frame, not one each.
    mSchedule.Request();
    mSchedule.Request();
    EXPECT_TRUE(mSchedule.TakeFrame(400.0));
    EXPECT_EQ(FramesBetween(408.0, 800.0).size(), static_cast<std::size_t>(v::RedrawSchedule::kSettleFrames));
}

TEST_F(RedrawScheduleTest, AnAnimationStepDrawsWhenItIsDueAndTheEarliestWins) {
    mSchedule.RequestBy(100.0);
    mSchedule.RequestBy(300.0); // later: the earlier one stands
    EXPECT_FALSE(mSchedule.IsDue(96.0));
    EXPECT_TRUE(mSchedule.IsDue(100.0));
    // Taken once it is due; nothing is left for later (a view that still moves asks again).
    EXPECT_EQ(FramesBetween(8.0, 600.0), std::vector<double>{104.0});
    mSchedule.RequestBy(700.0);
    mSchedule.RequestBy(650.0);
    EXPECT_EQ(FramesBetween(600.0, 900.0), std::vector<double>{656.0});
    // A time that is not a number asks for nothing.
    mSchedule.RequestBy(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(mSchedule.IsDue(904.0));
}

TEST_F(RedrawScheduleTest, AFrameAskedForIsFollowedOnlyByTheFramesThatSettleIt) {
    // A request and an animation step, then a minute without any.
    mSchedule.Request();
    EXPECT_TRUE(mSchedule.TakeFrame(2400.0));
    mSchedule.RequestBy(2600.0);
    std::vector<double> expected;
    for (int i = 1; i <= v::RedrawSchedule::kSettleFrames; ++i)
        expected.push_back(2400.0 + 8.0 * i);
    expected.push_back(2600.0);
    EXPECT_EQ(FramesBetween(2408.0, 2400.0 + kMinute), expected);
}

// A frame asked for by parts alone is taken as such and no frame settles it; with any other request
// in the same turn (a request, a frame that settles one, a due animation step) it is a whole one.
TEST_F(RedrawScheduleTest, AFrameOfPartsAloneIsTakenAsSuchAndAnyOtherRequestMakesItWhole) {
    mSchedule.SetWakeUp(&CountWakeUp);
    mSchedule.RequestParts();
    mSchedule.RequestParts();
    EXPECT_EQ(gWakeUps.load(), 1);
    EXPECT_TRUE(mSchedule.IsDue(8.0));
    EXPECT_TRUE(mSchedule.TakeFrame(8.0));
    EXPECT_TRUE(mSchedule.TookPartsOnly());
    EXPECT_EQ(FramesBetween(16.0, 400.0), std::vector<double>{});
    mSchedule.SetWakeUp(nullptr);

    mSchedule.RequestParts();
    mSchedule.Request();
    EXPECT_TRUE(mSchedule.TakeFrame(400.0));
    EXPECT_FALSE(mSchedule.TookPartsOnly());
    for (int i = 1; i <= v::RedrawSchedule::kSettleFrames; ++i) {
        mSchedule.RequestParts();
        EXPECT_TRUE(mSchedule.TakeFrame(400.0 + 8.0 * i));
        EXPECT_FALSE(mSchedule.TookPartsOnly()) << "settling frame " << i;
    }
    EXPECT_EQ(FramesBetween(600.0, 800.0), std::vector<double>{});

    mSchedule.RequestBy(900.0);
    mSchedule.RequestParts();
    EXPECT_TRUE(mSchedule.TakeFrame(904.0));
    EXPECT_FALSE(mSchedule.TookPartsOnly());
    EXPECT_EQ(FramesBetween(912.0, 1200.0), std::vector<double>{});
}

TEST_F(RedrawScheduleTest, OnlyANewRequestWakesTheMainLoopAndAnyThreadMayAsk) {
    mSchedule.SetWakeUp(&CountWakeUp);
    mSchedule.Request();
    mSchedule.Request();
    EXPECT_EQ(gWakeUps.load(), 1);
    EXPECT_TRUE(mSchedule.TakeFrame(8.0));
    // Requests from several threads at once: at least one frame, and the loop woken once.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([this] {
            for (int k = 0; k < 1000; ++k) {
                mSchedule.Request();
                mSchedule.RequestBy(5000.0 + k);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(gWakeUps.load(), 2);
    EXPECT_TRUE(mSchedule.TakeFrame(16.0));
    mSchedule.SetWakeUp(nullptr);
}

TEST(RedrawRequests, TheFreeFunctionsAskTheProcessSchedule) {
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    schedule.Reset();
    const double now = v::GetMillis();
    EXPECT_TRUE(schedule.TakeFrame(now));
    while (schedule.TakeFrame(now)) {
    }
    EXPECT_FALSE(schedule.IsDue(now));
    v::RequestRedrawWithin(50.0);
    EXPECT_FALSE(schedule.IsDue(now));
    EXPECT_TRUE(schedule.IsDue(v::GetMillis() + 50.0));
    v::RequestRedraw();
    EXPECT_TRUE(schedule.IsDue(now));
    schedule.Reset();
}

} // namespace
