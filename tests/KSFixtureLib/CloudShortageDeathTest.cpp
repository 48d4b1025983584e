// A shortage of memory inside Qt's network code, which runs no cleanup on the
// way out, ends the program with its crash report: neither the upload nor the
// sync takes it for a failure of its own and goes on with a half-built reply
// in its manager, no thread's event loop swallows an exception, and no
// allocation of building and sending a request, failed in turn, ends in a
// crash of another kind.

#include "KSFixtureLib/CloudDBInterface.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/FileDownloader.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"

#include "Base/TsanHandOver.h"

#include "AllocationFailure.h"
#include "CloudTestUtil.h"
#include "UploadTestUtil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace cloud_test;

constexpr char kTerminated[] = "terminate called after throwing an instance of 'std::bad_alloc'";

// Serves the first requests, then runs short of memory inside the next one,
// within Qt's own frames.
class ShortOfMemoryManager : public QNetworkAccessManager {
public:
    explicit ShortOfMemoryManager(int served) : mServed(served) {}

protected:
    QNetworkReply* createRequest(Operation operation, QNetworkRequest const& request,
                                 QIODevice* data) override
    {
        if (mServed-- == 0)
            throw std::bad_alloc();
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    int mServed;
};

// The classes of an upload as Upload Cef hands them over.
class ListSource : public lxe::FixtureUploadSource {
public:
    explicit ListSource(std::vector<COMPtr<lxe::FixtureClass>> classes) : mClasses(std::move(classes)) {}
    COMPtr<IFixtureClass> Next() override
    {
        return mNext < mClasses.size() ? COMPtr<IFixtureClass>(mClasses[mNext++].Get())
                                       : COMPtr<IFixtureClass>();
    }
    unsigned int Remaining() const override { return unsigned(mClasses.size() - mNext); }

private:
    std::vector<COMPtr<lxe::FixtureClass>> mClasses;
    std::size_t mNext = 0;
};

// The request's own part: the first allocation of building a request.
std::size_t RequestAllocation()
{
    const QUrl url(QStringLiteral("https://fixtures.example.com/"));
    return ks::test::AllocationsOf([&url] { QNetworkRequest request(url); }).front();
}

class CloudShortageDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    LoopbackServer mLoopback;
    localdb_test::CacheFolder mFolder;
};

// Upload Cef's transfer and Transfer's, as the first request goes and after a
// reply: before, the shortage was reported as "Transfer stopped, not enough
// memory" and the program went on with the reply half built.
TEST_F(CloudShortageDeathTest, AShortageInsideAnUploadRequestEndsTheProgram)
{
    struct Case {
        char const* name;
        bool fromSource;
        int served;
    };
    const Case cases[] = {
        {"source, first request", true, 0},
        {"source, after a reply", true, 1},
        {"list, after a reply", false, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const auto upload = [&] {
            ShortOfMemoryManager manager(c.served);
            lxe::CloudConnectionOptions options;
            options.upload = FastOptions().request;
            lxe::CloudDB cloud(manager,
                               lxe::FromQString(upload_test::HostOf(mLoopback.server)),
                               CAF::String(),
                               CAF::String(),
                               std::make_shared<lxe::LocalFixtureDB>(mFolder.Path()),
                               nullptr,
                               options);
            upload_test::RecordingLog log;
            cloud.SetMessageLog(&log);
            std::vector<COMPtr<lxe::FixtureClass>> classes;
            for (char const* name : {"Spot", "Wash"})
                classes.push_back(
                    upload_test::MakeUploadClass(QString::fromLatin1(name), QStringLiteral("Maker")));
            bool finished = false;
            QObject::connect(&cloud, &lxe::CloudDB::Finished, [&finished] { finished = true; });
            if (c.fromSource) {
                cloud.AddFixtures(std::make_unique<ListSource>(classes));
            } else {
                utl::InterfaceArray<IFixtureClass> list;
                for (auto const& fixtureClass : classes)
                    list.Add(fixtureClass.Get());
                cloud.AddFixtures(list);
            }
            WaitFor([&finished] { return finished; }, 30000);
        };
        EXPECT_EXIT(upload(), ::testing::KilledBySignal(SIGABRT), kTerminated);
    }
}

// A request of the sync after the first reply: before, the logic took it for
// an unexpected failure of the cycle and went on with the manager.
TEST_F(CloudShortageDeathTest, AShortageInsideASyncRequestEndsTheProgram)
{
    Populate(mLoopback.model, 3, 2, 5);
    const auto sync = [&] {
        ShortOfMemoryManager manager(1);
        lxe::LocalFixtureDB db(mFolder.Path());
        lxe::CloudSyncLogic logic(manager, mLoopback.server.BaseUrl(), &db, FastOptions());
        logic.Sync();
        WaitFor([] { return false; }, 10000);
    };
    EXPECT_EXIT(sync(), ::testing::KilledBySignal(SIGABRT), kTerminated);
}

// Whatever reaches the sync thread's event loop ends the program: before, the
// thread ended there, and the server's sync stayed stopped until a restart.
TEST_F(CloudShortageDeathTest, AnExceptionInTheSyncThreadsEventLoopEndsTheProgram)
{
    const auto throwOnTheSyncThread = [&] {
        lxe::CloudSyncThread thread(nullptr,
                                    mLoopback.server.BaseUrl(),
                                    std::make_shared<lxe::LocalFixtureDB>(mFolder.Path()),
                                    FastOptions());
        struct ShortOfMemory : QObject {
            bool event(QEvent* event) override
            {
                // Qt's hand-over of a posted event is out of ThreadSanitizer's sight.
                KS_TSAN_ACQUIRE(event);
                if (event->type() == QEvent::User)
                    throw std::bad_alloc();
                return QObject::event(event);
            }
        };
        auto* handler = new ShortOfMemory;
        thread.start();
        handler->moveToThread(&thread);
        auto* shortage = new QEvent(QEvent::User);
        KS_TSAN_RELEASE(shortage);
        QCoreApplication::postEvent(handler, shortage);
        WaitFor([&thread] { return thread.isFinished(); }, 30000);
        thread.Stop();
    };
    EXPECT_EXIT(throwOnTheSyncThread(), ::testing::KilledBySignal(SIGABRT), kTerminated);
}

// A shortage while Qt builds a request (its own part, the first allocation of
// building one) ends the program with its report: the sync's request after a
// reply, a transfer's first request and the next one after a reply, the cache
// download's. Before, it crashed in the request's destructor, or was taken
// for a failure of ours: the sync went on, the transfer left the connection
// busy.
TEST_F(CloudShortageDeathTest, AShortageWhileARequestIsBuiltEndsTheProgram)
{
    if (!ks::test::kCanFailAllocations)
        GTEST_SKIP() << "allocations cannot be made to fail under ThreadSanitizer";
    Populate(mLoopback.model, 3, 2, 5);
    const std::size_t request = RequestAllocation();
    const auto transfer = [&](bool afterReply) {
        QNetworkAccessManager manager;
        lxe::CloudConnectionOptions options;
        options.upload = FastOptions().request;
        lxe::CloudDB cloud(manager,
                           lxe::FromQString(upload_test::HostOf(mLoopback.server)),
                           CAF::String("fixture_user"),
                           CAF::String("secret"),
                           std::make_shared<lxe::LocalFixtureDB>(mFolder.Path()),
                           nullptr,
                           options);
        upload_test::RecordingLog log;
        cloud.SetMessageLog(&log);
        utl::InterfaceArray<IFixtureClass> list;
        const auto spot = upload_test::MakeUploadClass(QStringLiteral("Spot"), QStringLiteral("Maker"));
        list.Add(spot.Get());
        bool finished = false;
        QObject::connect(&cloud, &lxe::CloudDB::Finished, [&finished] { finished = true; });
        // The manager tells of a finished reply before the reply's own receivers hear of it.
        QObject::connect(&manager, &QNetworkAccessManager::finished, [&] {
            if (afterReply)
                ks::test::FailNextAllocationOf(request);
        });
        if (!afterReply)
            ks::test::FailNextAllocationOf(request);
        cloud.AddFixtures(list);
        WaitFor([&finished] { return finished; }, 30000);
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"sync, after a reply",
         [&] {
             QNetworkAccessManager manager;
             lxe::LocalFixtureDB db(mFolder.Path());
             lxe::CloudSyncLogic logic(manager, mLoopback.server.BaseUrl(), &db, FastOptions());
             // Told as the first reply is read, before the next request is built.
             QObject::connect(&logic, &lxe::CloudSyncLogic::ConnectionWatch, [request] {
                 ks::test::FailNextAllocationOf(request);
             });
             logic.Sync();
             WaitFor([] { return false; }, 10000);
         }},
        {"transfer, first request", [&] { transfer(false); }},
        {"transfer, after a reply", [&] { transfer(true); }},
        {"download",
         [&] {
             lxe::FileDownloader downloader;
             ks::test::FailNextAllocationOf(request);
             downloader.download(mLoopback.server.BaseUrl() + "Schema2/kscloud.db", mFolder.Path());
             WaitFor([] { return false; }, 10000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.run(), ::testing::KilledBySignal(SIGABRT), kTerminated);
    }
}

// ---- every allocation of building a request, one child each

constexpr char kStretchEnded[] = "Qt's work ended short of allocation";
// How a child ends that failed no allocation of Qt's work: it was past the last.
constexpr int kPastTheRequest = 42;

// The first request of a path, sent as the product sends it, with its
// defaults; no server is needed, as the request is built and handed over
// before any connection is made.
struct RequestPath {
    const char* name;
    // Prepares the path with its files in the folder, arms the failure and
    // sends the request.
    std::function<void(const localdb_test::CacheFolder& folder, const std::function<void()>& arm)> send;
};

const RequestPath kRequestPaths[] = {
    {"sync",
     [](const localdb_test::CacheFolder& folder, const std::function<void()>& arm) {
         QNetworkAccessManager manager;
         lxe::LocalFixtureDB db(folder.Path("sync.db"));
         lxe::CloudSyncLogic logic(
             manager, QStringLiteral("https://127.0.0.1:9/"), &db, lxe::CloudSyncOptions());
         arm();
         logic.Sync();
     }},
    {"transfer",
     [](const localdb_test::CacheFolder& folder, const std::function<void()>& arm) {
         QNetworkAccessManager manager;
         upload_test::RecordingLog log;
         lxe::CloudDB cloud(manager,
                            CAF::String("127.0.0.1"),
                            CAF::String("fixture_user"),
                            CAF::String("secret"),
                            std::make_shared<lxe::LocalFixtureDB>(folder.Path("transfer.db")),
                            nullptr,
                            lxe::CloudConnectionOptions());
         cloud.SetMessageLog(&log);
         const auto spot = upload_test::MakeUploadClass(QStringLiteral("Spot"), QStringLiteral("Maker"));
         utl::InterfaceArray<IFixtureClass> list;
         list.Add(spot.Get());
         arm();
         cloud.AddFixtures(list);
     }},
    {"download",
     [](const localdb_test::CacheFolder& folder, const std::function<void()>& arm) {
         lxe::FileDownloader downloader;
         arm();
         downloader.download(QStringLiteral("https://127.0.0.1:9/Schema2/kscloud.db"), folder.Path());
     }},
};

// In the child: sends the path's request with the given allocation of Qt's
// work failing. Past the last one, it ends with kPastTheRequest, once it has
// seen that work end short of it, by one allocation or more: its length
// varies by an allocation or two from one child to the next.
void SendWithAllocationFailing(const RequestPath& path, const localdb_test::CacheFolder& folder,
                               std::size_t request, int failing, ks::test::Shortage shortage)
{
    // Ended by the shortage, the child leaves no core behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    path.send(folder, [&] { ks::test::FailAllocationInQtStretch(request, failing, shortage); });
    if (ks::test::AllocationFailed()) {
        std::fprintf(stderr, "A shortage inside Qt's code reached the program's own\n");
        std::_Exit(1);
    }
    std::fprintf(stderr, "%s %d after %d\n", kStretchEnded, failing, ks::test::QtStretchLength());
    std::_Exit(ks::test::QtStretchLength() < failing ? kPastTheRequest : 1);
}

bool EndedByTheShortage(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}

bool PastQtsWork(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == kPastTheRequest;
}

const RequestPath& PathNamed(const char* name)
{
    return *std::find_if(std::begin(kRequestPaths), std::end(kRequestPaths), [name](const RequestPath& path) {
        return std::strcmp(path.name, name) == 0;
    });
}

class RequestShortageTest : public ::testing::Test {
protected:
    // Forked from this process, which starts no thread, each child begins
    // where the others did and costs no start of a program.
    void SetUp() override
    {
        if (!ks::test::kCanFailAllocations)
            GTEST_SKIP() << "allocations cannot be made to fail under ThreadSanitizer";
        GTEST_FLAG_SET(death_test_style, "fast");
        // Qt's TLS library, loaded once as the program loads it before its
        // first request, not again by every child.
        static_cast<void>(QSslConfiguration::defaultConfiguration());
    }

    // Forks a child that sends the path's request with the allocation
    // failing: it must end with the shortage's report (the terminate
    // handler's line and abort(), not a crash of another kind), or find Qt's
    // work over short of it. The status it ended with.
    int RunChild(const char* path, int failing, ks::test::Shortage shortage)
    {
        static const std::size_t request = RequestAllocation();
        static const std::string ends = std::string(kTerminated) + "|" + kStretchEnded;
        SCOPED_TRACE(std::string(path) + ", allocation " + std::to_string(failing));
        int status = 0;
        EXPECT_EXIT(
            SendWithAllocationFailing(PathNamed(path), mFolder, request, failing, shortage),
            [&status](int ended) {
                status = ended;
                return EndedByTheShortage(ended) || PastQtsWork(ended);
            },
            ends);
        return status;
    }

    // The children of a path share the files they leave here, as one
    // program's runs do; they end without removing anything.
    localdb_test::CacheFolder mFolder{localdb_test::CacheFolder::kMemory};
};

// A shortage at any allocation of Qt's work while a request is built and
// sent ends the program with its report: the k-th allocation fails as
// operator new fails, in a child of its own, k = 1, 2, ... until the request
// goes out with none failed. Before, Qt's core ran its cleanups on objects
// its network library had left half built (a reply's, its thread's): SIGSEGV.
TEST_F(RequestShortageTest, EveryAllocationOfBuildingARequestEndsTheProgram)
{
    constexpr int kMostAllocations = 1000;
    for (const RequestPath& path : kRequestPaths) {
        int failing = 1;
        while (!PastQtsWork(RunChild(path.name, failing, ks::test::Shortage::kOperatorNew))) {
            ASSERT_FALSE(HasFailure());
            ASSERT_LT(++failing, kMostAllocations) << path.name << ": the request was never sent";
        }
        EXPECT_GT(failing, 2) << path.name << ": the request's own allocations were not reached";
    }
}

// A shortage thrown while the request itself is filled in (as Qt's own
// containers throw it, where no handler is asked) ends the program at the
// barrier: the request, left half built, lies outside it and is never
// destroyed. Before, the cleanup of the frame that built it destroyed it on
// the way to the barrier: SIGSEGV in the request's destructor.
TEST_F(RequestShortageTest, AShortageThrownWhileTheRequestIsFilledInEndsTheProgram)
{
    struct Case {
        const char* path;
        lxe::CloudCredentials credentials;
    };
    const Case cases[] = {
        {"sync", {}},
        {"transfer", {QStringLiteral("fixture_user"), QStringLiteral("secret")}},
    };
    const QUrl url(QStringLiteral("https://127.0.0.1:9/"));
    const lxe::CloudRequestOptions options;
    for (const Case& c : cases) {
        const auto filling = ks::test::AllocationsOf([&] {
            QNetworkRequest request(url);
            lxe::SetUpCloudRequest(request, options, c.credentials);
        });
        for (int failing = 1; failing <= int(filling.size()) && !HasFailure(); ++failing)
            EXPECT_TRUE(EndedByTheShortage(RunChild(c.path, failing, ks::test::Shortage::kThrown)));
    }
}

} // namespace
