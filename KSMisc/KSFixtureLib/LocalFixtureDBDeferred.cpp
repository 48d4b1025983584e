// The records the sync put off, in a table of their own. Files made before
// the list existed, and prebuilt downloads, get the table with their first
// deferred record.

#include "KSFixtureLib/LocalFixtureDB.h"

#include <QSqlQuery>
#include <QVariant>

namespace lxe {

namespace {

char const* const kCreateDeferred =
    "create table if not exists deferred (id int primary key, modver int, reason int)";

} // namespace

bool LocalFixtureDBImpl::GetDeferred(std::vector<DeferredFixture>& records)
{
    records.clear();
    try {
        if (!HasTables({"deferred"}))
            return true;
        QSqlQuery query(Connection());
        query.prepare(QStringLiteral("select id, modver, reason from deferred order by modver"));
        Exec(query);
        while (query.next()) {
            const int reason = query.value(2).toInt();
            if (reason != static_cast<int>(DeferralReason::kManufacturer)
                && reason != static_cast<int>(DeferralReason::kTooLarge))
                continue;
            records.push_back({query.value(0).toInt(), query.value(1).toInt(), DeferralReason(reason)});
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
        QSqlQuery query(database);
        query.prepare(QStringLiteral("insert or replace into deferred (id, modver, reason) "
                                     "values (:id, :modver, :reason)"));
        query.bindValue(QStringLiteral(":id"), record.id);
        query.bindValue(QStringLiteral(":modver"), record.modVersion);
        query.bindValue(QStringLiteral(":reason"), static_cast<int>(record.reason));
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
