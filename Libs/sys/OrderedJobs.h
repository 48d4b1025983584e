#pragma once

// sys::OrderedJobs: jobs run one after another, in the order given, on one
// thread of their own, so that the giver never waits for them. The thread
// starts with the first job and stands, waiting for the next, until Wait or
// Stop: its heap and caches stay warm from job to job, and no job pays for a
// thread's start. Wait blocks until every job given has ended and joins the
// thread; Stop drops the jobs not begun, tells the one under way to stop
// (Stopping), and joins; StopSoon does the same without waiting. An ending
// calls one of them before exit takes down what the jobs use; jobs given
// after Wait or Stop start the thread again. Where no thread or memory can be
// had, or the thread called exit() in a job and never returns
// (sys::IsInExit), a job runs on the giver's thread, and Wait runs there
// those the thread left. Jobs must not throw.

#include <atomic>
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
    void Stop();
    // Stop's asks, without waiting for the job under way to end.
    void StopSoon();
    // A job runs on the thread (one StopSoon stopped may still be ending).
    bool Busy();
    // The thread called exit() in a job: it runs none any more.
    bool IsInExit();
    // For the job under way: a Stop has been asked, it should end soon.
    bool Stopping() const { return mStopping.load(std::memory_order_relaxed); }
    std::atomic<bool> const& StoppingFlag() const { return mStopping; }

private:
    void Run();
    // Under the lock: false when no thread could be started.
    bool StartThread();
    void Join(std::unique_lock<std::mutex>& guard);
    // Under the lock: the thread standing is in exit(); it is left there.
    bool LeftInExit();

    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<Job> mWaiting;
    std::thread mThread;
    std::thread::id mThreadId;
    bool mRunning = false;
    // The thread called exit(): jobs run on their giver's thread from now on.
    bool mInExit = false;
    // A job runs on the thread.
    bool mWorking = false;
    // Callers of Wait or Stop: while there are any, the thread ends once no job is left.
    int mClosers = 0;
    std::atomic<bool> mStopping{false};
};

} // namespace sys
