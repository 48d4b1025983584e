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

std::mutex gMutex;
std::map<QString, std::weak_ptr<LocalFixtureDB>> gCaches;

// Opens the cache; every failure of the opening comes back as its text.
std::shared_ptr<LocalFixtureDB> TryOpen(QString const& path, std::string& failure)
{
    try {
        return std::make_shared<LocalFixtureDB>(path);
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
    const QString target = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (QFile::exists(path) && !QFile::rename(path, target))
        return QString();
    for (char const* companion : kSQLiteCompanions) {
        const QString from = path + QLatin1String(companion);
        if (QFile::exists(from) && !QFile::rename(from, target + QLatin1String(companion)))
            return QString();
    }
    return target;
}

SharedLocalDBOpening OpenSharedLocalDB(QString const& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(gMutex);
    SharedLocalDBOpening opening;
    opening.cache = gCaches[key].lock();
    if (opening.cache)
        return opening;
    std::string failure;
    opening.cache = TryOpen(key, failure);
    if (!opening.cache) {
        if (!QFile::exists(key))
            throw failure;
        opening.movedAside = MoveCacheAside(key);
        if (opening.movedAside.isEmpty())
            throw failure;
        TraceLocalDB(failure + ": the file was moved to " + opening.movedAside.toStdString());
        opening.cache = TryOpen(key, failure);
        if (!opening.cache)
            throw failure;
    }
    for (auto entry = gCaches.begin(); entry != gCaches.end();)
        entry = entry->second.expired() ? gCaches.erase(entry) : std::next(entry);
    gCaches[key] = opening.cache;
    return opening;
}

} // namespace lxe
