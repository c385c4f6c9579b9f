#pragma once

// The reporter of the benchmark programs that print ratios after the run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace trovtest {

// Prints as the console reporter does and keeps one result per benchmark, by its name:
// the run itself, or the median of its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Run> runs;
    void ReportRuns(const std::vector<Run>& report) override {
        for (const Run& run : report) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                runs[run.run_name.str()] = run;
        }
        ConsoleReporter::ReportRuns(report);
    }
};

} // namespace trovtest
