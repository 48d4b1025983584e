// The sync's deferred records against the loopback fixture server: a record
// leaves the cache's list only on proof, a manufacturer the server listed
// late is fetched alone, and records that wait cost no requests before the
// cache is up to date and one message a run, however many they are.

#include "CloudSyncTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;
using ServerFixture = ks::test::FixtureServerModel::Fixture;

class CloudSyncDeferredTest : public SyncLogicTest {};

std::vector<HttpRequest> RequestsTo(const LoopbackServer& loopback, const QByteArray& target)
{
    std::vector<HttpRequest> found;
    for (const HttpRequest& request : loopback.server.Log())
        if (request.target == target || request.path == target)
            found.push_back(request);
    return found;
}

// A body the server sends once, in place of the first one that holds the text.
Fault OnceInstead(const QString& text, std::shared_ptr<std::atomic<int>> hits,
                  std::function<QByteArray(const QByteArray&)> change)
{
    return Fault::Transform([text, hits, change](const QByteArray& body) {
        if (!body.contains(text.toUtf8()) || hits->fetch_add(1) > 0)
            return body;
        return change(body);
    });
}

// A retry's answer that does not show the record stored elsewhere, removed
// or replaced keeps it on the list: an empty answer, one naming another id,
// one of more records than asked for with the record among them. Without
// proof it would be dropped, and the position is past it: it would never
// arrive. Each case runs over a restart, whose first cycle makes the record
// due: its manufacturer is listed meanwhile.
TEST_F(CloudSyncDeferredTest, ADeferralEndsOnlyOnProof)
{
    struct Case {
        const char* name;
        std::function<void(LoopbackServer&, const QString& guid, std::shared_ptr<std::atomic<int>> hits)> odd;
    };
    const Case kCases[] = {
        {"answered once empty",
         [](LoopbackServer& loopback, const QString& guid, std::shared_ptr<std::atomic<int>> hits) {
             loopback.server.AddFault(
                 kFixtureGet,
                 OnceInstead(guid, hits, [](const QByteArray&) { return QByteArray(R"({"data":[]})"); }),
                 0,
                 -1);
         }},
        {"answered once with another id",
         [](LoopbackServer& loopback, const QString& guid, std::shared_ptr<std::atomic<int>> hits) {
             loopback.server.AddFault(kFixtureGet,
                                      OnceInstead(guid,
                                                  hits,
                                                  [](const QByteArray& body) {
                                                      QByteArray changed = body;
                                                      return changed.replace("\"ID\":\"", "\"ID\":\"9");
                                                  }),
                                      0,
                                      -1);
         }},
        {"count ignored",
         [](LoopbackServer& loopback, const QString&, std::shared_ptr<std::atomic<int>> hits) {
             loopback.SetHook([hits](HttpRequest& request) {
                 for (auto& param : request.params)
                     if (param.first == QLatin1String("count") && param.second == QLatin1String("1")) {
                         param.second = QStringLiteral("20");
                         ++*hits;
                     }
             });
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 2, 3);
        const auto orphan = AddOrphan(loopback.model, 3);
        for (int i = 0; i < 2; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
        lxe::CloudSyncOptions options = mOptions;
        ASSERT_TRUE(SyncUntilEqual(loopback, folder.Path(), options, {orphan.guid}));

        auto hits = std::make_shared<std::atomic<int>>(0);
        c.odd(loopback, orphan.guid, hits);
        loopback.model.AddManufacturer(QStringLiteral("Maker 3"));
        // The record is due again only at the slow interval after an odd answer.
        options.deferredRetryMs = 300;
        EXPECT_TRUE(SyncUntilEqual(loopback, folder.Path(), options)) << "the record arrived";
        EXPECT_GE(hits->load(), 1) << "the odd answer was sent";
        EXPECT_EQ(localdb_test::Probe(folder.Path()).Number(QStringLiteral("select count(*) from deferred")),
                  0);
    }
}

// A server that committed manufacturer 4 after 5 listed 5 first: the cache's
// highest is 5, and the batches never ask for 4. A fixture of 4 has 4 asked
// for alone, once a run however many fixtures name it, and is deferred only
// when the server does not list it.
TEST_F(CloudSyncDeferredTest, AManufacturerListedAfterAHigherOneIsFetchedAlone)
{
    struct Case {
        const char* name;
        int hidden; // manufacturer replies without manufacturer 4
        int deferred;
    };
    const Case kCases[] = {
        {"listed late", 1, 0},
        {"never listed", -1, 25},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        for (int m = 1; m <= 5; ++m)
            loopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
        loopback.model.AddFixtureClass(QStringLiteral("Spot"));
        std::vector<QString> ofFour;
        for (int i = 0; i < 30; ++i) {
            auto fixture = SmallFixture(QStringLiteral("Fixture %1").arg(i), StoredDefinition(1));
            fixture.manufacturerId = i % 6 == 5 ? 5 : 4;
            loopback.model.AddFixture(fixture);
            if (fixture.manufacturerId == 4)
                ofFour.push_back(fixture.guid);
        }
        ofFour.push_back(QStringLiteral("M 4 Maker 4"));
        loopback.server.AddFault(kManufacturerGet, WithoutRecord(4), 0, c.hidden);
        EXPECT_TRUE(SyncUntilEqual(
            loopback, folder.Path(), mOptions, c.deferred == 0 ? std::vector<QString>() : ofFour));
        EXPECT_EQ(RequestsTo(loopback, "/index.php/manufacturer/get?startid=4&count=1").size(), 1u);
        localdb_test::Probe probe(folder.Path());
        EXPECT_EQ(
            std::max(0LL, probe.Number(QStringLiteral("select count(*) from deferred where cause = 4"))),
            c.deferred);
    }
}

// 10,000 records wait for a manufacturer the server does not list when the
// program starts, and a fixture was added meanwhile: it arrives in the first
// cycle, and the cache is in sync after the ten requests of two cycles. With
// each record's manufacturer known none is asked for while that manufacturer
// is missing, also when another one is listed; a list written before the
// manufacturers were kept has its records fetched again after that, 20 in
// one request and at most 20 requests a cycle. The user hears of them once,
// in one message, once they are known to wait.
TEST_F(CloudSyncDeferredTest, ManyDeferredRecordsHoldUpNothing)
{
    constexpr int kWaiting = 10000;
    struct Case {
        const char* name;
        bool causesKept;
        const char* table;
        const char* rows;
    };
    const Case kCases[] = {
        {"with their manufacturers",
         true,
         "create table deferred (id int primary key, modver int, reason int, cause int, name text)",
         "select i, i, 1, 99, 'Orphan ' || i from n"},
        {"listed before their manufacturers were kept",
         false,
         "create table deferred (id int primary key, modver int, reason int)",
         "select i, i, 1 from n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        loopback.model.AddManufacturer(QStringLiteral("Maker 1"));
        loopback.model.AddManufacturer(QStringLiteral("Maker 2"));
        loopback.model.AddFixtureClass(QStringLiteral("Spot"));
        const QString definition = StoredDefinition(1);
        for (int i = 1; i <= kWaiting; ++i) {
            auto orphan = SmallFixture(QStringLiteral("Orphan %1").arg(i), definition);
            orphan.manufacturerId = 99;
            loopback.model.AddFixture(orphan);
        }
        {
            lxe::LocalFixtureDB made(folder.Path());
        }
        localdb_test::Probe probe(folder.Path());
        ASSERT_TRUE(probe.Exec(QString::fromLatin1(c.table)));
        ASSERT_TRUE(probe.Exec(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into deferred %2")
                .arg(kWaiting)
                .arg(QLatin1String(c.rows))));
        const auto added = SmallFixture(QStringLiteral("Added at the restart"), definition);
        loopback.model.AddFixture(added);

        SyncRun run(loopback, folder.Path(), mOptions);
        std::size_t beforeInSync = 0;
        bool addedAtInSync = false;
        QObject::connect(&run.logic, &lxe::CloudSyncLogic::InSync, [&] {
            if (beforeInSync == 0) {
                beforeInSync = loopback.server.Log().size();
                addedAtInSync = Cached(run.db, added.guid);
            }
        });
        ASSERT_TRUE(WaitFor([&] { return beforeInSync > 0; }, 60000));
        EXPECT_EQ(beforeInSync, 10u) << "two cycles of the new fixture and the empty batch";
        EXPECT_TRUE(addedAtInSync);

        const auto cycles = [&loopback] { return RequestsPerCycle(loopback.server.Log()); };
        // The position is past every record: a request from below it is a retry.
        const auto retries = [&loopback] {
            int asked = 0;
            for (const HttpRequest& request : RequestsTo(loopback, kFixtureGet))
                asked += request.Param(QStringLiteral("version")).toInt() < kWaiting;
            return asked;
        };
        if (c.causesKept) {
            ASSERT_TRUE(WaitFor([&] { return cycles().size() >= 8; }, 60000));
            loopback.model.AddManufacturer(QStringLiteral("Maker 3"));
            ASSERT_TRUE(WaitFor([&] { return CacheContent(folder.Path()).find("M 3 ") != std::string::npos; },
                                60000));
            const std::size_t now = cycles().size();
            ASSERT_TRUE(WaitFor([&] { return cycles().size() >= now + 3; }, 60000));
            EXPECT_EQ(retries(), 0);
        } else {
            ASSERT_TRUE(WaitWhileMoving([&] { return !run.messages.empty(); }, loopback));
            EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from deferred where cause = 99")),
                      kWaiting)
                << "each known to wait for its manufacturer";
            // Each cycle: the four requests of a cycle in sync and at most 20 retries.
            const std::vector<int> perCycle = cycles();
            for (std::size_t i = 0; i < perCycle.size(); ++i)
                EXPECT_LE(perCycle[i], 4 + 20) << "cycle " << i;
            EXPECT_EQ(retries(), kWaiting / 20) << "20 records a request";
        }
        ASSERT_EQ(run.messages.size(), 1u);
        const QString& told = run.messages[0];
        EXPECT_TRUE(told.startsWith(QStringLiteral("10000 fixture records"))) << told.toStdString();
        if (c.causesKept) {
            EXPECT_TRUE(told.contains(QStringLiteral("\"Orphan 1\" of manufacturer 99, \"Orphan 2\"")))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("and 9997 more"))) << told.toStdString();
        }
    }
}

} // namespace
