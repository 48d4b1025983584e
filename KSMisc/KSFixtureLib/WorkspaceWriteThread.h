#pragma once

// Writes the workspace file on a thread of its own, as MemBasedFixtureStore
// saved it, from a snapshot of what is to be saved: the classes (held, and
// not changed by anyone once made) and where the file replaced holds the
// records kept. The window goes on answering meanwhile, and asks whether it
// has ended; the thread touches no store and calls nobody.

#include "KSFixtureLib/WorkspaceFile.h"
#include "sys/ReplaceFile.h"
#include "util/COMArray.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lxe {

// One save of the workspace file, as the store held it when the save began.
struct WorkspaceSnapshot {
    // The file to replace (8-bit, as the file system takes it).
    std::string mPath;
    utl::InterfaceArray<IFixtureClass> mClasses;
    // The kept record of each class, null for one to encode; they point into mRecords.
    std::vector<StoredRecord const*> mKept;
    std::vector<StoredRecord> mRecords;
    // The file the kept records are in, and what proves it unchanged since.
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
};

class WorkspaceWriteThread {
public:
    using Write =
        std::function<WorkspaceWriteOutcome(WorkspaceSnapshot const&, WorkspaceFile::Progress const&)>;

    // Runs the write.
    WorkspaceWriteThread(WorkspaceSnapshot snapshot, Write write);
    // Waits for the write: a file half-written is never left for good.
    ~WorkspaceWriteThread();
    WorkspaceWriteThread(WorkspaceWriteThread const&) = delete;
    WorkspaceWriteThread& operator=(WorkspaceWriteThread const&) = delete;

    bool HasEnded() const;
    // Blocks until the write has ended.
    void Wait();
    WorkspaceSnapshot const& Snapshot() const { return mSnapshot; }
    // Records written so far, of those to write.
    std::uint32_t Done() const { return mDone; }
    std::uint32_t Total() const { return static_cast<std::uint32_t>(mSnapshot.mClasses.Count()); }
    // Only once the write has ended.
    WorkspaceWriteOutcome const& Outcome() const { return mOutcome; }

private:
    void Run(Write const& write);

    const WorkspaceSnapshot mSnapshot;
    mutable std::mutex mMutex;
    bool mEnded = false;
    WorkspaceWriteOutcome mOutcome;
    std::atomic<std::uint32_t> mDone{0};
    std::thread mThread;
};

} // namespace lxe
