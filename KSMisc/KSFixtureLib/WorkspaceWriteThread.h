#pragma once

// Writes the workspace file on a thread of its own, off the window's heap
// (sys::StartOffMainHeap), as MemBasedFixtureStore saved it, from a snapshot
// of what is to be saved: the classes (held, and not changed by anyone once
// made), the makers of the classes of fixtures changed since the last save,
// and the records the file replaced holds, which the store lends the write
// for its length. The window goes on answering meanwhile, and asks whether it
// has ended; the thread touches no store and calls nobody but the makers.
// Once the window has taken the end, the thread lets go of what the save
// replaced (the window's thread would spend the time of every class's
// destruction), then ends: the next write, a wait at an ending and the
// store's end join it first.

#include "KSFixtureLib/FixtureIndexEntry.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "KSFixtureLib/WorkspaceFixtureNumbering.h"
#include "KSFixtureLib/WorkspaceSaveList.h"
#include "sys/ReplaceFile.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lxe {

// Where the file last read or written holds a class's record. The reference
// keeps the class, and so its address, alive.
struct KeptRecord {
    COMPtr<IFixtureClass> mClass;
    StoredRecord mRecord;
    std::uint64_t mMark = 0;
};

// Counts the lookups of each thread: the window's part of a save makes none.
struct KeptRecordHash {
    std::size_t operator()(IFixtureClass const* fixtureClass) const noexcept
    {
        ++smLookups;
        return std::hash<IFixtureClass const*>()(fixtureClass);
    }
    static std::uint64_t LookupsOnThisThread() { return smLookups; }

private:
    static inline thread_local std::uint64_t smLookups = 0;
};
using KeptRecords = std::unordered_map<IFixtureClass const*, KeptRecord, KeptRecordHash>;

// The index records of each of the workspace's classes, in their order.
using WorkspaceIndexRecords = std::vector<IndexRecords>;

// One save of the workspace file, as the store held it when the save began.
struct WorkspaceSnapshot {
    // The file to replace (8-bit, as the file system takes it).
    std::string mPath;
    // In order; the write makes the classes of those with a maker.
    WorkspaceSaveList mFixtures;
    // The classes the store held at the start (compared, never used) and
    // the revision of its classes then, which proves them alive and unchanged.
    std::vector<IFixtureClass const*> mHeld;
    std::uint64_t mHeldRevision = 0;
    // Their ids then, and their index records; none where the store did not know them.
    WorkspaceFixtureNumbering mNumbering;
    std::shared_ptr<WorkspaceIndexRecords const> mRecords;
    // The records the file holds.
    std::size_t mFileRecords = 0;
    // The records of the file they are in, and what proves it unchanged
    // since; once written, the records of the new file.
    KeptRecords mKept;
    std::uint64_t mKeptMark = 0;
    std::string mKeptPath;
    std::optional<sys::FileIdentity> mKeptIdentity;
    // A damaged file to copy aside before it is replaced; empty for none.
    QString mCopyFirst;
};

// What one save did.
struct WorkspaceWriteOutcome {
    bool mSaved = false;
    // Why not, for the user.
    QString mError;
    // Where the new file holds each class's record, and what proves it.
    std::vector<StoredRecord> mWritten;
    sys::FileIdentity mIdentity;
    // The copy made of the damaged file; empty when none was asked for or made.
    std::string mBackupPath;
    // The classes whose records went.
    std::vector<COMPtr<IFixtureClass>> mDropped;
    // Every fixture's class, in order, for the store to take; the positions
    // of those a maker made.
    std::unique_ptr<utl::InterfaceArray<IFixtureClass>> mClasses;
    std::vector<std::size_t> mMade;
    // The classes are those the store held at the start.
    bool mSameAsHeld = false;
    // The classes differ from those the file held at the start, in its
    // order, or the store held others: what lists the workspace is out of date.
    bool mOtherThanTheFile = true;
    // The store's classes before it took these: let go on the save's thread.
    std::unique_ptr<utl::InterfaceArray<IFixtureClass>> mReplaced;
    // The ids of the classes, renumbered on the save's thread from the
    // snapshot's, and what that changed; none where the classes are those
    // held or the renumbering failed. The same for their index records.
    std::optional<WorkspaceFixtureNumbering> mNumbering;
    WorkspaceFixtureNumbering::Changes mRenumbered;
    // The index records of every fixture's class, made here for those made
    // here and for any the store did not know; none on a shortage. Once
    // taken, the store's records of the save before, let go here.
    std::shared_ptr<WorkspaceIndexRecords> mRecords;
};

// Holds a write before it begins for as long as a test needs the state "a
// save under way"; a wait for the write's end lets it go on.
class WorkspaceWriteHold {
public:
    virtual ~WorkspaceWriteHold() = default;
    // On the writing thread; returns when the write may begin, at the latest
    // once `waitedFor` is true.
    virtual void BeforeWrite(std::atomic<bool> const& waitedFor) = 0;
    // On the same thread once the window has taken the end of the write;
    // returns when the release may go on, at the latest once `joined` is true.
    virtual void BeforeRelease(std::atomic<bool> const& /*joined*/) {}
};

class WorkspaceWriteThread {
public:
    // The hold every write started from now on meets; null for none.
    static void SetHold(WorkspaceWriteHold* hold) { smHold = hold; }

    using Write = std::function<WorkspaceWriteOutcome(WorkspaceSnapshot&, WorkspaceFile::Progress const&)>;

    // Runs the write once the thread of the write before (null for none) has ended.
    WorkspaceWriteThread(WorkspaceSnapshot snapshot, Write write,
                         std::unique_ptr<WorkspaceWriteThread> before = {});
    // Waits for the write, a file half-written is never left for good, and
    // for a release under way; a write whose end was not taken is let go here.
    ~WorkspaceWriteThread();
    WorkspaceWriteThread(WorkspaceWriteThread const&) = delete;
    WorkspaceWriteThread& operator=(WorkspaceWriteThread const&) = delete;

    bool HasEnded() const;
    // Blocks until the write has ended.
    void Wait();
    // Whether Wait was called: the one waiting wants the release done too.
    bool WasWaitedFor() const { return mWaitedFor; }
    // Only once the write has ended, until LetGo.
    WorkspaceSnapshot& Snapshot() { return mSnapshot; }
    // Records written so far, of those to write.
    std::uint32_t Done() const { return mDone; }
    std::uint32_t Total() const { return mTotal; }
    // Only once the write has ended, until LetGo.
    WorkspaceWriteOutcome& Outcome() { return mOutcome; }
    // Once the window has taken the end: the thread lets go of the snapshot
    // and the outcome, and ends.
    void LetGo();
    // Blocks until the thread has ended.
    void Join();
    // What the write replaced is let go of: false until some time after LetGo.
    bool HasReleased() const { return mReleased; }

private:
    void Run(Write const& write);
    // False when the thread is to end without letting go: the window's end.
    bool WaitForLetGo();

    WorkspaceSnapshot mSnapshot;
    const std::uint32_t mTotal;
    std::unique_ptr<WorkspaceWriteThread> mBefore;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEnded = false;
    bool mLetGo = false;
    bool mClosing = false;
    WorkspaceWriteOutcome mOutcome;
    std::atomic<std::uint32_t> mDone{0};
    std::atomic<bool> mWaitedFor{false};
    std::atomic<bool> mJoined{false};
    std::atomic<bool> mReleased{false};
    WorkspaceWriteHold* const mHold = smHold;
    static inline std::atomic<WorkspaceWriteHold*> smHold{nullptr};
    std::thread mThread;
};

} // namespace lxe
