// The records the sync put off, in a table of their own. Files made before
// the list existed, and prebuilt downloads, get the table with their first
// deferred record.

#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBTrace.h"

#include <QSqlQuery>
#include <QVariant>

#include <limits>
#include <string>

namespace lxe {

namespace {

char const* const kCreateDeferred =
    "create table if not exists deferred (id int primary key, modver int, reason int)";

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
        int damaged = 0;
        while (query.next()) {
            DeferredFixture record;
            if (ReadDeferredNumber(query.value(0), record.id)
                && ReadDeferredNumber(query.value(1), record.modVersion)
                && ReadDeferralReason(query.value(2), record.reason))
                records.push_back(record);
            else
                ++damaged;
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
    const Using impl = Impl();
    return MayWrite() && impl->SetDeferred(record);
}

bool LocalFixtureDB::RemoveDeferred(int id)
{
    const Using impl = Impl();
    return MayWrite() && impl->RemoveDeferred(id);
}

} // namespace lxe
