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
//
// The rate of requests against a server that fails every retry: 5,000
// records at consecutive versions are due (their manufacturer is in the
// cache) and every request for them is answered HTTP 500; a sync thread at
// the product's pacing runs for a window of 30 s:
//   BM_RequestsFailingServer: those records due.
//   BM_RequestsIdleServer: the same records waiting for a manufacturer the
//     server does not list, so that nothing is due: an idle sync's rate.
//   BM_RequestsEverythingFailing: a server that answers every request
//     HTTP 500, the versions too: the cycle ends at its first request.
// Counters: the requests a minute and the retries among them; the closing
// lines give idle / failing in requests a minute (near 1: a failing server
// is asked no more often than an idle one).
//
// Records that keep failing beside good ones, at the product's pacing, the
// time from the start of a sync thread until the good ones are stored:
//   BM_GoodBehindFailing/ours/N: N records at consecutive versions whose
//     every request fails (HTTP 500), and five good ones at the versions
//     after them, all due;
//   BM_GoodBehindFailing/alone/N: the five good ones due alone (near 1: the
//     failing ones cost the good ones nothing).
//   BM_GoodBesideUnanswered/ours: a run of 20 due records whose first one's
//     requests are never answered (each costs the time-out, 30 s), against
//     BM_GoodBesideUnanswered/alone: the 19 others due alone.
//   BM_LookupBesideFailing/ours: an empty cache against a server whose
//     manufacturer batches leave out 4 and 5 (it listed 6 first), with a
//     fixture of each; every lookup of 5 fails (HTTP 500): until 4's fixture
//     is stored, against BM_LookupBesideFailing/alone: 5's lookup answered.
//
// Records and lookups the server never answers, and a thousand failing
// records, at the product's pacing and time-out (30 s), until the good ones
// are stored, with the requests a minute and the share of that time the sync
// waited on requests never answered (timeout_share):
//   BM_NeverAnswered100/ours: 100 due records at consecutive versions, five
//     never answered, one in each run of 20, against /alone: the 95 good
//     ones due alone, from a server that answers the others too.
//   BM_LookupsNeverAnswered/ours: an empty cache against a server whose
//     manufacturer batches leave out 1 to 11 (it listed 12 first), a fixture
//     of each, the lookups of 1 to 10 never answered: until 11's fixture is
//     stored, against /alone: 11's fixture alone.
//   BM_EveryTenthGood1000/ours: 1,000 due records at consecutive versions,
//     every tenth good, every request that holds another answered HTTP 500,
//     against /alone: the 100 good ones due alone, from a server that
//     answers the others too.

#include "CacheReader.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/CloudSyncThread.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "RatioMain.h"

#include "KSFixtureLib/CloudTestUtil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

constexpr int kFailingRecords = 5000;
constexpr int kGoodBehind = 5;
constexpr int kWindowSeconds = 30;

// A server whose records of manufacturer 3 the caches list as deferred: in
// one waiting for 3, which they hold, so all are due; in the other for 4,
// which the server does not list. Every request from below the position is
// answered HTTP 500.
struct FailingServer {
    LoopbackServer loopback;
    QTemporaryDir folder;
    QString due = folder.filePath(QStringLiteral("due.db"));
    QString notDue = folder.filePath(QStringLiteral("not-due.db"));
};

void ListDeferred(const QString& path, const std::vector<ks::test::FixtureServerModel::Fixture>& fixtures,
                  int manufacturer)
{
    localdb_test::Probe probe(path);
    probe.Exec(QStringLiteral(
        "create table deferred (id int primary key, modver int, reason int, cause int, name text)"));
    probe.Exec(QStringLiteral("BEGIN"));
    for (const auto& fixture : fixtures)
        probe.Exec(QStringLiteral("insert into deferred values (%1, %2, 1, %3, '%4')")
                       .arg(fixture.id)
                       .arg(fixture.modVersion)
                       .arg(manufacturer)
                       .arg(fixture.name));
    probe.Exec(QStringLiteral("COMMIT"));
}

FailingServer& Failing()
{
    static FailingServer* const prepared = [] {
        auto* made = new FailingServer;
        ks::test::FixtureServerModel& model = made->loopback.model;
        for (int m = 1; m <= 3; ++m)
            model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
        model.AddFixtureClass(QStringLiteral("Spot"));
        SyncOnce(made->loopback, made->due);
        const QString definition = StoredDefinition(1);
        for (int i = 0; i < kFailingRecords; ++i) {
            ks::test::FixtureServerModel::Fixture fixture;
            fixture.guid = QStringLiteral("{%1-0000-4000-8000-000000000001}")
                               .arg(i + 1, 8, 16, QLatin1Char('0'))
                               .toUpper();
            fixture.name = QStringLiteral("Due %1").arg(i);
            fixture.manufacturerId = 3;
            fixture.classId = 1;
            fixture.numModes = 1;
            fixture.definition = definition;
            model.AddFixture(fixture);
        }
        CopyCache(made->due, made->notDue);
        const auto fixtures = model.LiveFixtures();
        ListDeferred(made->due, fixtures, 3);
        ListDeferred(made->notDue, fixtures, 4);
        const int position = fixtures.back().modVersion;
        made->loopback.server.AddFaultWhen(
            [position](const ks::test::HttpRequest& request) {
                return request.path == "/index.php/fixture/get"
                    && request.Param(QStringLiteral("version")).toInt() < position;
            },
            ks::test::Fault::Status(500),
            0,
            -1);
        return made;
    }();
    return *prepared;
}

double gFailingPerMinute = 0;
double gIdlePerMinute = 0;

// A sync thread at the product's pacing on the cache for the window, the
// server's log cleared at its start; the seconds it ran.
double SyncForWindow(LoopbackServer& loopback, const QString& path)
{
    lxe::CloudSyncOptions options;
    options.request.ssl = FastOptions().request.ssl;
    auto db = std::make_shared<lxe::LocalFixtureDB>(path);
    lxe::CloudSyncThread thread(nullptr, loopback.server.BaseUrl(), db, options);
    loopback.server.ClearLog();
    const auto start = std::chrono::steady_clock::now();
    thread.start();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kWindowSeconds)) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    thread.Stop();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A sync thread at the product's pacing on a copy of the cache for the window.
void RequestRate(benchmark::State& state, QString FailingServer::*from, double& perMinute)
{
    FailingServer& prepared = Failing();
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kscloud.db"));
        CopyCache(prepared.*from, path);
        const double took = SyncForWindow(prepared.loopback, path);
        state.SetIterationTime(took);
        const auto log = prepared.loopback.server.Log();
        perMinute = static_cast<double>(log.size()) * 60 / took;
        state.counters["requests_per_minute"] = perMinute;
        state.counters["retries"] =
            static_cast<double>(std::count_if(log.begin(), log.end(), [](const auto& r) {
                return r.path == "/index.php/fixture/get"
                    && r.Param(QStringLiteral("version")).toInt() < kFailingRecords;
            }));
    }
}

void BM_RequestsFailingServer(benchmark::State& state)
{
    RequestRate(state, &FailingServer::due, gFailingPerMinute);
}

void BM_RequestsIdleServer(benchmark::State& state)
{
    RequestRate(state, &FailingServer::notDue, gIdlePerMinute);
}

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

// ---- records and lookups that keep failing beside good ones

using ServerFixture = ks::test::FixtureServerModel::Fixture;

ServerFixture NewFixture(const QString& name, int manufacturer)
{
    ServerFixture fixture;
    fixture.guid = QUuid::createUuid().toString().toUpper();
    fixture.name = name;
    fixture.manufacturerId = manufacturer;
    fixture.classId = 1;
    fixture.numModes = 1;
    fixture.definition = StoredDefinition(1);
    return fixture;
}

bool AllStored(const QString& path, const std::vector<ServerFixture>& fixtures)
{
    QStringList guids;
    for (const ServerFixture& fixture : fixtures)
        guids.push_back(QLatin1Char('\'') + fixture.guid + QLatin1Char('\''));
    return CountOf(path,
                   QStringLiteral("select count(*) from fixture where guid in (%1)").arg(guids.join(',')))
        == static_cast<long long>(fixtures.size());
}

// A sync thread at the product's pacing on a copy of the cache (a new one
// when none is given), until the fixtures are stored; the time it took.
double UntilStored(LoopbackServer& loopback, const QString& from, const std::vector<ServerFixture>& fixtures)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kscloud.db"));
    if (!from.isEmpty())
        CopyCache(from, path);
    auto db = std::make_shared<lxe::LocalFixtureDB>(path);
    lxe::CloudSyncOptions options;
    options.request.ssl = FastOptions().request.ssl;
    lxe::CloudSyncThread thread(nullptr, loopback.server.BaseUrl(), db, options);
    const auto start = std::chrono::steady_clock::now();
    thread.start();
    while (!AllStored(path, fixtures)) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    thread.Stop();
    return took.count();
}

// Records of manufacturer 3, which the caches hold, listed as deferred:
// failing ones at consecutive versions, every request that holds one
// answered with the fault, and good ones after them; in the other cache the
// good ones alone.
struct BesideFailing {
    LoopbackServer loopback;
    QTemporaryDir folder;
    QString ours = folder.filePath(QStringLiteral("ours.db"));
    QString alone = folder.filePath(QStringLiteral("alone.db"));
    std::vector<ServerFixture> good;
};

BesideFailing* MakeBesideFailing(int failingCount, int goodCount, const ks::test::Fault& fault)
{
    auto* made = new BesideFailing;
    ks::test::FixtureServerModel& model = made->loopback.model;
    for (int m = 1; m <= 3; ++m)
        model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    model.AddFixtureClass(QStringLiteral("Spot"));
    SyncOnce(made->loopback, made->ours);
    CopyCache(made->ours, made->alone);
    std::vector<ServerFixture> failing;
    for (int i = 0; i < failingCount; ++i) {
        failing.push_back(NewFixture(QStringLiteral("Failing %1").arg(i), 3));
        failing.back().id = model.AddFixture(failing.back());
    }
    for (int i = 0; i < goodCount; ++i) {
        made->good.push_back(NewFixture(QStringLiteral("Good %1").arg(i), 3));
        made->good.back().id = model.AddFixture(made->good.back());
    }
    std::vector<ServerFixture> live = model.LiveFixtures();
    std::vector<ServerFixture> listedAlone(live.end() - goodCount, live.end());
    ListDeferred(
        made->ours, std::vector<ServerFixture>(live.end() - goodCount - failingCount, live.end()), 3);
    ListDeferred(made->alone, listedAlone, 3);
    const int first = live[live.size() - goodCount - failingCount].modVersion;
    const int last = first + failingCount - 1;
    made->loopback.server.AddFaultWhen(
        [first, last](const ks::test::HttpRequest& request) {
            const int after = request.Param(QStringLiteral("version")).toInt();
            const int count = request.Param(QStringLiteral("count")).toInt();
            return request.path == "/index.php/fixture/get" && after < last && after + count >= first;
        },
        fault,
        0,
        -1);
    return made;
}

BesideFailing& GoodBehindFailing(int failing)
{
    static std::map<int, BesideFailing*> prepared;
    BesideFailing*& made = prepared[failing];
    if (made == nullptr)
        made = MakeBesideFailing(failing, kGoodBehind, ks::test::Fault::Status(500));
    return *made;
}

void GoodBehind(benchmark::State& state, QString BesideFailing::*cache)
{
    BesideFailing& prepared = GoodBehindFailing(static_cast<int>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(UntilStored(prepared.loopback, prepared.*cache, prepared.good));
}

void BM_GoodBehindFailingOurs(benchmark::State& state)
{
    GoodBehind(state, &BesideFailing::ours);
}

void BM_GoodBehindFailingAlone(benchmark::State& state)
{
    GoodBehind(state, &BesideFailing::alone);
}

void GoodBesideUnanswered(benchmark::State& state, QString BesideFailing::*cache)
{
    static BesideFailing* const prepared = MakeBesideFailing(1, 19, ks::test::Fault::NoAnswer());
    for (auto _ : state)
        state.SetIterationTime(UntilStored(prepared->loopback, prepared->*cache, prepared->good));
}

void BM_GoodBesideUnansweredOurs(benchmark::State& state)
{
    GoodBesideUnanswered(state, &BesideFailing::ours);
}

void BM_GoodBesideUnansweredAlone(benchmark::State& state)
{
    GoodBesideUnanswered(state, &BesideFailing::alone);
}

// Manufacturers 4 and 5 left out of the batches, a fixture of each (4's
// first); every lookup of 5 fails, or is answered.
struct LeftOut {
    LoopbackServer loopback;
    ServerFixture ofFour = NewFixture(QStringLiteral("Of maker 4"), 4);
};

LeftOut* MakeLeftOut(bool fiveFails)
{
    auto* made = new LeftOut;
    ks::test::FixtureServerModel& model = made->loopback.model;
    for (int m = 1; m <= 6; ++m)
        model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    model.AddFixtureClass(QStringLiteral("Spot"));
    model.AddFixture(made->ofFour);
    model.AddFixture(NewFixture(QStringLiteral("Of maker 5"), 5));
    made->loopback.server.AddFaultWhen(
        [](const ks::test::HttpRequest& request) {
            return request.path == "/index.php/manufacturer/get"
                && request.Param(QStringLiteral("count")) != QLatin1String("1");
        },
        ks::test::Fault::Transform([](const QByteArray& body) {
            QJsonObject reply = QJsonDocument::fromJson(body).object();
            QJsonArray kept;
            for (const QJsonValue& entity : reply.value(QStringLiteral("data")).toArray()) {
                const QString id = entity.toObject().value(QStringLiteral("ID")).toString();
                if (id != QLatin1String("4") && id != QLatin1String("5"))
                    kept.push_back(entity);
            }
            reply.insert(QStringLiteral("data"), kept);
            return QJsonDocument(reply).toJson(QJsonDocument::Compact);
        }),
        0,
        -1);
    if (fiveFails)
        made->loopback.server.AddFaultWhen(
            [](const ks::test::HttpRequest& request) {
                return request.path == "/index.php/manufacturer/get"
                    && request.Param(QStringLiteral("count")) == QLatin1String("1")
                    && request.Param(QStringLiteral("startid")) == QLatin1String("5");
            },
            ks::test::Fault::Status(500),
            0,
            -1);
    return made;
}

void LookupBeside(benchmark::State& state, bool fiveFails)
{
    static LeftOut* const failing = MakeLeftOut(true);
    static LeftOut* const answered = MakeLeftOut(false);
    LeftOut& prepared = fiveFails ? *failing : *answered;
    for (auto _ : state)
        state.SetIterationTime(UntilStored(prepared.loopback, QString(), {prepared.ofFour}));
}

void BM_LookupBesideFailingOurs(benchmark::State& state)
{
    LookupBeside(state, true);
}

void BM_LookupBesideFailingAlone(benchmark::State& state)
{
    LookupBeside(state, false);
}

double gEverythingFailingPerMinute = 0;

void BM_RequestsEverythingFailing(benchmark::State& state)
{
    static LoopbackServer* const server = [] {
        auto* made = new LoopbackServer;
        made->model.AddManufacturer(QStringLiteral("Maker 1"));
        made->server.AddFault(QByteArray(), ks::test::Fault::Status(500), 0, -1);
        return made;
    }();
    for (auto _ : state) {
        QTemporaryDir folder;
        const double took = SyncForWindow(*server, folder.filePath(QStringLiteral("kscloud.db")));
        state.SetIterationTime(took);
        gEverythingFailingPerMinute = static_cast<double>(server->server.Log().size()) * 60 / took;
        state.counters["requests_per_minute"] = gEverythingFailingPerMinute;
    }
}

// ---- records and lookups never answered, and a thousand failing records

// Until the fixtures are stored, as UntilStored, with the server's log of
// that time read: its requests a minute, and the share of the time spent on
// requests the server never answered.
double UntilStoredCounted(benchmark::State& state, LoopbackServer& loopback, const QString& from,
                          const std::vector<ServerFixture>& fixtures)
{
    loopback.server.ClearLog();
    const double took = UntilStored(loopback, from, fixtures);
    const auto log = loopback.server.Log();
    qint64 unanswered = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].answeredMs < 0 && i + 1 < log.size())
            unanswered += log[i + 1].receivedMs - log[i].receivedMs;
    state.counters["requests_per_minute"] = static_cast<double>(log.size()) * 60 / took;
    state.counters["timeout_share"] = static_cast<double>(unanswered) / 1000 / took;
    return took;
}

// Records of manufacturer 3, which the caches hold, listed as deferred, one
// for each letter of the pattern: g answered, f answered HTTP 500, n never
// answered (any request that holds one, unless the server has no faults);
// in the other cache the good ones alone.
BesideFailing* MakeDue(const std::string& pattern, bool faults)
{
    auto* made = new BesideFailing;
    ks::test::FixtureServerModel& model = made->loopback.model;
    for (int m = 1; m <= 3; ++m)
        model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    model.AddFixtureClass(QStringLiteral("Spot"));
    SyncOnce(made->loopback, made->ours);
    CopyCache(made->ours, made->alone);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        model.AddFixture(NewFixture(QStringLiteral("Due %1").arg(i), 3));
    const std::vector<ServerFixture> all = model.LiveFixtures();
    std::map<char, std::vector<ServerFixture>> kinds;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        kinds[pattern[i]].push_back(all[i]);
    made->good = kinds['g'];
    ListDeferred(made->ours, all, 3);
    ListDeferred(made->alone, made->good, 3);
    const auto holding = [](std::vector<ServerFixture> fixtures) {
        return [fixtures](const ks::test::HttpRequest& request) {
            const int after = request.Param(QStringLiteral("version")).toInt();
            const int count = request.Param(QStringLiteral("count")).toInt();
            return request.path == "/index.php/fixture/get"
                && std::any_of(fixtures.begin(), fixtures.end(), [&](const ServerFixture& f) {
                       return after < f.modVersion && f.modVersion <= after + count;
                   });
        };
    };
    if (faults) {
        made->loopback.server.AddFaultWhen(holding(kinds['n']), ks::test::Fault::NoAnswer(), 0, -1);
        made->loopback.server.AddFaultWhen(holding(kinds['f']), ks::test::Fault::Status(500), 0, -1);
    }
    return made;
}

void Due(benchmark::State& state, BesideFailing& prepared, QString BesideFailing::*cache)
{
    for (auto _ : state)
        state.SetIterationTime(UntilStoredCounted(state, prepared.loopback, prepared.*cache, prepared.good));
}

// Of count records, every tenth (or twentieth) of one kind, the others of
// another; the reference's server has no faults, and its cache lists the
// good ones alone.
void EveryNth(benchmark::State& state, int count, int nth, char kind, char others, bool reference)
{
    static std::map<std::tuple<int, int, char, char, bool>, BesideFailing*> prepared;
    BesideFailing*& made = prepared[{count, nth, kind, others, reference}];
    if (made == nullptr) {
        std::string pattern;
        for (int i = 0; i < count; ++i)
            pattern += i % nth == nth / 2 - 1 ? kind : others;
        made = MakeDue(pattern, !reference);
    }
    Due(state, *made, reference ? &BesideFailing::alone : &BesideFailing::ours);
}

void BM_NeverAnswered100Ours(benchmark::State& state)
{
    EveryNth(state, 100, 20, 'n', 'g', false);
}

void BM_NeverAnswered100Alone(benchmark::State& state)
{
    EveryNth(state, 100, 20, 'n', 'g', true);
}

void BM_EveryTenthGood1000Ours(benchmark::State& state)
{
    EveryNth(state, 1000, 10, 'g', 'f', false);
}

void BM_EveryTenthGood1000Alone(benchmark::State& state)
{
    EveryNth(state, 1000, 10, 'g', 'f', true);
}

// Manufacturers 1 to 11 left out of the batches, a fixture of each; the
// lookups of 1 to 10 never answered, or (alone) only 11's fixture there.
LeftOut* MakeNeverLookedUp(bool withSilent)
{
    constexpr int kSilent = 10;
    auto* made = new LeftOut;
    ks::test::FixtureServerModel& model = made->loopback.model;
    for (int m = 1; m <= kSilent + 2; ++m)
        model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    model.AddFixtureClass(QStringLiteral("Spot"));
    for (int m = 1; withSilent && m <= kSilent; ++m)
        model.AddFixture(NewFixture(QStringLiteral("Of maker %1").arg(m), m));
    made->ofFour = NewFixture(QStringLiteral("Of maker 11"), kSilent + 1);
    model.AddFixture(made->ofFour);
    made->loopback.server.AddFaultWhen(
        [](const ks::test::HttpRequest& request) {
            return request.path == "/index.php/manufacturer/get"
                && request.Param(QStringLiteral("count")) != QLatin1String("1");
        },
        ks::test::Fault::Transform([](const QByteArray& body) {
            QJsonObject reply = QJsonDocument::fromJson(body).object();
            QJsonArray kept;
            for (const QJsonValue& entity : reply.value(QStringLiteral("data")).toArray())
                if (entity.toObject().value(QStringLiteral("ID")).toString().toInt() > kSilent + 1)
                    kept.push_back(entity);
            reply.insert(QStringLiteral("data"), kept);
            return QJsonDocument(reply).toJson(QJsonDocument::Compact);
        }),
        0,
        -1);
    made->loopback.server.AddFaultWhen(
        [](const ks::test::HttpRequest& request) {
            return request.path == "/index.php/manufacturer/get"
                && request.Param(QStringLiteral("count")) == QLatin1String("1")
                && request.Param(QStringLiteral("startid")).toInt() <= kSilent;
        },
        ks::test::Fault::NoAnswer(),
        0,
        -1);
    return made;
}

void LookupsNeverAnswered(benchmark::State& state, bool withSilent)
{
    static LeftOut* const silent = MakeNeverLookedUp(true);
    static LeftOut* const alone = MakeNeverLookedUp(false);
    LeftOut& prepared = withSilent ? *silent : *alone;
    for (auto _ : state)
        state.SetIterationTime(UntilStoredCounted(state, prepared.loopback, QString(), {prepared.ofFour}));
}

void BM_LookupsNeverAnsweredOurs(benchmark::State& state)
{
    LookupsNeverAnswered(state, true);
}

void BM_LookupsNeverAnsweredAlone(benchmark::State& state)
{
    LookupsNeverAnswered(state, false);
}

// Each runs once a round and is timed by the clock: what the user waits for.
void RegisterTimed()
{
    struct Timed {
        const char* name;
        void (*run)(benchmark::State&);
        std::vector<std::int64_t> args;
    };
    const Timed kTimed[] = {
        {"BM_Waiting10000/ours", BM_WaitingOurs, {}},
        {"BM_Waiting10000/as_new", BM_WaitingAsNew, {}},
        {"BM_RequestsFailingServer", BM_RequestsFailingServer, {}},
        {"BM_RequestsIdleServer", BM_RequestsIdleServer, {}},
        {"BM_RequestsEverythingFailing", BM_RequestsEverythingFailing, {}},
        {"BM_GoodBehindFailing/ours", BM_GoodBehindFailingOurs, {20, 100, 1000}},
        {"BM_GoodBehindFailing/alone", BM_GoodBehindFailingAlone, {20, 100, 1000}},
        {"BM_GoodBesideUnanswered/ours", BM_GoodBesideUnansweredOurs, {}},
        {"BM_GoodBesideUnanswered/alone", BM_GoodBesideUnansweredAlone, {}},
        {"BM_LookupBesideFailing/ours", BM_LookupBesideFailingOurs, {}},
        {"BM_LookupBesideFailing/alone", BM_LookupBesideFailingAlone, {}},
        {"BM_NeverAnswered100/ours", BM_NeverAnswered100Ours, {}},
        {"BM_NeverAnswered100/alone", BM_NeverAnswered100Alone, {}},
        {"BM_LookupsNeverAnswered/ours", BM_LookupsNeverAnsweredOurs, {}},
        {"BM_LookupsNeverAnswered/alone", BM_LookupsNeverAnsweredAlone, {}},
        {"BM_EveryTenthGood1000/ours", BM_EveryTenthGood1000Ours, {}},
        {"BM_EveryTenthGood1000/alone", BM_EveryTenthGood1000Alone, {}},
    };
    for (const Timed& timed : kTimed) {
        benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(timed.name, timed.run)
                                                         ->UseManualTime()
                                                         ->Unit(benchmark::kSecond)
                                                         ->Iterations(1);
        for (const std::int64_t arg : timed.args)
            registered->Arg(arg);
    }
}

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    RegisterTimed();
    // A round of the records as new changes takes minutes: three rounds give their median.
    const int result = ks::bench::RunWithRatios(argc, argv, 3);
    // Fewer is better, as with times.
    if (gOursRequests > 0)
        std::printf("ratio BM_WaitingRequests10000: minimum / ours = %.2f\n",
                    ProtocolMinimum() / gOursRequests);
    if (gFailingPerMinute > 0 && gIdlePerMinute > 0)
        std::printf(
            "ratio BM_RequestsFailingServer: idle / failing in requests a minute = %.2f (%.0f / %.0f)\n",
            gIdlePerMinute / gFailingPerMinute,
            gIdlePerMinute,
            gFailingPerMinute);
    if (gEverythingFailingPerMinute > 0)
        std::printf("BM_RequestsEverythingFailing: %.0f requests a minute\n", gEverythingFailingPerMinute);
    return result;
}
