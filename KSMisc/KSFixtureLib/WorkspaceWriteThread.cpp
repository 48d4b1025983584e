#include "KSFixtureLib/WorkspaceWriteThread.h"

#include <exception>
#include <new>
#include <utility>

namespace lxe {

WorkspaceWriteThread::WorkspaceWriteThread(WorkspaceSnapshot snapshot, Write write)
    : mSnapshot(std::move(snapshot)), mThread([this, write = std::move(write)] { Run(write); })
{
}

WorkspaceWriteThread::~WorkspaceWriteThread()
{
    Wait();
}

bool WorkspaceWriteThread::HasEnded() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEnded;
}

void WorkspaceWriteThread::Wait()
{
    mWaitedFor = true;
    if (mThread.joinable())
        mThread.join();
}

void WorkspaceWriteThread::Run(Write const& write)
{
    WorkspaceWriteOutcome outcome;
    const auto progress = [this](std::uint32_t done, std::uint32_t) { mDone = done; };
    if (mHold != nullptr)
        mHold->BeforeWrite(mWaitedFor);
    try {
        outcome = write(mSnapshot, progress);
    } catch (std::bad_alloc const&) {
        // Our own code ran out: the old file stays, and the user is told.
        outcome = WorkspaceWriteOutcome();
        outcome.mError = QStringLiteral("not enough memory");
    } catch (std::exception const& error) {
        outcome = WorkspaceWriteOutcome();
        outcome.mError = QString::fromLocal8Bit(error.what());
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOutcome = std::move(outcome);
        mEnded = true;
    }
}

} // namespace lxe
