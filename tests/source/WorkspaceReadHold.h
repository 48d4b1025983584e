#pragma once

// ReadHold: the state "still in the workspace file's reader", made on purpose
// for as long as a test needs it rather than by the timing of a large file.

#include "KSFixtureLib/WorkspaceReadThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ws_test {

// Holds every workspace read started while it lives after its first `after`
// records, until Release or until a wait for the read's end begins: the
// records after them stay in the reader for as long as a test needs. It must
// outlive the reads it holds (declare it before the window or tree).
class ReadHold : public lxe::WorkspaceReadHold {
public:
    explicit ReadHold(std::uint32_t after) : mAfter(after) { lxe::WorkspaceReadThread::SetHold(this); }
    ~ReadHold() override
    {
        lxe::WorkspaceReadThread::SetHold(nullptr);
        Release();
    }
    ReadHold(ReadHold const&) = delete;
    ReadHold& operator=(ReadHold const&) = delete;

    void AfterRecord(std::uint32_t done, std::atomic<bool> const& waitedFor) override
    {
        if (done != mAfter)
            return;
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
    // True once a read stands at the hold.
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mHolding; });
    }

private:
    const std::uint32_t mAfter;
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHolding = false;
    bool mReleased = false;
};

} // namespace ws_test
