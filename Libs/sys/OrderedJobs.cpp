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
    mIdle.wait(guard, [this] { return !mRunning; });
    if (mThread.joinable())
        mThread.join();
}

void OrderedJobs::Run()
{
    std::unique_lock<std::mutex> guard(mLock);
    while (!mWaiting.empty()) {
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
    mIdle.notify_all();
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
