#include "v_base/v_Profiler.h"

#include "TestSupport.h"

#include "v_base/v_Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Run as the first use of the clock in a process: 0 when the first reading is no larger than the
// time the call took, 1 (with the figures on stderr) otherwise.
int CheckFirstReading() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = std::chrono::steady_clock::now();
    const double first = v::GetMicros();
    const auto after = std::chrono::steady_clock::now();
    const double took = std::chrono::duration<double, std::micro>(after - before).count();
    if (first >= 0.0 && first <= took)
        return 0;
    std::fprintf(stderr, "first reading %f us, the call took %f us\n", first, took);
    return 1;
}

TEST(Clock, StartsAtFirstUseAndNeverGoesBack) {
    // The origin is the first call in the process, not some epoch or the process start: in a freshly
    // started process the first reading is no larger than the time the call itself took, however
    // long the process had been running before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(CheckFirstReading()), ::testing::ExitedWithCode(0), "");

    double last = v::GetMicros();
    EXPECT_GE(last, 0.0);
    for (int i = 0; i < 1000; ++i) {
        const double now = v::GetMicros();
        ASSERT_GE(now, last);
        last = now;
    }
    const double millis = v::GetMillis();
    EXPECT_GE(millis * 1000.0, last);
}

TEST(Clock, TestsCanSetTheTimeAndGiveTheClockBack) {
    const double before = v::GetMillis();
    {
        testsupport::FakeClock clock;
        EXPECT_EQ(v::GetMillis(), 0.0);
        clock.SetMillis(1150.5);
        EXPECT_EQ(v::GetMillis(), 1150.5);
        EXPECT_EQ(v::GetMicros(), 1150500.0);
        clock.AdvanceMillis(149.5);
        EXPECT_EQ(v::GetMillis(), 1300.0);
    }
    EXPECT_GE(v::GetMillis(), before);
    EXPECT_EQ(v::SetMicrosSource(nullptr), nullptr);
}

TEST(Profiler, NestedSectionsAndReport) {
    v::Profiler profiler;
    const double start = profiler.Begin("A");
    EXPECT_GE(v::GetMicros(), start);
    profiler.Begin("B");
    profiler.End();
    profiler.End();
    profiler.Begin("A");
    profiler.End();
    profiler.End(); // nothing open: no effect

    const std::vector<std::string> lines = Lines(profiler.Report());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1],
              "Section                                         Count         Average           Total");
    EXPECT_EQ(lines[2], std::string(85, '-'));
    // Columns line up with the header: name 48, count 5, then two numbers of 15 after a space each.
    ASSERT_EQ(lines[3].size(), 85u);
    EXPECT_EQ(lines[3].substr(0, 48), "A" + std::string(47, ' '));
    EXPECT_EQ(lines[3].substr(48, 5), "    2");
    ASSERT_EQ(lines[4].size(), 85u);
    EXPECT_EQ(lines[4].substr(0, 48), "-B" + std::string(46, ' '));
    EXPECT_EQ(lines[4].substr(48, 5), "    1");
    // Averages and totals in milliseconds with three decimals.
    EXPECT_EQ(lines[3][53], ' ');
    EXPECT_EQ(lines[3][65], '.');
    EXPECT_EQ(lines[3][69], ' ');
    EXPECT_EQ(lines[3][81], '.');
}

TEST(Profiler, EndWithoutBeginDoesNothing) {
    v::Profiler profiler;
    profiler.End();
    profiler.Begin("X");
    profiler.End();
    const std::vector<std::string> lines = Lines(profiler.Report());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 1), "X");
}

TEST(Profiler, LongNamesAndTotals) {
    v::Profiler profiler;
    const std::string longName(60, 'n');
    profiler.Begin(longName);
    profiler.Begin("child");
    profiler.End();
    profiler.End();
    const std::vector<std::string> lines = Lines(profiler.Report());
    ASSERT_EQ(lines.size(), 5u);
    // A long name is not cut; the numbers follow it.
    EXPECT_EQ(lines[3].substr(0, 60), longName);
    EXPECT_EQ(lines[3].substr(60, 5), "    1");
    // Parent total covers the child's.
    double parentTotal = std::stod(lines[3].substr(lines[3].size() - 15));
    double childTotal = std::stod(lines[4].substr(lines[4].size() - 15));
    EXPECT_GE(parentTotal, childTotal);
    EXPECT_EQ(&v::Profiler::GetInstance(), &v::Profiler::GetInstance());
}

} // namespace
