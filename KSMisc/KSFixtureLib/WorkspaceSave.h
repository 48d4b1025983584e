#pragma once

// One save of the workspace file, which the store's worker writes
// (MemBasedFixtureStore): a snapshot of what is to be saved (the classes,
// held and not changed by anyone once made, the makers of the classes of
// fixtures changed since the last save, and the records the file replaced
// holds, which the store lends the save for its length), what the write did,
// and whether it has ended. The worker touches no store and calls nobody but
// the makers and, once the write has ended, whoever asked to be told.

#include "KSFixtureLib/FixtureIndexEntry.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "KSFixtureLib/WorkspaceFixtureNumbering.h"
#include "KSFixtureLib/WorkspaceSaveList.h"
#include "sys/ReplaceFile.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
    // The store's classes before it took these: let go on the worker.
    std::unique_ptr<utl::InterfaceArray<IFixtureClass>> mReplaced;
    // The ids of the classes, renumbered on the worker from the
    // snapshot's, and what that changed; none where the classes are those
    // held or the renumbering failed. The same for their index records.
    std::optional<WorkspaceFixtureNumbering> mNumbering;
    WorkspaceFixtureNumbering::Changes mRenumbered;
    // The index records of every fixture's class, made here for those made
    // here and for any the store did not know; none on a shortage. Once
    // taken, the store's records of the save before, let go here.
    std::shared_ptr<WorkspaceIndexRecords> mRecords;
};

// One save handed to the worker: written there, taken by the window once
// it has ended, and let go of on the worker again.
struct WorkspaceSave {
    WorkspaceSnapshot mSnapshot;
    WorkspaceWriteOutcome mOutcome;
    // Records written so far, of those to write.
    std::atomic<std::uint32_t> mDone{0};
    std::uint32_t mTotal = 0;
    // Under the store's lock.
    bool mEnded = false;
    // Called on the worker once the write has ended, unless somebody waits for it.
    std::function<void()> mTellEnd;
    class WorkspaceWriteHold* mHold = nullptr;
    // Index entries a reader no longer keeps, let go of with the save.
    std::vector<FixtureIndexEntry> mLetGo;
};

// Holds a save's write before it begins, or its release, for as long as a
// test needs the state "under way"; a wait for the worker lets it go on.
class WorkspaceWriteHold {
public:
    virtual ~WorkspaceWriteHold() = default;
    // On the worker; returns when the write may begin, at the latest once
    // `waitedFor` is true.
    virtual void BeforeWrite(std::atomic<bool> const& waitedFor) = 0;
    // On the worker once the window has taken the end of the write; returns
    // when the release may go on, at the latest once `waitedFor` is true.
    virtual void BeforeRelease(std::atomic<bool> const& /*waitedFor*/) {}
};

} // namespace lxe
