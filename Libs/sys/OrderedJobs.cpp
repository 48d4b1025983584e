#include "sys/OrderedJobs.h"

#include <new>
#include <system_error>
#include <utility>

namespace sys {

void OrderedJobs::Give(Job job)
{
    std::unique_lock<std::mutex> guard(mLock);
    try {
        if (mRunning || StartThread()) {
            mWaiting.push_back(std::move(job));
            mWake.notify_all();
            return;
        }
    } catch (std::bad_alloc const&) {
        // Left as it was given: run below.
    }
    guard.unlock();
    job();
}

void OrderedJobs::Wait()
{
    std::unique_lock<std::mutex> guard(mLock);
    Join(guard);
}

void OrderedJobs::Stop()
{
    std::deque<Job> dropped;
    std::unique_lock<std::mutex> guard(mLock);
    mStopping = true;
    dropped.swap(mWaiting);
    Join(guard);
    mStopping = false;
    // What the dropped jobs hold is let go here, outside the lock.
    guard.unlock();
}

// Joins whichever thread stands, also one that a job given meanwhile started.
void OrderedJobs::Join(std::unique_lock<std::mutex>& guard)
{
    ++mClosers;
    mWake.notify_all();
    while (mRunning || mThread.joinable()) {
        if (!mThread.joinable()) {
            // Another caller joins it.
            mWake.wait(guard, [this] { return !mRunning || mThread.joinable(); });
            continue;
        }
        std::thread thread = std::move(mThread);
        guard.unlock();
        thread.join();
        guard.lock();
    }
    --mClosers;
}

void OrderedJobs::Run()
{
    std::unique_lock<std::mutex> guard(mLock);
    for (;;) {
        mWake.wait(guard, [this] { return !mWaiting.empty() || mClosers > 0; });
        if (mWaiting.empty())
            break;
        {
            const Job job = std::move(mWaiting.front());
            mWaiting.pop_front();
            guard.unlock();
            job();
        }
        // Released above, outside the lock: what a job holds (a thread to
        // join, a cache to close) can take a while, and a giver must not wait.
        guard.lock();
    }
    mRunning = false;
    mWake.notify_all();
}

// A thread that stopped running has only to return: joined at once.
bool OrderedJobs::StartThread()
{
    if (mThread.joinable())
        mThread.join();
    try {
        mThread = std::thread(&OrderedJobs::Run, this);
    } catch (std::system_error const&) {
        return false;
    }
    mRunning = true;
    return true;
}

} // namespace sys
