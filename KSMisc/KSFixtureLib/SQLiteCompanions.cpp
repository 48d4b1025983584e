/*
 * Deletes companion files beside a missing database, stopping at the first removal that fails.
 */
#include "KSFixtureLib/SQLiteCompanions.h"

#include <QFile>

namespace lxe {

bool RemoveStaleCompanions(QString const& path)
{
    // An existing database keeps its companions.
    if (QFile::exists(path))
        return true;
    for (char const* companion : kSQLiteCompanions) {
        const QString stale = path + QLatin1String(companion);
        if (QFile::exists(stale) && !QFile::remove(stale))
            return false;
    }
    return true;
}

} // namespace lxe
