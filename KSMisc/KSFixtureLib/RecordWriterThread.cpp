/*
 * Hands records from the caller to one worker thread through a single pending slot guarded by a
 * mutex and one condition variable. Put waits for the slot to empty, Run swaps the record out and
 * writes it outside the lock, and Finish waits until nothing is pending or being written. A failed
 * write or a thrown exception ends the thread, and later calls to Put return false.
 */
#include "KSFixtureLib/RecordWriterThread.h"

#include <utility>

namespace lxe {

RecordWriterThread::RecordWriterThread(WriteRecord write) : mWrite(std::move(write)), mThread([this] { Run(); })
{
}

RecordWriterThread::~RecordWriterThread()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

bool RecordWriterThread::Put(std::string& record)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Waking on mFailed keeps Put from blocking forever once Run has returned.
    mChanged.wait(lock, [this] { return !mHasPending || mFailed; });
    if (mFailed)
        return false;
    mPending.swap(record);
    mHasPending = true;
    lock.unlock();
    mChanged.notify_all();
    return true;
}

bool RecordWriterThread::Finish()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return (!mHasPending && !mWriting) || mFailed; });
    if (mThrown)
        std::rethrow_exception(mThrown);
    return !mFailed;
}

void RecordWriterThread::Run()
{
    std::string record;
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return mHasPending || mStopping; });
        if (mStopping)
            return;
        // The swap leaves Run's spent buffer in mPending, and the next Put swaps that buffer back
        // to the caller.
        record.swap(mPending);
        mHasPending = false;
        mWriting = true;
        lock.unlock();
        mChanged.notify_all();
        bool written = false;
        std::exception_ptr thrown;
        try {
            written = mWrite(record);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        mWriting = false;
        // A thrown exception leaves written false, so it also sets mFailed and stops the loop.
        mFailed = !written;
        mThrown = thrown;
        mChanged.notify_all();
        if (mFailed)
            return;
    }
}

} // namespace lxe
