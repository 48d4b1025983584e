#pragma once

// The main of a benchmark program whose code needs the component framework:
// starts it, runs the benchmarks with their ratios, lets the program drop what
// it still holds of the framework, and cleans up.

#include "RatioMain.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <functional>

template <class Reporter = ks::bench::RatioReporter>
int RunFrameworkBenchmarks(int argc, char** argv, std::function<void()> const& beforeCleanup = {})
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    const int result = ks::bench::RunWithRatios<Reporter>(argc, argv);
    if (beforeCleanup)
        beforeCleanup();
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
