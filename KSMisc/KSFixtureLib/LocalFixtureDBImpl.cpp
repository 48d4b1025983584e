#include "KSFixtureLib/LocalFixtureDBImpl.h"

#include "KSFixtureLib/LocalDBHandle.h"
#include "KSFixtureLib/LocalDBSchema.h"
#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/LocalFixtureDBTransaction.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace lxe {

namespace {

void TraceFailure(char const* what, QSqlError const& error)
{
    qDebug() << what << error;
    TraceLocalDB(std::string(what) + error.text().toStdString());
}

// Sets what every connection to a cache file needs. Only the first connection
// switches the file to write-ahead logging, which lets readers and the writer
// overlap and is kept in the file.
bool Configure(QSqlDatabase const& database, bool firstConnection)
{
    static char const* const kPragmas[] = {"PRAGMA foreign_keys = ON", "PRAGMA trusted_schema = OFF"};
    for (char const* pragma : kPragmas) {
        QSqlQuery query(database);
        if (!query.exec(QString::fromLatin1(pragma)))
            return false;
    }
    QSqlQuery query(database);
    return !firstConnection || query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
}

// Whether the connection has no transaction open. SQLite rolls back a whole
// transaction by itself on some failures (full disk, I/O error, out of
// memory, interrupt, a trigger's ROLLBACK); a batch must notice, or its later
// writes would each commit on their own. A handle that cannot be read counts
// as no transaction, which fails the batch rather than trusting it.
bool NoTransaction(QSqlDatabase const& database)
{
    sqlite3* const connection = SQLiteHandleOf(database);
    return connection == nullptr || sqlite3_get_autocommit(connection) != 0;
}

// Whether the connection's last call failed for want of room on the disk (the
// driver's own error of a failed commit carries no code).
bool FoundNoRoom(QSqlDatabase const& database)
{
    sqlite3* const connection = SQLiteHandleOf(database);
    return connection != nullptr && (sqlite3_extended_errcode(connection) & 0xff) == SQLITE_FULL;
}

} // namespace

LocalFixtureDBImpl::LocalFixtureDBImpl(QString const& path) : mConnections(path)
{
    // A file of 0 bytes holds nothing to keep: it is set up like a new one.
    const QFileInfo file(path);
    const bool isNew = !file.exists() || file.size() == 0;

    mDatabase = mConnections.ForThisThread();
    if (!mDatabase.isOpen()) {
        qDebug() << "Error opening database" << path;
        throw std::string("LocalDB - Error opening database");
    }
    if (isNew && !Init())
        throw std::string("LocalDB - Initialization error");
    if (!CheckSchemaVersion())
        throw std::string("LocalDB - Schema version error");
    if (!UpdateSchema())
        throw std::string("LocalDB - Schema update error");
    ReadFixtureClassesAndManufacturersIndexs();
    if (!Configure(mDatabase, true))
        throw std::string("LocalDB - Configuration error");
}

// Taking the locks orders the other threads' last writes and index reads
// before their connections are removed with the file's.
LocalFixtureDBImpl::~LocalFixtureDBImpl()
{
    const std::lock_guard<std::recursive_mutex> write(mWriteMutex);
    const std::lock_guard<std::mutex> read(mReadMutex);
}

QSqlDatabase LocalFixtureDBImpl::Connection()
{
    bool created = false;
    QSqlDatabase database = mConnections.ForThisThread(&created);
    if (created && database.isOpen() && !Configure(database, false))
        database.close();
    if (!database.isOpen())
        throw XLocalDB();
    return database;
}

bool LocalFixtureDBImpl::Init()
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        const QSqlDatabase database = Connection();
        Transaction transaction(database, nullptr);
        for (char const* statement : localdb::kCreateTables) {
            QSqlQuery query(database);
            if (!query.prepare(QString::fromLatin1(statement)))
                return false;
            Exec(query);
        }
        QSqlQuery query(database);
        query.prepare(
            QStringLiteral("insert into globals (schema_version) VALUES (%1)").arg(localdb::kSchemaVersion));
        Exec(query);
        query.finish();
        transaction.Commit();
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDBImpl::CheckSchemaVersion()
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        QSqlQuery query(Connection());
        if (!query.prepare(QStringLiteral("select id, schema_version from globals")) || !query.exec()
            || !query.isActive() || !query.isSelect() || !query.next())
            return false;
        if (query.value(QStringLiteral("schema_version")).toInt() != localdb::kSchemaVersion)
            return false;
        query.finish();
        for (char const* table : localdb::kRequiredTables) {
            if (!HasTables({table}))
                return false;
        }
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDBImpl::UpdateSchema()
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    std::vector<char const*> statements(std::begin(localdb::kCreateIndexes),
                                        std::end(localdb::kCreateIndexes));
    if (HasTables({"attr"}))
        statements.push_back(localdb::kCreateAttrIndex);
    if (HasTables({"wheels"}))
        statements.push_back(localdb::kCreateWheelsIndex);
    const QSqlDatabase database = Connection();
    for (char const* statement : statements) {
        QSqlQuery query(database);
        if (!query.prepare(QString::fromLatin1(statement)))
            return false;
        Exec(query);
    }
    return true;
}

bool LocalFixtureDBImpl::HasTables(std::initializer_list<char const*> names)
{
    const QStringList tables = Connection().tables(QSql::Tables);
    for (char const* name : names) {
        if (!tables.contains(QString::fromLatin1(name)))
            return false;
    }
    return true;
}

void LocalFixtureDBImpl::Exec(QSqlQuery& query)
{
    if (query.exec())
        return;
    NoteFailure(query.lastError());
    qDebug() << query.lastQuery();
    qDebug() << query.lastError();
    if (localfixturegroup.IsEnabled()) {
        TraceLocalDB("exec query failed error: " + query.lastError().text().toStdString()
                     + "query: " + query.lastQuery().toStdString());
    }
    throw XLocalDB();
}

void LocalFixtureDBImpl::NoteFailure(QSqlError const& error)
{
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    if (isNumber && (code & 0xff) == SQLITE_FULL)
        mOutOfRoom = true;
}

// Until the cut succeeds, every batch's end tries again.
void LocalFixtureDBImpl::TruncateLogAfterFullDisk(QSqlDatabase const& database)
{
    if (!mOutOfRoom)
        return;
    QSqlQuery query(database);
    const bool done = query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && query.next()
        && query.value(0).toInt() == 0;
    TraceLocalDB(done ? "disk was full: write-ahead log cut back"
                      : "disk was full: write-ahead log not cut back yet");
    if (done)
        mOutOfRoom = false;
}

int LocalFixtureDBImpl::LastIDForTable(QString const& table)
{
    QSqlQuery query(Connection());
    query.prepare(QStringLiteral("select max(id) from %1").arg(table));
    Exec(query);
    if (!query.next())
        throw XLocalDB();
    return query.value(0).toInt();
}

LocalFixtureDBImpl::Transaction::Transaction(QSqlDatabase const& database, bool* batchFailed)
    : mDatabase(database), mBatchFailed(batchFailed)
{
    const bool begun = mBatchFailed != nullptr ? Run("SAVEPOINT fixture_write") : mDatabase.transaction();
    if (!begun) {
        TraceFailure("begin transaction failed error: ", mDatabase.lastError());
        throw XLocalDB();
    }
}

// A savepoint that cannot be undone and let go leaves the batch in doubt: the
// whole batch then fails.
LocalFixtureDBImpl::Transaction::~Transaction()
{
    if (mCommitted)
        return;
    if (mBatchFailed == nullptr) {
        mDatabase.rollback();
        return;
    }
    if (!Run("ROLLBACK TO SAVEPOINT fixture_write") || !Run("RELEASE SAVEPOINT fixture_write")) {
        TraceLocalDB("rollback to savepoint failed, batch failed");
        *mBatchFailed = true;
    }
}

void LocalFixtureDBImpl::Transaction::Commit()
{
    const bool committed =
        mBatchFailed != nullptr ? Run("RELEASE SAVEPOINT fixture_write") : mDatabase.commit();
    if (!committed) {
        TraceFailure("commit failed error: ", mDatabase.lastError());
        throw XLocalDB();
    }
    mCommitted = true;
}

bool LocalFixtureDBImpl::Transaction::Run(char const* statement)
{
    QSqlQuery query(mDatabase);
    return query.exec(QString::fromLatin1(statement));
}

// ---- batches

bool LocalFixtureDBImpl::InBatch(QSqlDatabase const& database) const
{
    return !mBatchConnection.isEmpty() && database.connectionName() == mBatchConnection;
}

bool* LocalFixtureDBImpl::BatchFailure(QSqlDatabase const& database)
{
    return InBatch(database) ? &mBatchFailed : nullptr;
}

// Two sync threads may share a cache. While one has a batch open, the other's
// writes fail at once rather than wait for the file with the lock held. A
// batch whose transaction has gone takes no more writes: they would each
// commit on their own.
QSqlDatabase LocalFixtureDBImpl::WriteConnection()
{
    QSqlDatabase database = Connection();
    if (!mBatchConnection.isEmpty() && !InBatch(database))
        throw XLocalDB();
    if (InBatch(database) && !mBatchFailed && NoTransaction(database)) {
        TraceLocalDB("batch transaction ended by the database, batch failed");
        mBatchFailed = true;
    }
    if (InBatch(database) && mBatchFailed)
        throw XLocalDB();
    return database;
}

void LocalFixtureDBImpl::BeginBatch()
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    QSqlDatabase database = WriteConnection();
    if (InBatch(database) || !database.transaction()) {
        TraceFailure("begin batch failed error: ", database.lastError());
        throw XLocalDB();
    }
    mBatchConnection = database.connectionName();
    mBatchFailed = false;
}

// The commit, with its sync to disk and any checkpoint, runs without the
// lock: readers have connections of their own and need not wait for it. The
// batch stays marked open until it is done, so other writers keep away. A
// batch whose transaction SQLite ended, or whose savepoint could not be
// undone, is rolled back whole: nothing of it is stored.
bool LocalFixtureDBImpl::EndBatch(bool commit)
{
    QSqlDatabase database;
    bool failed = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
        database = Connection();
        if (!InBatch(database))
            return false;
        failed = mBatchFailed || NoTransaction(database);
    }
    if (commit && failed)
        TraceLocalDB("batch transaction failed, nothing of it stored");
    const bool committed = commit && !failed && database.commit();
    if (commit && !failed && !committed) {
        mOutOfRoom = mOutOfRoom || FoundNoRoom(database);
        TraceFailure("commit batch failed error: ", database.lastError());
    }
    if (!committed && !NoTransaction(database))
        database.rollback();
    TruncateLogAfterFullDisk(database);
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    mBatchConnection.clear();
    mBatchFailed = false;
    return committed;
}

} // namespace lxe
