#include "sys/TickCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(TickCounter, ConsecutiveTicksMeasureDisjointIntervals)
{
    sys::TickCounter counter;
    SleepMs(30);
    const std::uint64_t first = counter.TimeSinceLastTickInus();
    SleepMs(30);
    const std::uint64_t second = counter.TimeSinceLastTickInus();
    const std::uint64_t total = counter.GetTickCount_us();
    EXPECT_GE(first, 30000u);
    EXPECT_GE(second, 30000u);
    // Had the second tick counted from construction, the sum would exceed the total.
    EXPECT_LE(first + second, total);
}

TEST(TickCounter, UnitsAgree)
{
    sys::TickCounter counter;
    SleepMs(5);
    const std::uint64_t ns = counter.GetTickCount_ns();
    const std::uint64_t us = counter.GetTickCount_us();
    const std::uint64_t ms = counter.GetTickCount_ms();
    EXPECT_GE(ns, 5000000u);
    EXPECT_GE(us, ns / 1000);
    EXPECT_GE(ms, 5u);
    EXPECT_LE(ms, us / 1000);

    EXPECT_GE(counter.AsNanoSecs(), 5000000u);
    EXPECT_LT(counter.TimeSinceLastTickInMs(), ms + 1000);
}

TEST(TickCounter, GetTickCountStartsAtZero)
{
    // Zero, but for the thread being preempted between the counter's start
    // and its first reading, which a loaded machine under a sanitizer does.
    const std::uint64_t first = sys::GetTickCount();
    EXPECT_LT(first, 100u);
    SleepMs(3);
    EXPECT_GE(sys::GetTickCount(), first + 3);
}

TEST(TickCounter, GetTickCountUsThreadFirstCalls)
{
    std::vector<std::thread> threads;
    std::vector<std::uint64_t> firsts(8), seconds(8);
    for (size_t i = 0; i < firsts.size(); ++i) {
        threads.emplace_back([&, i] {
            firsts[i] = sys::GetTickCount_us();
            SleepMs(2);
            seconds[i] = sys::GetTickCount_us();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < firsts.size(); ++i) {
        // Far below any machine's uptime, yet loose enough for a loaded test machine.
        EXPECT_LT(firsts[i], 30000000u);
        EXPECT_GE(seconds[i], firsts[i] + 2000);
    }
}

} // namespace
