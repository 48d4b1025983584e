#pragma once

// lxe::LocalFixtureDBImpl: one fixture server's SQLite cache file: manufacturers,
// fixture classes (categories) and fixtures, each fixture spread over its
// modes, attributes and wheel ranges for the index and the matching search.
// The sync thread writes it while the GUI thread reads it, each thread on its
// own connection. The file is kept in write-ahead logging, so a reader reads
// the last committed state and never waits for a writer: a fixture is written
// or removed whole in one transaction (or one savepoint of a batch's
// transaction), which readers see complete or not at all. Writers hold the
// write lock for a whole fixture; readers hold only the read lock, which
// guards what they keep in memory (the index and the manufacturer names).

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/DeferredFixture.h"
#include "KSFixtureLib/FixtureRecParams.h"
#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/LocalDBConnections.h"
#include "KSFixtureLib/StoredClass.h"
#include "KSFixtureLib/XLocalDB.h"
#include "sys/ClassId.h"
#include "util/COMPtr.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QSqlError;
class QSqlQuery;
struct sqlite3_stmt;

namespace lxe {

class AttrValueRange;
class FixtureAttribute;

// The default bound of a stored definition ("CacheDefinitionMaxBytes").
constexpr qint64 kDefaultMaxDefinitionBytes = 8 * 1024 * 1024;

class LocalFixtureDBImpl {
public:
    // Opens or creates the file; throws a std::string "LocalDB - ..." text
    // (or XLocalDB) when it cannot be used.
    explicit LocalFixtureDBImpl(QString const& path);
    LocalFixtureDBImpl(LocalFixtureDBImpl const&) = delete;
    LocalFixtureDBImpl& operator=(LocalFixtureDBImpl const&) = delete;
    ~LocalFixtureDBImpl();

    // ---- file and schema (LocalFixtureDBImpl.cpp)
    bool Init();
    bool CheckSchemaVersion();
    bool UpdateSchema();
    // Runs a prepared, bound statement; a failure is traced and thrown as XLocalDB.
    void Exec(QSqlQuery& query);
    // The highest id of the table, 0 when it is empty; throws XLocalDB.
    int LastIDForTable(QString const& table);
    QSqlDatabase* GetLocalDB() { return &mDatabase; }
    QString const& Path() const { return mConnections.Path(); }
    // False once the file was deleted or replaced behind the program's back.
    bool FileInPlace() const { return mConnections.FileInPlace(); }

    // ---- storing fixtures (LocalFixtureDBStore.cpp), from the sync thread
    bool GetManufacturesVersion(unsigned int& version);
    bool GetFixtureClassVersion(unsigned int& version);
    bool GetFixturesVersion(unsigned int& version);
    // Throws XLocalDB when the statement fails.
    bool GetMaximumModVersion(unsigned int& version);
    // Only ids above the highest stored one are taken.
    bool AppendManufacturer(int id, CAF::String const& name);
    // A manufacturer the cache lacks, whatever its id; true when it is there
    // afterwards.
    bool AddMissingManufacturer(int id, CAF::String const& name);
    bool AppendFixtureClass(int id, CAF::String const& name);
    // Each writes the fixture whole or not at all. Undecodable data throws its
    // decoding failure, a failed fixture statement XLocalDB; a failed mode,
    // attribute or wheel row gives false.
    bool AddFixture(FixtureRecParams const& row);
    bool UpdateFixture(FixtureRecParams const& row);
    bool RemoveFixture(int id);
    bool Exists(int id, bool& exists);
    bool HasManufacturer(int id, bool& has);
    // The calling thread's writes until EndBatch go into one transaction, so a
    // batch costs one commit; the write lock is taken per write and not for
    // the commit. Readers on other threads see the batch once it is committed.
    // Begin throws XLocalDB; End commits (false when that fails and all was
    // rolled back) or rolls back. When SQLite has ended the batch's
    // transaction itself, the batch's later writes fail and End gives false.
    void BeginBatch();
    bool EndBatch(bool commit);

    // ---- records the sync put off (LocalFixtureDBDeferred.cpp), from the
    // sync thread; false when the cache fails
    bool GetDeferred(std::vector<DeferredFixture>& records);
    // Replaces the record's entry.
    bool SetDeferred(DeferredFixture const& record);
    bool RemoveDeferred(int id);

    // ---- index and lookups (LocalFixtureDBIndex.cpp), from the GUI thread;
    // failed statements give empty results
    void ReadFixtureClassesAndManufacturersIndexs();
    std::vector<FixtureIndexEntry> GetIndex();
    std::vector<FixtureIndexEntry> GetIndex(ManufacturerId id);
    // The entries of the given fixtures in the database's order; false when
    // the statement fails.
    bool GetIndexOf(std::vector<FixtureId> const& fixtures, std::vector<FixtureIndexEntry>& entries);
    std::vector<ManufacturerIndexEntry> GetManufacturerIndex();
    // A stored definition larger than the bound is refused, undecoded, as damaged.
    COMPtr<IFixtureClass> GetClass(FixtureId id);
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& id);
    // The record GetClass(FixtureId) decodes, undecoded; none where it gives null
    // before decoding.
    std::optional<StoredClass> GetStoredClass(FixtureId id);
    // The bound of every cache in the process; the shell sets it from its settings.
    static void SetMaxDefinitionBytes(qint64 bytes);
    static qint64 MaxDefinitionBytes();
    // By the GUID's text, compared exactly.
    bool Exists(QString const& guid);
    bool GetListing(QString const& guid, CAF::String& name, CAF::String& manufacturer);
    std::vector<sys::ClassId> GetFixturesClassIds();
    // Every stored GUID text, one per line ended by CR LF.
    void GenerateGUIDFile(std::string const& path);

    // ---- matching-mode search (LocalFixtureDBMatch.cpp), from the GUI thread
    MatchingModeIndex GetMatchingModeIndex(FixtureDefn const& defn);

private:
    // Begins on construction, rolls back on destruction unless committed.
    class Transaction;
    struct ModeInserts;

    // The calling thread's connection; throws XLocalDB when it cannot be opened.
    QSqlDatabase Connection();
    bool InBatch(QSqlDatabase const& database) const;
    // The failure mark of the connection's open batch, null when none is open.
    bool* BatchFailure(QSqlDatabase const& database);
    // The calling thread's connection for a write; throws XLocalDB while
    // another thread's batch is open.
    QSqlDatabase WriteConnection();
    bool HasTables(std::initializer_list<char const*> names);
    // Notes a failed statement that found no room on the disk.
    void NoteFailure(QSqlError const& error);
    // The write-ahead log keeps its size once grown; after a write found no
    // room it is emptied into the file and cut back, so that the room the
    // user frees is not taken by it again.
    void TruncateLogAfterFullDisk(QSqlDatabase const& database);
    bool ReadVersion(char const* table, unsigned int& version);
    bool InsertNamedRow(char const* table, int id, CAF::String const& name);
    // Brings the deferred list to the current table, adding the columns a
    // list of an earlier form lacks, or making a table of another shape
    // anew; throws XLocalDB.
    void ShapeDeferredTable(QSqlDatabase const& database);
    // The statements that would; rebuilt tells whether they make it anew.
    std::vector<QString> DeferredShaping(QSqlDatabase const& database, bool& rebuilt);
    bool StoreFixture(QString const& statement, FixtureRecParams const& row, bool replaceModes);
    void WriteFixtureRow(QString const& statement, FixtureRecParams const& row, int modeCount);
    bool AddModes(int fixtureId, FixtureClass const& fixtureClass);
    bool AddModeRows(ModeInserts& inserts, int fixtureId, unsigned int mode, FixtureDefn const& defn,
                     bool withAttributes);
    bool AddMode(QSqlQuery& insert, int& modeRowId, int fixtureId, unsigned int mode, CAF::String const& name,
                 unsigned int channels);
    bool AddAttribute(QSqlQuery& insert, int& attributeRowId, int modeRowId,
                      FixtureAttribute const& attribute);
    bool AddWheelValue(QSqlQuery& insert, int attributeRowId, AttrValueRange const& range);
    bool DeleteFixtureModes(int fixtureId);
    struct IndexedFixture;
    // One mode's entry from a row of an index statement.
    void AddIndexRecord(sqlite3_stmt* row, IndexedFixture& fixture, std::vector<FixtureIndexEntry>& entries);
    void ReadIndexedFixture(sqlite3_stmt* row, std::int64_t id, IndexedFixture& fixture);
    COMPtr<IFixtureClass> ReadClass(QSqlQuery& query);
    std::optional<StoredClass> ReadStoredClass(QSqlQuery& query);

    std::vector<FixtureIndexEntry> mIndex;
    std::map<std::int32_t, CAF::String> mManufacturerNames;
    // Recursive: a write calls other writes (AddFixture calls AddModes).
    std::recursive_mutex mWriteMutex;
    std::mutex mReadMutex;
    LocalDBConnections mConnections;
    // The connection of the thread that opened the file.
    QSqlDatabase mDatabase;
    // The connection whose batch is open, empty when none is.
    QString mBatchConnection;
    // The open batch can no longer commit: its transaction is gone or in doubt.
    bool mBatchFailed = false;
    // A write found the disk full and the log has not been cut back since.
    std::atomic<bool> mOutOfRoom{false};
};

} // namespace lxe
