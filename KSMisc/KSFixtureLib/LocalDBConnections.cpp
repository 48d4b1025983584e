#include "KSFixtureLib/LocalDBConnections.h"

#include "KSFixtureLib/LocalDBTrace.h"
#include "sys/ExitFirst.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace lxe {

namespace {

// Keeps a waiting writer from failing at once when another process holds the file.
constexpr char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=5000";
// Later connections name the file as a URI whose mode opens it without creating it.
constexpr char kLaterConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI";

std::atomic<int> sNextSerial{0};

// Qt's registry of connections is a static that process exit destroys; a thread
// that ends after that must leave its connections alone.
std::atomic<bool> sExiting{false};

// Registered after the registry exists, so it runs before the registry goes,
// and after it the work that stops the threads using the registry. A query
// makes the rest of Qt's SQL registries first.
void WatchProcessExit()
{
    static const bool registered = [] {
        { const QSqlQuery makesTheRegistries; }
        std::atexit([] { sExiting = true; });
        sys::ArmExitFirst();
        return true;
    }();
    (void)registered;
}

void RemoveConnection(QString const& name)
{
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Every connection of each open file, by the file's serial, whichever thread
// made it: the owner's end removes them all. Otherwise a thread that used
// the file once and lives on (the GUI thread reading a cache the sync thread
// let go) would keep its connection, with SQLite's caches, for good. Never
// destroyed, so threads that end during exit may still look.
struct OpenFiles {
    std::mutex lock;
    std::map<int, std::vector<QString>> names;
};

OpenFiles& Files()
{
    static OpenFiles* const files = new OpenFiles;
    return *files;
}

// The connections this thread made, keyed by their file's serial number
// (addresses of owners may be reused, serials never are).
struct ThreadConnections {
    ThreadConnections() = default;
    ThreadConnections(ThreadConnections const&) = delete;
    ThreadConnections& operator=(ThreadConnections const&) = delete;
    ~ThreadConnections()
    {
        if (!sExiting)
            RemoveAll();
    }
    // A file whose owner has gone has had its connections removed already.
    void RemoveAll()
    {
        for (auto const& entry : names) {
            if (Forget(entry.first, entry.second))
                RemoveConnection(entry.second);
        }
        names.clear();
    }
    static bool Forget(int serial, QString const& name)
    {
        const std::lock_guard<std::mutex> lock(Files().lock);
        auto file = Files().names.find(serial);
        if (file == Files().names.end())
            return false;
        auto& list = file->second;
        list.erase(std::remove(list.begin(), list.end(), name), list.end());
        return true;
    }
    // Drops the entries of files whose owners have gone.
    void Prune()
    {
        const std::lock_guard<std::mutex> lock(Files().lock);
        for (auto entry = names.begin(); entry != names.end();) {
            if (Files().names.count(entry->first) == 0)
                entry = names.erase(entry);
            else
                ++entry;
        }
    }
    std::map<int, QString> names;
};

thread_local ThreadConnections tConnections;

} // namespace

LocalDBConnections::LocalDBConnections(QString const& path)
    : mPath(path), mSerial(sNextSerial++), mName(QStringLiteral("ks_connection_%1").arg(mSerial))
{
    const std::lock_guard<std::mutex> lock(Files().lock);
    Files().names[mSerial];
}

// Other threads' connections are removed here too: nothing uses them once the
// owner has gone, and their threads' entries are dropped as stale.
LocalDBConnections::~LocalDBConnections()
{
    std::vector<QString> names;
    {
        const std::lock_guard<std::mutex> lock(Files().lock);
        auto file = Files().names.find(mSerial);
        if (file != Files().names.end()) {
            names = std::move(file->second);
            Files().names.erase(file);
        }
    }
    auto own = tConnections.names.find(mSerial);
    if (own != tConnections.names.end()) {
        RemoveConnection(own->second);
        tConnections.names.erase(own);
    }
    // Another thread's connection cannot be opened here; removing it closes it.
    for (QString const& name : names) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
    }
}

void LocalDBConnections::ReleaseThisThread()
{
    // A sync thread stopped by an exit handler: the registry may be gone.
    if (!sExiting)
        tConnections.RemoveAll();
}

QSqlDatabase LocalDBConnections::ForThisThread(bool* created)
{
    if (created != nullptr)
        *created = false;
    auto found = tConnections.names.find(mSerial);
    if (found != tConnections.names.end())
        return QSqlDatabase::database(found->second, false);

    const int number = mNextThreadNumber++;
    const QString name = number == 0 ? mName : QStringLiteral("%1_%2").arg(mName).arg(number);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    WatchProcessExit();
    tConnections.Prune();
    tConnections.names.emplace(mSerial, name);
    {
        const std::lock_guard<std::mutex> lock(Files().lock);
        Files().names[mSerial].push_back(name);
    }
    Open(database, number == 0);
    if (created != nullptr)
        *created = true;
    return database;
}

bool LocalDBConnections::FileInPlace() const
{
    FileIdentity identity;
    return Identify(mPath, identity) && identity == mIdentity;
}

bool LocalDBConnections::Identify(QString const& path, FileIdentity& identity)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    identity.device = static_cast<unsigned long long>(status.st_dev);
    identity.inode = static_cast<unsigned long long>(status.st_ino);
    return true;
}

void LocalDBConnections::Open(QSqlDatabase& database, bool first)
{
    if (first) {
        database.setDatabaseName(mPath);
        database.setConnectOptions(QString::fromLatin1(kConnectOptions));
        if (database.open())
            Identify(mPath, mIdentity);
        return;
    }
    if (!FileInPlace()) {
        TraceLocalDB("cache file " + mPath.toStdString() + " is missing or was replaced: not opened");
        return;
    }
    QUrl uri = QUrl::fromLocalFile(QFileInfo(mPath).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    database.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    database.setConnectOptions(QString::fromLatin1(kLaterConnectOptions));
    database.open();
}

} // namespace lxe
