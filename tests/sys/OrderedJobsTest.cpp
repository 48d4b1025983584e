#include "sys/OrderedJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(OrderedJobsTest, JobsRunInTheirOrderOnAThreadOfTheirOwn)
{
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    sys::OrderedJobs jobs;
    constexpr int kJobs = 50;
    for (int job = 0; job < kJobs; ++job)
        jobs.Give([&, job] {
            const std::lock_guard<std::mutex> guard(lock);
            order.push_back(job);
            threads.push_back(std::this_thread::get_id());
        });
    jobs.Wait();
    ASSERT_EQ(order.size(), std::size_t(kJobs));
    for (int job = 0; job < kJobs; ++job)
        EXPECT_EQ(order[std::size_t(job)], job);
    for (std::thread::id thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// What a job holds is let go when it ends; that may take long (a thread
// joined, a cache closed), and a job given meanwhile must not wait for it.
TEST(OrderedJobsTest, AGiverDoesNotWaitForWhatAnEndedJobLetsGo)
{
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool releasing = false;
        bool open = false;
        bool timedOut = false;
    };
    struct SlowToRelease {
        explicit SlowToRelease(std::shared_ptr<Gate> held) : gate(std::move(held)) {}
        SlowToRelease(SlowToRelease const&) = delete;
        SlowToRelease& operator=(SlowToRelease const&) = delete;
        std::shared_ptr<Gate> gate;
        ~SlowToRelease()
        {
            std::unique_lock<std::mutex> guard(gate->lock);
            gate->releasing = true;
            gate->changed.notify_all();
            gate->timedOut =
                !gate->changed.wait_for(guard, std::chrono::seconds(30), [this] { return gate->open; });
        }
    };
    const auto gate = std::make_shared<Gate>();
    sys::OrderedJobs jobs;
    // The job holds the only reference: one kept here could be the last and
    // block this thread, should the job have ended first.
    jobs.Give([held = std::make_shared<SlowToRelease>(gate)] {});
    {
        std::unique_lock<std::mutex> guard(gate->lock);
        ASSERT_TRUE(gate->changed.wait_for(guard, std::chrono::seconds(60), [&] { return gate->releasing; }));
    }
    bool ran = false;
    jobs.Give([&ran] { ran = true; });
    {
        const std::lock_guard<std::mutex> guard(gate->lock);
        gate->open = true;
        gate->changed.notify_all();
    }
    jobs.Wait();
    EXPECT_FALSE(gate->timedOut) << "the second job was given only once the first one's hold was let go";
    EXPECT_TRUE(ran);
}

} // namespace
