// The end-to-end benchmark's ratios to its floors: each compares with the floor's median over all
// of the floor's repetitions, whatever order the repetitions ran in.

#include "app/ZBFloorRatios.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

BenchRun Repetition(const std::string& function, const std::string& args, double p50, double p99) {
    BenchRun run;
    run.run_name.function_name = function;
    run.run_name.args = args;
    run.counters["p50_us"] = p50;
    run.counters["p99_us"] = p99;
    run.counters["replies_per_s"] = 1000.0;
    return run;
}

BenchRun Aggregate(const std::string& function, const std::string& args, const std::string& name,
                   double p50) {
    BenchRun run = Repetition(function, args, p50, p50);
    run.run_type = BenchRun::RT_Aggregate;
    run.aggregate_name = name;
    return run;
}

TEST(FloorRatios, ComeFromTheMediansOfAllTheFloorsRepetitions) {
    // Interleaved: the hand-off floor's repetitions before and after the program's, the quiet one
    // (p99 170) last; its medians are p50 70 and p99 300.
    std::vector<std::vector<BenchRun>> groups = {
        {Repetition("BM_Floor_UDPEcho", "1000", 50, 340), Repetition("BM_Floor_UDPEcho", "1000", 54, 380),
         Repetition("BM_Floor_UDPEcho", "1000", 52, 360)},
        {Repetition("BM_Played_FaderEcho", "1000", 140, 1500),
         Repetition("BM_Played_FaderEcho", "1000", 160, 1200),
         Aggregate("BM_Played_FaderEcho", "1000", "median", 150),
         Aggregate("BM_Played_FaderEcho", "1000", "cv", 0.1)},
        {Repetition("BM_Floor_UDPHandOff", "1000", 72, 300),
         Repetition("BM_Floor_UDPHandOff", "1000", 68, 320),
         Repetition("BM_Floor_UDPHandOff", "1000", 70, 170)},
        // Another rate compares with its own floor only, which did not run.
        {Repetition("BM_Played_FaderEcho", "100", 140, 1500)},
    };
    zbbench::SetFloorRatios(groups);
    const std::vector<BenchRun>& played = groups[1];
    EXPECT_DOUBLE_EQ(played[0].counters.at("p50_vs_handoff").value, 2.0);
    EXPECT_DOUBLE_EQ(played[0].counters.at("p99_vs_handoff").value, 5.0);
    EXPECT_DOUBLE_EQ(played[1].counters.at("p99_vs_handoff").value, 4.0);
    EXPECT_DOUBLE_EQ(played[0].counters.at("p50_vs_floor").value, 140.0 / 52.0);
    EXPECT_DOUBLE_EQ(played[0].counters.at("replies_vs_floor").value, 1.0);
    // An aggregate's ratio is the aggregate of the repetitions' ratios.
    EXPECT_DOUBLE_EQ(played[2].counters.at("p50_vs_handoff").value, 150.0 / 70.0);
    EXPECT_DOUBLE_EQ(played[3].counters.at("p50_vs_handoff").value, 0.1);
    // The hand-off floor compares with the echo floor, the echo floor with nothing.
    EXPECT_DOUBLE_EQ(groups[2][2].counters.at("p99_vs_floor").value, 170.0 / 360.0);
    EXPECT_EQ(groups[2][2].counters.count("p99_vs_handoff"), 0u);
    EXPECT_EQ(groups[0][0].counters.count("p50_vs_floor"), 0u);
    EXPECT_EQ(groups[3][0].counters.count("p50_vs_handoff"), 0u);
    EXPECT_EQ(groups[3][0].counters.count("p50_vs_floor"), 0u);
}

// The reporter holds every run back until the end and then hands them on in their order, with the
// ratios set.
class Keeping : public benchmark::BenchmarkReporter {
public:
    explicit Keeping(std::vector<BenchRun>* kept) : mKept(kept) {}
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<BenchRun>& runs) override {
        mKept->insert(mKept->end(), runs.begin(), runs.end());
    }

private:
    std::vector<BenchRun>* mKept;
};

TEST(FloorRatios, TheReporterHandsTheRunsOnAtTheEndWithTheirRatios) {
    std::vector<BenchRun> kept;
    zbbench::FloorRatioReporter reporter(std::make_unique<Keeping>(&kept));
    reporter.ReportRuns({Repetition("BM_Played_FaderEcho", "1000", 140, 1500)});
    reporter.ReportRuns({Repetition("BM_Floor_UDPHandOff", "1000", 70, 300)});
    EXPECT_TRUE(kept.empty());
    reporter.Finalize();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].run_name.function_name, "BM_Played_FaderEcho");
    EXPECT_DOUBLE_EQ(kept[0].counters.at("p50_vs_handoff").value, 2.0);
}

} // namespace
