// The tests' wait for events: its deadline carries its unit, and a wait that ends without what it
// looked for says what that was and how long it waited.

#include "v_TestNetwork.h"

#include <v_events/v_Event.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Whether a wait for events takes these arguments after the queue and the condition.
template <class... Arguments>
concept FlushesWith = requires(v::EventQueue& queue, bool (*condition)(), Arguments... arguments) {
    vtest::FlushUntil(queue, condition, arguments...);
};

// A bare number is no deadline: 30000 meant as milliseconds would wait for hours as seconds.
static_assert(FlushesWith<const char*>);
static_assert(FlushesWith<const char*, std::chrono::seconds>);
static_assert(FlushesWith<const char*, std::chrono::milliseconds>);
static_assert(!FlushesWith<int>);
static_assert(!FlushesWith<const char*, int>);

TEST(FlushUntil, AWaitThatEndsWithoutItsConditionSaysWhatItWaitedForAndHowLong) {
    struct Case {
        std::chrono::milliseconds deadline;
        const char* expected;
    };
    for (const Case& c :
         {Case{50ms, "waited 0.05 s for two packets"}, Case{1s, "waited 1 s for two packets"}}) {
        v::EventQueue queue;
        int turns = 0;
        const ::testing::AssertionResult waited = vtest::FlushUntil(
            queue,
            [&] {
                ++turns;
                return false;
            },
            "two packets", c.deadline);
        EXPECT_FALSE(waited);
        EXPECT_STREQ(waited.message(), c.expected);
        // It asked until the deadline, not once.
        EXPECT_GT(turns, 1) << c.expected;
    }
}

TEST(FlushUntil, EndsWhenAnEventFromAnotherThreadMakesTheConditionTrue) {
    v::EventQueue queue;
    v::Event<int> arrived;
    arrived.SetQueue(&queue);
    vtest::Recorder<int> packets;
    packets.Attach(arrived);
    std::thread sender([&arrived] {
        int packet = 7;
        arrived.Notify(nullptr, packet);
    });
    const ::testing::AssertionResult waited = vtest::FlushUntil(
        queue, [&] { return packets.Count() == 1; }, "the packet");
    sender.join();
    EXPECT_TRUE(waited) << waited.message();
    EXPECT_EQ(packets.Items(), std::vector<int>{7});
}

} // namespace
