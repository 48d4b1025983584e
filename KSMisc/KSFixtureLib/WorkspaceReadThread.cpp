#include "KSFixtureLib/WorkspaceReadThread.h"

#include <exception>
#include <utility>

namespace lxe {

WorkspaceReadThread::WorkspaceReadThread(QString path, Arrival arrival)
    : mPath(std::move(path)), mArrival(std::move(arrival)), mThread([this] { Run(); })
{
}

WorkspaceReadThread::~WorkspaceReadThread()
{
    RequestStop();
    Wait();
}

std::vector<COMPtr<FixtureClass>> WorkspaceReadThread::Take()
{
    std::vector<COMPtr<FixtureClass>> taken;
    std::lock_guard<std::mutex> lock(mMutex);
    taken.swap(mArrived);
    mTold = false;
    return taken;
}

bool WorkspaceReadThread::HasEnded() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEnded;
}

void WorkspaceReadThread::Wait()
{
    if (mThread.joinable())
        mThread.join();
}

void WorkspaceReadThread::Run()
{
    const auto progress = [this](std::uint32_t done, std::uint32_t declared) {
        mDeclared = declared;
        mDone = done;
    };
    WorkspaceFileRead outcome;
    try {
        outcome = MemBasedFixtureStore::ReadFile(
            mPath,
            [this](COMPtr<FixtureClass> fixtureClass) { Hand(std::move(fixtureClass)); },
            progress,
            &mStop);
    } catch (std::exception const& error) {
        // Nothing may end the thread: what was handed stays, and the file is
        // kept from being replaced until a copy of it has been made.
        outcome.mTaken = true;
        outcome.mReport.mUnreadable = true;
        outcome.mReport.mReason = error.what();
        outcome.mCopyPending = true;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOutcome = std::move(outcome);
        mEnded = true;
    }
    if (!mStop)
        mArrival();
}

void WorkspaceReadThread::Hand(COMPtr<FixtureClass> fixtureClass)
{
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mArrived.push_back(std::move(fixtureClass));
        tell = !mTold;
        mTold = true;
    }
    if (tell && !mStop)
        mArrival();
}

} // namespace lxe
