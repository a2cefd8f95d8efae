// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the registered benchmarks and prints each measured case against its baseline, both
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string measured;
    std::string baseline;
    std::optional<double> goal; // the largest ratio that meets the goal; none: for the reader
};

class TimeRecorder final : public benchmark::ConsoleReporter {
public:
    TimeRecorder() : ConsoleReporter(OO_Tabular) {} // plain text: it ends up in logs
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // With repetitions, the fastest stands for the case: what else runs on the machine
            // only ever slows a repetition down, and does so by up to half here, in bursts
            // that a median of a few repetitions does not smooth out.
            if (run.run_type == Run::RT_Iteration) {
                const double time = run.GetAdjustedRealTime();
                const auto [known, added] = times.try_emplace(run.run_name.function_name, time);
                if (!added && time < known->second) {
                    known->second = time;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// One line per ratio, with its goal: "ratio A / B: 1.234 (goal: at most 1.20) met".
inline void PrintRatio(const std::string& measured, const std::string& baseline, double value,
                       std::optional<double> goal) {
    if (!goal) {
        std::printf("ratio %s / %s: %.3f (no goal)\n", measured.c_str(), baseline.c_str(), value);
        return;
    }
    std::printf("ratio %s / %s: %.3f (goal: at most %.2f) %s\n", measured.c_str(), baseline.c_str(),
                value, *goal, value <= *goal ? "met" : "NOT MET");
}

inline int RunAndPrintRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    // Repetitions of the cases take turns in a random order, so that a slow stretch of a shared
    // disk or processor falls on both sides of a ratio, not on one.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    TimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("ratios of the fastest repetition of each case, the cases taken in turns:\n");
    for (const auto& ratio : ratios) {
        const auto measured = recorder.times.find(ratio.measured);
        const auto baseline = recorder.times.find(ratio.baseline);
        if (measured == recorder.times.end() || baseline == recorder.times.end() ||
            baseline->second <= 0) {
            continue;
        }
        PrintRatio(ratio.measured, ratio.baseline, measured->second / baseline->second, ratio.goal);
    }
    return 0;
}

} // namespace bench
