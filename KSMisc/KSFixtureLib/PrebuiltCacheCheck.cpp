/*
 * Decides whether a file may serve as a cache database. It checks the SQLite header bytes, then
 * opens the file read-only and immutable on a connection with a unique name. It runs quick_check,
 * lists sqlite_master to allow only the known tables, their indexes and SQLite's own tables while
 * requiring every table in kRequiredTables, and compares the stored schema version with the
 * application's. A failure at any step gives false.
 */
#include "KSFixtureLib/PrebuiltCacheCheck.h"

#include "KSFixtureLib/LocalDBSchema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <set>

namespace lxe {

namespace {

bool HasSqliteHeader(QString const& path)
{
    QFile file(path);
    static const QByteArray header("SQLite format 3\0", 16);
    // Reading the header before opening keeps a non-SQLite file away from the driver; a short or
    // unreadable file compares unequal.
    return file.open(QIODevice::ReadOnly) && file.read(header.size()) == header;
}

QVariant SingleValue(QSqlDatabase const& database, QString const& statement)
{
    QSqlQuery query(database);
    // A failed statement or an empty result gives an invalid QVariant, which the callers read as
    // neither "ok" nor a number.
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

bool HasOnlyCacheTables(QSqlDatabase const& database)
{
    static const std::set<QString> allowed = {QStringLiteral("manufacturer"),
                                              QStringLiteral("fixture"),
                                              QStringLiteral("fixtureclass"),
                                              QStringLiteral("modes"),
                                              QStringLiteral("attr"),
                                              QStringLiteral("wheels"),
                                              QStringLiteral("globals")};
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("select type, name from sqlite_master")))
        return false;
    std::set<QString> tables;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        if (type == QLatin1String("index"))
            continue;
        if (type != QLatin1String("table"))
            return false;
        // Names starting with sqlite_ are SQLite's own tables and pass; a view, trigger or any
        // other object type has already failed the type test above.
        if (!name.startsWith(QLatin1String("sqlite_")) && allowed.count(name) == 0)
            return false;
        tables.insert(name);
    }
    for (char const* required : localdb::kRequiredTables)
        if (tables.count(QString::fromLatin1(required)) == 0)
            return false;
    return true;
}

bool CheckOpened(QSqlDatabase const& database)
{
    if (SingleValue(database, QStringLiteral("pragma quick_check")).toString() != QLatin1String("ok")
        || !HasOnlyCacheTables(database))
        return false;
    bool number = false;
    const int version =
        SingleValue(database, QStringLiteral("select schema_version from globals")).toInt(&number);
    return number && version == localdb::kSchemaVersion;
}

} // namespace

bool IsValidPrebuiltCache(QString const& path)
{
    if (!HasSqliteHeader(path))
        return false;
    // A fresh UUID in the connection name gives each check its own connection, even when checks
    // run on several threads.
    const QString name = QStringLiteral("prebuilt-check-") + QUuid::createUuid().toString();
    bool valid = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Immutable: read as it is, without locks, journals or shared-memory files beside it.
        database.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                                 + QStringLiteral("?immutable=1"));
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        valid = database.open() && CheckOpened(database);
        database.close();
    }
    // removeDatabase comes after the inner block has ended, so that no QSqlDatabase object still
    // refers to the connection.
    QSqlDatabase::removeDatabase(name);
    return valid;
}

} // namespace lxe
