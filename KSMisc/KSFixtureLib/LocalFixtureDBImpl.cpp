#include "KSFixtureLib/LocalFixtureDBImpl.h"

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

LocalFixtureDBImpl::~LocalFixtureDBImpl() = default;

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
        Transaction transaction(database, false);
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
    qDebug() << query.lastQuery();
    qDebug() << query.lastError();
    if (localfixturegroup.IsEnabled()) {
        TraceLocalDB("exec query failed error: " + query.lastError().text().toStdString()
                     + "query: " + query.lastQuery().toStdString());
    }
    throw XLocalDB();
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

LocalFixtureDBImpl::Transaction::Transaction(QSqlDatabase const& database, bool inBatch)
    : mDatabase(database), mInBatch(inBatch)
{
    const bool begun = mInBatch ? Run("SAVEPOINT fixture_write") : mDatabase.transaction();
    if (!begun) {
        TraceFailure("begin transaction failed error: ", mDatabase.lastError());
        throw XLocalDB();
    }
}

LocalFixtureDBImpl::Transaction::~Transaction()
{
    if (mCommitted)
        return;
    if (!mInBatch) {
        mDatabase.rollback();
        return;
    }
    Run("ROLLBACK TO SAVEPOINT fixture_write");
    Run("RELEASE SAVEPOINT fixture_write");
}

void LocalFixtureDBImpl::Transaction::Commit()
{
    const bool committed = mInBatch ? Run("RELEASE SAVEPOINT fixture_write") : mDatabase.commit();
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

// Two sync threads may share a cache. While one has a batch open, the other's
// writes fail at once rather than wait for the file with the lock held.
QSqlDatabase LocalFixtureDBImpl::WriteConnection()
{
    QSqlDatabase database = Connection();
    if (!mBatchConnection.isEmpty() && !InBatch(database))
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
}

// The commit, with its sync to disk and any checkpoint, runs without the
// lock: readers have connections of their own and need not wait for it. The
// batch stays marked open until it is done, so other writers keep away.
bool LocalFixtureDBImpl::EndBatch(bool commit)
{
    QSqlDatabase database;
    {
        const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
        database = Connection();
        if (!InBatch(database))
            return false;
    }
    const bool committed = commit && database.commit();
    if (commit && !committed)
        TraceFailure("commit batch failed error: ", database.lastError());
    if (!committed)
        database.rollback();
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    mBatchConnection.clear();
    return committed;
}

} // namespace lxe
