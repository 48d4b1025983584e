// The records the sync put off, in a table of their own. Files made before
// the list existed, and prebuilt downloads, get the table with their first
// deferred record; a list made before it kept each record's cause and name
// gets those columns then, its rows reading as cause unknown. A table of any
// other shape (damaged, or made by something else) is brought to this one
// when it is read or written: the rows that keep an id and a version stay,
// read as waiting for a manufacturer not known, so they are fetched again.

#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/LocalFixtureDBTransaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <limits>
#include <string>
#include <vector>

namespace lxe {

namespace {

char const* const kCreateDeferred =
    "create table deferred (id int primary key, modver int, reason int, cause int, name text)";

// The columns a list of an earlier form lacks.
char const* const kLaterColumns[] = {"cause int", "name text"};

// The columns of a list as the cache keeps it, by name; the id's also when it
// is the primary key.
struct DeferredColumns {
    QStringList names;
    bool idIsKey = false;

    bool Has(char const* name) const { return names.contains(QString::fromLatin1(name)); }
    // The current form, or the earlier one that lacks only later columns.
    bool Readable() const { return idIsKey && Has("modver") && Has("reason"); }
    bool Current() const { return Readable() && Has("cause") && Has("name"); }
};

DeferredColumns ReadDeferredColumns(QSqlQuery& pragma)
{
    DeferredColumns read;
    while (pragma.next()) {
        const QString name = pragma.value(1).toString();
        read.names.push_back(name);
        if (name == QLatin1String("id") && pragma.value(5).toInt() == 1)
            read.idIsKey = true;
    }
    return read;
}

// What brings the object named "deferred" to the current table: nothing when
// it is that; the later columns for a list of the earlier form; else a new
// table, which keeps the rows that hold an id and a version, one per id.
std::vector<QString> ShapingStatements(QString const& kind, DeferredColumns const& columns)
{
    const QString create = QString::fromLatin1(kCreateDeferred);
    if (kind.isEmpty())
        return {create};
    if (kind != QLatin1String("table")) {
        for (char const* other : {"view", "index", "trigger"})
            if (kind == QLatin1String(other))
                return {QStringLiteral("drop %1 deferred").arg(kind), create};
        return {};
    }
    std::vector<QString> statements;
    if (columns.Readable()) {
        for (char const* column : kLaterColumns) {
            const QString definition = QString::fromLatin1(column);
            if (!columns.names.contains(definition.section(QLatin1Char(' '), 0, 0)))
                statements.push_back(QStringLiteral("alter table deferred add column ") + definition);
        }
        return statements;
    }
    statements.push_back(QString(create).replace(QStringLiteral("deferred"), QStringLiteral("deferred_new")));
    if (columns.Has("id") && columns.Has("modver")) {
        const auto column = [&columns](char const* name, char const* otherwise) {
            return QString::fromLatin1(columns.Has(name) ? name : otherwise);
        };
        statements.push_back(
            QStringLiteral("insert or ignore into deferred_new (id, modver, reason, cause, name) "
                           "select id, modver, %1, %2, %3 from deferred")
                .arg(column("reason", "1"), column("cause", "null"), column("name", "null")));
    }
    statements.push_back(QStringLiteral("drop table deferred"));
    statements.push_back(QStringLiteral("alter table deferred_new rename to deferred"));
    return statements;
}

// A number of a row as the driver reads it, within [0, the largest id]: a
// damaged row is left out rather than cut to another id or version.
bool ReadDeferredNumber(QVariant const& value, int& number)
{
    bool ok = false;
    const qlonglong read = value.toLongLong(&ok);
    if (!ok || read < 0 || read > std::numeric_limits<int>::max())
        return false;
    number = static_cast<int>(read);
    return true;
}

bool ReadDeferralReason(QVariant const& value, DeferralReason& reason)
{
    int number = 0;
    if (!ReadDeferredNumber(value, number))
        return false;
    reason = static_cast<DeferralReason>(number);
    return reason == DeferralReason::kManufacturer || reason == DeferralReason::kTooLarge;
}

// A manufacturer's id, or the reply cap the record was over. Empty reads as
// not known: a row of a list written before the cause was kept.
bool ReadDeferralCause(QVariant const& value, DeferralReason reason, qint64& cause)
{
    cause = 0;
    if (value.isNull())
        return true;
    bool ok = false;
    cause = value.toLongLong(&ok);
    const qint64 largest = reason == DeferralReason::kManufacturer ? std::numeric_limits<int>::max()
                                                                   : std::numeric_limits<qint64>::max();
    return ok && cause >= 0 && cause <= largest;
}

} // namespace

std::vector<QString> LocalFixtureDBImpl::DeferredShaping(QSqlDatabase const& database, bool& rebuilt)
{
    QSqlQuery kind(database);
    kind.prepare(QStringLiteral("select type from sqlite_master where name = 'deferred'"));
    Exec(kind);
    const QString type = kind.next() ? kind.value(0).toString() : QString();
    kind.finish();
    QSqlQuery pragma(database);
    pragma.prepare(QStringLiteral("pragma table_info(deferred)"));
    Exec(pragma);
    const DeferredColumns columns = ReadDeferredColumns(pragma);
    rebuilt = type == QLatin1String("table") && !columns.Readable();
    return ShapingStatements(type, columns);
}

void LocalFixtureDBImpl::ShapeDeferredTable(QSqlDatabase const& database)
{
    bool rebuilt = false;
    const std::vector<QString> statements = DeferredShaping(database, rebuilt);
    if (statements.empty())
        return;
    if (rebuilt)
        TraceLocalDB("the deferred records' table had another shape: made anew");
    Transaction transaction(database, BatchFailure(database));
    for (QString const& statement : statements) {
        QSqlQuery query(database);
        query.prepare(statement);
        Exec(query);
    }
    transaction.Commit();
}

bool LocalFixtureDBImpl::GetDeferred(std::vector<DeferredFixture>& records)
{
    records.clear();
    try {
        if (!HasTables({"deferred"}))
            return true;
        bool rebuilt = false;
        if (!DeferredShaping(Connection(), rebuilt).empty()) {
            const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
            ShapeDeferredTable(WriteConnection());
        }
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("select * from deferred order by modver"));
        Exec(query);
        const QSqlRecord columns = query.record();
        const int id = columns.indexOf(QStringLiteral("id"));
        const int modver = columns.indexOf(QStringLiteral("modver"));
        const int reason = columns.indexOf(QStringLiteral("reason"));
        const int cause = columns.indexOf(QStringLiteral("cause"));
        const int name = columns.indexOf(QStringLiteral("name"));
        int damaged = 0;
        while (query.next()) {
            DeferredFixture record;
            if (ReadDeferredNumber(query.value(id), record.id)
                && ReadDeferredNumber(query.value(modver), record.modVersion)
                && ReadDeferralReason(query.value(reason), record.reason)
                && ReadDeferralCause(
                    cause < 0 ? QVariant() : query.value(cause), record.reason, record.cause)) {
                record.name = name < 0 ? QString() : query.value(name).toString();
                records.push_back(record);
            } else {
                ++damaged;
            }
        }
        if (damaged > 0)
            TraceLocalDB(std::to_string(damaged) + " damaged rows of the deferred records left out");
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDBImpl::SetDeferred(DeferredFixture const& record)
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        const QSqlDatabase database = WriteConnection();
        ShapeDeferredTable(database);
        QSqlQuery query(database);
        query.prepare(QStringLiteral("insert or replace into deferred (id, modver, reason, cause, name) "
                                     "values (:id, :modver, :reason, :cause, :name)"));
        query.bindValue(QStringLiteral(":id"), record.id);
        query.bindValue(QStringLiteral(":modver"), record.modVersion);
        query.bindValue(QStringLiteral(":reason"), static_cast<int>(record.reason));
        query.bindValue(QStringLiteral(":cause"), record.cause);
        query.bindValue(QStringLiteral(":name"), record.name);
        Exec(query);
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDBImpl::RemoveDeferred(int id)
{
    const std::lock_guard<std::recursive_mutex> lock(mWriteMutex);
    try {
        if (!HasTables({"deferred"}))
            return true;
        QSqlQuery query(WriteConnection());
        query.prepare(QStringLiteral("delete from deferred where id = :id"));
        query.bindValue(QStringLiteral(":id"), id);
        Exec(query);
        return true;
    } catch (XLocalDB const&) {
        return false;
    }
}

bool LocalFixtureDB::GetDeferred(std::vector<DeferredFixture>& records)
{
    return Impl()->GetDeferred(records);
}

bool LocalFixtureDB::SetDeferred(DeferredFixture const& record)
{
    const Using impl = Impl();
    return MayWrite() && impl->SetDeferred(record);
}

bool LocalFixtureDB::RemoveDeferred(int id)
{
    const Using impl = Impl();
    return MayWrite() && impl->RemoveDeferred(id);
}

} // namespace lxe
