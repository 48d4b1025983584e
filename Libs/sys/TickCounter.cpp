/*
 * Converts platform absolute ticks to nanoseconds through the timebase ratio. The tick-restarting
 * reads all go through RestartTick, which moves mLastTick, while the since-construction reads only
 * read mStartTick.
 */
#include "sys/TickCounter.h"

namespace sys {

TickCounter::TickCounter()
    : mTimebase(platform::GetTimebase()), mLastTick(platform::AbsoluteTime()), mStartTick(mLastTick)
{
}

std::uint64_t TickCounter::ElapsedNs(std::uint64_t since, std::uint64_t now) const
{
    // Multiplying before dividing keeps the fraction: with a timebase of 125/3, 3,000 ticks give
    // 3,000 × 125 / 3 = 125,000 ns.
    return (now - since) * mTimebase.mNumer / mTimebase.mDenom;
}

std::uint64_t TickCounter::RestartTick()
{
    const std::uint64_t now = platform::AbsoluteTime();
    const std::uint64_t ns = ElapsedNs(mLastTick, now);
    mLastTick = now;
    return ns;
}

std::uint64_t TickCounter::TimeSinceLastTickInMs()
{
    // Integer division truncates, so 1,999,999 ns reports 1 ms.
    return RestartTick() / 1000000u;
}

std::uint64_t TickCounter::TimeSinceLastTickInus()
{
    return RestartTick() / 1000u;
}

std::uint64_t TickCounter::AsNanoSecs()
{
    return RestartTick();
}

std::uint64_t TickCounter::GetTickCount_ms() const
{
    return GetTickCount_ns() / 1000000u;
}

std::uint64_t TickCounter::GetTickCount_us() const
{
    return GetTickCount_ns() / 1000u;
}

std::uint64_t TickCounter::GetTickCount_ns() const
{
    return ElapsedNs(mStartTick, platform::AbsoluteTime());
}

std::uint64_t GetTickCount()
{
    static const TickCounter counter;
    return counter.GetTickCount_ms();
}

std::uint64_t GetTickCount_us()
{
    static const TickCounter counter;
    return counter.GetTickCount_us();
}

} // namespace sys
