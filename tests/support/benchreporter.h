#pragma once

// What the benchmark programs share: their own options beside the benchmark library's, and
// the reporter of those that print ratios after the run.
#include "privatedatahome.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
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

    // A benchmark's result by the name it was registered under: the median of its
    // repetitions, or else its one run; null when it did not run or failed.
    const Run* result(const std::string& functionName) const {
        const Run* found = nullptr;
        for (const auto& [name, run] : runs) {
            if (run.run_name.function_name != functionName || run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate)
                return &run;
            found = &run;
        }
        return found;
    }
    double realTime(const std::string& functionName) const {
        const Run* run = result(functionName);
        return run ? run->GetAdjustedRealTime() : 0.0;
    }
    double cpuTime(const std::string& functionName) const {
        const Run* run = result(functionName);
        return run ? run->GetAdjustedCPUTime() : 0.0;
    }
};

// Reads the program's own options ("--host DIR", "--pnr LOCATOR", ...; each takes a value)
// into the strings they name, then gives the other arguments to the benchmark library; an
// argument neither knows ends the program.
inline void InitializeBenchmark(int argc, char** argv,
                                const std::map<std::string, QString*>& options) {
    // What the benchmark and the programs it starts deliver is recorded in a history of
    // their own, never in the history of the user who runs them.
    static const PrivateDataHome dataHome;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const auto option = options.find(argv[i]);
        if (option != options.end() && i + 1 < argc)
            *option->second = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        std::exit(2);
}

} // namespace trovtest
