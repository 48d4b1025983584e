// The sync thread: it starts at once, keeps the GUI thread free, reports the
// connection on the GUI thread and stops promptly whatever the server does.

#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "AllocationFailure.h"
#include "CloudSyncTestUtil.h"
#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"
#include "SmallVolume.h"

#include <QFile>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using namespace cloud_test;
using ks::test::Fault;

// One connection as its owner holds it: the cache, the thread and what reached the GUI thread.
struct Connection {
    // The cache in a folder of its own unless a path is given.
    Connection(const QString& url, const lxe::CloudSyncOptions& options, const QString& path = QString())
        : db(std::make_shared<lxe::LocalFixtureDB>(path.isEmpty() ? folder.Path() : path)),
          thread(std::make_unique<lxe::CloudSyncThread>(nullptr, url, db, options))
    {
        Watch();
    }
    // A cache that another connection shares.
    Connection(const QString& url, const lxe::CloudSyncOptions& options,
               std::shared_ptr<lxe::LocalFixtureDB> cache)
        : db(std::move(cache)), thread(std::make_unique<lxe::CloudSyncThread>(nullptr, url, db, options))
    {
        Watch();
    }
    void Watch()
    {
        QObject::connect(thread.get(), &lxe::CloudSyncThread::InSync, &receiver, [this] {
            offGuiThread += QThread::currentThread() != QCoreApplication::instance()->thread();
            ++inSync;
        });
        QObject::connect(
            thread.get(), &lxe::CloudSyncThread::ConnectionWatch, &receiver, [this](bool connected) {
                offGuiThread += QThread::currentThread() != QCoreApplication::instance()->thread();
                watch.push_back(connected);
            });
        QObject::connect(thread.get(), &lxe::CloudSyncThread::SyncMessage, &receiver, [this](const QString& text) {
            offGuiThread += QThread::currentThread() != QCoreApplication::instance()->thread();
            messages.push_back(text);
        });
    }
    ~Connection() { Stop(); }

    void Stop()
    {
        if (!thread)
            return;
        thread->Stop();
        thread.reset();
    }

    // A receiver on the GUI thread, as the connection's owner is.
    QObject receiver;
    localdb_test::CacheFolder folder;
    std::shared_ptr<lxe::LocalFixtureDB> db;
    std::unique_ptr<lxe::CloudSyncThread> thread;
    int inSync = 0;
    int offGuiThread = 0;
    std::vector<bool> watch;
    std::vector<QString> messages;
};

class CloudSyncThreadTest : public ::testing::Test {
protected:
    void SetUp() override { localdb_test::EnsureCoreApplication(); }
};

// Counts Qt's warnings that a database connection was removed while still in
// use, whichever thread removed it.
class InUseWarnings {
public:
    InUseWarnings()
    {
        sCount = 0;
        sPrevious = qInstallMessageHandler(&Handle);
    }
    ~InUseWarnings() { qInstallMessageHandler(sPrevious); }
    InUseWarnings(const InUseWarnings&) = delete;
    InUseWarnings& operator=(const InUseWarnings&) = delete;
    int Count() const { return sCount; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(QLatin1String("is still in use")))
            ++sCount;
        if (sPrevious != nullptr)
            sPrevious(type, context, text);
    }
    static inline std::atomic<int> sCount{0};
    static inline QtMessageHandler sPrevious = nullptr;
};

TEST_F(CloudSyncThreadTest, FirstCycleStartsAtOnceAndSignalsArriveOnTheGuiThread)
{
    LoopbackServer loopback;
    Populate(loopback.model, 3, 2, 30);
    lxe::CloudSyncOptions options = FastOptions();
    // A tick far beyond the wait: the cycle that ends it can only be the first one.
    options.intervalMs = 600000;
    Connection connection(loopback.server.BaseUrl(), options);
    connection.thread->start();
    ASSERT_TRUE(WaitFor([&connection] { return connection.inSync > 0; }, 60000)) << "before the first tick";
    EXPECT_EQ(loopback.server.Log().front().path, "/index.php/manufacturer/version");
    EXPECT_EQ(connection.offGuiThread, 0);
    EXPECT_EQ(connection.watch.front(), true);
    connection.Stop();
    EXPECT_EQ(CacheContent(connection.folder.Path()), ServerContent(loopback.model));
}

TEST_F(CloudSyncThreadTest, StoppingUnderAStallIsPromptAndDeliversNothingAfter)
{
    LoopbackServer loopback;
    loopback.server.AddFault("/index.php/manufacturer/version", Fault::NoAnswer(), 0, -1);
    lxe::CloudSyncOptions options = FastOptions();
    // Far beyond the bound below: a stop that waited for the request would pass it.
    options.request.timeoutMs = 600000;
    Connection connection(loopback.server.BaseUrl(), options);
    connection.thread->start();
    ASSERT_TRUE(WaitFor([&loopback] { return !loopback.server.Log().empty(); }, 60000));
    QElapsedTimer clock;
    clock.start();
    connection.Stop();
    EXPECT_LT(clock.elapsed(), 60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(connection.inSync, 0);
    EXPECT_TRUE(connection.watch.empty());
}

TEST_F(CloudSyncThreadTest, UnreachableServerIsReportedDownAtEveryTick)
{
    QString url;
    {
        LoopbackServer gone;
        url = gone.server.BaseUrl();
    }
    lxe::CloudSyncOptions options = FastOptions();
    options.intervalMs = 50;
    Connection connection(url, options);
    connection.thread->start();
    EXPECT_TRUE(WaitFor([&connection] { return connection.watch.size() >= 3; }, 10000));
    connection.Stop();
    EXPECT_EQ(std::count(connection.watch.begin(), connection.watch.end(), true), 0);
    EXPECT_EQ(connection.offGuiThread, 0);
}

// A fixture put off reaches the user on the GUI thread, and does not keep the
// in-sync signal back. It is told once a run: the cache file deleted while
// the program runs is filled again, the fixture put off again, untold.
TEST_F(CloudSyncThreadTest, ADeferredFixtureIsReportedOnTheGuiThreadOnceARun)
{
    LoopbackServer loopback;
    Populate(loopback.model, 2, 1, 4);
    ks::test::FixtureServerModel::Fixture orphan = loopback.model.LiveFixtures().front();
    orphan.guid = QStringLiteral("{8D1C2B3A-0000-4000-8000-00000000AB12}");
    orphan.name = QStringLiteral("Orphan");
    orphan.manufacturerId = 3;
    loopback.model.AddFixture(orphan);
    Connection connection(loopback.server.BaseUrl(), FastOptions());
    const QString path = connection.folder.Path();
    connection.thread->start();
    ASSERT_TRUE(
        WaitFor([&connection] { return connection.inSync > 0 && !connection.messages.empty(); }, 60000));
    ASSERT_EQ(connection.messages.size(), 1u);
    EXPECT_TRUE(connection.messages[0].contains(QStringLiteral("Orphan"))) << connection.messages[0].toStdString();

    for (const char* companion : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(companion));
    const auto deferredAgain = [&] {
        return QFile::exists(path)
            && CacheContent(path) == Without(ServerContent(loopback.model), {orphan.guid})
            && localdb_test::Probe(path).Number(QStringLiteral("select count(*) from deferred")) == 1;
    };
    ASSERT_TRUE(WaitFor(deferredAgain, 60000));
    const int inSync = connection.inSync;
    ASSERT_TRUE(WaitFor([&] { return connection.inSync > inSync; }, 60000));
    connection.Stop();
    EXPECT_EQ(connection.messages.size(), 1u);
    EXPECT_EQ(connection.offGuiThread, 0);
}

// Two servers, two threads, two caches; the GUI thread reads both caches meanwhile.
TEST_F(CloudSyncThreadTest, TwoConnectionsRunIndependently)
{
    LoopbackServer selected;
    LoopbackServer production;
    Populate(selected.model, 4, 3, 60);
    Populate(production.model, 7, 2, 90);
    Connection first(selected.server.BaseUrl(), FastOptions());
    Connection second(production.server.BaseUrl(), FastOptions());
    first.thread->start();
    second.thread->start();
    size_t seen = 0;
    const bool converged = WaitFor(
        [&] {
            seen = std::max(seen, first.db->GetIndex().size() + second.db->GetManufacturerIndex().size());
            return first.inSync > 0 && second.inSync > 0;
        },
        60000);
    EXPECT_TRUE(converged);
    EXPECT_GT(seen, 0u);
    first.Stop();
    second.Stop();
    EXPECT_EQ(CacheContent(first.folder.Path()), ServerContent(selected.model));
    EXPECT_EQ(CacheContent(second.folder.Path()), ServerContent(production.model));
    EXPECT_EQ(first.offGuiThread + second.offGuiThread, 0);
}


// The cache's content once it is equal to the server's, read the way a
// restart reads it; never makes a file where none is.
bool CacheEqualsServer(const QString& path, const ks::test::FixtureServerModel& model)
{
    return QFile::exists(path) && CacheContent(path) == ServerContent(model);
}

int ModesOf(const ks::test::FixtureServerModel& model)
{
    int modes = 0;
    for (const auto& fixture : model.LiveFixtures())
        modes += fixture.numModes;
    return modes;
}

// The user deletes the cache file while the program runs, while a sync runs
// or between two (a new connection to the server): the sync lets it go, makes
// a new one and fetches everything again, with the changes made meanwhile;
// the library shows it without a restart. Each connection to a file is
// closed before it is removed: Qt warns of none still in use.
TEST_F(CloudSyncThreadTest, ACacheFileDeletedMidRunIsMadeAnewAndFetchedAgain)
{
    for (const bool between : {false, true}) {
        SCOPED_TRACE(between ? "between two syncs" : "while a sync runs");
        const InUseWarnings warnings;
        LoopbackServer loopback;
        Populate(loopback.model, 3, 2, 40);
        Connection connection(loopback.server.BaseUrl(), FastOptions());
        const QString path = connection.folder.Path();
        connection.thread->start();
        ASSERT_TRUE(WaitFor([&] { return CacheEqualsServer(path, loopback.model); }, 60000));
        if (between)
            connection.thread->Stop();
        for (const char* companion : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(companion));
        std::mt19937 random(5);
        for (int change = 0; change < 10; ++change)
            RandomChange(loopback.model, random);
        if (between) {
            connection.thread = std::make_unique<lxe::CloudSyncThread>(
                nullptr, loopback.server.BaseUrl(), connection.db, FastOptions());
            connection.thread->start();
        }
        EXPECT_TRUE(WaitFor([&] { return CacheEqualsServer(path, loopback.model); }, 60000));
        EXPECT_TRUE(
            WaitFor([&] { return int(connection.db->GetIndex().size()) == ModesOf(loopback.model); }, 60000));
        connection.Stop();
        EXPECT_EQ(std::count(connection.watch.begin(), connection.watch.end(), false), 0);
        EXPECT_EQ(CacheContent(path), ServerContent(loopback.model)) << "after a restart";
        connection.db.reset();
        EXPECT_EQ(warnings.Count(), 0);
    }
}

// Memory runs short on the sync thread as it builds its logic anew for a
// cache file deleted while it syncs: nothing leaves through the thread's
// event loop, and a later tick builds the logic, which fetches the new file
// whole.
TEST_F(CloudSyncThreadTest, AShortageWhileTheLogicIsBuiltAnewIsOvercomeAtALaterTick)
{
    if (!ks::test::kCanFailAllocations)
        GTEST_SKIP() << "the AddressSanitizer build runs it";
    LoopbackServer loopback;
    Populate(loopback.model, 3, 2, 40);
    Connection connection(loopback.server.BaseUrl(), FastOptions());
    const QString path = connection.folder.Path();
    std::atomic<bool> deleted{false};
    // On the sync thread, whose allocations the shortage hits.
    QObject::connect(
        connection.thread.get(),
        &lxe::CloudSyncThread::InSync,
        connection.thread.get(),
        [&] {
            if (deleted.exchange(true))
                return;
            for (const char* companion : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(companion));
            ks::test::FailNextAllocationOf(sizeof(lxe::CloudSyncLogic));
        },
        Qt::DirectConnection);
    connection.thread->start();
    ASSERT_TRUE(WaitFor([&] { return deleted.load(); }, 60000));
    std::mt19937 random(7);
    for (int change = 0; change < 5; ++change)
        RandomChange(loopback.model, random);
    EXPECT_TRUE(WaitFor(
        [&] { return ks::test::AllocationFailed() && CacheEqualsServer(path, loopback.model); }, 60000));
    connection.Stop();
    EXPECT_EQ(std::count(connection.watch.begin(), connection.watch.end(), false), 0);
    EXPECT_EQ(CacheContent(path), ServerContent(loopback.model)) << "after a restart";
}

// Two libraries of one host share one cache (aliased server addresses),
// written by two sync threads, started at once.
struct SharedCache {
    SharedCache(const LoopbackServer& loopback, const QString& path)
    {
        const QString url = loopback.server.BaseUrl();
        auto cache = std::make_shared<lxe::LocalFixtureDB>(path);
        first = std::make_unique<Connection>(url, FastOptions(), cache);
        second = std::make_unique<Connection>(
            QString(url).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
            FastOptions(),
            cache);
        first->thread->start();
        second->thread->start();
    }
    void Stop()
    {
        first->Stop();
        second->Stop();
    }
    int InSync() const { return first->inSync + second->inSync; }

    std::unique_ptr<Connection> first;
    std::unique_ptr<Connection> second;
};

// Libraries of one host share one cache (aliased server addresses), written
// by two sync threads. The user deletes the file at random moments while they
// sync 1,200 fixtures: whichever thread lets it go, neither stores what it
// fetched from the old file's position into the new file, and both start
// again from the new file's. The cache ends equal to the server, also as a
// restart reads it and syncs on from it.
// Its own suite, which runs beside the others: it takes minutes.
class CloudSyncSharedCacheThreadTest : public CloudSyncThreadTest {};

TEST_F(CloudSyncSharedCacheThreadTest, TwoThreadsSharingACacheDeletedAtRandomMomentsConverge)
{
    // Each round syncs the library two to three times over; under
    // ThreadSanitizer, which costs several times more, a few rounds look for
    // races, the AddressSanitizer build runs them all.
#ifdef __SANITIZE_THREAD__
    constexpr int kRounds = 3;
#else
    constexpr int kRounds = 20;
#endif
    std::mt19937 random(1200);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LoopbackServer loopback;
        Populate(loopback.model, 30, 5, 1200);
        localdb_test::CacheFolder folder(localdb_test::CacheFolder::kMemory);
        const QString path = folder.Path();
        // Deleted as the server answers these fixture batches, of either thread.
        std::set<int> deleteAt;
        const int deletions = std::uniform_int_distribution<int>(1, 2)(random);
        while (static_cast<int>(deleteAt.size()) < deletions)
            deleteAt.insert(std::uniform_int_distribution<int>(1, 60)(random));
        std::atomic<int> batches{0};
        std::atomic<int> deleted{0};
        loopback.SetHook([&](ks::test::HttpRequest& request) {
            if (request.path != "/index.php/fixture/get" || deleteAt.count(++batches) == 0)
                return;
            for (const char* companion : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(companion));
            ++deleted;
        });
        SharedCache shared(loopback, path);
        int checked = -1;
        const bool converged = WaitFor(
            [&] {
                const int inSync = shared.InSync();
                if (deleted < deletions || inSync == checked)
                    return false;
                checked = inSync;
                return CacheEqualsServer(path, loopback.model);
            },
            240000);
        shared.Stop();
        loopback.SetHook(nullptr);
        ASSERT_TRUE(converged) << deleted << " of " << deletions << " deletions";
        EXPECT_EQ(CacheContent(path), ServerContent(loopback.model)) << "as a restart reads it";

        loopback.model.AddFixture(loopback.model.LiveFixtures().front());
        Connection restarted(loopback.server.BaseUrl(), FastOptions(), path);
        restarted.thread->start();
        EXPECT_TRUE(WaitFor([&] { return restarted.inSync > 0; }, 60000));
        restarted.Stop();
        EXPECT_EQ(CacheContent(path), ServerContent(loopback.model)) << "after a restart";
    }
}

// Libraries of one host share one cache, written by two sync threads, which
// fill it at once from the server: a batch that meets the other thread's
// waits for it, so the user hears of no failing cache; the record that both
// put off is told once.
TEST_F(CloudSyncSharedCacheThreadTest, TwoThreadsFillingOneCacheTellOnceAndOnlyWhatWaits)
{
    LoopbackServer loopback;
    Populate(loopback.model, 30, 5, 600);
    auto orphan = SmallFixture(QStringLiteral("Orphan"), StoredDefinition(1));
    orphan.manufacturerId = 31;
    loopback.model.AddFixture(orphan);
    for (int i = 0; i < 30; ++i)
        loopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
    localdb_test::CacheFolder folder(localdb_test::CacheFolder::kMemory);
    const QString path = folder.Path();
    SharedCache shared(loopback, path);
    ASSERT_TRUE(WaitFor(
        [&] {
            return shared.first->inSync > 0 && shared.second->inSync > 0
                && CacheContent(path) == Without(ServerContent(loopback.model), {orphan.guid});
        },
        240000));
    const int inSync = shared.InSync();
    ASSERT_TRUE(WaitFor([&] { return shared.InSync() >= inSync + 6; }, 60000));
    shared.Stop();
    std::vector<QString> messages = shared.first->messages;
    messages.insert(messages.end(), shared.second->messages.begin(), shared.second->messages.end());
    ASSERT_EQ(messages.size(), 1u) << messages.back().toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("1 fixture record put off: \"Orphan\"")))
        << messages[0].toStdString();
}

// The disk fills while the cache's log grows; the sync holds its position
// until the user frees room, then the cache ends equal to the server.
TEST_F(CloudSyncThreadTest, AFullDiskHoldsTheSyncUntilRoomIsFreed)
{
    localdb_test::SmallVolume volume(4 * 1024 * 1024);
    if (!volume.Mounted())
        GTEST_SKIP() << "no right to mount a small volume";
    LoopbackServer loopback;
    Populate(loopback.model, 3, 2, 400);
    const QString path = volume.Path("kscloud.db");
    Connection connection(loopback.server.BaseUrl(), FastOptions(), path);
    ASSERT_TRUE(volume.Fill(256 * 1024));
    connection.thread->start();
    // Held: one position asked for again and again.
    const auto held = [&loopback] {
        std::map<QString, int> asked;
        for (const ks::test::HttpRequest& request : loopback.server.Log()) {
            if (request.path == "/index.php/fixture/get" && ++asked[request.Param(QStringLiteral("version"))] >= 4)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(held, 60000));
    EXPECT_NE(CacheContent(path), ServerContent(loopback.model));
    volume.FreeRoom();
    EXPECT_TRUE(WaitFor([&] { return CacheEqualsServer(path, loopback.model); }, 60000));
    connection.Stop();
    EXPECT_EQ(CacheContent(path), ServerContent(loopback.model)) << "after a restart";
}

} // namespace

namespace {

// With the Qt libraries' own accesses silenced, a race in our code beside the
// sync thread must still be reported: a counter written on the sync thread and
// read on the GUI thread without a lock.
[[noreturn]] void ShareACounterWithTheSyncThread()
{
    LoopbackServer loopback;
    Populate(loopback.model, 1, 1, 1);
    lxe::CloudSyncOptions options = FastOptions();
    options.intervalMs = 1;
    Connection connection(loopback.server.BaseUrl(), options);
    int unguarded = 0;
    QObject::connect(
        connection.thread.get(),
        &lxe::CloudSyncThread::InSync,
        connection.thread.get(),
        [&unguarded] { ++unguarded; },
        Qt::DirectConnection);
    connection.thread->start();
    WaitFor([&unguarded] { return unguarded > 20; }, 20000);
    std::exit(0);
}

TEST(CloudSyncThreadDeathTest, RaceBesideTheSyncThreadIsReported)
{
#ifndef __SANITIZE_THREAD__
    GTEST_SKIP() << "only the ThreadSanitizer build can tell";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        ShareACounterWithTheSyncThread(), ::testing::ExitedWithCode(66), "ThreadSanitizer: data race");
}

} // namespace
