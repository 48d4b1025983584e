#pragma once

// The main function of every benchmark program. Benchmarks are named
// "<comparison>/<implementation>", ours "ours"; a benchmark with arguments
// compares per argument. Each runs 5 times unless --benchmark_repetitions asks
// for more; the table shows the aggregates, and after it one line per
// reference gives its median time over ours, in CPU time and in wall time,
// each with its spread (the lowest and highest ratio any pair of repetitions
// gives):
//   ratio BM_Parse: rapidjson / ours = 0.52 (0.47-0.58) wall 0.51 (0.46-0.57)
// Above 1 ours is faster. scripts/bench.sh gathers these lines.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const size_t slash = name.find('/');
            const bool repetition = run.run_type == Run::RT_Iteration;
            if (repetition && slash != std::string::npos && !run.error_occurred) {
                Times& times = mTimes[Comparison(run, slash)][name.substr(slash + 1)];
                times.cpu.push_back(run.GetAdjustedCPUTime());
                times.wall.push_back(run.GetAdjustedRealTime());
            }
            if (!repetition || run.repetitions <= 1)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [comparison, implementations] : mTimes) {
            const auto ours = implementations.find("ours");
            if (ours == implementations.end() || Median(ours->second.cpu) <= 0)
                continue;
            for (const auto& [implementation, times] : implementations) {
                if (implementation == "ours")
                    continue;
                const Ratio cpu = Compare(times.cpu, ours->second.cpu);
                const Ratio wall = Compare(times.wall, ours->second.wall);
                std::printf("ratio %s: %s / ours = %.2f (%.2f-%.2f) wall %.2f (%.2f-%.2f)\n",
                            comparison.c_str(),
                            implementation.c_str(),
                            cpu.median,
                            cpu.low,
                            cpu.high,
                            wall.median,
                            wall.low,
                            wall.high);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Times {
        std::vector<double> cpu;
        std::vector<double> wall;
    };
    struct Ratio {
        double median = 0;
        double low = 0;
        double high = 0;
    };

    static std::string Comparison(const Run& run, size_t slash)
    {
        const std::string& args = run.run_name.args;
        return run.run_name.function_name.substr(0, slash) + (args.empty() ? "" : "/" + args);
    }

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t mid = values.size() / 2;
        return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    }

    static Ratio Compare(const std::vector<double>& reference, const std::vector<double>& ours)
    {
        const auto [oursLow, oursHigh] = std::minmax_element(ours.begin(), ours.end());
        const auto [refLow, refHigh] = std::minmax_element(reference.begin(), reference.end());
        Ratio ratio;
        if (ours.empty() || reference.empty() || *oursLow <= 0)
            return ratio;
        ratio.median = Median(reference) / Median(ours);
        ratio.low = *refLow / *oursHigh;
        ratio.high = *refHigh / *oursLow;
        return ratio;
    }

    std::map<std::string, std::map<std::string, Times>> mTimes;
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
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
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
