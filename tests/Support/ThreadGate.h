#pragma once

// ThreadGate: stops a worker thread at a point of its work until the test
// releases it, or until somebody waits for that thread's end, so a state
// "under way" lasts as long as a test needs rather than by timing luck.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ws_test {

class ThreadGate {
public:
    // Called on the worker: returns once released or once its end is waited
    // for.
    void Stop(std::atomic<bool> const& waitedFor)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mHolding = true;
        mChanged.notify_all();
        // A join does not tell: it is looked at between short waits.
        while (!mReleased && !waitedFor)
            mChanged.wait_for(lock, std::chrono::milliseconds(2));
        mHolding = false;
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }
    bool IsHolding()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mHolding;
    }
    // True once a worker stands at the gate.
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mHolding; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHolding = false;
    bool mReleased = false;
};

} // namespace ws_test
