#pragma once

// The main of a benchmark program whose code needs the component framework:
// starts it, runs the benchmarks with a RatioReporter, lets the program print
// its ratios, and cleans up.

#include "RatioReporter.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <unistd.h>

inline int RunFrameworkBenchmarks(int argc, char** argv,
                                  std::function<void(RatioReporter const&)> const& printRatios)
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return 0;
}
