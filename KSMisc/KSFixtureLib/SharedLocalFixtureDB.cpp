/*
 * Keeps one shared cache object per absolute file path in the process, and hands out the live one
 * while any caller still holds it. A file that fails to open is renamed, with its companions,
 * under a UTC-stamped name and then opened once more at the original path. Failures reach the
 * caller as std::string text, so callers catch a single type.
 */
#include "KSFixtureLib/SharedLocalFixtureDB.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/SQLiteCompanions.h"
#include "KSFixtureLib/XLocalDB.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <iterator>
#include <map>
#include <mutex>
#include <string>

namespace lxe {

namespace {

// Held across the whole opening, so two callers for one path cannot both open the file.
std::mutex gMutex;
// Weak references: a cache lives only while callers hold it, and expired entries are swept at the
// next new opening.
std::map<QString, std::weak_ptr<LocalFixtureDB>> gCaches;

// Opens the file; every failure of the opening comes back as its text.
std::unique_ptr<LocalFixtureDBImpl> TryOpen(QString const& path, std::string& failure)
{
    // Only these two exception types become text; any other exception propagates unchanged.
    try {
        return std::make_unique<LocalFixtureDBImpl>(path);
    } catch (std::string const& text) {
        failure = text;
    } catch (XLocalDB const&) {
        // A statement of the schema upgrade failed (a damaged table, a full disk).
        failure = "LocalDB - Schema update error";
    }
    return nullptr;
}

} // namespace

QString MoveCacheAside(QString const& path)
{
    // The stamp includes milliseconds, so two moves within the same second still get different
    // names.
    const QString target = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    // A missing main file is not a failure: its companions alone are still moved.
    if (QFile::exists(path) && !QFile::rename(path, target))
        return QString();
    for (char const* companion : kSQLiteCompanions) {
        const QString from = path + QLatin1String(companion);
        // Each companion keeps its suffix after the new name, so it stays paired with the moved
        // file.
        if (QFile::exists(from) && !QFile::rename(from, target + QLatin1String(companion)))
            return QString();
    }
    return target;
}

std::unique_ptr<LocalFixtureDBImpl> OpenCacheFile(QString const& path, QString& movedAside)
{
    std::string failure;
    std::unique_ptr<LocalFixtureDBImpl> opened = TryOpen(path, failure);
    if (opened)
        return opened;
    // If the file is missing and still fails to open, moving it aside cannot help.
    if (!QFile::exists(path))
        throw failure;
    movedAside = MoveCacheAside(path);
    if (movedAside.isEmpty())
        throw failure;
    // Only the second attempt's failure can be thrown after this point; the first is traced here.
    TraceLocalDB(failure + ": the file was moved to " + movedAside.toStdString());
    opened = TryOpen(path, failure);
    if (!opened)
        throw failure;
    return opened;
}

SharedLocalDBOpening OpenSharedLocalDB(QString const& path)
{
    // Keyed by absolute path, so relative and absolute spellings of one file share a cache.
    const QString key = QFileInfo(path).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(gMutex);
    SharedLocalDBOpening opening;
    // operator[] inserts an empty weak_ptr for a new key, and lock then gives null.
    opening.cache = gCaches[key].lock();
    if (opening.cache)
        return opening;
    // If this throws, the key keeps its empty weak entry, and the sweep below clears it on a later
    // opening.
    opening.cache = std::make_shared<LocalFixtureDB>(key, OpenCacheFile(key, opening.movedAside));
    for (auto entry = gCaches.begin(); entry != gCaches.end();)
        entry = entry->second.expired() ? gCaches.erase(entry) : std::next(entry);
    gCaches[key] = opening.cache;
    return opening;
}

} // namespace lxe
