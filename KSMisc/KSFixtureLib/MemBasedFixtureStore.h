#pragma once

// lxe::MemBasedFixtureStore: fixture classes held in memory, in insertion (or
// file) order, one reference each: the local workspace store. A class's
// fixture id is its position, a manufacturer's id its position in first-seen
// order. Every lookup is a linear walk. Read and Write load and save the
// workspace file; a read that loses anything copies the file to a dated backup
// beside it first and reports the loss once. A save takes the record of a
// class that the file holds already from there instead of encoding it again.

#include "CAF/String/CAFString.h"
#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <QString>

#include <atomic>
#include <string>
#include <unordered_map>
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
};

class MemBasedFixtureStore : public FixtureStore {
public:
    MemBasedFixtureStore() = default;
    MemBasedFixtureStore(MemBasedFixtureStore const&) = delete;
    MemBasedFixtureStore& operator=(MemBasedFixtureStore const&) = delete;
    ~MemBasedFixtureStore() override = default;

    std::vector<sys::ClassId> GetFixturesClassIds() override;
    std::vector<FixtureIndexEntry> GetIndex() override;
    std::vector<FixtureIndexEntry> GetIndex(ManufacturerId manufacturer) override;
    std::vector<ManufacturerIndexEntry> GetManufacturerIndex() override;
    COMPtr<IFixtureClass> GetClass(FixtureId id) override;
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) override;
    // Appends a non-null class with a reference.
    void Add(IFixtureClass* fixtureClass) override;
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
    // A read stopped by `stop` reports nothing and takes nothing.
    static WorkspaceFileRead ReadFile(QString const& path, WorkspaceFile::ClassSink const& sink,
                                      WorkspaceFile::Progress const& progress = WorkspaceFile::Progress(),
                                      std::atomic<bool> const* stop = nullptr);
    // Takes the report of a read of the file at the path; its classes are added apart.
    void TakeReadOutcome(QString const& path, WorkspaceFileRead const& read);
    // Releases every class, and where a file held them: the classes of a
    // read of the file at the path, added with AddRead, replace them.
    void ClearForRead(QString const& path);
    // Appends a class read with where that file holds its record.
    void AddRead(IFixtureClass* fixtureClass, StoredRecord const& record);
    // What the latest Read could not take.
    WorkspaceReadReport const& GetReadReport() const { return mReadReport; }
    // Replaces the file (through a link: its target) in one step; false, with
    // the old file whole, on failure, and where a folder, FIFO, socket or
    // device stands at the path. A class of the file last read or written is
    // not encoded again: its record is copied while it reads as it was.
    bool Write(CAF::String const& path);
    // Whether the file last read or written still stands at its path and
    // holds the classes, in their order, and no others: a Write would give
    // what it holds.
    bool HoldsWhatTheFileHolds() const;
    // Whether the file last read or written holds a record of the class.
    bool HoldsRecordOf(IFixtureClass const* fixtureClass) const { return mKept.count(fixtureClass) > 0; }
    // Why the latest Write failed, for the user; empty after a successful one.
    QString const& GetWriteError() const { return mWriteError; }

    // The workspace tree reads the classes, and empties and refills them before a save.
    utl::InterfaceArray<IFixtureClass>& GetClasses() { return mClasses; }

private:
    void RebuildManufacturersIndex();
    // The kept record of each class, in order; null for one the file lacks.
    std::vector<StoredRecord const*> KeptRecordsOfClasses() const;
    // The records of the classes, in order, are in the file at the path.
    void KeepRecords(std::string const& path, std::vector<StoredRecord> const& records);

    utl::InterfaceArray<IFixtureClass> mClasses;
    std::vector<CAF::String> mManufacturerNames;
    WorkspaceReadReport mReadReport;
    // A lossy file whose backup failed: it is not overwritten until one is made.
    QString mPendingBackup;
    QString mWriteError;
    // Where the file last read or written holds each class's record. The
    // reference keeps the class, and so its address, alive.
    struct KeptRecord {
        COMPtr<IFixtureClass> mClass;
        StoredRecord mRecord;
    };
    std::unordered_map<IFixtureClass const*, KeptRecord> mKept;
    std::string mKeptPath;
};

} // namespace lxe
