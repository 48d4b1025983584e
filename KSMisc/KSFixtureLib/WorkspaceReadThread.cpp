#include "KSFixtureLib/WorkspaceReadThread.h"

#include "Base/Assert.h"
#include "sys/ThreadsInExit.h"

#include <exception>
#include <utility>

namespace lxe {

WorkspaceReadThread::WorkspaceReadThread(QString path) : mPath(std::move(path)), mThread([this] { Run(0); })
{
}

WorkspaceReadThread::~WorkspaceReadThread()
{
    mStop = true;
    Wait();
}

std::vector<ReadClass> WorkspaceReadThread::Take()
{
    std::vector<ReadClass> taken;
    std::lock_guard<std::mutex> lock(mMutex);
    taken.swap(mArrived);
    return taken;
}

std::unique_ptr<MadeFixtureIndex> WorkspaceReadThread::TakeMadeIndex()
{
    std::lock_guard<std::mutex> lock(mMutex);
    KS_ASSERT(mEnded);
    return std::move(mMade);
}

bool WorkspaceReadThread::HasEnded() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEnded;
}

void WorkspaceReadThread::Wait()
{
    mWaitedFor = true;
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mEnded && mThread.joinable()) {
        if (!sys::IsInExit(mThread.get_id())) {
            mEndedChange.wait_for(lock, sys::kInExitPoll);
            continue;
        }
        // It never returns from exit(); the process ends under it. The file
        // is read anew here, past the records handed over already.
        mThread.detach();
        mMade = std::make_unique<MadeFixtureIndex>();
        const std::uint32_t handed = mHanded;
        lock.unlock();
        Run(handed);
        return;
    }
    lock.unlock();
    if (mThread.joinable())
        mThread.join();
}

void WorkspaceReadThread::Run(std::uint32_t handed)
{
    const auto progress = [this](std::uint32_t done, std::uint32_t declared) {
        mDeclared = declared;
        mDone = done;
        if (mHold != nullptr)
            mHold->AfterRecord(done, mWaitedFor);
    };
    // Each class's index records and the whole index too: the library
    // panel's index of a large workspace is not built on the window's thread.
    std::uint32_t seen = 0;
    const auto keep = [this, handed, &seen](COMPtr<FixtureClass> fixtureClass, StoredRecord const& record) {
        IndexRecords records = gIndexRecordsOf(fixtureClass.Get());
        mMade->Add(records);
        if (seen++ < handed)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        mArrived.push_back(ReadClass{std::move(fixtureClass), record, std::move(records)});
        ++mHanded;
    };
    WorkspaceFileRead outcome;
    try {
        outcome = MemBasedFixtureStore::ReadFile(mPath, keep, progress, &mStop);
    } catch (std::exception const& error) {
        // Nothing may end the thread: what was read stays, and the file is
        // kept from being replaced until a copy of it has been made.
        outcome.mTaken = true;
        outcome.mReport.mUnreadable = true;
        outcome.mReport.mReason = error.what();
        outcome.mCopyPending = true;
        // It may hold part of a class that did not come.
        mMade.reset();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mOutcome = std::move(outcome);
    mEnded = true;
    mEndedChange.notify_all();
}

} // namespace lxe
