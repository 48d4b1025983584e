// The upload's memory reserve: each allocation to fail, on whichever thread,
// gives a slice up and retries; once the slices are gone a shortage is what
// it is without a reserve: thrown, or inside a call into Qt's code alone the
// end of the program where the allocation failed.

#include "KSFixtureLib/UploadMemoryReserve.h"

#include "Base/CallIntoQt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// What operator new does when the heap has no room.
void FailAnAllocation()
{
    std::get_new_handler()();
}

TEST(UploadMemoryReserveThreadTest, FailuresOnAnyThreadSpendTheSlicesAndTheRestAreShortages)
{
    constexpr int kSlices = 3;
    for (int const threads : {1, 8}) {
        SCOPED_TRACE(threads);
        std::unique_ptr<lxe::UploadMemoryReserve> const reserve = lxe::UploadMemoryReserve::Hold(1 << 20, kSlices);
        ASSERT_TRUE(reserve);
        EXPECT_FALSE(reserve->Spent());
        EXPECT_TRUE(reserve->RoomLeft());
        std::atomic<bool> go{false};
        std::atomic<int> thrown{0};
        std::vector<std::thread> failing;
        for (int i = 0; i < threads; ++i)
            failing.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                try {
                    FailAnAllocation();
                } catch (std::bad_alloc const&) {
                    ++thrown;
                }
            });
        go = true;
        for (std::thread& thread : failing)
            thread.join();
        EXPECT_TRUE(reserve->Spent());
        EXPECT_EQ(thrown, std::max(threads - kSlices, 0)) << "each slice serves one failure";
        for (int i = threads; i < kSlices; ++i)
            EXPECT_NO_THROW(FailAnAllocation());
        EXPECT_THROW(FailAnAllocation(), std::bad_alloc) << "a spent reserve";
    }
    EXPECT_THROW(FailAnAllocation(), std::bad_alloc) << "no reserve";
}

// A reserve that cannot be mapped is a shortage as the upload starts, and
// holds nothing; the next upload starts afresh.
TEST(UploadMemoryReserveThreadTest, AReserveThatCannotBeMappedThrowsAndHoldsNothing)
{
    EXPECT_THROW(lxe::UploadMemoryReserve::Hold(std::size_t(1) << 62, 4), std::bad_alloc);
    EXPECT_FALSE(lxe::UploadMemoryReserve::Held());
    EXPECT_THROW(FailAnAllocation(), std::bad_alloc);
    std::unique_ptr<lxe::UploadMemoryReserve> const next = lxe::UploadMemoryReserve::Hold(1 << 20);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->Spent());
}

// One upload at a time holds the reserve: another asked for meanwhile gets
// none, and leaves the running one's reserve as it is. What the running one
// gave up is its own: the next holding starts unspent.
TEST(UploadMemoryReserveThreadTest, ASecondHoldingWhileOneIsHeldGetsNothing)
{
    std::unique_ptr<lxe::UploadMemoryReserve> running = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
    ASSERT_TRUE(running);
    EXPECT_EQ(lxe::UploadMemoryReserve::Hold(1 << 20, 1), nullptr);
    EXPECT_TRUE(lxe::UploadMemoryReserve::Held());
    EXPECT_NO_THROW(FailAnAllocation()) << "the running upload's slice is still there";
    EXPECT_TRUE(running->Spent());
    running.reset();
    std::unique_ptr<lxe::UploadMemoryReserve> const next = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->Spent());
}

// Inside a call into Qt's code alone, a shortage past the reserve ends the
// program where the allocation failed, whatever the reserve's state: spent,
// or an upload ending on the main thread while a network thread's allocation
// fails (the handler that thread found is the one that decides). A cleanup
// on the way to the barrier, as Qt's code would run on a half-built object,
// would end the child with code 3 instead.
TEST(UploadMemoryReserveThreadTest, PastTheReserveAShortageInQtsCodeAloneEndsTheProgramThere)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Unwound {
        ~Unwound() { _exit(3); }
    };
    const auto failInQtAlone = [](std::new_handler handler) {
        ks::CallIntoQtAlone([handler] {
            const Unwound cleanup;
            handler();
        });
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case kCases[] = {
        {"a spent reserve",
         [&] {
             auto reserve = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
             FailAnAllocation();
             failInQtAlone(std::get_new_handler());
         }},
        {"an upload ending as the allocation fails",
         [&] {
             auto reserve = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
             const std::new_handler found = std::get_new_handler();
             reserve.reset();
             failInQtAlone(found);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.run(),
                    ::testing::KilledBySignal(SIGABRT),
                    "terminate called after throwing an instance of 'std::bad_alloc'");
    }
}

} // namespace
