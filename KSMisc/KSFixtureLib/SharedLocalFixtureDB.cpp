#include "KSFixtureLib/SharedLocalFixtureDB.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/LocalFixtureDB.h"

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

// SQLite's companion files of a database file.
constexpr char const* kCompanions[] = {"", "-journal", "-wal", "-shm"};

// Moves the file and its companions to "<file>.broken-<date>"; empty on failure.
QString MoveAside(QString const& path)
{
    const QString target = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    for (char const* companion : kCompanions) {
        const QString from = path + QLatin1String(companion);
        if (QFile::exists(from) && !QFile::rename(from, target + QLatin1String(companion)))
            return QString();
    }
    return target;
}

} // namespace

SharedLocalDBOpening OpenSharedLocalDB(QString const& path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(gMutex);
    SharedLocalDBOpening opening;
    opening.cache = gCaches[key].lock();
    if (opening.cache)
        return opening;
    try {
        opening.cache = std::make_shared<LocalFixtureDB>(key);
    } catch (std::string const& failure) {
        if (!QFile::exists(key))
            throw;
        opening.movedAside = MoveAside(key);
        if (opening.movedAside.isEmpty())
            throw;
        TraceLocalDB(failure + ": the file was moved to " + opening.movedAside.toStdString());
        opening.cache = std::make_shared<LocalFixtureDB>(key);
    }
    for (auto entry = gCaches.begin(); entry != gCaches.end();)
        entry = entry->second.expired() ? gCaches.erase(entry) : std::next(entry);
    gCaches[key] = opening.cache;
    return opening;
}

} // namespace lxe
