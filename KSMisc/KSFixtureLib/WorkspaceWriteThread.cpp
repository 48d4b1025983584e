/*
 * Runs one workspace save on a thread started off the window's heap. The thread first ends the
 * save before, then runs the write and publishes the outcome under the mutex, then waits. The
 * window polls HasEnded or blocks in Wait, reads Snapshot and Outcome, and calls LetGo; only then
 * does the thread drop the snapshot's and the outcome's references. mEnded, mLetGo and mClosing
 * are guarded by mMutex and signalled through mChanged. The destructor sets mClosing, so a thread
 * that was never let go ends without releasing.
 */
#include "KSFixtureLib/WorkspaceWriteThread.h"

#include "sys/OffMainHeap.h"

#include <exception>
#include <new>
#include <utility>

namespace lxe {

// mTotal reads the moved-in mSnapshot, which works because mSnapshot is declared before mTotal.
// mThread is declared last, so the lambda's this sees every other member, mHold included, already
// built.
WorkspaceWriteThread::WorkspaceWriteThread(WorkspaceSnapshot snapshot, Write write,
                                           std::unique_ptr<WorkspaceWriteThread> before)
    : mSnapshot(std::move(snapshot)), mTotal(static_cast<std::uint32_t>(mSnapshot.mFixtures.size())),
      mBefore(std::move(before)),
      mThread(sys::StartOffMainHeap([this, write = std::move(write)] { Run(write); }))
{
}

WorkspaceWriteThread::~WorkspaceWriteThread()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Setting mClosing under the lock wakes a thread still in WaitForLetGo, which then returns
        // without releasing.
        mClosing = true;
    }
    mChanged.notify_all();
    // A hold waiting in BeforeWrite gives way once mWaitedFor is true, so the join below cannot
    // block on a held write.
    mWaitedFor = true;
    Join();
}

bool WorkspaceWriteThread::HasEnded() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mEnded;
}

void WorkspaceWriteThread::Wait()
{
    mWaitedFor = true;
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mEnded; });
}

void WorkspaceWriteThread::LetGo()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mLetGo = true;
    }
    mChanged.notify_all();
}

void WorkspaceWriteThread::Join()
{
    mJoined = true;
    if (mThread.joinable())
        mThread.join();
}

void WorkspaceWriteThread::Run(Write const& write)
{
    // The release before ends first: its memory is free for this write's classes.
    mBefore.reset();
    WorkspaceWriteOutcome outcome;
    // Only the count done is kept; the total is already fixed in mTotal.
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
        // Any other standard exception becomes an outcome with just its message, and mSaved stays
        // false.
        outcome = WorkspaceWriteOutcome();
        outcome.mError = QString::fromLocal8Bit(error.what());
    }
    {
        // mOutcome is written under the lock before mEnded is set, so a reader that sees mEnded
        // also sees the outcome.
        const std::lock_guard<std::mutex> lock(mMutex);
        mOutcome = std::move(outcome);
        mEnded = true;
    }
    mChanged.notify_all();
    if (!WaitForLetGo())
        return;
    if (mHold != nullptr)
        mHold->BeforeRelease(mJoined);
    // Each member is replaced or reset here, so the references drop on this thread and not on the
    // window's when the object is destroyed.
    mSnapshot.mFixtures = WorkspaceSaveList();
    mSnapshot.mKept = KeptRecords();
    mOutcome.mDropped = std::vector<COMPtr<IFixtureClass>>();
    mOutcome.mClasses.reset();
    mOutcome.mReplaced.reset();
    mOutcome.mRecords.reset();
    mSnapshot.mRecords.reset();
    // The next save's copies come from this heap, while the window waits.
    sys::SortFreedBlocks();
    // Set last, so HasReleased is true only after every release above and the heap sort.
    mReleased = true;
}

bool WorkspaceWriteThread::WaitForLetGo()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mLetGo || mClosing; });
    // When both flags are set, LetGo wins and the release still runs.
    return mLetGo;
}

} // namespace lxe
