// What the sync stores and what it refuses, against the loopback fixture
// server: a record is too large only when its own definition makes it so, a
// manufacturer fetched alone goes only into the file whose position the sync
// keeps, an odd list of deferred records is mended rather than taken for a
// failing cache, and a GUID that cannot be read whole gives no record
// another's identity.

#include "CloudSyncTestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;
using ServerFixture = ks::test::FixtureServerModel::Fixture;

class CloudSyncStoreTest : public SyncLogicTest {};

// The server makes the first six replies with definitions that hold the
// record over the cap by something else than its definition: the batch is
// halved down to the record alone, which is named and then read past the
// cap. The part not kept lies outside the record's definition, so the record
// is not deferred as too large: the reply is the server's fault, the record
// is asked for again, and stored.
TEST_F(CloudSyncStoreTest, AnOverCapReplyLargeOutsideTheDefinitionDefersNothing)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> pad;
    };
    const QByteArray padding(100 * 1024, 'x');
    const Case kCases[] = {
        {"a member of the record",
         [&padding](const QByteArray& body) {
             QByteArray padded = body;
             return padded.replace("\"NumModes\":", "\"Padding\":\"" + padding + "\",\"NumModes\":");
         }},
        {"blanks after the record",
         [&padding](const QByteArray& body) {
             QByteArray padded = body;
             return padded.replace("}]}", "}" + QByteArray(padding.size(), ' ') + "]}");
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 1, 0);
        const ServerFixture small = SmallFixture(QStringLiteral("Small"), StoredDefinition(1));
        loopback.model.AddFixture(small);
        auto padded = std::make_shared<std::atomic<int>>(0);
        loopback.server.AddFaultWhen(
            [](const HttpRequest& r) {
                return r.path == kFixtureGet && r.Param(QStringLiteral("includeDfn")) == QLatin1String("1");
            },
            Fault::Transform([padded, pad = c.pad](const QByteArray& body) {
                if (!body.contains("\"ID\":") || padded->fetch_add(1) >= 6)
                    return body;
                return pad(body);
            }),
            0,
            -1);
        lxe::CloudSyncOptions options = mOptions;
        options.request.maxReplyBytes = 65536;
        options.request.timeoutMs = 60000;
        SyncRun run(loopback, folder.Path(), options);
        EXPECT_TRUE(WaitFor(
            [&] { return run.inSync > 0 && CacheContent(folder.Path()) == ServerContent(loopback.model); },
            60000));
        EXPECT_GE(padded->load(), 6);
        EXPECT_LE(localdb_test::Probe(folder.Path()).Number(QStringLiteral("select count(*) from deferred")),
                  0);
        for (const QString& message : run.messages)
            EXPECT_FALSE(message.contains(QStringLiteral("ServerReplyMaxBytes"))) << message.toStdString();
    }
}

// A manufacturer the cache lacks below its highest id is asked for alone, and
// the cache file is deleted and let go of for a new one before the answer
// comes (another sync thread sharing the cache may do it at any moment): the
// answer goes into no file, since the logic's position was read from the old
// one. The logic built for the new file fetches it whole.
TEST_F(CloudSyncStoreTest, AManufacturerAnsweredAfterTheFileWasRenewedGoesIntoNoFile)
{
    for (int m = 1; m <= 5; ++m)
        mLoopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    mLoopback.model.AddFixtureClass(QStringLiteral("Spot"));
    for (int i = 0; i < 3; ++i) {
        auto fixture = SmallFixture(QStringLiteral("Of maker 5, %1").arg(i), StoredDefinition(1));
        fixture.manufacturerId = 5;
        mLoopback.model.AddFixture(fixture);
    }
    LeaveOutManufacturer(mLoopback, 4);
    Start();
    ASSERT_TRUE(Converges({QStringLiteral("M 4 Maker 4")}));

    auto release = std::make_shared<std::atomic<bool>>(false);
    mLoopback.server.AddFaultWhen(
        [](const HttpRequest& r) { return IsLookupOf(r, 4); }, Fault::Held(release), 0, 1);
    auto ofFour = SmallFixture(QStringLiteral("Of maker 4"), StoredDefinition(1));
    ofFour.manufacturerId = 4;
    mLoopback.model.AddFixture(ofFour);
    const auto asked = [this] {
        const auto log = mLoopback.server.Log();
        return std::find_if(log.begin(), log.end(), [](const HttpRequest& r) { return IsLookupOf(r, 4); })
            != log.end();
    };
    ASSERT_TRUE(WaitFor(asked, 30000));
    for (const char* companion : {"", "-wal", "-shm"})
        QFile::remove(mCache + QLatin1String(companion));
    std::uint64_t generation = mDB->Generation();
    ASSERT_TRUE(mDB->Renewed(generation));
    *release = true;
    // The answer was read: a cycle began after it.
    ASSERT_TRUE(WaitFor(
        [this] {
            const auto log = mLoopback.server.Log();
            const auto lookup =
                std::find_if(log.begin(), log.end(), [](const HttpRequest& r) { return IsLookupOf(r, 4); });
            return std::any_of(
                lookup, log.end(), [](const HttpRequest& r) { return r.path == kManufacturerVersion; });
        },
        30000));
    EXPECT_EQ(localdb_test::Probe(mCache).Number(QStringLiteral("select count(*) from manufacturer")), 0);
    Stop();
    Start();
    EXPECT_TRUE(Converges());
}

// A list of deferred records in a table of another shape (damaged, or made
// by another program): without its reason column, or with a column the sync
// does not write, which refuses its rows. It is brought to the current
// shape, the record is deferred and the records behind it arrive; the user
// hears of the deferred record, not of a failing cache.
TEST_F(CloudSyncStoreTest, ADeferredTableOfAnotherShapeIsMended)
{
    const char* const kTables[] = {
        "create table deferred (id int primary key, modver int)",
        "create table deferred (id int primary key, modver int, reason int, cause int, name text, "
        "note text not null)",
    };
    for (const char* table : kTables) {
        SCOPED_TRACE(table);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 1, 3);
        const ServerFixture orphan = AddOrphan(loopback.model, 3);
        for (int i = 0; i < 3; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
        {
            lxe::LocalFixtureDB made(folder.Path());
        }
        localdb_test::Probe probe(folder.Path());
        ASSERT_TRUE(probe.Exec(QString::fromLatin1(table)));
        SyncRun run(loopback, folder.Path(), mOptions);
        ASSERT_TRUE(WaitFor(
            [&] {
                return run.inSync > 0 && !run.messages.empty()
                    && CacheContent(folder.Path()) == Without(ServerContent(loopback.model), {orphan.guid});
            },
            60000));
        EXPECT_EQ(probe.Texts(QStringLiteral("select id || ':' || modver || ':' || reason from deferred")),
                  std::vector<std::string>{DeferredEntry(LiveFixture(loopback.model, orphan.id), 1)});
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_TRUE(run.messages[0].contains(QStringLiteral("put off: \"Orphan\" of manufacturer 3")))
            << run.messages[0].toStdString();
    }
}

// A GUID that holds a NUL cannot be stored whole, and cut there it could be
// another fixture's: the record is passed over like any unreadable one, and
// the fixtures around it arrive. A name is only cut.
TEST_F(CloudSyncStoreTest, AGuidHoldingANulIsRefused)
{
    Populate(mLoopback.model, 2, 1, 2);
    const ServerFixture owner = SmallFixture(QStringLiteral("Owner"), StoredDefinition(1));
    mLoopback.model.AddFixture(owner);
    ServerFixture impostor =
        SmallFixture(QStringLiteral("Impo") + QChar(0) + QStringLiteral("stor"), StoredDefinition(1));
    impostor.guid = owner.guid + QChar(0) + QStringLiteral("tail");
    impostor.id = mLoopback.model.AddFixture(impostor);
    auto cut = SmallFixture(QStringLiteral("Cut") + QChar(0) + QStringLiteral("here"), StoredDefinition(1));
    cut.id = mLoopback.model.AddFixture(cut);
    mLoopback.model.AddFixture(SmallFixture(QStringLiteral("After"), StoredDefinition(1)));
    Start();
    ASSERT_TRUE(WaitFor([this] { return mInSync > 0; }, 30000));
    localdb_test::Probe probe(mCache);
    EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from fixture where guid = '%1'").arg(owner.guid)),
              1);
    EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from fixture where id = %1").arg(impostor.id)), 0);
    EXPECT_EQ(probe.Texts(QStringLiteral("select name from fixture where id = %1").arg(cut.id)),
              std::vector<std::string>{"Cut"});
    EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from fixture")), 5);
}

} // namespace
