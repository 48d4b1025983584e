#include "sys/OrderedJobs.h"

#include "sys/ThreadsInExit.h"

#include <new>
#include <system_error>
#include <utility>

namespace sys {

void OrderedJobs::Give(Job job)
{
    std::unique_lock<std::mutex> guard(mLock);
    try {
        if (!LeftInExit() && (mRunning || StartThread())) {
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
    std::deque<Job> left;
    std::unique_lock<std::mutex> guard(mLock);
    Join(guard);
    mStopping = false;
    // Those a thread in exit() will never run, in their order.
    left.swap(mWaiting);
    guard.unlock();
    for (Job& job : left)
        job();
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

void OrderedJobs::StopSoon()
{
    std::deque<Job> dropped;
    const std::lock_guard<std::mutex> guard(mLock);
    // Until the next Wait or Stop has joined the thread.
    mStopping = true;
    dropped.swap(mWaiting);
}

bool OrderedJobs::Busy()
{
    const std::lock_guard<std::mutex> guard(mLock);
    return mWorking && !LeftInExit();
}

bool OrderedJobs::IsInExit()
{
    const std::lock_guard<std::mutex> guard(mLock);
    return LeftInExit();
}

bool OrderedJobs::LeftInExit()
{
    if (!mInExit && mRunning && sys::IsInExit(mThreadId)) {
        mInExit = true;
        // It never returns from exit(); the process ends under it.
        mThread.detach();
    }
    return mInExit;
}

// Joins whichever thread stands, also one that a job given meanwhile started;
// never one in exit(), which would never return.
void OrderedJobs::Join(std::unique_lock<std::mutex>& guard)
{
    ++mClosers;
    mWake.notify_all();
    while ((mRunning || mThread.joinable()) && !LeftInExit()) {
        if (mRunning) {
            // Looked at again after a while: it may call exit() in a job.
            mWake.wait_for(guard, kInExitPoll);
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
            mWorking = true;
            guard.unlock();
            job();
        }
        // Released above, outside the lock: what a job holds (a thread to
        // join, a cache to close) can take a while, and a giver must not wait.
        guard.lock();
        mWorking = false;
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
    mThreadId = mThread.get_id();
    mRunning = true;
    return true;
}

} // namespace sys
