#pragma once

// The clocks a benchmark's child reads: the calling thread's CPU time and
// the wall time, in milliseconds.

#include <chrono>
#include <ctime>

namespace ks::bench {

inline double ThreadCpuMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace ks::bench
