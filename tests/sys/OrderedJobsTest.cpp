#include "sys/OrderedJobs.h"

#include "sys/ThreadsInExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <future>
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

// The thread stands between jobs: a job given once the last has ended runs on
// the same thread, with no thread started for it.
TEST(OrderedJobsTest, OneThreadServesJobsGivenAfterTheLastEnded)
{
    // Counted per thread: a thread started anew begins at zero, though its id may be an old one's.
    static thread_local int jobsOnThisThread = 0;
    sys::OrderedJobs jobs;
    int seen[2] = {};
    for (int& count : seen) {
        std::promise<int> ran;
        jobs.Give([&ran] { ran.set_value(++jobsOnThisThread); });
        count = ran.get_future().get();
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    jobs.Wait();
    bool ranAgain = false;
    jobs.Give([&ranAgain] { ranAgain = true; });
    jobs.Wait();
    EXPECT_TRUE(ranAgain) << "a job given after Wait starts the thread again";
}

// An ending's Stop: the job under way is told to stop, those not begun are
// dropped unrun, and the thread is joined when it returns.
TEST(OrderedJobsTest, StopTellsTheJobUnderWayAndDropsTheRest)
{
    sys::OrderedJobs jobs;
    std::promise<void> begun;
    std::atomic<bool> sawStop{false};
    std::atomic<int> later{0};
    jobs.Give([&] {
        begun.set_value();
        while (!jobs.Stopping())
            std::this_thread::yield();
        sawStop = true;
    });
    for (int job = 0; job < 5; ++job)
        jobs.Give([&later] { ++later; });
    begun.get_future().wait();
    jobs.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(later.load(), 0);
    EXPECT_FALSE(jobs.Stopping()) << "jobs given after a Stop run as before";
    bool ran = false;
    jobs.Give([&ran] { ran = true; });
    jobs.Wait();
    EXPECT_TRUE(ran);
}

// Jobs given from several threads while another waits all run before Wait
// returns or on a thread started after it; none is left unrun.
TEST(OrderedJobsTest, NoJobGivenDuringAWaitIsLeftUnrun)
{
    sys::OrderedJobs jobs;
    std::atomic<int> ran{0};
    constexpr int kGivers = 4, kJobs = 200;
    std::vector<std::thread> givers;
    for (int giver = 0; giver < kGivers; ++giver)
        givers.emplace_back([&] {
            for (int job = 0; job < kJobs; ++job) {
                jobs.Give([&ran] { ++ran; });
                if (job % 50 == 0)
                    jobs.Wait();
            }
        });
    for (std::thread& giver : givers)
        giver.join();
    jobs.Wait();
    EXPECT_EQ(ran.load(), kGivers * kJobs);
}

// A job calls exit() (a library's code may), and its thread never returns:
// the waiter runs the jobs it left, in their order, jobs given afterwards run
// on their giver's thread, and StopSoon and Busy wait for nothing. The thread
// stands in its exit() here for the rest of the test program.
TEST(OrderedJobsTest, AThreadInExitLeavesItsJobsToTheWaiter)
{
    // Never destroyed, never kept: the thread waits on it for good.
    static auto* const never = new std::promise<void>;
    std::promise<void> inExit;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    auto* jobs = new sys::OrderedJobs; // Never destroyed: its thread stays in it.
    jobs->Give([&inExit] {
        sys::NoteExitOnThisThread();
        inExit.set_value();
        never->get_future().wait();
    });
    for (int job = 1; job <= 3; ++job)
        jobs->Give([&, job] {
            ran.push_back(job);
            threads.push_back(std::this_thread::get_id());
        });
    inExit.get_future().wait();
    EXPECT_TRUE(jobs->IsInExit());
    jobs->Wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    jobs->Give([&] {
        ran.push_back(4);
        threads.push_back(std::this_thread::get_id());
    });
    EXPECT_EQ(ran.size(), 4u);
    for (std::thread::id thread : threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    jobs->StopSoon();
    EXPECT_FALSE(jobs->Busy());
    jobs->Stop();
}

// StopSoon tells the job under way to stop and drops the rest without
// waiting for it; Busy tells while it is still ending.
TEST(OrderedJobsTest, StopSoonDoesNotWaitForTheJobUnderWay)
{
    std::promise<void> started;
    std::promise<void> stopSeen;
    std::promise<void> goOn;
    std::shared_future<void> mayEnd = goOn.get_future().share();
    std::atomic<int> ran{0};
    sys::OrderedJobs jobs;
    jobs.Give([&] {
        started.set_value();
        while (!jobs.Stopping())
            std::this_thread::yield();
        stopSeen.set_value();
        mayEnd.wait();
        ++ran;
    });
    jobs.Give([&] { ++ran; });
    started.get_future().wait();
    jobs.StopSoon();
    stopSeen.get_future().wait();
    EXPECT_TRUE(jobs.Busy());
    goOn.set_value();
    jobs.Wait();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(jobs.Busy());
}

} // namespace
