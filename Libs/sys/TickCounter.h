#pragma once

// sys::TickCounter: a monotonic stopwatch in milliseconds, microseconds and
// nanoseconds, since construction and since its last tick. Not synchronised:
// the tick-restarting operations write mLastTick, so one counter belongs to one
// thread at a time.

#include "sys/Platform.h"

#include <cstdint>

namespace sys {

class TickCounter {
public:
    TickCounter();

    // Time since the last tick; each call restarts the tick.
    std::uint64_t TimeSinceLastTickInMs();
    std::uint64_t TimeSinceLastTickInus();
    std::uint64_t AsNanoSecs();

    // Time since construction.
    std::uint64_t GetTickCount_ms() const;
    std::uint64_t GetTickCount_us() const;
    std::uint64_t GetTickCount_ns() const;

private:
    std::uint64_t ElapsedNs(std::uint64_t since, std::uint64_t now) const;
    std::uint64_t RestartTick();

    platform::Timebase mTimebase;
    std::uint64_t mLastTick;
    std::uint64_t mStartTick;
};

// Milliseconds and microseconds since the first call of the same function in
// the process; safe to call from any thread.
std::uint64_t GetTickCount();
std::uint64_t GetTickCount_us();

} // namespace sys
