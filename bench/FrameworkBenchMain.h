#pragma once

// The main of a benchmark program whose code needs the component framework:
// starts it, runs the benchmarks with their ratios, and cleans up.

#include "RatioMain.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

template <class Reporter = ks::bench::RatioReporter>
int RunFrameworkBenchmarks(int argc, char** argv)
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    const int result = ks::bench::RunWithRatios<Reporter>(argc, argv);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
