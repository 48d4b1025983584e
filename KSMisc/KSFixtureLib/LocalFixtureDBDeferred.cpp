// The records the sync put off, in a table of their own. Files made before
// the list existed, and prebuilt downloads, get the table with their first
// deferred record; a list made before it kept each record's cause and name
// gets those columns then, its rows reading as cause unknown. A table of any
// other shape (damaged, or made by something else: a column missing, of
// another type or constraint, or one the list does not write) is brought to
// this one when it is read or written: the rows that keep an id and a
// version stay, read as waiting for a manufacturer not known, so they are
// fetched again.

#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/LocalFixtureDBTransaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace lxe {

namespace {

// The list's columns in order: each as the cache declares it, the id the
// primary key, none with a constraint or default of its own.
struct DeferredColumn {
    char const* name;
    char const* type;
};
constexpr DeferredColumn kDeferredColumns[] = {
    {"id", "int"}, {"modver", "int"}, {"reason", "int"}, {"cause", "int"}, {"name", "text"}};
// The columns of the earliest list; the later ones are added to it.
constexpr int kFirstDeferredColumns = 3;

QString CreateDeferred(QString const& table)
{
    QStringList columns;
    for (DeferredColumn const& column : kDeferredColumns)
        columns.push_back(
            QStringLiteral("%1 %2").arg(QLatin1String(column.name), QLatin1String(column.type)));
    columns.front() += QStringLiteral(" primary key");
    return QStringLiteral("create table %1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
}

// The columns of the table as the cache lists them: how many match the
// list's, in order and whole, and the names of all.
struct DeferredColumns {
    QStringList names;
    int matching = 0;

    bool Has(char const* name) const { return names.contains(QString::fromLatin1(name)); }
    // The current form, or an earlier one that lacks only later columns.
    bool Readable() const { return matching == names.size() && matching >= kFirstDeferredColumns; }
};

bool IsDeferredColumn(QSqlQuery const& pragma, int at)
{
    DeferredColumn const& column = kDeferredColumns[at];
    return pragma.value(1).toString() == QLatin1String(column.name)
        && pragma.value(2).toString().compare(QLatin1String(column.type), Qt::CaseInsensitive) == 0
        && pragma.value(3).toInt() == 0 && pragma.value(4).isNull()
        && pragma.value(5).toInt() == (at == 0 ? 1 : 0);
}

DeferredColumns ReadDeferredColumns(QSqlQuery& pragma)
{
    DeferredColumns read;
    while (pragma.next()) {
        const int at = static_cast<int>(read.names.size());
        read.names.push_back(pragma.value(1).toString());
        if (read.matching == at && at < static_cast<int>(std::size(kDeferredColumns))
            && IsDeferredColumn(pragma, at))
            ++read.matching;
    }
    return read;
}

// What brings the object named "deferred" to the current table: nothing when
// it is that; the later columns for a list of the earlier form; else a new
// table, which keeps the rows that hold an id and a version, one per id.
std::vector<QString> ShapingStatements(QString const& kind, DeferredColumns const& columns)
{
    const QString create = CreateDeferred(QStringLiteral("deferred"));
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
        for (int at = columns.matching; at < static_cast<int>(std::size(kDeferredColumns)); ++at)
            statements.push_back(
                QStringLiteral("alter table deferred add column %1 %2")
                    .arg(QLatin1String(kDeferredColumns[at].name), QLatin1String(kDeferredColumns[at].type)));
        return statements;
    }
    statements.push_back(CreateDeferred(QStringLiteral("deferred_new")));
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
bool ReadDeferralCause(QVariant const& value, DeferralReason reason, std::int64_t& cause)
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
                record.name = name < 0 ? std::string() : query.value(name).toString().toStdString();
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
        query.bindValue(QStringLiteral(":cause"), static_cast<qlonglong>(record.cause));
        query.bindValue(QStringLiteral(":name"), QString::fromStdString(record.name));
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
