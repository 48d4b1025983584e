/*
 * Tests the Windows-style shims: a millisecond tick count, 64-bit interlocked arithmetic, critical
 * sections on pthread mutexes, COM start-up and task memory, and the RECT layout.
 */
#include "MacWin/my_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Whole milliseconds are truncated and the result wraps at 2^32: 4294967301 ms, for example, comes
// out as 4294967301 - 4294967296 = 5.
TEST(TickCountTest, WholeMillisecondsWrappingAt32Bits)
{
    struct Case {
        const char* name;
        std::uint64_t nanoseconds;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {"start", 0, 0},
        {"under one millisecond", 999999, 0},
        {"one millisecond", 1000000, 1},
        {"truncated", 2999999, 2},
        {"last before wrap", 4294967295ull * 1000000, 4294967295u},
        {"wraps to 0", 4294967296ull * 1000000, 0},
        {"after wrap", 4294967301ull * 1000000, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(macwin::TickCountFromNanoseconds(c.nanoseconds), c.want);
    }
}

// The test expects the first call in a process to return 0, so the count runs from that call.
TEST(TickCountDeathTest, FirstCallInAProcessIsZero)
{
    // The threadsafe style runs the statement in a fresh process, where this is the first call.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(GetTickCount() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
    // Restores the previous style so later death tests keep it.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(TickCountTest, CountsUpInMilliseconds)
{
    const std::uint32_t before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right even if the count wraps between the two calls.
    const std::uint32_t elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 30u);
    // The upper bound only catches a count running far too fast, since the sleep itself can
    // overrun.
    EXPECT_LT(elapsed, 5000u);
}

// Both calls return the new value, and 0xFFFFFFFF + 1 must carry into the upper 32 bits.
TEST(InterlockedTest, ReturnsTheNewValueOver64Bits)
{
    long long volatile value = 0xFFFFFFFFll;
    EXPECT_EQ(InterlockedIncrement(&value), 0x100000000ll);
    EXPECT_EQ(InterlockedDecrement(&value), 0xFFFFFFFFll);
    value = 0;
    EXPECT_EQ(InterlockedDecrement(&value), -1);
    EXPECT_EQ(value, -1);
}

TEST(InterlockedThreadTest, ConcurrentCountsAreExact)
{
    long long volatile value = 0;
    constexpr int kThreads = 4;
    constexpr int kSteps = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&value, t] {
            for (int i = 0; i < kSteps; ++i) {
                InterlockedIncrement(&value);
                if (t % 2 == 0)
                    InterlockedDecrement(&value);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Even threads undo each increment, so only the 2 odd threads leave 20000 each: 40000.
    EXPECT_EQ(value, static_cast<long long>(kThreads / 2) * kSteps);
}

// counter is a plain long, so exactly 40000 holds only if the mutex keeps the increments apart.
TEST(CriticalSectionThreadTest, EnterExcludesOtherThreads)
{
    pthread_mutex_t section;
    ASSERT_EQ(InitializeCriticalSection(&section), 0);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EXPECT_EQ(EnterCriticalSection(&section), 0);
                ++counter;
                EXPECT_EQ(LeaveCriticalSection(&section), 0);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(DeleteCriticalSection(&section), 0);
}

TEST(CriticalSectionTest, IsNotRecursive)
{
    pthread_mutex_t section;
    ASSERT_EQ(InitializeCriticalSection(&section), 0);
    ASSERT_EQ(EnterCriticalSection(&section), 0);
    // The owning thread's own try fails while it holds the section.
    EXPECT_NE(pthread_mutex_trylock(&section), 0);
    EXPECT_EQ(LeaveCriticalSection(&section), 0);
    EXPECT_EQ(DeleteCriticalSection(&section), 0);
}

TEST(ComTest, InitializeDoesNothingAndSucceeds)
{
    // Any reserved value is accepted.
    for (int reserved : {0, 1, -1})
        EXPECT_EQ(CoInitialize(reserved), S_OK);
    CoUninitialize();
}

TEST(ComTest, TaskMemory)
{
    char* block = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    // Growing the block keeps its first bytes, so the text survives.
    block = static_cast<char*>(CoTaskMemRealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    CoTaskMemFree(block);
    // Freeing null is accepted.
    CoTaskMemFree(nullptr);
}

TEST(RectTest, FourSigned64BitFields)
{
    const tagRECT rect = {-1, 2, 0x100000000ll, -0x100000000ll};
    // Four 64-bit fields make 32 bytes, and values beyond 32 bits keep their size and sign.
    EXPECT_EQ(sizeof(RECT), 32u);
    EXPECT_EQ(rect.left, -1);
    EXPECT_EQ(rect.right, 0x100000000ll);
    EXPECT_EQ(rect.bottom, -0x100000000ll);
}

} // namespace
