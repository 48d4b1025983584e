#pragma once

// After the ratios, one line per step the user waits for: its median time over
// the runs, the lowest and highest run, and the limit of 100 ms. Limits names
// the steps (kLimited) and whether the time is the thread's CPU time, the
// window's thread kept busy (kBusy), or wall time.

#include "RatioMain.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ks::bench {

template <class Limits>
class LimitReporter : public RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && IsLimited(name))
                mMs[name].push_back((Limits::kBusy ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime())
                                    * Milliseconds(run.time_unit));
        }
        RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        for (char const* name : Limits::kLimited) {
            std::vector<double> times = mMs[name];
            if (times.empty()) {
                std::printf("limit %s: no run\n", name);
                continue;
            }
            std::sort(times.begin(), times.end());
            const std::size_t mid = times.size() / 2;
            const double median = times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
            std::printf("limit %s: %s median %.1f ms (%.1f-%.1f) over %zu runs, limit %.0f ms: %s\n",
                        name,
                        Limits::kBusy ? "busy" : "wall",
                        median,
                        times.front(),
                        times.back(),
                        times.size(),
                        kLimitMs,
                        times.back() < kLimitMs ? "every run within"
                            : median < kLimitMs ? "median within"
                                                : "OVER");
        }
        std::fflush(stdout);
    }

private:
    static constexpr double kLimitMs = 100;

    static bool IsLimited(std::string const& name)
    {
        return std::find(std::begin(Limits::kLimited), std::end(Limits::kLimited), name)
            != std::end(Limits::kLimited);
    }

    static double Milliseconds(benchmark::TimeUnit unit)
    {
        return 1e3 / benchmark::GetTimeUnitMultiplier(unit);
    }

    std::map<std::string, std::vector<double>> mMs;
};

} // namespace ks::bench
