#pragma once

// ReadHold: the state "still in the workspace file's reader", made on purpose
// for as long as a test needs it rather than by the timing of a large file.

#include "KSFixtureLib/WorkspaceReadThread.h"
#include "Support/ThreadGate.h"

#include <atomic>
#include <cstdint>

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
        if (done == mAfter)
            mGate.Stop(waitedFor);
    }
    void Release() { mGate.Release(); }
    // True once a read stands at the hold.
    bool WaitHolding() { return mGate.WaitHolding(); }

private:
    const std::uint32_t mAfter;
    ThreadGate mGate;
};

} // namespace ws_test
