// The records the sync put off, in a table of their own. Files made before
// the list existed, and prebuilt downloads, get the table with their first
// deferred record; a list made before it kept each record's cause and name
// gets those columns then, its rows reading as cause unknown.

#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBTrace.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <limits>
#include <string>

namespace lxe {

namespace {

char const* const kCreateDeferred =
    "create table if not exists deferred (id int primary key, modver int, reason int, cause int, name text)";

// The columns a list of an earlier form lacks.
char const* const kLaterColumns[] = {"cause int", "name text"};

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

void LocalFixtureDBImpl::AddDeferredColumns(QSqlDatabase const& database)
{
    QSqlQuery columns(database);
    columns.prepare(QStringLiteral("pragma table_info(deferred)"));
    Exec(columns);
    QStringList present;
    while (columns.next())
        present.push_back(columns.value(1).toString());
    for (char const* column : kLaterColumns) {
        const QString definition = QString::fromLatin1(column);
        if (present.contains(definition.section(QLatin1Char(' '), 0, 0)))
            continue;
        QSqlQuery alter(database);
        alter.prepare(QStringLiteral("alter table deferred add column ") + definition);
        Exec(alter);
    }
}

bool LocalFixtureDBImpl::GetDeferred(std::vector<DeferredFixture>& records)
{
    records.clear();
    try {
        if (!HasTables({"deferred"}))
            return true;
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
        QSqlQuery create(database);
        create.prepare(QString::fromLatin1(kCreateDeferred));
        Exec(create);
        AddDeferredColumns(database);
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
