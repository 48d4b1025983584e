#pragma once

// sys::OrderedJobs: jobs run one after another, in the order given, on a
// thread of their own that starts when a job is given and ends when none is
// left, so that the giver never waits for them. Wait blocks until every job
// given has ended and the thread is joined: an ending calls it before exit
// takes down what the jobs use. Where no thread or memory can be had, a job
// runs on the giver's thread. Jobs must not throw.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sys {

class OrderedJobs {
public:
    using Job = std::function<void()>;

    OrderedJobs() = default;
    OrderedJobs(OrderedJobs const&) = delete;
    OrderedJobs& operator=(OrderedJobs const&) = delete;
    ~OrderedJobs() { Wait(); }

    void Give(Job job);
    void Wait();

private:
    void Run();
    // Under the lock: false when no thread could be started.
    bool StartThread();

    std::mutex mLock;
    std::condition_variable mIdle;
    std::deque<Job> mWaiting;
    std::thread mThread;
    bool mRunning = false;
};

} // namespace sys
