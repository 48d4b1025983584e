#pragma once

// The main of every benchmark program. Benchmarks are named
// "<comparison>/<implementation>", ours "ours"; a benchmark with arguments
// compares per argument. The program runs in rounds (5 unless
// --benchmark_repetitions asks for more), each round running every benchmark
// once, those of one comparison one after the other, so ours and each
// reference alternate and a change in the machine's load falls on both sides
// alike. The table shows every run and then
// the median of each benchmark; after it one line per reference gives the
// median of its per-round ratios (its time over ours in the same round), in
// CPU time and in wall time, each with the lowest and highest of those ratios:
//   ratio BM_Parse: rapidjson / ours = 0.52 (0.47-0.58) wall 0.51 (0.46-0.57)
// Above 1 ours is faster. scripts/bench.sh gathers these lines.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Set by --benchmark_list_tests; the library exports it without declaring it.
namespace benchmark {
extern bool FLAGS_benchmark_list_tests;
} // namespace benchmark

namespace ks::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                mRounds[run.benchmark_name()].push_back(run);
                const std::string& name = run.run_name.function_name;
                const size_t slash = name.find('/');
                if (slash != std::string::npos && !run.error_occurred) {
                    Times& times = mTimes[Comparison(run, slash)][name.substr(slash + 1)];
                    times.cpu.push_back(run.GetAdjustedCPUTime());
                    times.wall.push_back(run.GetAdjustedRealTime());
                }
            }
            if (run.run_type != Run::RT_Iteration || run.repetitions <= 1)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // After the last round: the median run of each benchmark, as the
    // library's own "median" aggregate would be.
    void ReportMedians()
    {
        std::vector<Run> medians;
        for (const auto& [name, runs] : mRounds)
            if (runs.size() > 1)
                medians.push_back(MedianRun(runs));
        if (!medians.empty())
            ReportRuns(medians);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [comparison, implementations] : mTimes) {
            const auto ours = implementations.find("ours");
            if (ours == implementations.end())
                continue;
            for (const auto& [implementation, times] : implementations) {
                if (implementation == "ours")
                    continue;
                const Ratio cpu = Paired(times.cpu, ours->second.cpu);
                const Ratio wall = Paired(times.wall, ours->second.wall);
                if (cpu.median <= 0)
                    continue;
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

    // The reference's time over ours, round by round.
    static Ratio Paired(const std::vector<double>& reference, const std::vector<double>& ours)
    {
        std::vector<double> ratios;
        for (size_t round = 0; round < std::min(reference.size(), ours.size()); ++round)
            if (ours[round] > 0)
                ratios.push_back(reference[round] / ours[round]);
        Ratio ratio;
        if (ratios.empty())
            return ratio;
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        ratio.median = Median(ratios);
        ratio.low = *low;
        ratio.high = *high;
        return ratio;
    }

    static Run MedianRun(const std::vector<Run>& runs)
    {
        Run median = runs.front();
        median.run_type = Run::RT_Aggregate;
        median.aggregate_name = "median";
        median.repetitions = static_cast<int64_t>(runs.size());
        median.repetition_index = Run::no_repetition_index;
        std::vector<double> cpu, wall;
        for (const Run& run : runs) {
            cpu.push_back(run.GetAdjustedCPUTime());
            wall.push_back(run.GetAdjustedRealTime());
        }
        // One iteration of the median time, in the run's own unit.
        const double perUnit = benchmark::GetTimeUnitMultiplier(median.time_unit);
        median.iterations = 1;
        median.cpu_accumulated_time = Median(cpu) / perUnit;
        median.real_accumulated_time = Median(wall) / perUnit;
        for (auto& [name, counter] : median.counters) {
            std::vector<double> values;
            for (const Run& run : runs) {
                const auto found = run.counters.find(name);
                if (found != run.counters.end())
                    values.push_back(found->second.value);
            }
            counter.value = Median(values);
        }
        return median;
    }

    std::map<std::string, std::vector<Run>> mRounds;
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

// Hands one round's runs to the program's reporter, which sees the context
// once and is finalised after the last round.
class RoundReporter : public benchmark::BenchmarkReporter {
public:
    explicit RoundReporter(RatioReporter& reporter)
        : mReporter(reporter)
    {
    }

    bool ReportContext(const Context& context) override
    {
        if (mContextShown)
            return true;
        mContextShown = true;
        return mReporter.ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override { mReporter.ReportRuns(runs); }

private:
    RatioReporter& mReporter;
    bool mContextShown = false;
};

// Takes --benchmark_repetitions=N out of the arguments: the number of rounds.
inline int TakeRounds(std::vector<char*>& args, int rounds)
{
    static const char flag[] = "--benchmark_repetitions=";
    for (auto arg = args.begin(); arg != args.end();) {
        if (std::strncmp(*arg, flag, sizeof flag - 1) == 0) {
            rounds = std::max(1, std::atoi(*arg + sizeof flag - 1));
            arg = args.erase(arg);
        } else {
            ++arg;
        }
    }
    return rounds;
}

// The names of the benchmarks the filter selects, those of one comparison
// ("<comparison>/<implementation>/<arguments>") side by side, ours first.
inline std::vector<std::string> ComparedNames()
{
    class Listing : public benchmark::BenchmarkReporter {
        bool ReportContext(const Context&) override { return true; }
        void ReportRuns(const std::vector<Run>&) override {}
    } listing;
    std::ostringstream text;
    listing.SetOutputStream(&text);
    benchmark::FLAGS_benchmark_list_tests = true;
    benchmark::RunSpecifiedBenchmarks(&listing);
    benchmark::FLAGS_benchmark_list_tests = false;
    std::vector<std::string> names;
    std::istringstream lines(text.str());
    for (std::string name; std::getline(lines, name);)
        if (!name.empty())
            names.push_back(name);
    const auto comparison = [](const std::string& name) {
        const size_t first = name.find('/');
        const size_t second = first == std::string::npos ? first : name.find('/', first + 1);
        return second == std::string::npos ? name.substr(0, first) : name.substr(0, first) + name.substr(second);
    };
    const auto ours = [](const std::string& name) { return name.find("/ours") != std::string::npos; };
    std::vector<std::string> ordered;
    for (const std::string& name : names) {
        if (std::find(ordered.begin(), ordered.end(), name) != ordered.end())
            continue;
        const std::string key = comparison(name);
        std::vector<std::string> group;
        std::copy_if(names.begin(), names.end(), std::back_inserter(group), [&](const std::string& other) {
            return comparison(other) == key;
        });
        std::stable_partition(group.begin(), group.end(), ours);
        ordered.insert(ordered.end(), group.begin(), group.end());
    }
    return ordered;
}

// A filter that selects the one benchmark of that name.
inline std::string Only(const std::string& name)
{
    std::string filter = "^";
    for (char c : name) {
        if (std::strchr(".[]()*+?^$\\|{}", c))
            filter += '\\';
        filter += c;
    }
    return filter + "$";
}

inline bool Given(const std::vector<char*>& args, const char* flag)
{
    return std::any_of(args.begin(), args.end(), [flag](const char* arg) {
        return arg && std::strncmp(arg, flag, std::strlen(flag)) == 0;
    });
}

// Reporter may extend RatioReporter (its Finalize runs after the last round).
template <class Reporter = RatioReporter>
int RunWithRatios(int argc, char** argv, int rounds = 5)
{
    std::vector<char*> args(argv, argv + argc);
    rounds = TakeRounds(args, rounds);
    const bool listOnly = Given(args, "--benchmark_list_tests");
    // Each round runs every benchmark once; the rounds are the repetitions.
    static char once[] = "--benchmark_repetitions=1";
    args.push_back(once);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (listOnly) {
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    // Colours only on a terminal: scripts/bench.sh reads the output.
    Reporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
    RoundReporter round(reporter);
    const std::vector<std::string> names = ComparedNames();
    for (int done = 0; done < rounds; ++done)
        for (const std::string& name : names)
            benchmark::RunSpecifiedBenchmarks(&round, Only(name));
    reporter.ReportMedians();
    reporter.Finalize();
    benchmark::Shutdown();
    return 0;
}

} // namespace ks::bench
