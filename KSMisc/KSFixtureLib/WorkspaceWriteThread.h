#pragma once

// Writes the workspace file on a thread of its own, as MemBasedFixtureStore
// saved it, from a snapshot of what is to be saved: the classes (held, and
// not changed by anyone once made), the makers of the classes of fixtures
// changed since the last save, and the records the file replaced holds, which
// the store lends the write for its length. The window goes on answering
// meanwhile, and asks whether it has ended; the thread touches no store and
// calls nobody but the makers.

#include "KSFixtureLib/WorkspaceFile.h"
#include "KSFixtureLib/WorkspaceSaveList.h"
#include "sys/ReplaceFile.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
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
using KeptRecords = std::unordered_map<IFixtureClass const*, KeptRecord>;

// One save of the workspace file, as the store held it when the save began.
struct WorkspaceSnapshot {
    // The file to replace (8-bit, as the file system takes it).
    std::string mPath;
    // In order; the write makes the classes of those with a maker.
    WorkspaceSaveList mFixtures;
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
    // The classes whose records went: let go on the window's thread, which
    // may hold their last reference.
    std::vector<COMPtr<IFixtureClass>> mDropped;
};

// Holds a write before it begins for as long as a test needs the state "a
// save under way"; a wait for the write's end lets it go on.
class WorkspaceWriteHold {
public:
    virtual ~WorkspaceWriteHold() = default;
    // On the writing thread; returns when the write may begin, at the latest
    // once `waitedFor` is true.
    virtual void BeforeWrite(std::atomic<bool> const& waitedFor) = 0;
};

class WorkspaceWriteThread {
public:
    // The hold every write started from now on meets; null for none.
    static void SetHold(WorkspaceWriteHold* hold) { smHold = hold; }

    using Write = std::function<WorkspaceWriteOutcome(WorkspaceSnapshot&, WorkspaceFile::Progress const&)>;

    // Runs the write.
    WorkspaceWriteThread(WorkspaceSnapshot snapshot, Write write);
    // Waits for the write: a file half-written is never left for good.
    ~WorkspaceWriteThread();
    WorkspaceWriteThread(WorkspaceWriteThread const&) = delete;
    WorkspaceWriteThread& operator=(WorkspaceWriteThread const&) = delete;

    bool HasEnded() const;
    // Blocks until the write has ended.
    void Wait();
    // Only once the write has ended.
    WorkspaceSnapshot& Snapshot() { return mSnapshot; }
    // Records written so far, of those to write.
    std::uint32_t Done() const { return mDone; }
    std::uint32_t Total() const { return static_cast<std::uint32_t>(mSnapshot.mFixtures.size()); }
    // Only once the write has ended.
    WorkspaceWriteOutcome& Outcome() { return mOutcome; }

private:
    void Run(Write const& write);

    WorkspaceSnapshot mSnapshot;
    mutable std::mutex mMutex;
    bool mEnded = false;
    WorkspaceWriteOutcome mOutcome;
    std::atomic<std::uint32_t> mDone{0};
    std::atomic<bool> mWaitedFor{false};
    WorkspaceWriteHold* const mHold = smHold;
    static inline std::atomic<WorkspaceWriteHold*> smHold{nullptr};
    std::thread mThread;
};

} // namespace lxe
