// The prebuilt cache download: whatever the server or the network does, the
// target path ends up holding a valid cache database or nothing, no partial
// file stays behind, and downloaded() comes exactly once.

#include "KSFixtureLib/FileDownloader.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/PrebuiltCacheCheck.h"

#include "CloudTestUtil.h"
#include "Support/TestPki.h"
#include "UploadTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;
using ks::test::HttpResponse;

// A cache file's bytes after the statement (if any) has run on it.
QByteArray CacheBytes(const char* statement = nullptr)
{
    // Builds a cache with one manufacturer and one fixture, and closes it by leaving the inner
    // scope. The probe then opens it again to run the optional statement.
    localdb_test::CacheFolder folder;
    {
        lxe::LocalFixtureDB db(folder.Path());
        const auto fixtureClass =
            upload_test::MakeUploadClass(QStringLiteral("Spot"), QStringLiteral("Maker"));
        db.AppendManufacturer(1, CAF::String("Maker"));
        db.AddFixture(localdb_test::RowOf(*fixtureClass, 1, 1));
    }
    {
        localdb_test::Probe probe(folder.Path());
        if (statement != nullptr) {
            EXPECT_TRUE(probe.Exec(QString::fromLatin1(statement))) << statement;
        }
        // A truncating checkpoint folds SQLite's write-ahead log into the main file. Without it,
        // the bytes read below could lack the newest pages, which would still sit in the -wal
        // companion.
        probe.Exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    }
    QFile file(folder.Path());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class FileDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { localdb_test::EnsureCoreApplication(); }

    // Made once: every body is a cache file built on the spot.
    static const std::map<QByteArray, QByteArray>& Bodies()
    {
        // The cache files are built once per test program through this static, not once per test.
        static const std::map<QByteArray, QByteArray> bodies = [] {
            // Every other body is a variant that the downloader has to refuse: empty, an HTML
            // page, a cache with an added trigger, view or table, one whose schema_version is 3,
            // and the valid cache cut to half its bytes.
            const QByteArray valid = CacheBytes();
            return std::map<QByteArray, QByteArray>{
                {"/Schema2/kscloud.db", valid},
                {"/empty", QByteArray()},
                {"/html", "<html><body>Service unavailable</body></html>"},
                {"/trigger",
                 CacheBytes("create trigger t after insert on manufacturer begin delete from fixture; end")},
                {"/view", CacheBytes("create view v as select * from fixture")},
                {"/extra", CacheBytes("create table extra (x int)")},
                {"/schema3", CacheBytes("update globals set schema_version = 3")},
                {"/truncated", valid.left(valid.size() / 2)}};
        }();
        return bodies;
    }

    HttpResponse Handle(const HttpRequest& request) const
    {
        HttpResponse response;
        // The case table expects this path to install nothing, so getting the valid body after the
        // 302 still counts as failure.
        if (request.path == "/redirect") {
            response.status = 302;
            response.headers.emplace_back("Location", "/Schema2/kscloud.db");
            return response;
        }
        const auto body = Bodies().find(request.path);
        // Paths missing from the map, such as /missing, get a 404 with an empty body.
        if (body == Bodies().end())
            response.status = 404;
        else
            response.body = body->second;
        return response;
    }

    // Runs one download; the target is a file in the test's folder.
    bool Download(const QString& url, lxe::FileDownloader* downloader)
    {
        lxe::FileDownloader& used = *downloader;
        int ends = 0;
        // Counts downloaded signals, so a second emission is caught by the check below.
        QObject::connect(&used, &lxe::FileDownloader::downloaded, [&ends] { ++ends; });
        used.download(url, Target());
        EXPECT_TRUE(WaitFor([&ends] { return ends > 0; }, 10000));
        // A short extra wait gives a late second downloaded signal time to arrive before the count
        // is checked.
        WaitFor([] { return false; }, 50);
        EXPECT_EQ(ends, 1);
        // The .part file is where the download is staged; it must be gone whatever the outcome.
        EXPECT_FALSE(QFile::exists(Target() + ".part"));
        return used.Succeeded();
    }

    QString Target() const { return mFolder.Path(); }
    bool TargetIsValidCache() const { return QFile::exists(Target()) && lxe::IsValidPrebuiltCache(Target()); }

    localdb_test::CacheFolder mFolder;
};

TEST_F(FileDownloaderTest, OnlyAValidCacheReachesTheTarget)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    struct Case {
        const char* path;
        bool installed;
    };
    const Case cases[] = {{"/Schema2/kscloud.db", true},
                          {"/missing", false},
                          {"/empty", false},
                          {"/html", false},
                          {"/redirect", false},
                          {"/trigger", false},
                          {"/view", false},
                          {"/extra", false},
                          {"/schema3", false},
                          {"/truncated", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Removing the target first lets each case start without a file, so the file installed by
        // the one success cannot make a later case pass.
        QFile::remove(Target());
        lxe::FileDownloader downloader;
        // The test server's certificate comes from the test PKI. Without this client configuration
        // the handshake fails, as the untrusted-certificate case shows.
        downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
        // mid(1) drops the path's leading slash, matching how the other tests join BaseUrl with a
        // path.
        EXPECT_EQ(Download(server.BaseUrl() + QString::fromLatin1(c.path).mid(1), &downloader), c.installed);
        EXPECT_EQ(QFile::exists(Target()), c.installed);
        if (c.installed) {
            EXPECT_TRUE(TargetIsValidCache());
            lxe::LocalFixtureDB db(Target());
            // The installed file must open as a store that lists the single fixture CacheBytes put
            // in.
            EXPECT_EQ(db.GetFixturesClassIds().size(), 1u);
        }
    }
}

TEST_F(FileDownloaderTest, NetworkFailuresLeaveNoFile)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    {
        SCOPED_TRACE("untrusted certificate");
        lxe::FileDownloader downloader;
        // No SSL configuration is set here, so the server's test certificate is not trusted.
        EXPECT_FALSE(Download(server.BaseUrl() + "Schema2/kscloud.db", &downloader));
        EXPECT_FALSE(QFile::exists(Target()));
    }
    {
        SCOPED_TRACE("refused connection");
        // Listening and then closing gives a local port with nothing behind it, so the connect is
        // refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        lxe::FileDownloader downloader;
        downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
        EXPECT_FALSE(
            Download(QStringLiteral("https://127.0.0.1:%1/Schema2/kscloud.db").arg(port), &downloader));
        EXPECT_FALSE(QFile::exists(Target()));
    }
    {
        SCOPED_TRACE("cut mid-body");
        // The server closes the connection part-way through the body, and the truncated transfer
        // must not be installed.
        server.AddFault("/Schema2/kscloud.db", Fault::CloseMidBody());
        lxe::FileDownloader downloader;
        downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
        EXPECT_FALSE(Download(server.BaseUrl() + "Schema2/kscloud.db", &downloader));
        EXPECT_FALSE(QFile::exists(Target()));
    }
}

TEST_F(FileDownloaderTest, AnOversizeBodyIsRefused)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    lxe::FileDownloader downloader;
    downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
    // The cap is one byte under the valid body's size, so the cap is the only reason to refuse it.
    downloader.SetMaxBytes(Bodies().at("/Schema2/kscloud.db").size() - 1);
    EXPECT_FALSE(Download(server.BaseUrl() + "Schema2/kscloud.db", &downloader));
    EXPECT_FALSE(QFile::exists(Target()));
}

TEST_F(FileDownloaderTest, CancellingRemovesThePartialFile)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    // The server never answers, so the cancel finds the download still running.
    server.AddFault("/Schema2/kscloud.db", Fault::NoAnswer());
    lxe::FileDownloader downloader;
    downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
    int ends = 0;
    QObject::connect(&downloader, &lxe::FileDownloader::downloaded, [&ends] { ++ends; });
    downloader.download(server.BaseUrl() + "Schema2/kscloud.db", Target());
    // Once the server has logged the request, the test expects the .part staging file to exist.
    ASSERT_TRUE(WaitFor([&server] { return !server.Log().empty(); }, 5000));
    EXPECT_TRUE(QFile::exists(Target() + ".part"));
    downloader.cancel();
    WaitFor([] { return false; }, 50);
    // A cancel still ends with exactly one downloaded signal, and that signal reports failure.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(downloader.Succeeded());
    EXPECT_FALSE(QFile::exists(Target()));
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

TEST_F(FileDownloaderTest, DestroyingARunningDownloadLeavesNoFile)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    server.AddFault("/Schema2/kscloud.db", Fault::NoAnswer());
    int ends = 0;
    {
        lxe::FileDownloader downloader;
        downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
        QObject::connect(&downloader, &lxe::FileDownloader::downloaded, [&ends] { ++ends; });
        downloader.download(server.BaseUrl() + "Schema2/kscloud.db", Target());
        ASSERT_TRUE(WaitFor([&server] { return !server.Log().empty(); }, 5000));
    }
    WaitFor([] { return false; }, 50);
    // Unlike cancel, destroying the downloader ends it without any downloaded signal.
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(QFile::exists(Target()));
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

TEST_F(FileDownloaderTest, AFileAlreadyThereIsKept)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    // A file already at the target must not be overwritten, and the server must not even be
    // contacted, as the empty log checks below.
    QFile existing(Target());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    lxe::FileDownloader downloader;
    downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
    EXPECT_FALSE(Download(server.BaseUrl() + "Schema2/kscloud.db", &downloader));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "kept");
    EXPECT_TRUE(server.Log().empty());
}

// Counts Qt's warning that a reply was ended twice, which it prints when a
// reply that has already failed is aborted.
class EndedTwiceWarnings {
public:
    EndedTwiceWarnings()
    {
        sCount = 0;
        // The previous handler is kept and still called, so other messages are not lost. The
        // static fields let the plain function pointer reach the count.
        sPrevious = qInstallMessageHandler(&Handle);
    }
    ~EndedTwiceWarnings() { qInstallMessageHandler(sPrevious); }
    EndedTwiceWarnings(const EndedTwiceWarnings&) = delete;
    EndedTwiceWarnings& operator=(const EndedTwiceWarnings&) = delete;
    int Count() const { return sCount; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(QLatin1String("must only be called once")))
            ++sCount;
        if (sPrevious != nullptr)
            sPrevious(type, context, text);
    }
    // Atomic because Qt may call a message handler from any thread.
    static inline std::atomic<int> sCount{0};
    static inline QtMessageHandler sPrevious = nullptr;
};

// A download refused on its status (a server's page of an HTTP error) or its
// size, or ended by the downloader's end (the program's ending) after its
// reply failed, ends that reply once: Qt has nothing to warn of on the
// user's console.
TEST_F(FileDownloaderTest, ARefusedOrEndedDownloadEndsItsReplyOnce)
{
    struct Case {
        const char* name;
        int status;
        qint64 maxBytes;
        // The downloader is destroyed once the server has answered.
        bool destroyed;
    };
    // The 2000 filler bytes make the page big enough that half its size is a cap the body clearly
    // exceeds.
    const QByteArray page = "<html><body>" + QByteArray(2000, 'x') + "</body></html>";
    const Case cases[] = {
        {"not found", 404, lxe::FileDownloader::kDefaultMaxBytes, false},
        {"server error", 500, lxe::FileDownloader::kDefaultMaxBytes, false},
        {"over the size cap", 200, page.size() / 2, false},
        {"not found, then destroyed", 404, lxe::FileDownloader::kDefaultMaxBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every request gets the case's status and the page, whatever its path.
        ks::test::HttpsTestServer server([&c, &page](const HttpRequest&) {
            HttpResponse response;
            response.status = c.status;
            response.body = page;
            return response;
        });
        // Installed before the downloader is created, so a warning printed while the downloader is
        // destroyed is counted too.
        EndedTwiceWarnings warnings;
        {
            lxe::FileDownloader downloader;
            downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
            downloader.SetMaxBytes(c.maxBytes);
            if (c.destroyed) {
                downloader.download(server.BaseUrl() + "Schema2/kscloud.db", Target());
                ASSERT_TRUE(WaitFor(
                    [&server] {
                        const auto log = server.Log();
                        // Waiting until the log shows the answer was sent means the downloader is
                        // destroyed after its reply has failed on the 404.
                        return !log.empty() && log.front().answeredMs >= 0;
                    },
                    10000));
            } else {
                EXPECT_FALSE(Download(server.BaseUrl() + "Schema2/kscloud.db", &downloader));
            }
        }
        // This wait is longer than the others, giving a late second end of the reply time to print
        // its warning.
        WaitFor([] { return false; }, 200);
        EXPECT_EQ(warnings.Count(), 0);
        EXPECT_FALSE(QFile::exists(Target()));
        EXPECT_FALSE(QFile::exists(Target() + ".part"));
    }
}

// A crash leaves the cache's log beside it, and the user may delete the cache
// file alone: the downloaded cache put in its place must not take the old log over.
TEST_F(FileDownloaderTest, ALogLeftBesideADeletedCacheIsNotTakenOver)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    // The -wal file is SQLite's write-ahead log, kept beside the database file.
    const QString log = Target() + "-wal";
    {
        localdb_test::Probe old(Target());
        ASSERT_TRUE(old.Exec(QStringLiteral("pragma journal_mode=wal")));
        // With automatic checkpoints off, the new table stays in the log and never reaches the
        // main file.
        ASSERT_TRUE(old.Exec(QStringLiteral("pragma wal_autocheckpoint=0")));
        ASSERT_TRUE(old.Exec(QStringLiteral("create table leftover (x int)")));
        // The log is copied while the connection is still open, because closing SQLite's last
        // connection normally checkpoints the log and deletes it.
        ASSERT_TRUE(QFile::copy(log, Target() + ".log"));
    }
    // The cache and its companions are removed, then the saved log is put back alone. This is the
    // state left when a crash is followed by the user deleting only the cache.
    for (const char* companion : {"", "-wal", "-shm"})
        QFile::remove(Target() + companion);
    ASSERT_TRUE(QFile::rename(Target() + ".log", log));

    lxe::FileDownloader downloader;
    downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
    ASSERT_TRUE(Download(server.BaseUrl() + "Schema2/kscloud.db", &downloader));
    localdb_test::Probe cache(Target());
    // The leftover table exists only in the old log, so finding it would mean the log was replayed
    // into the new cache.
    EXPECT_EQ(cache.Number(QStringLiteral("select count(*) from sqlite_master where name = 'leftover'")), 0);
    // The new cache must still hold the one fixture the valid body carries.
    EXPECT_EQ(cache.Number(QStringLiteral("select count(*) from fixture")), 1);
}

// Holds the pool's only thread until opened. Reached without captures, so
// nothing passes through the pool's own (unseen) hand-over.
class PoolGate {
public:
    static PoolGate& Get()
    {
        // A function-local static, so the pool task can reach it without capturing anything.
        static PoolGate gate;
        return gate;
    }
    void Set(bool open)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mOpen = open;
        mChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // The predicate handles spurious wakeups, and also a Set(true) that comes before Wait.
        mChanged.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = true;
};

// The check of the body runs on a pool thread: holding the pool keeps it
// pending, so a cancel or the end of the downloader meets a check still running.
class FileDownloaderThreadTest : public FileDownloaderTest {
protected:
    void SetUp() override
    {
        FileDownloaderTest::SetUp();
        // The count is saved and restored in TearDown, because the global pool is shared by every
        // test.
        mThreads = QThreadPool::globalInstance()->maxThreadCount();
        // With one thread, the blocking task below takes that thread, so the downloader's check
        // queues behind it.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        PoolGate::Get().Set(false);
        // Started after the gate is closed, so the task blocks at once.
        QThreadPool::globalInstance()->start([] { PoolGate::Get().Wait(); });
    }
    void TearDown() override
    {
        // The gate is opened before the count is restored, so the blocking task and any queued
        // check can finish; waitForDone then joins them.
        Release();
        QThreadPool::globalInstance()->setMaxThreadCount(mThreads);
    }
    void Release()
    {
        PoolGate::Get().Set(true);
        QThreadPool::globalInstance()->waitForDone();
        // Gives signals queued by the check's answer time to be delivered by the event loop.
        WaitFor([] { return false; }, 50);
    }

    // Starts the download and waits until its body is being checked.
    void DownloadUntilChecking(ks::test::HttpsTestServer& server, lxe::FileDownloader& downloader, int& ends)
    {
        downloader.SetSslConfiguration(ks::test::TestPki::Get().ClientConfiguration());
        QObject::connect(&downloader, &lxe::FileDownloader::downloaded, [&ends] { ++ends; });
        downloader.download(server.BaseUrl() + "Schema2/kscloud.db", Target());
        // IsChecking becoming true means the whole body has arrived and its check is waiting on
        // the held pool.
        ASSERT_TRUE(WaitFor([&downloader] { return downloader.IsChecking(); }, 10000));
        EXPECT_EQ(ends, 0) << "the check goes on while the event loop runs";
    }

private:
    int mThreads = 0;
};

TEST_F(FileDownloaderThreadTest, TheCheckRunsOffTheEventLoopAndItsAnswerInstallsTheFile)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    lxe::FileDownloader downloader;
    int ends = 0;
    DownloadUntilChecking(server, downloader, ends);
    // While the check is held, nothing is installed yet.
    EXPECT_FALSE(QFile::exists(Target()));
    Release();
    EXPECT_TRUE(WaitFor([&ends] { return ends > 0; }, 10000));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(downloader.Succeeded());
    EXPECT_TRUE(TargetIsValidCache());
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

TEST_F(FileDownloaderThreadTest, ACancelDuringTheCheckEndsAtOnceAndItsAnswerIsIgnored)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    lxe::FileDownloader downloader;
    int ends = 0;
    DownloadUntilChecking(server, downloader, ends);
    downloader.cancel();
    // The signal comes as soon as cancel is called, without waiting for the pending check.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
    Release();
    // After the release the check answers, but its answer is ignored: there is no second signal
    // and no install.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(downloader.Succeeded());
    EXPECT_FALSE(QFile::exists(Target()));
}

TEST_F(FileDownloaderThreadTest, ADownloaderDestroyedDuringTheCheckLeavesNoFile)
{
    ks::test::HttpsTestServer server([this](const HttpRequest& request) { return Handle(request); });
    int ends = 0;
    {
        lxe::FileDownloader downloader;
        DownloadUntilChecking(server, downloader, ends);
    }
    // The check runs only after its downloader is gone, and it must neither install a file nor
    // send a signal.
    Release();
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(QFile::exists(Target()));
    EXPECT_FALSE(QFile::exists(Target() + ".part"));
}

} // namespace
