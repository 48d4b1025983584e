#include "KSFixtureLib/LocalDBConnections.h"

#include <cstdlib>
#include <map>

namespace lxe {

namespace {

// Keeps a waiting writer from failing at once when another process holds the file.
constexpr char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=5000";

std::atomic<int> sNextSerial{0};

// Qt's registry of connections is a static that process exit destroys; a thread
// that ends after that must leave its connections alone.
std::atomic<bool> sExiting{false};

// Registered after the registry exists, so it runs before the registry goes.
void WatchProcessExit()
{
    static const bool registered = [] {
        std::atexit([] { sExiting = true; });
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
    void RemoveAll()
    {
        for (auto const& entry : names)
            RemoveConnection(entry.second);
        names.clear();
    }
    std::map<int, QString> names;
};

thread_local ThreadConnections tConnections;

} // namespace

LocalDBConnections::LocalDBConnections(QString const& path)
    : mPath(path), mSerial(sNextSerial++), mName(QStringLiteral("ks_connection_%1").arg(mSerial))
{
}

LocalDBConnections::~LocalDBConnections()
{
    auto found = tConnections.names.find(mSerial);
    if (found == tConnections.names.end())
        return;
    RemoveConnection(found->second);
    tConnections.names.erase(found);
}

void LocalDBConnections::ReleaseThisThread()
{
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
    tConnections.names.emplace(mSerial, name);
    database.setDatabaseName(mPath);
    database.setConnectOptions(QString::fromLatin1(kConnectOptions));
    database.open();
    if (created != nullptr)
        *created = true;
    return database;
}

} // namespace lxe
