#pragma once

// The end-to-end benchmark's ratios to its floors. A case's ratio counters compare it with a
// floor's medians over all of the floor's repetitions at the same rate, not with whichever
// repetition ran last: on a shared machine the hand-off floor's p99 is bimodal, and with
// interleaved repetitions (--benchmark_enable_random_interleaving) the floors and the program run
// in any order. The reporters therefore hold every run back until all have run, then set the ratios
// and hand the runs on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zbbench {

inline constexpr const char* kEchoFloor = "BM_Floor_UDPEcho";
inline constexpr const char* kHandOffFloor = "BM_Floor_UDPHandOff";

// A ratio counter: the run's counter `source` over the floor's median of it.
struct Ratio {
    const char* counter;
    const char* floor;
    const char* source;
};
inline constexpr Ratio kRatios[] = {
    {"replies_vs_floor", kEchoFloor, "replies_per_s"},
    {"p50_vs_floor", kEchoFloor, "p50_us"},
    {"p99_vs_floor", kEchoFloor, "p99_us"},
    {"p50_vs_handoff", kHandOffFloor, "p50_us"},
    {"p99_vs_handoff", kHandOffFloor, "p99_us"},
};

// Whether runs of the function carry the ratio: every case but the echo floor compares with the
// echo floor, and the played program with the hand-off floor too.
inline bool CarriesRatio(const std::string& function, const Ratio& ratio) {
    if (function == kEchoFloor)
        return false;
    return ratio.floor == std::string(kEchoFloor) || function.rfind("BM_Played_", 0) == 0;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Sets the ratio counters of every run from the floors' medians over all their repetitions (runs
// of one repetition each, not aggregates). An aggregate's ratio is the aggregate of its runs'
// ratios: its source over the median for the mean, median and deviation, and the source's own
// coefficient of variation. A case whose floor did not run (or answered nothing) gets no ratio.
inline void SetFloorRatios(std::vector<std::vector<benchmark::BenchmarkReporter::Run>>& groups) {
    using Run = benchmark::BenchmarkReporter::Run;
    std::map<std::pair<std::string, std::string>, std::vector<double>> samples;
    for (const std::vector<Run>& group : groups) {
        for (const Run& run : group) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            for (const auto& [name, counter] : run.counters)
                samples[{run.run_name.function_name + "/" + run.run_name.args, name}].push_back(
                    counter.value);
        }
    }
    for (std::vector<Run>& group : groups) {
        for (Run& run : group) {
            for (const Ratio& ratio : kRatios) {
                run.counters.erase(ratio.counter);
                if (!CarriesRatio(run.run_name.function_name, ratio))
                    continue;
                const auto floor =
                    samples.find({std::string(ratio.floor) + "/" + run.run_name.args, ratio.source});
                const auto source = run.counters.find(ratio.source);
                if (floor == samples.end() || floor->second.empty() || source == run.counters.end())
                    continue;
                const double median = Median(floor->second);
                if (!(median > 0.0))
                    continue;
                const bool cv = run.run_type == Run::RT_Aggregate && run.aggregate_name == "cv";
                run.counters[ratio.counter] = cv ? source->second.value : source->second.value / median;
            }
        }
    }
}

// Holds the runs back until the end, then sets the ratios and hands them to the reporter it wraps.
class FloorRatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit FloorRatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner)
        : mInner(std::move(inner)) {}

    bool ReportContext(const Context& context) override {
        PassStreams();
        return mInner->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override { mGroups.push_back(runs); }
    void Finalize() override {
        PassStreams();
        SetFloorRatios(mGroups);
        for (const std::vector<Run>& group : mGroups)
            mInner->ReportRuns(group);
        mGroups.clear();
        mInner->Finalize();
    }

private:
    void PassStreams() {
        mInner->SetOutputStream(&GetOutputStream());
        mInner->SetErrorStream(&GetErrorStream());
    }

    std::unique_ptr<benchmark::BenchmarkReporter> mInner;
    std::vector<std::vector<Run>> mGroups;
};

// The library's reporter of a format: "json", else the console's, in tables when asked. (The
// library's CSV reporter is deprecated.)
inline std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(const std::string& format, bool tabular) {
    if (format == "json")
        return std::make_unique<benchmark::JSONReporter>();
    return std::make_unique<benchmark::ConsoleReporter>(tabular ? benchmark::ConsoleReporter::OO_Tabular
                                                                : benchmark::ConsoleReporter::OO_None);
}

} // namespace zbbench
