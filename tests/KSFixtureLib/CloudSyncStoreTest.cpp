// What the sync stores and what it refuses, against the loopback fixture
// server: a record is too large only when its own definition makes it so, a
// manufacturer fetched alone goes only into the file whose position the sync
// keeps, an odd list of deferred records is mended rather than taken for a
// failing cache, and a GUID that cannot be read whole gives no record
// another's identity.

#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequestOptions.h"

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

// A record over the cap that the server's answers never show to be the
// record's own: a reply of it alone padded outside its definition every
// time (the padding of the test above), or an answer to which record it is
// that names one stored before. Each costs a reply past the cap. The user
// is told once for the cache, also when two syncs share it, naming the
// record and what lets it through, and the record is asked for ever more
// slowly instead of at every cycle.
TEST_F(CloudSyncStoreTest, AnOverCapRecordNeverShownToBeTheRecordsIsToldOnceAndAskedEverMoreSlowly)
{
    struct Case {
        const char* name;
        bool large; // its definition over the cap; else padded over it
        int syncs;
        const char* told;
    };
    const Case kCases[] = {
        {"padded outside its definition", false, 1, "did not read as that record alone 3 times in a row"},
        {"padded, two syncs of the cache", false, 2, "did not read as that record alone 3 times in a row"},
        {"an older record named",
         true,
         1,
         "named one stored before (modification version 1) 3 times in a row"},
    };
    int modes = 0;
    const QString large = DefinitionOfAtLeast(91000, modes);
    const QByteArray padding(100 * 1024, 'x');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 1, c.large ? 3 : 0);
        ServerFixture record = SmallFixture(QStringLiteral("Record"), c.large ? large : StoredDefinition(1));
        record.numModes = c.large ? modes : 1;
        record.id = loopback.model.AddFixture(record);
        const QByteArray includeDfn = c.large ? "0" : "1";
        loopback.server.AddFaultWhen(
            [includeDfn](const HttpRequest& r) {
                return r.path == kFixtureGet
                    && r.Param(QStringLiteral("includeDfn")) == QLatin1String(includeDfn);
            },
            c.large
                ? ChangeFixtures([](QJsonObject& named, int) {
                      named.insert(QStringLiteral("VersionMod"), QStringLiteral("1"));
                  })
                : Fault::Transform([padding](const QByteArray& body) {
                      QByteArray padded = body;
                      return padded.replace("\"NumModes\":", "\"Padding\":\"" + padding + "\",\"NumModes\":");
                  }),
            0,
            -1);
        lxe::CloudSyncOptions options = mOptions;
        options.request.maxReplyBytes = 65536;
        options.request.timeoutMs = 60000;
        const auto cycles = [&loopback] { return RequestsPerCycle(loopback.server.Log()).size(); };
        const auto namings = [&loopback] {
            const auto log = loopback.server.Log();
            return std::count_if(log.begin(), log.end(), [](const HttpRequest& r) {
                return r.path == kFixtureGet && r.Param(QStringLiteral("includeDfn")) == QLatin1String("0");
            });
        };
        SyncRun run(loopback, folder.Path(), options);
        QNetworkAccessManager otherManager;
        lxe::CloudSyncLogic other(otherManager, loopback.server.BaseUrl(), &run.db, options);
        std::vector<QString> messages;
        for (lxe::CloudSyncLogic* sync : {&run.logic, &other}) {
            QObject::connect(sync, &lxe::CloudSyncLogic::SyncMessage, [&messages](const QString& text) {
                messages.push_back(text);
            });
            if (sync == &other && c.syncs == 2)
                QObject::connect(&run.ticker, &QTimer::timeout, sync, &lxe::CloudSyncLogic::DoSync);
        }
        ASSERT_TRUE(WaitFor([&messages] { return !messages.empty(); }, 60000));
        const auto since = cycles();
        const auto named = namings();
        ASSERT_TRUE(WaitFor([&] { return cycles() >= since + 64; }, 120000));
        // Asked at every cycle, it would be named 64 times (each sync's); with the pause doubling, a few.
        EXPECT_LE(namings() - named, 8 * c.syncs);
        ASSERT_EQ(messages.size(), 1u) << messages.back().toStdString();
        const std::string told = messages[0].toStdString();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find("ServerReplyMaxBytes"), std::string::npos) << told;
        if (!c.large) {
            const std::string fixture = "Fixture \"1, Record\" (id " + std::to_string(record.id)
                + ", modification version "
                + std::to_string(LiveFixture(loopback.model, record.id).modVersion) + ")";
            EXPECT_NE(told.find(fixture), std::string::npos) << told;
        }
        EXPECT_FALSE(Cached(run.db, record.guid));
    }
}

// A definition in JSON text (format 0) is full of escaped quotes, and the
// kept end of a reply of the record alone, read past the cap, may start at
// any byte of one. Wherever it starts, the record is told from a server's
// fault: it is deferred as too large and the fixtures after it arrive. The
// rows shift the start over the bytes of an escaped item, around its quote;
// one row is at the product's cap.
TEST_F(CloudSyncStoreTest, AnOverCapRecordInJsonTextIsDeferredWhereverItsKeptEndStarts)
{
    // Escaped items "ab", of 7 bytes in the reply: \"ab\",
    const auto definition = [](qint64 padding, int shift) {
        return QStringLiteral("{\"Pad\":\"") + QString(static_cast<int>(padding), QLatin1Char('x'))
            + QStringLiteral("\",\"Items\":[") + QStringLiteral("\"ab\",").repeated(20000)
            + QStringLiteral("\"ab\"]}") + QString(shift, QLatin1Char(' '));
    };
    const auto alone = [](const ServerFixture& fixture) {
        HttpRequest request;
        request.path = kFixtureGet;
        request.params = {{QStringLiteral("count"), QStringLiteral("1")},
                          {QStringLiteral("version"), QString::number(fixture.modVersion - 1)},
                          {QStringLiteral("includeDfn"), QStringLiteral("1")}};
        return request;
    };
    constexpr int kKept = lxe::CloudReplyWatch::kSkimBytes;
    // The shift that starts the kept end at an escaped quote: each space at
    // the definition's end starts it one byte later in the items, which
    // repeat every 7 bytes.
    int atQuote = -1;
    {
        ks::test::FixtureServerModel model;
        Populate(model, 1, 1, 0);
        ServerFixture probe = SmallFixture(QStringLiteral("Probe"), definition(0, 0));
        probe.format = 0;
        probe.id = model.AddFixture(probe);
        const QByteArray body = model.Handle(alone(LiveFixture(model, probe.id))).body;
        const int start = body.size() - kKept;
        for (int shift = 0; shift < 7 && atQuote < 0; ++shift)
            if (body[start + shift] == '"' && body[start + shift - 1] == '\\')
                atQuote = shift;
    }
    ASSERT_GE(atQuote, 0);
    struct Case {
        const char* name;
        int shift;
        qint64 cap;
        int deadlineMs;
    };
    // The server takes seconds to make each reply of a record past the
    // product's cap, and the batch is halved down to it first.
    const Case kCases[] = {
        {"at an escaped quote", atQuote, 128 * 1024, 60000},
        {"at its backslash", atQuote + 6, 128 * 1024, 60000},
        {"before its backslash", atQuote + 5, 128 * 1024, 60000},
        {"after the quote", atQuote + 1, 128 * 1024, 60000},
        {"at an escaped quote, the product's cap", atQuote, lxe::kDefaultMaxReplyBytes, 300000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 1, 2);
        ServerFixture large = SmallFixture(QStringLiteral("Large"), definition(c.cap, c.shift));
        large.format = 0;
        large.id = loopback.model.AddFixture(large);
        for (int i = 0; i < 3; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
        const QByteArray body = loopback.model.Handle(alone(LiveFixture(loopback.model, large.id))).body;
        ASSERT_GT(body.size(), c.cap);
        if (c.shift == atQuote) {
            const int start = body.size() - kKept;
            ASSERT_EQ(body.mid(start - 1, 2), QByteArray("\\\""));
        }
        lxe::CloudSyncOptions options = mOptions;
        options.request.maxReplyBytes = c.cap;
        options.request.timeoutMs = 60000;
        SyncRun run(loopback, folder.Path(), options);
        int checked = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                if (run.inSync == checked)
                    return false;
                checked = run.inSync;
                return CacheContent(folder.Path()) == Without(ServerContent(loopback.model), {large.guid});
            },
            c.deadlineMs));
        EXPECT_EQ(localdb_test::Probe(folder.Path())
                      .Number(QStringLiteral("select count(*) from deferred where reason = 2")),
                  1);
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
