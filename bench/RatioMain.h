#pragma once

// The main function of every benchmark program. Benchmarks are named
// "<comparison>/<implementation>", ours "ours"; a benchmark with arguments
// compares per argument. Each runs 5 times unless --benchmark_repetitions asks
// for more, and after the usual table one line per reference gives its median
// CPU time over ours:
//   ratio BM_Parse: rapidjson / ours = 0.52
// Above 1 ours is faster. scripts/bench.sh gathers these lines.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ks::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const std::string& name = run.run_name.function_name;
            const size_t slash = name.find('/');
            if ((median || single) && slash != std::string::npos && !run.error_occurred)
                mTimes[Comparison(run, slash)][name.substr(slash + 1)] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [comparison, times] : mTimes) {
            const auto ours = times.find("ours");
            if (ours == times.end() || ours->second <= 0)
                continue;
            for (const auto& [implementation, time] : times)
                if (implementation != "ours")
                    std::printf("ratio %s: %s / ours = %.2f\n",
                                comparison.c_str(),
                                implementation.c_str(),
                                time / ours->second);
        }
        std::fflush(stdout);
    }

private:
    static std::string Comparison(const Run& run, size_t slash)
    {
        const std::string& args = run.run_name.args;
        return run.run_name.function_name.substr(0, slash) + (args.empty() ? "" : "/" + args);
    }

    std::map<std::string, std::map<std::string, double>> mTimes;
};

// The ratios of wall time, for benchmarks that wait on the disk or on other
// processes (each with UseRealTime()).
class WallTimeRatioReporter : public RatioReporter {
public:
    using RatioReporter::RatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> wall = runs;
        for (Run& run : wall)
            run.cpu_accumulated_time = run.real_accumulated_time;
        RatioReporter::ReportRuns(wall);
    }
};

// Reporter may extend RatioReporter (its Finalize runs after the last benchmark).
template <class Reporter = RatioReporter>
int RunWithRatios(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&args](const char* flag) {
        for (char* arg : args)
            if (std::strncmp(arg, flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!given("--benchmark_report_aggregates_only"))
        args.push_back(aggregates);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    // Colours only on a terminal: scripts/bench.sh reads the output.
    Reporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace ks::bench
