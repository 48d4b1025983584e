// The records the sync put off, in a table of their own. Files made before
// the list existed, and prebuilt downloads, get the table with their first
// deferred record; a list made before it kept each record's cause and name
// gets those columns then, its rows reading as cause unknown.

#include "KSFixtureLib/LocalFixtureDB.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace lxe {

namespace {

char const* const kCreateDeferred =
    "create table if not exists deferred (id int primary key, modver int, reason int, cause int, name text)";

// The columns a list of an earlier form lacks.
char const* const kLaterColumns[] = {"cause int", "name text"};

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
        const int cause = columns.indexOf(QStringLiteral("cause"));
        const int name = columns.indexOf(QStringLiteral("name"));
        while (query.next()) {
            const int reason = query.value(QStringLiteral("reason")).toInt();
            if (reason != static_cast<int>(DeferralReason::kManufacturer)
                && reason != static_cast<int>(DeferralReason::kTooLarge))
                continue;
            records.push_back({query.value(QStringLiteral("id")).toInt(),
                               query.value(QStringLiteral("modver")).toInt(),
                               DeferralReason(reason),
                               cause < 0 ? 0 : std::max<qint64>(0, query.value(cause).toLongLong()),
                               name < 0 ? QString() : query.value(name).toString()});
        }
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
    return Impl()->SetDeferred(record);
}

bool LocalFixtureDB::RemoveDeferred(int id)
{
    return Impl()->RemoveDeferred(id);
}

} // namespace lxe
