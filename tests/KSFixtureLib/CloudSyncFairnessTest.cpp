// Waiting work that keeps failing against the loopback fixture server, as
// the sync logic carries out what its scheduler answers (the scheduler's own
// tables run on the simulated clock, SyncSchedulerTest): records and lookups
// the server never answers cost one time-out each and hold up no other; a
// thousand failing records hold up no good one among them; the user hears of
// what waits once a minute at most, and of no record that left the list.
// The timer, the pauses and the slow interval are the product's; where the
// server never answers, its time-out is shortened so that the rows run in
// seconds: what they count is the same.

#include "CloudSyncTestUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;
using ServerFixture = ks::test::FixtureServerModel::Fixture;

class CloudSyncLookupFairnessTest : public SyncLogicTest {};
class CloudSyncRecordFairnessTest : public SyncLogicTest {};
class CloudSyncNoticeTest : public SyncLogicTest {};

// The product's pacing, with a time-out short enough to wait for.
lxe::CloudSyncOptions ProductOptions(int timeoutMs = lxe::CloudRequestOptions().timeoutMs)
{
    lxe::CloudSyncOptions options;
    options.request.ssl = FastOptions().request.ssl;
    options.request.timeoutMs = timeoutMs;
    return options;
}

constexpr int kShortTimeoutMs = 3000;

bool HoldsAny(const HttpRequest& request, const std::vector<ServerFixture>& fixtures)
{
    return std::any_of(
        fixtures.begin(), fixtures.end(), [&request](const ServerFixture& f) { return Holds(request, f); });
}

// Records of manufacturer 3, which the server lists only later: those whose
// place the test picks, and the others.
void AddWaiting(ks::test::FixtureServerModel& model, int count, const std::function<bool(int)>& picks,
                std::vector<ServerFixture>& picked, std::vector<ServerFixture>& others)
{
    Populate(model, 2, 1, 3);
    for (int i = 0; i < count; ++i)
        (picks(i) ? picked : others).push_back(LiveFixture(model, AddOrphan(model, 3).id));
}

// Once the sync has told of the records waiting for manufacturer 3, every
// fixture request that holds a faulty one gets the fault, and the server
// lists 3; the server's log starts there. False when they were not told.
bool ListOnceTheyWait(LoopbackServer& loopback, SyncRun& run, const std::vector<ServerFixture>& faulty,
                      const Fault& fault, int timeoutMs)
{
    if (!WaitFor([&] { return run.inSync > 0 && !run.messages.empty(); }, timeoutMs))
        return false;
    loopback.server.AddFaultWhen(
        [faulty](const HttpRequest& r) { return r.path == kFixtureGet && HoldsAny(r, faulty); }, fault, 0, -1);
    loopback.server.ClearLog();
    loopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    return true;
}

// A fixture of the manufacturer, added to the server, as the server holds it.
ServerFixture AddFixtureOf(ks::test::FixtureServerModel& model, const QString& name, int manufacturer)
{
    ServerFixture fixture = SmallFixture(name, StoredDefinition(1));
    fixture.manufacturerId = manufacturer;
    return LiveFixture(model, model.AddFixture(fixture));
}

// A hundred records at consecutive versions wait for manufacturer 3; once it
// is listed, five of them are never answered, one in each run of twenty. The
// first run's time-out shows the server leaves requests unanswered: from
// then on the records travel alone, and each one never answered costs its
// own time-out once, which no scheduler could spare it; the 95 good ones
// arrive after those six. (Before, each of the five runs went unanswered
// and ended its cycle, and then each record did: ten time-outs and more.)
TEST_F(CloudSyncRecordFairnessTest, RecordsNeverAnsweredCostOneTimeOutEach)
{
    LoopbackServer loopback;
    localdb_test::CacheFolder folder;
    std::vector<ServerFixture> silent;
    std::vector<ServerFixture> good;
    AddWaiting(loopback.model, 100, [](int i) { return i % 20 == 9; }, silent, good);
    SyncRun run(loopback, folder.Path(), ProductOptions(kShortTimeoutMs));
    ASSERT_TRUE(ListOnceTheyWait(loopback, run, silent, Fault::NoAnswer(), 60000)) << "all told to wait";
    ASSERT_TRUE(WaitFor([&] { return AllCached(run.db, good); }, 300000)) << "the good ones arrived";
    const auto log = loopback.server.Log();
    std::size_t last = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (HoldsAny(log[i], good) && !HoldsAny(log[i], silent))
            last = i;
    std::map<int, int> askedAlone;
    int unanswered = 0;
    for (std::size_t i = 0; i < last; ++i) {
        if (!HoldsAny(log[i], silent))
            continue;
        ++unanswered;
        for (const ServerFixture& fixture : silent)
            askedAlone[fixture.id] += Holds(log[i], fixture) && log[i].Param(QStringLiteral("count")) == "1";
    }
    EXPECT_LE(unanswered, 6) << "one run, then each never answered alone";
    for (const auto& [id, times] : askedAlone)
        EXPECT_LE(times, 1) << "record " << id << " asked alone again before the good ones arrived";
    for (const ServerFixture& fixture : silent)
        EXPECT_FALSE(Cached(run.db, fixture.guid));
}

// At the product's settings, a thousand records wait for manufacturer 3,
// every tenth good, the others failing whenever a request holds them. Runs
// fail as a whole, their records are asked alone in the cycles that follow
// at once, at the full budget, and every good one arrives without the sync
// waiting for its timer: cycles begin at least twice as often as the timer
// could start them. (Before, a cycle followed at once only while its
// requests mostly succeeded: the good ones came 20 requests per timer
// cycle, the last after minutes.)
TEST_F(CloudSyncRecordFairnessTest, AThousandFailingRecordsHoldUpNoGoodOneAmongThem)
{
    LoopbackServer loopback;
    localdb_test::CacheFolder folder;
    std::vector<ServerFixture> failing;
    std::vector<ServerFixture> good;
    AddWaiting(loopback.model, 1000, [](int i) { return i % 10 != 9; }, failing, good);
    const lxe::CloudSyncOptions options = ProductOptions();
    SyncRun run(loopback, folder.Path(), options);
    ASSERT_TRUE(ListOnceTheyWait(loopback, run, failing, Fault::Status(500), 300000)) << "all told to wait";
    ASSERT_TRUE(WaitFor([&] { return AllCached(run.db, good); }, 600000)) << "the good ones arrived";
    const auto log = loopback.server.Log();
    const auto last = std::find_if(log.rbegin(), log.rend(), [&good](const HttpRequest& r) {
        return HoldsAny(r, good);
    });
    ASSERT_NE(last, log.rend());
    const qint64 took = last->receivedMs - log.front().receivedMs;
    const auto cycles = std::count_if(
        log.begin(), last.base(), [](const HttpRequest& r) { return r.path == kManufacturerVersion; });
    std::printf("%ld cycles in %lld ms\n", static_cast<long>(cycles), static_cast<long long>(took));
    EXPECT_GE(cycles, 2 * (took / options.intervalMs + 1)) << "the cycles waited for the timer";
    for (const ServerFixture& fixture : failing)
        EXPECT_FALSE(Cached(run.db, fixture.guid));
}

// Eleven manufacturers missing below the cache's highest (the server listed
// a higher one first), a fixture of each; ten lookups are never answered,
// and the one that answers comes last. Each of the ten costs its own
// time-out once, which no scheduler could spare it, none is asked twice
// before the good one, and the user hears of the ten in one message, not in
// one a cycle.
TEST_F(CloudSyncLookupFairnessTest, LookupsNeverAnsweredCostOneTimeOutEachAndOneMessage)
{
    constexpr int kSilent = 10;
    LoopbackServer loopback;
    localdb_test::CacheFolder folder;
    for (int m = 1; m <= kSilent + 2; ++m)
        loopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    loopback.model.AddFixtureClass(QStringLiteral("Spot"));
    loopback.server.AddFaultWhen(
        [](const HttpRequest& r) {
            return r.path == kManufacturerGet && r.Param(QStringLiteral("count")) != QLatin1String("1");
        },
        ChangeData([](QJsonArray& data) {
            for (int i = data.size() - 1; i >= 0; --i)
                if (data[i].toObject().value(QStringLiteral("ID")).toString().toInt() <= kSilent + 1)
                    data.removeAt(i);
        }),
        0,
        -1);
    loopback.server.AddFaultWhen(
        [](const HttpRequest& r) {
            return r.path == kManufacturerGet && r.Param(QStringLiteral("count")) == QLatin1String("1")
                && r.Param(QStringLiteral("startid")).toInt() <= kSilent;
        },
        Fault::NoAnswer(),
        0,
        -1);
    for (int m = 1; m <= kSilent; ++m)
        AddFixtureOf(loopback.model, QStringLiteral("Of maker %1").arg(m), m);
    const ServerFixture answered = AddFixtureOf(loopback.model, QStringLiteral("Answered"), kSilent + 1);
    SyncRun run(loopback, folder.Path(), ProductOptions(kShortTimeoutMs));
    ASSERT_TRUE(WaitFor([&] { return Cached(run.db, answered.guid); }, 300000)) << "the good one's fixture";
    const auto log = loopback.server.Log();
    std::map<int, int> asked;
    for (const HttpRequest& request : log) {
        if (IsLookupOf(request, kSilent + 1))
            break;
        for (int m = 1; m <= kSilent; ++m)
            asked[m] += IsLookupOf(request, m);
    }
    for (int m = 1; m <= kSilent; ++m)
        EXPECT_EQ(asked[m], 1) << "the lookup of " << m;
    ASSERT_LE(run.messages.size(), 1u) << "told once a minute at most";
    ASSERT_TRUE(WaitFor([&] { return !run.messages.empty(); }, 60000));
    EXPECT_TRUE(run.messages[0].contains(QStringLiteral("whose lookup"))) << run.messages[0].toStdString();
}

// Two syncs of one cache. The first defers two records of a manufacturer
// the server does not list yet and has not told of them (they have waited
// less than the timer's interval) when it stops; the second, once the
// server lists it, stores both, and they leave the cache's list. The first
// then reads the list anew after a failed cycle: the two it was still to
// tell are told nothing, and the next record held is told. (Before, every
// cycle's notice failed on the records gone, and nothing was told again.)
TEST_F(CloudSyncNoticeTest, ARecordLeavingTheListBeforeItIsToldLeavesTellingAsItWas)
{
    Populate(mLoopback.model, 2, 1, 3);
    const lxe::CloudSyncOptions options = ProductOptions();
    SyncRun first(mLoopback, mFolder.Path(), options);
    first.ticker.stop();
    ASSERT_TRUE(WaitFor([&] { return first.inSync == 1; }, 60000));
    const ServerFixture stored[] = {AddFixtureOf(mLoopback.model, QStringLiteral("Stored elsewhere 1"), 3),
                                    AddFixtureOf(mLoopback.model, QStringLiteral("Stored elsewhere 2"), 3)};
    first.logic.Sync();
    ASSERT_TRUE(WaitFor([&] { return first.inSync == 2; }, 30000));
    ASSERT_EQ(Deferred().size(), 2u);
    EXPECT_TRUE(first.messages.empty()) << "held for less than the timer's interval";

    mLoopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    {
        QNetworkAccessManager manager;
        lxe::CloudSyncLogic second(manager, mLoopback.server.BaseUrl(), &first.db, options);
        second.Sync();
        ASSERT_TRUE(WaitFor(
            [&] {
                return Cached(first.db, stored[0].guid) && Cached(first.db, stored[1].guid) && Deferred().empty();
            },
            30000));
    }

    mLoopback.server.AddFault(kManufacturerVersion, Fault::Status(500));
    first.ticker.start(options.intervalMs);
    const ServerFixture held = AddFixtureOf(mLoopback.model, QStringLiteral("Held next"), 5);
    ASSERT_TRUE(WaitFor([&] { return !first.messages.empty(); }, 60000)) << "the next record held is told";
    EXPECT_TRUE(first.messages[0].contains(QStringLiteral("\"Held next\" of manufacturer 5")))
        << first.messages[0].toStdString();
    for (const QString& message : first.messages)
        EXPECT_FALSE(message.contains(QStringLiteral("Stored elsewhere"))) << message.toStdString();
    EXPECT_FALSE(Cached(first.db, held.guid));
}

} // namespace
