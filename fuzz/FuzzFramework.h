#pragma once

// What the fuzz targets of the fixture model share: the component framework,
// started once on the first input and cleaned up at exit, and a check that
// stops the run (libFuzzer then keeps the input).

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <cstdlib>

namespace fuzzing {

inline void StopFramework()
{
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

inline void StartFrameworkOnce()
{
    static const bool started = [] {
        CoInitialize(0);
        CAFCore::InitCAFCore();
        std::atexit(StopFramework);
        return true;
    }();
    (void)started;
}

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzzing
