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

#include <string>
#include <unordered_map>
#include <vector>

namespace lxe {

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
    // What the latest Read could not take.
    WorkspaceReadReport const& GetReadReport() const { return mReadReport; }
    // Replaces the file (through a link: its target) in one step; false, with
    // the old file whole, on failure, and where a folder, FIFO, socket or
    // device stands at the path. A class of the file last read or written is
    // not encoded again: its record is copied while it reads as it was.
    bool Write(CAF::String const& path);
    // Whether the file last read or written holds a record of the class.
    bool HoldsRecordOf(IFixtureClass const* fixtureClass) const { return mKept.count(fixtureClass) > 0; }
    // Why the latest Write failed, for the user; empty after a successful one.
    QString const& GetWriteError() const { return mWriteError; }

    // The workspace tree reads the classes, and empties and refills them before a save.
    utl::InterfaceArray<IFixtureClass>& GetClasses() { return mClasses; }

private:
    void RebuildManufacturersIndex();
    void Replace(std::vector<COMPtr<FixtureClass>> const& classes);
    // The kept record of each class, in order; null for one the file lacks.
    std::vector<StoredRecord const*> KeptRecordsOfClasses() const;
    // The records of the classes, in order, are in the file at the path.
    void KeepRecords(std::string const& path, std::vector<StoredRecord> const& records);
    // False, with the reason when asked for, when no copy could be made.
    bool BackUp(QString const& path, QString* reason = nullptr);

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
