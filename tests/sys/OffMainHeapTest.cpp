#include "sys/OffMainHeap.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// The work ends before the call does: what it wrote is read without a lock.
TEST(OffMainHeapTest, TheWorkRunsOnAnotherThreadAndIsWaitedFor)
{
    const std::function<void(std::function<void()> const&)> runs[] = {
        sys::RunOffMainHeap,
        [](std::function<void()> const& work) { sys::StartOffMainHeap(work).join(); },
    };
    for (auto const& run : runs) {
        std::thread::id ranOn;
        int written = 0;
        run([&] {
            ranOn = std::this_thread::get_id();
            written = 1;
        });
        EXPECT_EQ(written, 1);
        EXPECT_NE(ranOn, std::this_thread::get_id());
    }
}

} // namespace
