// The upload's memory reserve: each allocation to fail, on whichever thread,
// gives a slice up and retries; once the slices are gone the failures go to
// the handler that was there before, which comes back when the upload ends.

#include "KSFixtureLib/UploadMemoryReserve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gHandlerBeforeCalls{0};

void CountingHandlerBefore()
{
    ++gHandlerBeforeCalls;
}

// Installs the counting handler as the one an upload finds, and puts back
// what was there.
class ReserveHandlerBefore {
public:
    ReserveHandlerBefore() : mOutside(std::set_new_handler(CountingHandlerBefore)) { gHandlerBeforeCalls = 0; }
    ~ReserveHandlerBefore() { std::set_new_handler(mOutside); }

private:
    std::new_handler mOutside;
};

TEST(UploadMemoryReserveThreadTest, FailuresOnAnyThreadSpendTheSlicesAndTheRestChain)
{
    constexpr int kSlices = 3;
    for (int const threads : {1, 8}) {
        SCOPED_TRACE(threads);
        ReserveHandlerBefore const before;
        {
            std::unique_ptr<lxe::UploadMemoryReserve> const reserve =
                lxe::UploadMemoryReserve::Hold(1 << 20, kSlices);
            ASSERT_TRUE(reserve);
            EXPECT_FALSE(reserve->Spent());
            EXPECT_TRUE(reserve->RoomLeft());
            std::new_handler const handler = std::get_new_handler();
            ASSERT_NE(handler, &CountingHandlerBefore);
            std::atomic<bool> go{false};
            std::vector<std::thread> failing;
            for (int i = 0; i < threads; ++i)
                failing.emplace_back([&] {
                    while (!go)
                        std::this_thread::yield();
                    handler();
                });
            go = true;
            for (std::thread& thread : failing)
                thread.join();
            EXPECT_TRUE(reserve->Spent());
            int const slicesLeft = std::max(kSlices - threads, 0);
            EXPECT_EQ(gHandlerBeforeCalls, std::max(threads - kSlices, 0)) << "each slice serves one failure";
            for (int i = 0; i < slicesLeft; ++i)
                handler();
            EXPECT_EQ(gHandlerBeforeCalls, std::max(threads - kSlices, 0));
            handler();
            EXPECT_EQ(gHandlerBeforeCalls, std::max(threads - kSlices, 0) + 1) << "a spent reserve passes on";
        }
        EXPECT_EQ(std::get_new_handler(), &CountingHandlerBefore) << "the upload's end restores the handler";
    }
}

// With no handler before, a failure past the reserve throws as it would have.
TEST(UploadMemoryReserveThreadTest, WithNoHandlerBeforeAFailurePastTheReserveThrows)
{
    std::new_handler const outside = std::set_new_handler(nullptr);
    {
        std::unique_ptr<lxe::UploadMemoryReserve> const reserve = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
        ASSERT_TRUE(reserve);
        std::new_handler const handler = std::get_new_handler();
        handler();
        EXPECT_TRUE(reserve->Spent());
        EXPECT_THROW(handler(), std::bad_alloc);
    }
    EXPECT_EQ(std::get_new_handler(), nullptr);
    std::set_new_handler(outside);
}

// A reserve that cannot be mapped is a shortage as the upload starts, and
// leaves the handler as it was; the next upload starts afresh.
TEST(UploadMemoryReserveThreadTest, AReserveThatCannotBeMappedThrowsAndChangesNothing)
{
    ReserveHandlerBefore const before;
    EXPECT_THROW(lxe::UploadMemoryReserve::Hold(std::size_t(1) << 62, 4), std::bad_alloc);
    EXPECT_EQ(std::get_new_handler(), &CountingHandlerBefore);
    EXPECT_FALSE(lxe::UploadMemoryReserve::Held());
    std::unique_ptr<lxe::UploadMemoryReserve> const next = lxe::UploadMemoryReserve::Hold(1 << 20);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->Spent());
}

// One upload at a time holds the reserve: another asked for meanwhile gets
// none, and leaves the running one's reserve and handler as they are. What
// the running one gave up is its own: the next holding starts unspent.
TEST(UploadMemoryReserveThreadTest, ASecondHoldingWhileOneIsHeldGetsNothing)
{
    ReserveHandlerBefore const before;
    std::unique_ptr<lxe::UploadMemoryReserve> running = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
    ASSERT_TRUE(running);
    std::new_handler const handler = std::get_new_handler();
    EXPECT_EQ(lxe::UploadMemoryReserve::Hold(1 << 20, 1), nullptr);
    EXPECT_EQ(std::get_new_handler(), handler);
    EXPECT_TRUE(lxe::UploadMemoryReserve::Held());
    handler();
    EXPECT_TRUE(running->Spent());
    EXPECT_EQ(gHandlerBeforeCalls, 0) << "the running upload's slice was still there";
    running.reset();
    EXPECT_EQ(std::get_new_handler(), &CountingHandlerBefore);
    std::unique_ptr<lxe::UploadMemoryReserve> const next = lxe::UploadMemoryReserve::Hold(1 << 20, 1);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->Spent());
}

} // namespace
