#pragma once

// Reads the workspace file on a thread of its own, as MemBasedFixtureStore::Read
// does, and hands its classes over while later records are still being read:
// the window shows, and the user works, while a large workspace comes in.
// The classes are made on the reading thread, with their index records and
// the whole index of those read, and taken from it through the lock; the
// thread touches no store and calls nobody.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/MadeFixtureIndex.h"
#include "KSFixtureLib/MemBasedFixtureStore.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lxe {

// Holds the read after a record for as long as a test needs the state "still
// in the reader"; a wait for the read's end, or its stop, lets it go on.
class WorkspaceReadHold {
public:
    virtual ~WorkspaceReadHold() = default;
    // On the reading thread, once `done` records are handed over; returns when
    // the read may go on, at the latest once `waitedFor` is true.
    virtual void AfterRecord(std::uint32_t done, std::atomic<bool> const& waitedFor) = 0;
};

class WorkspaceReadThread {
public:
    // The hold every read started from now on meets; null for none.
    static void SetHold(WorkspaceReadHold* hold) { smHold = hold; }

    explicit WorkspaceReadThread(QString path);
    // Stops the read at its next record and waits for the thread.
    ~WorkspaceReadThread();
    WorkspaceReadThread(WorkspaceReadThread const&) = delete;
    WorkspaceReadThread& operator=(WorkspaceReadThread const&) = delete;

    // The classes read since the last call, in file order.
    std::vector<ReadClass> Take();
    // True once nothing more comes but what Take still gives.
    bool HasEnded() const;
    // Blocks until the read has ended (a hold lets it go on). Where its
    // thread called exit() and never returns, the rest of the read is done
    // here, on the waiting thread.
    void Wait();
    // Records read so far, and those the file declares (0 until the first is read).
    std::uint32_t Done() const { return mDone; }
    std::uint32_t Declared() const { return mDeclared; }
    // The file's report; only once the read has ended.
    WorkspaceFileRead const& Outcome() const { return mOutcome; }
    // The whole index of the classes read, each class's fixture id its
    // position; only once the read has ended, and null after a failure.
    std::unique_ptr<MadeFixtureIndex> TakeMadeIndex();
    QString const& Path() const { return mPath; }

private:
    // The first `handed` records went to Take already.
    void Run(std::uint32_t handed);

    const QString mPath;
    mutable std::mutex mMutex;
    std::vector<ReadClass> mArrived;
    // Records that went to mArrived.
    std::uint32_t mHanded = 0;
    bool mEnded = false;
    std::condition_variable mEndedChange;
    WorkspaceFileRead mOutcome;
    // Made and used on the reading thread until the read has ended.
    std::unique_ptr<MadeFixtureIndex> mMade = std::make_unique<MadeFixtureIndex>();
    std::atomic<bool> mStop{false};
    std::atomic<bool> mWaitedFor{false};
    WorkspaceReadHold* const mHold = smHold;
    static inline std::atomic<WorkspaceReadHold*> smHold{nullptr};
    std::atomic<std::uint32_t> mDone{0};
    std::atomic<std::uint32_t> mDeclared{0};
    std::thread mThread;
};

} // namespace lxe
