#pragma once

// lxe::MemBasedFixtureStore: fixture classes held in memory, in insertion (or
// file) order, one reference each: the local workspace store. A class's
// fixture id is its position, a manufacturer's id its position in first-seen
// order. Every lookup is a linear walk. Read and Write load and save the
// workspace file; a read that loses anything copies the file to a dated backup
// beside it first and reports the loss once. A save runs on the store's worker
// from a snapshot of the classes, makes there the classes of fixtures
// changed since the last save, and takes the record of a class that the file
// holds already from there instead of encoding it again. The saves run on
// one worker of the store's (sys::OrderedJobs), which stands from the first
// save to the store's end, or to a wait for it at an ending: it makes the
// classes, writes the file and, once the window has taken a save's end, lets
// go of what the save replaced, in that order. A class keeps its fixture id
// across saves (WorkspaceFixtureIds): ids are positions only until a save
// removes a class. The store holds the classes of the last save from the
// moment it has ended, saved or not. Each class's index records are kept
// beside it, made where the class was read or made; a save's changed
// fixtures are told to readers a slice at a time (WorkspaceFixtureIds). The
// whole index of a read is made on the read's thread and waits here for the
// reader who keeps the index; the manufacturer names are listed anew only
// after the classes changed otherwise than by appends.

#include "CAF/String/CAFString.h"
#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "KSFixtureLib/WorkspaceFixtureIds.h"
#include "KSFixtureLib/WorkspaceSaveList.h"
#include "KSFixtureLib/WorkspaceSave.h"
#include "sys/OrderedJobs.h"
#include "sys/ReplaceFile.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lxe {

// What reading a workspace file gave besides its classes, for a store to take.
struct WorkspaceFileRead {
    // False when no file stands at the path or it holds no version 1 header:
    // a store keeps what it held.
    bool mTaken = false;
    WorkspaceReadReport mReport;
    // A lossy file whose copy failed: it is not overwritten until one is made.
    bool mCopyPending = false;
    // What proves the file unchanged since it was read; none when it changed meanwhile.
    std::optional<sys::FileIdentity> mIdentity;
};

class MemBasedFixtureStore : public FixtureStore {
public:
    MemBasedFixtureStore();
    MemBasedFixtureStore(MemBasedFixtureStore const&) = delete;
    MemBasedFixtureStore& operator=(MemBasedFixtureStore const&) = delete;
    // Waits for the worker: the write under way, and the release of the last one.
    ~MemBasedFixtureStore() override;

    std::vector<sys::ClassId> GetFixturesClassIds() override;
    std::vector<FixtureIndexEntry> GetIndex() override;
    std::vector<FixtureIndexEntry> GetIndex(ManufacturerId manufacturer) override;
    std::vector<ManufacturerIndexEntry> GetManufacturerIndex() override;
    COMPtr<IFixtureClass> GetClass(FixtureId id) override;
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) override;
    // Appends a non-null class with a reference.
    void Add(IFixtureClass* fixtureClass) override;
    // Moves at every change of the classes, and whenever they are handed out to be changed.
    bool GetRevision(std::uint64_t& revision) const override;
    // The fixtures a save or an add touched; handing the classes out or a read touches all.
    // A save's are told a slice at a time (WorkspaceFixtureIds).
    bool GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                         std::vector<FixtureIndexEntry>& entries) override;
    // Whether fixtures a save changed wait to be told, and the next slice of them told.
    bool HasUntoldChanges() const { return mIds.HasUntold(); }
    void TellMoreChanges() { mIds.TellMore(); }
    // The first class of that name.
    virtual COMPtr<IFixtureClass> GetClass(CAF::String const& name);

    // False, with the store unchanged, when the file is missing or holds no
    // version 1 header; else the store holds the records that could be read.
    // The progress is told after each record. What stands there and is no
    // file to read (a folder, a FIFO, a link to nothing) is not waited on: it
    // is reported, with its reason, as unreadable.
    bool Read(CAF::String const& path, WorkspaceFile::Progress const& progress = WorkspaceFile::Progress());
    // Read's work on the file alone, on any thread: each class goes to the
    // sink in file order, a lossy file is copied aside and its loss traced.
    // A read stopped by `stop` reports nothing and takes nothing. New files
    // that saves killed half-way left beside the file are removed first.
    static WorkspaceFileRead ReadFile(QString const& path, WorkspaceFile::ClassSink const& sink,
                                      WorkspaceFile::Progress const& progress = WorkspaceFile::Progress(),
                                      std::atomic<bool> const* stop = nullptr);
    // Takes the report of a read of the file at the path; its classes are added apart.
    void TakeReadOutcome(QString const& path, WorkspaceFileRead const& read);
    // Releases every class, and where a file held them: the classes of a
    // read of the file at the path, added with AddRead, replace them.
    void ClearForRead(QString const& path);
    // Appends a class read with where that file holds its record.
    // Its index records are those the read built.
    void AddRead(IFixtureClass* fixtureClass, StoredRecord const& record, IndexRecords records);
    // The whole index the read's thread made of the classes it read, once
    // each of them is added with AddRead: kept for the reader who keeps the
    // index (TakeMadeIndex) where the store holds those classes and no others.
    void TakeReadIndex(std::unique_ptr<MadeFixtureIndex> made);
    std::unique_ptr<MadeFixtureIndex> TakeMadeIndex() override;
    // Held until the next save, whose release on the worker lets go of them:
    // a save's worker made them, and freeing them on the reader's thread
    // had it tidy the heap the worker's releases left.
    void LetGo(std::vector<FixtureIndexEntry> entries) override;
    // What the latest Read could not take.
    WorkspaceReadReport const& GetReadReport() const { return mReadReport; }
    // Replaces the file (through a link: its target) in one step; false, with
    // the old file whole, on failure, and where a folder, FIFO, socket or
    // device stands at the path. A class of the file last read or written is
    // not encoded again: its record is copied, where the file is proven
    // unchanged, or read back while it reads as it was. StartWrite,
    // WaitForWrite and FinishWrite in one.
    bool Write(CAF::String const& path);
    // Hands Write's work to the worker, with the classes as they are now.
    // Not while a write is under way.
    void StartWrite(CAF::String const& path);
    // The same for the fixtures of the list, whose classes the store holds
    // once the write has ended (TakeWriteEnd); until then it holds those of
    // the save before. With an empty path nothing is written, and the
    // classes are made all the same. `tellEnd` is called on the worker once
    // the write has ended, unless WaitForWrite was called by then.
    void StartWrite(CAF::String const& path, WorkspaceSaveList fixtures,
                    std::function<void()> tellEnd = std::function<void()>());
    // Has the worker make the maker's class ahead of the write that will
    // ask for it, then call `made` there: the worker makes classes while the
    // window still takes the copies of the next save.
    void MakeAhead(std::shared_ptr<ClassMaker> maker, std::function<void()> made);
    // From StartWrite until the fixtures have taken the classes made for
    // them (HandOverMade).
    bool IsWriting() const { return mWriting != nullptr; }
    bool HasWriteEnded() const;
    // Blocks until the write under way has ended; holds on the worker let go.
    // Where the worker called exit() and never returns, the write is done here.
    void WaitForWrite();
    // Takes the end of the write, once it has ended: whether it saved. The
    // store holds the classes written; the makers hand the fixtures the
    // classes they made in calls to HandOverMade, and the write stays under
    // way until then.
    bool TakeWriteEnd();
    bool IsHandingOver() const { return mHandingOver; }
    // Until `until` has passed (one at least): true once every maker handed
    // over its class. What the save replaced (the store's classes, the makers
    // and what they hold, the classes whose records went) is then let go on
    // the worker.
    bool HandOverMade(std::chrono::steady_clock::time_point until);
    // TakeWriteEnd, unless taken, and HandOverMade to the last: whether it
    // saved. After a WaitForWrite, as at an ending, the release is over on
    // return, and the worker has ended.
    bool FinishWrite();
    // Whether the write taken last had other classes than the file held
    // when it began, or the store held others then.
    bool WroteOtherClasses() const { return mWroteOtherClasses; }
    // The hold every save handed to a worker from now on meets; null for none.
    static void SetHold(WorkspaceWriteHold* hold) { smHold = hold; }
    // Records written so far by the write under way, of those to write.
    std::uint32_t GetWriteDone() const;
    std::uint32_t GetWriteTotal() const;
    // Write's work on the file alone, on any thread.
    // The classes are made, the file written and the records kept updated:
    // of the new file where it was written, else those of classes still saved.
    static WorkspaceWriteOutcome WriteFile(
        WorkspaceSnapshot& snapshot, WorkspaceFile::Progress const& progress = WorkspaceFile::Progress());
    // Whether the file last read or written still stands at its path as it
    // was then and holds the classes, in their order, and no others: a Write
    // would give what it holds. False while a write is under way.
    bool HoldsWhatTheFileHolds() const;
    // The same for a save of the fixtures: none to make, the classes held.
    bool HoldsWhatTheFileHolds(WorkspaceSaveList const& fixtures) const;
    // Whether the file last read or written holds a record of the class.
    bool HoldsRecordOf(IFixtureClass const* fixtureClass) const { return mKept.count(fixtureClass) > 0; }
    // Why the latest Write failed, for the user; empty after a successful one.
    QString const& GetWriteError() const { return mWriteError; }

    utl::InterfaceArray<IFixtureClass> const& Classes() const { return mClasses; }
    // The workspace tree reads the classes, and empties and refills them before a save.
    utl::InterfaceArray<IFixtureClass>& GetClasses()
    {
        mIds.Reset(mClasses.Count());
        mRecords.reset();
        return mClasses;
    }

private:
    struct NameHash {
        std::size_t operator()(CAF::String const& name) const noexcept;
    };

    void RebuildManufacturersIndex();
    // The worker's work of a save, and its end told.
    void RunWrite(WorkspaceSave& save);
    // What the save replaced goes on the worker.
    void Release();
    // The name goes after the others, unless they hold it.
    void NoteManufacturer(CAF::String const& name);
    // The classes made on the worker replace the store's.
    void TakeSavedClasses(WorkspaceSaveList const& fixtures);
    // The classes of the write that ended replace the store's, unless the
    // store holds them still; the old ones go to the outcome, to be let go.
    void TakeWrittenClasses(WorkspaceWriteOutcome& outcome, WorkspaceSnapshot const& snapshot);
    // The ids of the classes taken: as the save's thread renumbered them
    // where nothing changed the store meanwhile, else renumbered here.
    void TakeWrittenIds(WorkspaceWriteOutcome& outcome, WorkspaceSnapshot const& snapshot);
    std::vector<IFixtureClass const*> HeldClasses() const;
    // The class appended, with its index records.
    void Append(IFixtureClass* fixtureClass, IndexRecords records);
    bool HasRecords() const { return mRecords && mRecords->size() == mClasses.Count(); }
    // The entries of the class at the position, under the id.
    void AddEntriesAt(std::size_t position, std::uint64_t id, std::vector<FixtureIndexEntry>& entries) const;

    utl::InterfaceArray<IFixtureClass> mClasses;
    WorkspaceFixtureIds mIds;
    // The index records of each class, in order, built where the classes
    // were read or made; none where unknown. Shared with a write, which
    // reads them on its thread: appended to only where nobody else holds them.
    std::shared_ptr<WorkspaceIndexRecords> mRecords = std::make_shared<WorkspaceIndexRecords>();
    // The names of the latest manufacturer index, whose ids they give.
    std::vector<CAF::String> mManufacturerNames;
    // The names as the classes stand, at a revision of the classes: an append
    // adds its name, any other change has them walked anew when next listed.
    std::vector<CAF::String> mNamesNow;
    std::unordered_set<CAF::String, NameHash> mNamesSeen;
    std::uint64_t mNamesRevision = 0;
    // The classes' revision when the store was last emptied for a read.
    std::uint64_t mClearedForRead = 0;
    std::unique_ptr<MadeFixtureIndex> mMadeIndex;
    std::vector<FixtureIndexEntry> mLetGo;
    WorkspaceReadReport mReadReport;
    // A lossy file whose backup failed: it is not overwritten until one is made.
    QString mPendingBackup;
    QString mWriteError;
    // Where the file last read or written holds each class's record; lent
    // to a write for its length.
    KeptRecords mKept;
    std::uint64_t mKeptMark = 0;
    std::string mKeptPath;
    // What proves that file unchanged since; none when nothing does.
    std::optional<sys::FileIdentity> mKeptIdentity;
    // The records that file holds.
    std::size_t mFileRecords = 0;
    bool mWroteOtherClasses = false;
    // Between TakeWriteEnd and the last HandOverMade: how it went, whether
    // every fixture's maker hands over its class (the outcome held no
    // classes), and how many handed theirs over.
    bool mHandingOver = false;
    bool mWriteSaved = false;
    bool mHandEvery = false;
    std::size_t mHandedOver = 0;
    // The save under way, from StartWrite to the last HandOverMade.
    std::shared_ptr<WorkspaceSave> mWriting;
    // Orders the end of a write with a wait for it, and the telling of it.
    mutable std::mutex mEndLock;
    std::condition_variable mEnded;
    // Somebody waits for the worker: holds let go, and no end is told.
    std::atomic<bool> mAwaited{false};
    static inline std::atomic<WorkspaceWriteHold*> smHold{nullptr};
    // Last: it ends before what its jobs use.
    sys::OrderedJobs mWorker;
};

} // namespace lxe
