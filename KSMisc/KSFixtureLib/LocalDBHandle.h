#pragma once

// The SQLite connection under a Qt SQL connection, for what the driver does
// not offer (the transaction state, the last error's code) or costs too much
// through it (stepping tens of thousands of rows).

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace lxe {

// Null when the connection is not an open SQLite one.
inline sqlite3* SQLiteHandleOf(QSqlDatabase const& database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace lxe
