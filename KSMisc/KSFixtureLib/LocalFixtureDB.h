#pragma once

// lxe::LocalFixtureDB: one fixture server's cache as the library and the sync
// logic hold it: a fixture store for the library (GUI thread) and the writing
// interface of the sync thread. It owns the database object and forwards to
// it; locking and failures are the database's.

#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"
#include "KSFixtureLib/StoreChangeLog.h"

#include <atomic>
#include <memory>
#include <string>

namespace lxe {

class LocalFixtureDB : public FixtureStore {
public:
    // Opens or creates the file; the database's failure passes to the caller.
    explicit LocalFixtureDB(QString const& path);
    ~LocalFixtureDB() override;

    static int GetAppSchemaVersion();
    // Stored definitions larger than this are taken as damaged, in every cache.
    static void SetMaxDefinitionBytes(qint64 bytes) { LocalFixtureDBImpl::SetMaxDefinitionBytes(bytes); }

    // ---- FixtureStore
    std::vector<sys::ClassId> GetFixturesClassIds() override;
    std::vector<FixtureIndexEntry> GetIndex() override;
    std::vector<FixtureIndexEntry> GetIndex(ManufacturerId manufacturer) override;
    std::vector<ManufacturerIndexEntry> GetManufacturerIndex() override;
    MatchingModeIndex GetMatchingModeIndex(FixtureDefn const& defn) override;
    COMPtr<IFixtureClass> GetClass(FixtureId id) override;
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) override;
    // The cache is written only by the sync logic: nothing happens.
    void Add(IFixtureClass* fixtureClass) override;
    // Counts the writes below, each once it is done.
    bool GetRevision(std::uint64_t& revision) const override;
    // From the fixtures each write named; false past the writes kept, or when
    // so many changed that reading the whole index costs no more.
    bool GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                         std::vector<FixtureIndexEntry>& entries) override;

    // ---- writing, for the sync logic
    bool GetManufacturesVersion(unsigned int& version);
    bool AppendManufacturer(int id, CAF::String const& name);
    bool GetFixtureClassVersion(unsigned int& version);
    bool AppendFixtureClass(int id, CAF::String const& name);
    bool GetFixturesVersion(unsigned int& version);
    bool AddFixture(FixtureRecParams const& row);
    bool UpdateFixture(FixtureRecParams const& row);
    bool RemoveFixture(int id);
    bool Exists(int id, bool& exists);
    bool HasManufacturer(int id, bool& has);
    // See LocalDBBatch.
    void BeginBatch();
    bool EndBatch(bool commit);
    // Throws XLocalDB when the version cannot be read.
    bool GetMaximumModVersion(unsigned int& version);
    // See LocalFixtureDBImpl.
    bool GetDeferred(std::vector<DeferredFixture>& records);
    bool SetDeferred(DeferredFixture const& record);
    bool RemoveDeferred(int id);

    bool Exists(sys::ClassId const& classId);
    // The name and manufacturer name the index lists the class under; false
    // when the cache holds no such GUID.
    bool GetListing(sys::ClassId const& classId, CAF::String& name, CAF::String& manufacturer);
    QSqlDatabase* GetLocalDB();
    void GenerateGUIDFile(std::string const& path);

private:
    // The result of a write of the fixtures (none for other rows), counted.
    bool Written(bool result, std::vector<FixtureId> const& fixtures = {});

    std::unique_ptr<LocalFixtureDBImpl> mImpl;
    StoreChangeLog mChanges;
    // The revision when the open batch began.
    std::atomic<std::uint64_t> mBatchRevision{0};
};

} // namespace lxe
