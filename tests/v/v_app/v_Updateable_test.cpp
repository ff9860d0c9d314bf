/*
 * Drives a counting subclass with made-up turn times and checks when its interval lets it run.
 * UpdateIfDue gets the time from its caller, so no test has to sleep.
 */
#include "v_app/v_Updateable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CountingUpdateable : public v::Updateable {
public:
    using v::Updateable::Updateable;
    void Update() override { ++count; }
    int count = 0;
};

TEST(Updateable, RunsAtMostOncePerInterval) {
    struct Case {
        double interval;
        std::vector<double> turns; // times of the main-loop turns
        std::vector<bool> ran;     // whether each turn ran the update
    };
    const Case cases[] = {
        {0.0, {0.0, 0.0, 1.0, 1.5}, {true, true, true, true}},
        {-5.0, {10.0, 10.0}, {true, true}},
        // Interval 100: the first turn at which 100 ms have passed since the last run.
        {100.0,
         {50.0, 99.9, 100.0, 150.0, 199.9, 200.0, 450.0, 500.0},
         {false, false, true, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        CountingUpdateable updateable(c.interval);
        int expectedCount = 0;
        for (std::size_t i = 0; i < c.turns.size(); ++i) {
            // At interval 100, a new object counts from 0, so 50 is too early. The run at 450
            // moves the next one to 550, not to the next multiple of 100, so 500 is refused.
            EXPECT_EQ(updateable.UpdateIfDue(c.turns[i]), c.ran[i])
                << "interval " << c.interval << " turn " << i;
            expectedCount += c.ran[i] ? 1 : 0;
            EXPECT_EQ(updateable.count, expectedCount);
        }
    }
}

TEST(Updateable, RemembersTheTimeOfItsLastRun) {
    CountingUpdateable updateable(100.0);
    EXPECT_TRUE(updateable.UpdateIfDue(130.0));
    EXPECT_EQ(updateable.GetLastUpdate(), 130.0);
    // At 229 only 99 ms have passed since 130; a refused turn must leave the remembered time
    // alone.
    EXPECT_FALSE(updateable.UpdateIfDue(229.0));
    EXPECT_EQ(updateable.GetLastUpdate(), 130.0);
    EXPECT_TRUE(updateable.UpdateIfDue(230.0));
}

} // namespace
