/*
 * Sets a savepoint on construction and releases it on destruction.
 */
#include "KSFixtureLib/LocalDBReadSnapshot.h"

#include "KSFixtureLib/XLocalDB.h"

#include <QSqlQuery>

namespace lxe {

LocalDBReadSnapshot::LocalDBReadSnapshot(QSqlDatabase const& database) : mDatabase(database)
{
    QSqlQuery query(mDatabase);
    if (!query.exec(QStringLiteral("SAVEPOINT snapshot_read")))
        throw XLocalDB();
}

LocalDBReadSnapshot::~LocalDBReadSnapshot()
{
    QSqlQuery query(mDatabase);
    // Releasing the outermost savepoint ends the read transaction, so later statements see newer
    // commits.
    query.exec(QStringLiteral("RELEASE SAVEPOINT snapshot_read"));
}

} // namespace lxe
