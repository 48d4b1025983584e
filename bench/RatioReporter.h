#pragma once

// A console reporter that keeps each benchmark's best CPU time per iteration
// (the least disturbed of its repetitions) and prints ratios between them.

#include <benchmark/benchmark.h>

#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.run_name.str();
            const double time = run.GetAdjustedCPUTime();
            const auto known = mTimes.find(name);
            if (known == mTimes.end() || time < known->second)
                mTimes[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "ratio numerator / denominator: " and the quotient of their times.
    void PrintRatio(std::string const& numerator, std::string const& denominator) const
    {
        const auto n = mTimes.find(numerator);
        const auto d = mTimes.find(denominator);
        if (n == mTimes.end() || d == mTimes.end() || d->second <= 0)
            return;
        GetOutputStream() << "ratio " << numerator << " / " << denominator << ": " << std::fixed
                          << std::setprecision(2) << n->second / d->second << std::endl;
    }

private:
    std::map<std::string, double> mTimes;
};
