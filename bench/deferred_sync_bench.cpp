// 10,000 fixture records of one manufacturer wait in the cache's list of
// deferred records: the server listed them before that manufacturer. The
// manufacturer is then listed; the time from the sync's start until every
// record is in the cache, at the product's pacing (a cycle every 5 s, 200 ms
// between back-to-back cycles), in wall time, which is what the user waits for:
//   BM_Waiting10000/ours: the records fetched again from the list.
//   BM_Waiting10000/as_new: the same records arriving as new changes, in the
//     fixture batches of a first sync: how fast the sync brings 10,000
//     records at all (near 1 is as fast).
// Counters: the requests sent, the cycles begun (each asks for the three
// versions first, so new changes still come first), and the longest wait of
// a read on another thread (the library's, on the window's thread) meanwhile;
// and the fewest requests the protocol allows against those ours sent.
// KS_WAITING_RECORDS sets another number of records.

#include "CacheReader.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "RatioMain.h"

#include "KSFixtureLib/CloudTestUtil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace cloud_test;

int WaitingRecords()
{
    const char* set = std::getenv("KS_WAITING_RECORDS");
    return set != nullptr && std::atoi(set) > 0 ? std::atoi(set) : 10000;
}

// The server, and two caches made from it before the rounds: one whose
// records wait for manufacturer 3, one without them at all.
struct Prepared {
    LoopbackServer loopback;
    QTemporaryDir folder;
    QString waiting = folder.filePath(QStringLiteral("waiting.db"));
    QString without = folder.filePath(QStringLiteral("without.db"));
};

long long CountOf(const QString& path, const QString& statement)
{
    return localdb_test::Probe(path).Number(statement);
}

// Syncs the cache file until the sync is first in step with the server.
void SyncOnce(LoopbackServer& loopback, const QString& path)
{
    lxe::LocalFixtureDB db(path);
    QNetworkAccessManager manager;
    lxe::CloudSyncLogic logic(manager, loopback.server.BaseUrl(), &db, FastOptions());
    QEventLoop loop;
    QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, &loop, &QEventLoop::quit);
    logic.Sync();
    loop.exec();
}

void CopyCache(const QString& from, const QString& to)
{
    for (const char* companion : {"", "-wal"})
        QFile::copy(from + QLatin1String(companion), to + QLatin1String(companion));
}

Prepared& Server()
{
    static Prepared* const prepared = [] {
        auto* made = new Prepared;
        ks::test::FixtureServerModel& model = made->loopback.model;
        model.AddManufacturer(QStringLiteral("Maker 1"));
        model.AddManufacturer(QStringLiteral("Maker 2"));
        model.AddFixtureClass(QStringLiteral("Spot"));
        SyncOnce(made->loopback, made->without);
        const QString definition = StoredDefinition(1);
        for (int i = 0; i < WaitingRecords(); ++i) {
            ks::test::FixtureServerModel::Fixture fixture;
            fixture.guid = QStringLiteral("{%1-0000-4000-8000-000000000000}")
                               .arg(i + 1, 8, 16, QLatin1Char('0'))
                               .toUpper();
            fixture.name = QStringLiteral("Waiting %1").arg(i);
            fixture.manufacturerId = 3;
            fixture.classId = 1;
            fixture.numModes = 1;
            fixture.definition = definition;
            model.AddFixture(fixture);
        }
        CopyCache(made->without, made->waiting);
        SyncOnce(made->loopback, made->waiting);
        model.AddManufacturer(QStringLiteral("Maker 3"));
        std::printf("prepared: %lld records waiting\n",
                    CountOf(made->waiting, QStringLiteral("select count(*) from deferred")));
        return made;
    }();
    return *prepared;
}

double gOursRequests = 0;

// The first cycle's three versions, the manufacturer and the empty fixture
// batch, and one request for each 20 records.
double ProtocolMinimum()
{
    return 5 + (WaitingRecords() + 19) / 20;
}

// A sync thread at the product's pacing on a copy of the cache, until every
// record of manufacturer 3 is in it.
void Arrive(benchmark::State& state, QString Prepared::*from)
{
    Prepared& prepared = Server();
    lxe::CloudSyncOptions options;
    options.request.ssl = FastOptions().request.ssl;
    const QString count = QStringLiteral("select count(*) from fixture where manufacturer_id = 3");
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kscloud.db"));
        CopyCache(prepared.*from, path);
        auto db = std::make_shared<lxe::LocalFixtureDB>(path);
        auto reader = std::make_unique<ks::bench::CacheReader>(*db);
        lxe::CloudSyncThread thread(nullptr, prepared.loopback.server.BaseUrl(), db, options);
        prepared.loopback.server.ClearLog();
        const auto start = std::chrono::steady_clock::now();
        thread.start();
        while (CountOf(path, count) < WaitingRecords()) {
            QCoreApplication::processEvents();
            QThread::msleep(100);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        thread.Stop();
        state.counters["read_wait_max_ms"] = reader->LongestMs();
        reader.reset();
        const auto log = prepared.loopback.server.Log();
        state.counters["requests"] = static_cast<double>(log.size());
        if (from == &Prepared::waiting)
            gOursRequests = static_cast<double>(log.size());
        state.counters["cycles"] =
            static_cast<double>(std::count_if(log.begin(), log.end(), [](const auto& r) {
                return r.path == "/index.php/manufacturer/version";
            }));
    }
    state.SetItemsProcessed(state.iterations() * WaitingRecords());
}

void BM_WaitingOurs(benchmark::State& state)
{
    Arrive(state, &Prepared::waiting);
}

void BM_WaitingAsNew(benchmark::State& state)
{
    Arrive(state, &Prepared::without);
}

BENCHMARK(BM_WaitingOurs)
    ->Name("BM_Waiting10000/ours")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_WaitingAsNew)
    ->Name("BM_Waiting10000/as_new")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    // A round of the records as new changes takes minutes: three rounds give their median.
    const int result = ks::bench::RunWithRatios(argc, argv, 3);
    // Fewer is better, as with times.
    if (gOursRequests > 0)
        std::printf("ratio BM_WaitingRequests10000: minimum / ours = %.2f\n",
                    ProtocolMinimum() / gOursRequests);
    return result;
}
