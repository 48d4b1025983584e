// Waiting work that keeps failing against the loopback fixture server, at
// the product's settings (a cycle every 5 s, a time-out of 30 s, the slow
// interval of 15 minutes): a lookup or a record whose every request fails,
// however it fails, holds up no other; the user hears of it once, with its
// reason.

#include "CloudSyncTestUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;
using ServerFixture = ks::test::FixtureServerModel::Fixture;

class CloudSyncLookupFairnessTest : public SyncLogicTest {};
class CloudSyncRecordFairnessTest : public SyncLogicTest {};

// At the product's settings: manufacturers 4 and 5 are missing from the
// batches that list 6 (the server listed 6 first), and a fixture of each
// waits, either deferred first. Every lookup of 5 fails; 4's is answered.
// Whichever is asked for first, 4 is asked for in the cycle the lookups
// begin (a lookup of 5 never answered ends that cycle, and 4 keeps its turn
// for the next), and its fixture arrives then; 5 is asked for again after
// its own pause, and its record is told as waiting for a manufacturer whose
// lookup fails.
TEST_F(CloudSyncLookupFairnessTest, ALookupThatAlwaysFailsHoldsUpNoOtherLookup)
{
    struct Row {
        const char* name;
        Fault fault;
        int cycles; // begun from the first lookup to 4's
    };
    const Row kRows[] = {
        {"HTTP 500", Fault::Status(500), 0},
        {"HTTP 404", Fault::Status(404), 0},
        {"HTTP 503", Fault::Status(503), 0},
        {"never answered", Fault::NoAnswer(), 1},
    };
    for (const Row& row : kRows)
        for (const bool fourFirst : {true, false}) {
            // A time-out costs half a minute: the lookup of 5 first shows it.
            if (fourFirst && row.cycles > 0)
                continue;
            SCOPED_TRACE(std::string(row.name) + (fourFirst ? ", 4's fixture first" : ", 5's fixture first"));
            LoopbackServer loopback;
            localdb_test::CacheFolder folder;
            for (int m = 1; m <= 6; ++m)
                loopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
            loopback.model.AddFixtureClass(QStringLiteral("Spot"));
            loopback.server.AddFaultWhen(
                [](const HttpRequest& r) {
                    return r.path == kManufacturerGet
                        && r.Param(QStringLiteral("count")) != QLatin1String("1");
                },
                ChangeData([](QJsonArray& data) {
                    for (int i = data.size() - 1; i >= 0; --i) {
                        const QString id = data[i].toObject().value(QStringLiteral("ID")).toString();
                        if (id == QLatin1String("4") || id == QLatin1String("5"))
                            data.removeAt(i);
                    }
                }),
                0,
                -1);
            loopback.server.AddFaultWhen(
                [](const HttpRequest& r) { return IsLookupOf(r, 5); }, row.fault, 0, -1);
            ServerFixture ofFour = SmallFixture(QStringLiteral("Of maker 4"), StoredDefinition(1));
            ofFour.manufacturerId = 4;
            ServerFixture ofFive = SmallFixture(QStringLiteral("Of maker 5"), StoredDefinition(1));
            ofFive.manufacturerId = 5;
            for (const ServerFixture* fixture :
                 fourFirst ? std::vector{&ofFour, &ofFive} : std::vector{&ofFive, &ofFour})
                loopback.model.AddFixture(*fixture);
            lxe::CloudSyncOptions options;
            options.request.ssl = FastOptions().request.ssl;
            SyncRun run(loopback, folder.Path(), options);
            ASSERT_TRUE(WaitFor([&] { return Cached(run.db, ofFour.guid); }, 120000))
                << "4's fixture arrived";
            EXPECT_EQ(CyclesBetween(
                          loopback.server.Log(),
                          [](const HttpRequest& r) { return IsLookupOf(r, 4) || IsLookupOf(r, 5); },
                          [](const HttpRequest& r) { return IsLookupOf(r, 4); }),
                      fourFirst ? 0 : row.cycles);
            ASSERT_TRUE(WaitFor([&] { return !run.messages.empty(); }, 60000));
            EXPECT_TRUE(run.messages[0].startsWith(
                QStringLiteral("1 fixture record put off: \"Of maker 5\" of manufacturer 5 waits for a "
                               "manufacturer whose lookup fails on the server")))
                << run.messages[0].toStdString();
            EXPECT_GE(CountRequests(loopback, [](const HttpRequest& r) { return IsLookupOf(r, 5); }), 2)
                << "5 asked for again after its pause";
            EXPECT_FALSE(Cached(run.db, ofFive.guid));
            EXPECT_EQ(std::count(run.watch.begin(), run.watch.end(), false), 0)
                << "the server is not shown as down";
        }
}

// The number a notice begins with: how many records it tells.
int ToldCount(const QString& notice)
{
    return notice.section(QLatin1Char(' '), 0, 0).toInt();
}

// At the product's settings: records waiting for manufacturer 3 whose every
// request fails, and a good one beside them; 3 is then listed. The good one
// arrives in the cycle that first asks for them, whether it is in a request
// of its own (25 versions after the failing ones) or in the run that holds
// them; each failing one is told once as failing on the server. When the
// failing record's requests are never answered, the others of its run
// arrive once two time-outs have shown which one it is.
TEST_F(CloudSyncRecordFairnessTest, RecordsThatKeepFailingHoldUpNoGoodOne)
{
    struct Row {
        const char* name;
        int before; // failing records, then others, the good ones, and failing ones again
        int between;
        int good;
        int after;
        Fault fault;
        int cycles; // begun from the first request for the records to the good ones stored
    };
    const Row kRows[] = {
        {"twenty failing, the good one 25 versions later", 20, 4, 1, 0, Fault::Status(500), 0},
        {"twenty failing, the good one among them", 10, 0, 1, 10, Fault::Status(500), 0},
        {"one never answered, nineteen good in its run", 1, 0, 19, 0, Fault::NoAnswer(), 2},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 1, 3);
        std::vector<ServerFixture> failing;
        std::vector<ServerFixture> good;
        const auto add = [&loopback](std::vector<ServerFixture>& into, int count) {
            for (int i = 0; i < count; ++i)
                into.push_back(LiveFixture(loopback.model, AddOrphan(loopback.model, 3).id));
        };
        add(failing, row.before);
        for (int i = 0; i < row.between; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("Between %1").arg(i), StoredDefinition(1)));
        add(good, row.good);
        add(failing, row.after);
        lxe::CloudSyncOptions options;
        options.request.ssl = FastOptions().request.ssl;
        SyncRun run(loopback, folder.Path(), options);
        ASSERT_TRUE(WaitFor([&] { return run.inSync > 0 && !run.messages.empty(); }, 60000))
            << "all told to wait for manufacturer 3";
        run.messages.clear();
        loopback.server.AddFaultWhen(
            [failing](const HttpRequest& r) {
                return std::any_of(
                    failing.begin(), failing.end(), [&r](const ServerFixture& f) { return Holds(r, f); });
            },
            row.fault,
            0,
            -1);
        loopback.server.ClearLog();
        loopback.model.AddManufacturer(QStringLiteral("Maker 3"));
        ASSERT_TRUE(WaitFor([&] { return AllCached(run.db, good); }, 180000)) << "the good ones arrived";
        const auto log = loopback.server.Log();
        const auto asked = std::find_if(
            log.begin(), log.end(), [&](const HttpRequest& r) { return Holds(r, failing.front()); });
        const auto stored = std::find_if(log.rbegin(), log.rend(), [&](const HttpRequest& r) {
            return Holds(r, good.back()) && !Holds(r, failing.front());
        });
        ASSERT_NE(asked, log.end());
        EXPECT_EQ(std::count_if(asked,
                                stored.base(),
                                [](const HttpRequest& r) { return r.path == kManufacturerVersion; }),
                  row.cycles);
        int told = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                told = 0;
                for (const QString& message : run.messages)
                    told += ToldCount(message);
                return told >= static_cast<int>(failing.size());
            },
            120000));
        for (const QString& message : run.messages) {
            EXPECT_TRUE(message.contains(QStringLiteral("on the server whenever"))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("does not list"))) << message.toStdString();
        }
        EXPECT_EQ(told, static_cast<int>(failing.size())) << "each told once";
        for (const ServerFixture& fixture : failing)
            EXPECT_FALSE(Cached(run.db, fixture.guid));
    }
}

} // namespace
