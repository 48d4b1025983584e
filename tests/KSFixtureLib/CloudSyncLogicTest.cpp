// The sync logic against the loopback fixture server, on the test's thread: a
// timer stands in for the sync thread's, so failed cycles are retried.

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "AllocationFailure.h"
#include "CloudSyncTestUtil.h"
#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"
#include "SmallVolume.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;

class CloudSyncLogicTest : public SyncLogicTest {};

TEST_F(CloudSyncLogicTest, EmptyCacheReachesTheServersRecords)
{
    Populate(mLoopback.model, 45, 30, 100);
    Start();
    ASSERT_TRUE(Converges());
    EXPECT_EQ(mFirstInSync, ServerContent(mLoopback.model)) << "in sync only once complete";
    const auto log = mLoopback.server.Log();
    ASSERT_GE(log.size(), 8u);
    // Manufacturers and classes are complete before the first fixture batch.
    const char* kFirstCycle[] = {
        "/index.php/manufacturer/version",
        "/index.php/manufacturer/get?startid=1&count=20",
        "/index.php/manufacturer/get?startid=21&count=20",
        "/index.php/manufacturer/get?startid=41&count=5",
        "/index.php/fixtureclass/version",
        "/index.php/fixtureclass/get?startid=1&count=20",
        "/index.php/fixtureclass/get?startid=21&count=10",
        "/index.php/fixture/version",
        "/index.php/fixture/get?startid=0&count=20&version=0&includeDfn=1",
    };
    for (size_t i = 0; i < std::size(kFirstCycle); ++i)
        EXPECT_EQ(log[i].target, QByteArray(kFirstCycle[i]));
    for (const HttpRequest& request : log) {
        EXPECT_TRUE(request.authorization.isEmpty()) << request.target.toStdString();
        EXPECT_EQ(request.method, "GET");
    }
    EXPECT_TRUE(OneAtATime(log));
    EXPECT_EQ(mWatch.front(), true);
    EXPECT_EQ(mLoopback.server.ConnectionCount(), 1) << "one kept-alive connection";
}

TEST_F(CloudSyncLogicTest, LargeLibraryArrivesWhole)
{
    const localdb_test::CacheFolder memory(localdb_test::CacheFolder::kMemory);
    const QString path = memory.Path();
    Populate(mLoopback.model, 600, 50, 5000);
    lxe::LocalFixtureDB db(path);
    // The product's request timeout: on a loaded machine a batch of 20
    // definitions can take longer than the short one to start arriving.
    lxe::CloudSyncOptions options = mOptions;
    options.request.timeoutMs = lxe::CloudRequestOptions().timeoutMs;
    lxe::CloudSyncLogic logic(mManager, mLoopback.server.BaseUrl(), &db, options);
    int inSync = 0;
    QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, [&inSync] { ++inSync; });
    logic.Sync();
    ASSERT_TRUE(WaitWhileMoving([&inSync] { return inSync > 0; }, mLoopback));
    EXPECT_EQ(CacheContent(path), ServerContent(mLoopback.model));
    EXPECT_TRUE(OneAtATime(mLoopback.server.Log()));
}

TEST_F(CloudSyncLogicTest, BatchRequestsFollowTheCachesHighestId)
{
    struct Case {
        const char* name;
        int cached;
        int server;
        std::vector<QByteArray> batches;
    };
    const Case kCases[] = {
        {"behind by five", 100, 105, {"/index.php/manufacturer/get?startid=101&count=5"}},
        {"equal sends no batch", 100, 100, {}},
        {"server below the cache", 100, 90, {"/index.php/manufacturer/get?startid=101&count=20"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        lxe::LocalFixtureDB db(folder.Path());
        for (int id = 1; id <= c.cached; ++id)
            db.AppendManufacturer(id, CAF::String("Old"));
        for (int id = 1; id <= c.server; ++id)
            loopback.model.AddManufacturer(QStringLiteral("Maker"));
        QNetworkAccessManager manager;
        lxe::CloudSyncLogic logic(manager, loopback.server.BaseUrl(), &db, mOptions);
        int inSync = 0;
        QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, [&inSync] { ++inSync; });
        logic.Sync();
        ASSERT_TRUE(WaitFor([&inSync] { return inSync > 0; }, 20000));
        std::vector<QByteArray> batches;
        for (const HttpRequest& request : loopback.server.Log())
            if (request.path == kManufacturerGet)
                batches.push_back(request.target);
        EXPECT_EQ(batches, c.batches);
    }
}

// Manufacturers listed late: the fixtures of those not yet cached are
// deferred, the others arrive meanwhile, and the deferred ones are fetched
// again as soon as the manufacturer list changes.
TEST_F(CloudSyncLogicTest, FixturesOfAManufacturerListedLateArriveOnceItIs)
{
    Populate(mLoopback.model, 3, 2, 10);
    mLoopback.server.AddFault(kManufacturerVersion, Fault::Body(R"({"success":true,"version":"1"})"), 0, 12);
    Start();
    ASSERT_TRUE(Converges());
    const auto batches = Requests(kFixtureGet);
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front().Param("count"), QStringLiteral("20"));
    EXPECT_TRUE(Deferred().empty());
}

// A reply that reads is judged by its keys, whatever its names hold: in a
// fixture batch, in the lookup of a manufacturer listed after a higher one,
// and in the retry of a record deferred until its manufacturer was listed.
TEST_F(CloudSyncLogicTest, NamesThatHoldTheErrorMarkerSync)
{
    struct Case {
        const char* name;
        // The batches leave out manufacturer 4, the fixture's: it is looked up alone.
        bool lookedUp;
        // The fixture is deferred first: its manufacturer is listed only then.
        bool deferredFirst;
    };
    const Case kCases[] = {
        {"fixture batch", false, false},
        {"lookup of the manufacturer", true, false},
        {"retry of the deferred record", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        for (int m = 1; m <= 3; ++m)
            loopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
        loopback.model.AddFixtureClass(QStringLiteral("Spot"));
        auto fixture = SmallFixture(QStringLiteral("TERROR FX"), StoredDefinition(1));
        fixture.manufacturerId = 4;
        loopback.model.AddFixture(fixture);
        for (int i = 0; i < 3; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
        if (c.deferredFirst)
            ASSERT_TRUE(SyncUntilEqual(loopback, folder.Path(), mOptions, {fixture.guid}));
        loopback.model.AddManufacturer(QStringLiteral("ERROR Lights"));
        if (c.lookedUp) {
            loopback.model.AddManufacturer(QStringLiteral("Maker 5"));
            LeaveOutManufacturer(loopback, 4);
        }
        EXPECT_TRUE(SyncUntilEqual(loopback, folder.Path(), mOptions));
    }
}

// A name holding \u0000 is stored up to it, as its UTF-8 form ends there,
// and the library reads it back: a framework string holds no NUL.
TEST_F(CloudSyncLogicTest, ANulInANameCutsTheNameThere)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string manufacturer;
        std::string fixtureClass;
        std::string fixture;
    };
    const Case kCases[] = {
        {"manufacturer", "Ma\0ker"s, "Spot", "Beam"},
        {"fixture class", "Maker", "Sp\0ot"s, "Beam"},
        {"fixture", "Maker", "Spot", "Be\0am"s},
    };
    const auto text = [](const std::string& name) {
        return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    };
    // What comes before the NUL.
    const auto cut = [](const std::string& name) { return std::vector<std::string>{name.c_str()}; };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        loopback.model.AddManufacturer(text(c.manufacturer));
        loopback.model.AddFixtureClass(text(c.fixtureClass));
        ks::test::FixtureServerModel::Fixture fixture;
        fixture.guid = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
        fixture.name = text(c.fixture);
        fixture.manufacturerId = 1;
        fixture.classId = 1;
        fixture.numModes = 1;
        fixture.definition = StoredDefinition(1);
        loopback.model.AddFixture(fixture);
        lxe::LocalFixtureDB db(folder.Path());
        lxe::CloudSyncLogic logic(mManager, loopback.server.BaseUrl(), &db, mOptions);
        int inSync = 0;
        QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, [&inSync] { ++inSync; });
        logic.Sync();
        ASSERT_TRUE(WaitFor([&inSync] { return inSync > 0; }, 20000));
        localdb_test::Probe probe(folder.Path());
        EXPECT_EQ(probe.Texts(QStringLiteral("select name from manufacturer")), cut(c.manufacturer));
        EXPECT_EQ(probe.Texts(QStringLiteral("select name from fixtureclass")), cut(c.fixtureClass));
        EXPECT_EQ(probe.Texts(QStringLiteral("select name from fixture")), cut(c.fixture));
        const auto entries = db.GetIndex();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].GetRep()->GetShortName().utf8StdString(), cut(c.fixture)[0]);
        EXPECT_EQ(entries[0].GetRep()->GetManufacturer().utf8StdString(), cut(c.manufacturer)[0]);
    }
}

// Every fault of the script, three times over: once it stops, the cache
// converges on the server's records with nothing lost.
TEST_F(CloudSyncLogicTest, EveryFaultConvergesOnceCleared)
{
    struct Case {
        const char* name;
        const char* path;
        Fault fault;
    };
    const Case kCases[] = {
        {"delay", kFixtureGet, Fault::Delay(150)},
        {"no answer", kManufacturerVersion, Fault::NoAnswer()},
        {"closed mid-body", kFixtureGet, Fault::CloseMidBody()},
        {"status 500", "/index.php/fixtureclass/get", Fault::Status(500)},
        {"status 401", "/index.php/fixture/version", Fault::Status(401)},
        {"status 302", kManufacturerVersion, Fault::Status(302)},
        {"malformed JSON", kFixtureGet, Fault::Body("{\"data\": [{\"ID\": \"1\"")},
        {"error text", kManufacturerGet, Fault::Body("ERROR: database unavailable")},
        {"success false",
         "/index.php/fixtureclass/version",
         Fault::Body(R"({"success":false,"version":"3"})")},
        {"version as a number", kManufacturerVersion, Fault::Body(R"({"success":true,"version":3})")},
        {"huge body", kFixtureGet, Fault::Body(QByteArray(3 * 1024 * 1024, ' '))},
        {"missing VersionMod", kFixtureGet, ChangeFixtures([](QJsonObject& record, int i) {
             if (i == 2)
                 record.remove(QStringLiteral("VersionMod"));
         })},
        {"missing Format", kFixtureGet, ChangeFixtures([](QJsonObject& record, int i) {
             if (i == 2)
                 record.remove(QStringLiteral("Format"));
         })},
        {"duplicate VersionMod", kFixtureGet, ChangeData([](QJsonArray& data) {
             if (!data.isEmpty())
                 data.insert(1, data.first());
         })},
        {"negative VersionMod", kFixtureGet, ChangeFixtures([](QJsonObject& record, int i) {
             if (i == 1)
                 record.insert(QStringLiteral("VersionMod"), QStringLiteral("-5"));
         })},
        {"manufacturer id not a number",
         kManufacturerGet,
         Fault::Body(R"({"data":[{"ID":"1","Name":"Maker 1"},{"ID":"x","Name":"Bad"}]})")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 5, 3, 30);
        loopback.server.AddFault(c.path, c.fault, 0, 3);
        lxe::CloudSyncOptions options = mOptions;
        options.request.timeoutMs = 300;
        options.request.maxReplyBytes = 1024 * 1024;
        EXPECT_TRUE(SyncUntilEqual(loopback, folder.Path(), options));
        int hits = 0;
        for (const HttpRequest& request : loopback.server.Log())
            hits += request.path == c.path ? 1 : 0;
        EXPECT_GE(hits, 3) << "the fault was met";
        EXPECT_TRUE(OneAtATime(loopback.server.Log()));
    }
}

// A record the cache can never hold is passed over; fields the cache does not
// use are read leniently. Nothing behind them waits for ever.
TEST_F(CloudSyncLogicTest, BadRecordsArePassedOverAndTheSyncGoesOn)
{
    using Fixture = ks::test::FixtureServerModel::Fixture;
    Populate(mLoopback.model, 3, 2, 0);
    const auto add = [this](const QString& name, const std::function<void(Fixture&)>& change) {
        Fixture fixture;
        fixture.guid = QUuid::createUuid().toString().toUpper();
        fixture.name = name;
        fixture.manufacturerId = 1;
        fixture.classId = 1;
        fixture.numModes = 1;
        fixture.definition = StoredDefinition(1);
        change(fixture);
        mLoopback.model.AddFixture(fixture);
        return fixture.guid;
    };
    const std::pair<const char*, std::function<void(Fixture&)>> kNeverStored[] = {
        {"refused definition", [](Fixture& f) { f.definition = QStringLiteral("zz"); }},
        {"manufacturer 0", [](Fixture& f) { f.manufacturerId = 0; }},
        {"manufacturer the cache lacks", [](Fixture& f) { f.manufacturerId = 2; }},
        {"format 2", [](Fixture& f) { f.format = 2; }},
    };
    // Changed on the wire, where the model writes numbers: field and text.
    const std::map<QString, std::pair<const char*, const char*>> kLenient = {
        {QStringLiteral("NumModes empty"), {"NumModes", ""}},
        {QStringLiteral("NumModes -1"), {"NumModes", "-1"}},
        {QStringLiteral("Class empty"), {"Class", ""}},
        {QStringLiteral("Flags above 32 bits"), {"Flags", "4294967297"}},
    };
    std::vector<QString> skipped;
    std::vector<QString> stored;
    for (const auto& bad : kNeverStored)
        skipped.push_back(add(QString::fromLatin1(bad.first), bad.second));
    for (const auto& lenient : kLenient)
        stored.push_back(add(lenient.first, [](Fixture&) {}));
    for (int i = 0; i < 30; ++i)
        stored.push_back(add(QStringLiteral("Good %1").arg(i), [](Fixture&) {}));
    mLoopback.server.AddFault(kFixtureGet,
                              ChangeFixtures([kLenient](QJsonObject& record, int) {
                                  const auto found = kLenient.find(record.value(QStringLiteral("Name")).toString());
                                  if (found != kLenient.end())
                                      record.insert(QString::fromLatin1(found->second.first),
                                                    QString::fromLatin1(found->second.second));
                              }),
                              0,
                              -1);
    // The cache never gets manufacturer 2.
    mLoopback.server.AddFault(kManufacturerGet, WithoutRecord(2), 0, -1);
    Start();
    ASSERT_TRUE(WaitFor([this] { return mInSync > 0; }, 60000));
    for (const QString& guid : stored)
        EXPECT_TRUE(Cached(*mDB, guid)) << guid.toStdString();
    for (const QString& guid : skipped)
        EXPECT_FALSE(Cached(*mDB, guid)) << guid.toStdString();
    int flagged = 0;
    for (const auto& entry : mDB->GetIndex()) {
        if (entry.GetRep()->GetShortName() == CAF::String("Flags above 32 bits")) {
            EXPECT_EQ(entry.GetRep()->GetFlags(), 1u) << "the low 32 bits";
            ++flagged;
        }
    }
    EXPECT_EQ(flagged, 1);
    // The position is past every record: a later change still arrives.
    const QString later = add(QStringLiteral("Later"), [](Fixture&) {});
    EXPECT_TRUE(WaitFor([this, &later] { return Cached(*mDB, later); }, 60000));
}

// A cache that fails to store a record (a trigger stands in for a failing
// file) holds the position there for as long as it fails, however many
// cycles that is; the record and those behind it arrive once it takes them.
TEST_F(CloudSyncLogicTest, AFailingCacheHoldsThePositionUntilItTakesTheRecord)
{
    Populate(mLoopback.model, 2, 2, 30);
    ASSERT_TRUE(FailInsertsOf(mLoopback.model.LiveFixtures()[4].id, "ABORT"));
    localdb_test::Probe probe(mFolder.Path());
    Start();
    ASSERT_TRUE(WaitFor([this] { return Requests(kFixtureGet).size() >= 12; }, 30000));
    const auto batches = Requests(kFixtureGet);
    const QString held = QString::number(mLoopback.model.LiveFixtures()[4].modVersion - 1);
    for (size_t i = 1; i < batches.size(); ++i)
        EXPECT_EQ(batches[i].Param(QStringLiteral("version")), held) << "held at the failing record";
    EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from fixture")), 4);
    EXPECT_EQ(mInSync, 0);
    // Told once, naming the fixture, however many cycles fail.
    ASSERT_EQ(mMessages.size(), 1u);
    const std::string name = mLoopback.model.LiveFixtures()[4].name.toStdString();
    EXPECT_NE(mMessages[0].find(name), std::string::npos) << mMessages[0];
    ASSERT_TRUE(StopFailingInserts());
    ASSERT_TRUE(Converges()) << "stored once the cache takes it";
}

// A cache that rolls a whole batch back at one record (a trigger's ROLLBACK
// stands in for a full disk) fails both the record and the batch's commit:
// the user is told once, after the third cycle that failed there.
TEST_F(CloudSyncLogicTest, ARolledBackBatchIsReportedAfterTheThirdCycleThatFailed)
{
    Populate(mLoopback.model, 2, 2, 10);
    ASSERT_TRUE(FailInsertsOf(mLoopback.model.LiveFixtures()[4].id, "ROLLBACK"));
    Start();
    std::size_t cycles = 0;
    QObject::connect(mLogic.get(), &lxe::CloudSyncLogic::SyncMessage, [this, &cycles] {
        if (cycles == 0)
            cycles = Requests(kFixtureGet).size();
    });
    ASSERT_TRUE(WaitFor([this] { return !mMessages.empty(); }, 30000));
    EXPECT_EQ(cycles, 3u);
    EXPECT_NE(mMessages[0].find("failed 3 times in a row"), std::string::npos) << mMessages[0];
    ASSERT_TRUE(StopFailingInserts());
    ASSERT_TRUE(Converges());
}

// Another process holds the cache's write lock for many cycles while the
// server removes a fixture and adds others: every cycle fails at the removal
// and holds its place. Once the lock goes the cache reaches the server's
// records, whether the sync ran on or was restarted meanwhile.
TEST_F(CloudSyncLogicTest, ALockedCacheLosesNothingWithOrWithoutARestart)
{
    Populate(mLoopback.model, 2, 2, 10);
    Start();
    ASSERT_TRUE(Converges());
    localdb_test::Probe holder(mFolder.Path());
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restarted while locked" : "running on");
        ASSERT_TRUE(WaitFor([&holder] { return holder.Exec(QStringLiteral("BEGIN IMMEDIATE")); }, 10000));
        const std::string before = CacheContent(mFolder.Path());
        mLoopback.model.RemoveFixture(mLoopback.model.LiveFixtures()[2].id);
        for (int i = 0; i < 25; ++i)
            mLoopback.model.AddFixture(SmallFixture(QStringLiteral("New %1").arg(i), StoredDefinition(1)));
        mLoopback.server.ClearLog();
        ASSERT_TRUE(WaitFor([this] { return Requests(kFixtureGet).size() >= 12; }, 30000))
            << "more cycles than any bound";
        const auto batches = Requests(kFixtureGet);
        for (const HttpRequest& batch : batches)
            EXPECT_EQ(batch.Param(QStringLiteral("version")), batches.front().Param(QStringLiteral("version")));
        EXPECT_EQ(CacheContent(mFolder.Path()), before) << "nothing stored while locked";
        if (restart)
            Stop();
        ASSERT_TRUE(holder.Exec(QStringLiteral("ROLLBACK")));
        if (restart)
            Start();
        ASSERT_TRUE(Converges());
    }
}

// Two libraries of one host share the cache object of a file, each with a
// sync of its own. While another process holds the file's write lock, every
// cycle of both fails: the user hears of it once for the cache, not once
// for each sync. The connection of the sync that told is then closed, and
// one is made anew on the cache, still locked: the user hears of it once
// more, from one of them. Once the lock goes all move on.
TEST_F(CloudSyncLogicTest, ALockedCacheSharedByTwoSyncsIsToldOnce)
{
    Populate(mLoopback.model, 2, 2, 10);
    Start();
    ASSERT_TRUE(Converges());
    mLogic.reset();
    std::vector<std::string> told;
    QNetworkAccessManager manager;
    std::vector<std::unique_ptr<lxe::CloudSyncLogic>> syncs;
    lxe::CloudSyncLogic* teller = nullptr;
    const auto connectSync = [&] {
        syncs.push_back(
            std::make_unique<lxe::CloudSyncLogic>(manager, mLoopback.server.BaseUrl(), mDB.get(), mOptions));
        lxe::CloudSyncLogic* sync = syncs.back().get();
        QObject::connect(
            sync, &lxe::CloudSyncLogic::SyncMessage, [&told, &teller, sync](const QString& text) {
                told.push_back(text.toStdString());
                teller = sync;
            });
        QObject::connect(sync, &lxe::CloudSyncLogic::InSync, [this] { ++mInSync; });
        QObject::connect(&mTicker, &QTimer::timeout, sync, &lxe::CloudSyncLogic::DoSync);
    };
    connectSync();
    connectSync();
    localdb_test::Probe holder(mFolder.Path());
    ASSERT_TRUE(WaitFor([&holder] { return holder.Exec(QStringLiteral("BEGIN IMMEDIATE")); }, 10000));
    for (int i = 0; i < 5; ++i)
        mLoopback.model.AddFixture(SmallFixture(QStringLiteral("New %1").arg(i), StoredDefinition(1)));
    mLoopback.server.ClearLog();
    // Each sync's cycles fail more often than the three before the user is told.
    ASSERT_TRUE(WaitFor([this] { return Requests(kFixtureGet).size() >= 24; }, 60000));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("failed 3 times in a row"), std::string::npos) << told[0];
    syncs.erase(std::find_if(
        syncs.begin(), syncs.end(), [teller](const auto& sync) { return sync.get() == teller; }));
    connectSync();
    mLoopback.server.ClearLog();
    ASSERT_TRUE(WaitFor([this] { return Requests(kFixtureGet).size() >= 24; }, 60000));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].find("the cache file failed"), std::string::npos) << told[1];
    ASSERT_TRUE(holder.Exec(QStringLiteral("ROLLBACK")));
    ASSERT_TRUE(Converges());
}

// Definitions large enough that a batch's reply is over the cap: the batch is
// asked for again with half as many records, down to one; a record over the
// cap on its own is deferred once the server has named it and a reply of it
// alone, read past the cap, holds it; the batch after a smaller one asks for
// the normal count again.
TEST_F(CloudSyncLogicTest, OversizedRepliesShrinkTheBatchAndAnOversizedRecordIsDeferred)
{
    Populate(mLoopback.model, 2, 2, 0);
    const QString definition = StoredDefinition(12);
    std::vector<QString> stored;
    const auto add = [this, &definition, &stored](const QString& name) {
        const auto fixture = SmallFixture(name, definition);
        stored.push_back(fixture.guid);
        mLoopback.model.AddFixture(fixture);
    };
    for (int i = 0; i < 6; ++i)
        add(QStringLiteral("Before %1").arg(i));
    auto giant = SmallFixture(QStringLiteral("Giant"), definition.repeated(4));
    giant.id = mLoopback.model.AddFixture(giant);
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("After %1").arg(i));
    // Two records fit, three do not. No request may time out on a loaded machine.
    mOptions.request.maxReplyBytes = definition.size() * 5 / 2;
    mOptions.request.timeoutMs = 60000;
    ASSERT_GT(definition.size(), 2000);
    Start();
    ASSERT_TRUE(WaitFor([this] { return mInSync > 0; }, 60000));
    for (const QString& guid : stored)
        EXPECT_TRUE(Cached(*mDB, guid)) << guid.toStdString();
    EXPECT_FALSE(Cached(*mDB, giant.guid));
    std::vector<QString> counts;
    for (const HttpRequest& request : Requests(kFixtureGet))
        counts.push_back(request.Param(QStringLiteral("count"))
                         + (request.Param(QStringLiteral("includeDfn")) == QLatin1String("0") ? "*" : ""));
    const std::vector<QString> kHalving = {"20", "10", "5", "2"};
    std::vector<QString> expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), kHalving.begin(), kHalving.end());
    // Named without its definition, then read alone past the cap.
    expected.insert(expected.end(), {"1", "1*", "1", "20", "20"});
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(Deferred(), std::vector<std::string>{DeferredEntry(LiveFixture(mLoopback.model, giant.id), 2)});
}

// A removal whose record is over the cap is applied in a batch of its own
// once the server names it without its definition. While the disk is too
// full for that batch's commit the position stays before the removal, and
// the removal is applied once the user frees room.
TEST_F(CloudSyncLogicTest, AnOversizedRemovalThatCannotBeCommittedIsAppliedLater)
{
    localdb_test::SmallVolume volume(4 * 1024 * 1024);
    if (!volume.Mounted())
        GTEST_SKIP() << "no right to mount a small volume";
    mCache = volume.Path("kscloud.db");
    Populate(mLoopback.model, 2, 2, 0);
    const QString definition = StoredDefinition(12);
    int modes = 0;
    auto giant =
        SmallFixture(QStringLiteral("Giant"), DefinitionOfAtLeast(4 * int(definition.size()), modes));
    giant.numModes = modes;
    giant.id = mLoopback.model.AddFixture(giant);
    auto after = SmallFixture(QStringLiteral("After"), definition);
    after.numModes = 12;
    mLoopback.model.AddFixture(after);
    mOptions.request.timeoutMs = 60000;
    Start();
    ASSERT_TRUE(Converges());
    Stop();

    mOptions.request.maxReplyBytes = definition.size() * 5 / 2;
    mLoopback.model.RemoveFixture(giant.id);
    mLoopback.server.ClearLog();
    Start();
    ASSERT_TRUE(volume.Fill(0));
    ASSERT_TRUE(WaitFor([this] { return Requests(kFixtureGet).size() >= 24; }, 60000)) << "several cycles";
    EXPECT_TRUE(Cached(*mDB, giant.guid)) << "nothing removed while the disk is full";
    volume.FreeRoom();
    ASSERT_TRUE(Converges());
    EXPECT_FALSE(Cached(*mDB, giant.guid));
}

// SQLite ends a batch's whole transaction by itself (a trigger's ROLLBACK
// stands in for a full disk or an I/O error): nothing of the batch stays, the
// position does not move, and the batch arrives whole once the cause is gone.
TEST_F(CloudSyncLogicTest, AnAbortedBatchStoresNothingAndKeepsItsPlace)
{
    struct Case {
        const char* name;
        const char* trigger;
        const char* path;
        const char* param;
        const char* held;
    };
    const Case kCases[] = {
        {"manufacturer", "before insert on manufacturer when new.id = 4", kManufacturerGet, "startid", "1"},
        {"fixture", "before insert on fixture when new.id = 4", kFixtureGet, "version", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        lxe::LocalFixtureDB db(folder.Path());
        localdb_test::Probe probe(folder.Path());
        ASSERT_TRUE(probe.Exec(
            QStringLiteral("create trigger abort_batch %1 begin select raise(ROLLBACK, 'disk full'); end")
                .arg(QString::fromLatin1(c.trigger))));
        Populate(loopback.model, 8, 2, 10);
        lxe::CloudSyncLogic logic(mManager, loopback.server.BaseUrl(), &db, mOptions);
        int inSync = 0;
        QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, [&inSync] { ++inSync; });
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &logic, &lxe::CloudSyncLogic::DoSync);
        ticker.start(mOptions.intervalMs);
        logic.Sync();
        const auto requests = [&loopback, &c] {
            std::vector<HttpRequest> found;
            for (const HttpRequest& request : loopback.server.Log())
                if (request.path == c.path)
                    found.push_back(request);
            return found;
        };
        ASSERT_TRUE(WaitFor([&requests] { return requests().size() >= 3; }, 30000));
        for (const HttpRequest& request : requests())
            EXPECT_EQ(request.Param(QString::fromLatin1(c.param)), QString::fromLatin1(c.held));
        EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from fixture")), 0);
        if (QByteArray(c.name) == "manufacturer") {
            EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from manufacturer")), 0);
        }
        ASSERT_TRUE(probe.Exec(QStringLiteral("drop trigger abort_batch")));
        int checked = inSync;
        EXPECT_TRUE(WaitFor(
            [&] {
                if (inSync == checked)
                    return false;
                checked = inSync;
                return CacheContent(folder.Path()) == ServerContent(loopback.model);
            },
            60000));
    }
}

TEST_F(CloudSyncLogicTest, RandomServerChangesConverge)
{
    std::mt19937 random(19);
    Populate(mLoopback.model, 4, 3, 25);
    Start();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        for (int change = 0; change < 15; ++change)
            RandomChange(mLoopback.model, random);
        ASSERT_TRUE(Converges());
    }
}

TEST_F(CloudSyncLogicTest, RemovalsMoveThePositionPastThem)
{
    Populate(mLoopback.model, 2, 2, 5);
    Start();
    ASSERT_TRUE(Converges());
    mLoopback.model.RemoveFixture(2);
    mLoopback.model.RemoveFixture(5);
    ASSERT_TRUE(Converges());
    mLoopback.server.ClearLog();
    ASSERT_TRUE(Converges());
    // The cache's highest is 4; the removals (6, 7) are remembered.
    const auto batches = Requests(kFixtureGet);
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.back().Param("version"), QStringLiteral("7"));
}

TEST_F(CloudSyncLogicTest, StalledServerReportsTheConnectionDownAndRecovers)
{
    Populate(mLoopback.model, 2, 2, 5);
    mOptions.request.timeoutMs = 300;
    mLoopback.server.AddFault(kManufacturerVersion, Fault::NoAnswer(), 0, -1);
    Start();
    ASSERT_TRUE(WaitFor([this] { return !mWatch.empty(); }, 10000));
    EXPECT_EQ(mWatch.front(), false);
    EXPECT_EQ(mInSync, 0);
    mLoopback.server.ClearFaults();
    ASSERT_TRUE(Converges());
    EXPECT_EQ(mWatch.back(), true);
}

TEST_F(CloudSyncLogicTest, FullUpdateFetchesFixtureBatchesBackToBack)
{
    Populate(mLoopback.model, 2, 2, 50);
    mOptions.intervalMs = 60000;
    Start();
    mLogic->PerformFullUpdate();
    ASSERT_TRUE(Converges());
    const auto log = mLoopback.server.Log();
    std::vector<QByteArray> paths;
    for (const HttpRequest& request : log)
        paths.push_back(request.path);
    const std::vector<QByteArray> tail(paths.end() - 4, paths.end());
    EXPECT_EQ(tail, std::vector<QByteArray>(4, kFixtureGet));
    EXPECT_TRUE(OneAtATime(log));
}

// A fixture whose manufacturer the server never lists is deferred: the
// adds, renames and removals behind it arrive, the cache says it is in sync,
// the list outlives a restart, and the fixture arrives once its manufacturer
// is listed, in the running program and after a restart.
TEST_F(CloudSyncLogicTest, AManufacturerNeverListedHoldsNothingBack)
{
    Populate(mLoopback.model, 3, 2, 5);
    const auto orphan = AddOrphan(mLoopback.model, 4);
    for (int i = 0; i < 3; ++i)
        mLoopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
    const auto live = mLoopback.model.LiveFixtures();
    mLoopback.model.UpdateFixture(live[1].id, QStringLiteral("Renamed"), StoredDefinition(2), 2);
    mLoopback.model.RemoveFixture(live[2].id);
    Start();
    ASSERT_TRUE(Converges({orphan.guid}));
    const std::vector<std::string> deferred = {DeferredEntry(LiveFixture(mLoopback.model, orphan.id), 1)};
    EXPECT_EQ(Deferred(), deferred);
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_NE(mMessages[0].find("Orphan"), std::string::npos) << mMessages[0];

    // While it waits, an idle cycle costs what it costs without it.
    mLoopback.server.ClearLog();
    ASSERT_TRUE(WaitFor([this] { return RequestsPerCycle(mLoopback.server.Log()).size() >= 5; }, 30000));
    for (const int requests : RequestsPerCycle(mLoopback.server.Log()))
        EXPECT_EQ(requests, 4) << "requests per cycle";

    // After a restart it is not asked for while its manufacturer is still missing.
    Stop();
    mLoopback.server.ClearLog();
    Start();
    ASSERT_TRUE(Converges({orphan.guid}));
    EXPECT_EQ(Deferred(), deferred);
    for (const HttpRequest& request : Requests(kFixtureGet))
        EXPECT_EQ(request.Param("count"), QStringLiteral("20"));
    EXPECT_EQ(RequestsPerCycle(mLoopback.server.Log()).front(), 4) << "the first cycle after a start";

    mLoopback.model.AddManufacturer(QStringLiteral("Maker 4"));
    ASSERT_TRUE(Converges());
    EXPECT_TRUE(Deferred().empty());
    Stop();
    Start();
    EXPECT_TRUE(Converges());
}

// A fixture the cache cannot take now is never passed over for good: a reply
// over the cap for a moment, a burst of replies over the cap that ends (only
// a record over the cap alone is put off as too large), the oversized record
// edited or removed between the refusal and the question which record it is,
// a cap below a record's size, raised before a restart.
TEST_F(CloudSyncLogicTest, NothingStorableIsPassedOverWhenARecordIsOverTheCap)
{
    int largeModes = 0;
    const QString large = DefinitionOfAtLeast(91000, largeModes);
    const QString small = StoredDefinition(1);
    struct Case {
        const char* name;
        int largeRecords;
        std::function<void(LoopbackServer&, int giant)> fault;
        bool deferredUntilRestart;
    };
    const auto onFirstNaming = [](LoopbackServer& loopback, std::function<void()> change) {
        auto done = std::make_shared<bool>(false);
        loopback.SetHook([change, done](HttpRequest& request) {
            if (!*done && request.Param(QStringLiteral("includeDfn")) == QLatin1String("0")) {
                *done = true;
                change();
            }
        });
    };
    const Case kCases[] = {
        {"over the cap for a moment",
         0,
         [](LoopbackServer& loopback, int) {
             loopback.server.AddFault(kFixtureGet, Fault::Body(QByteArray(200 * 1024, ' ')), 0, 5);
         },
         false},
        {"a burst over the cap on the replies with definitions",
         0,
         [](LoopbackServer& loopback, int) {
             auto left = std::make_shared<std::atomic<int>>(7);
             loopback.server.AddFault(kFixtureGet,
                                      Fault::Transform([left](const QByteArray& body) {
                                          if (!body.contains("\"Definition\":\"")
                                              || body.contains("\"Definition\":\"\"")
                                              || left->fetch_sub(1) <= 0)
                                              return body;
                                          return QByteArray(200 * 1024, ' ');
                                      }),
                                      0,
                                      -1);
         },
         false},
        {"edited before it is named",
         1,
         [&](LoopbackServer& loopback, int giant) {
             onFirstNaming(loopback, [&loopback, giant, small] {
                 loopback.model.UpdateFixture(giant, QStringLiteral("Shrunk"), small, 1);
             });
         },
         false},
        {"removed before it is named",
         1,
         [&](LoopbackServer& loopback, int giant) {
             onFirstNaming(loopback, [&loopback, giant] { loopback.model.RemoveFixture(giant); });
         },
         false},
        {"cap below the records' size", 10, [](LoopbackServer&, int) {}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stop();
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 2, 3);
        int giant = 0;
        for (int i = 0; i < c.largeRecords; ++i) {
            auto fixture = SmallFixture(QStringLiteral("Large %1").arg(i), large);
            fixture.numModes = largeModes;
            giant = loopback.model.AddFixture(fixture);
        }
        for (int i = 0; i < 6; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("Small %1").arg(i), small));
        c.fault(loopback, giant);
        lxe::CloudSyncOptions options = mOptions;
        options.request.maxReplyBytes = 65536;
        options.request.timeoutMs = 60000;
        std::vector<QString> largeGuids;
        for (const auto& fixture : loopback.model.LiveFixtures())
            if (fixture.definition == large)
                largeGuids.push_back(fixture.guid);
        ASSERT_TRUE(SyncUntilEqual(
            loopback, folder.Path(), options, c.deferredUntilRestart ? largeGuids : std::vector<QString>()));
        localdb_test::Probe probe(folder.Path());
        const long long listed = probe.Number(QStringLiteral("select count(*) from deferred where reason = 2"));
        EXPECT_EQ(std::max(0LL, listed), c.deferredUntilRestart ? c.largeRecords : 0);
        options.request.maxReplyBytes = 1024 * 1024;
        EXPECT_TRUE(SyncUntilEqual(loopback, folder.Path(), options)) << "after a restart with a larger cap";
        EXPECT_LE(probe.Number(QStringLiteral("select count(*) from deferred")), 0);
    }
}

// A server that cannot be made to send one fixture record alone, since it
// sends definitions also when asked without them, or more records than asked
// for, stops the sync at a record over the cap: the sync says so once, naming
// the record (read past the cap once, keeping only its ends) and what would
// let it through. It asks for the record again only once the server's
// fixtures change, and moves on after a restart with a larger cap.
TEST_F(CloudSyncLogicTest, AServerThatCannotSendOneRecordStopsTheSyncAndSaysSoOnce)
{
    struct Case {
        const char* name;
        // The parameter the server takes as if it were this.
        const char* ignored;
        const char* as;
        const char* told;
    };
    const Case kCases[] = {
        {"includeDfn ignored", "includeDfn", "1", "\"1, Large\" (id 5, modification version 5)"},
        {"count ignored", "count", "20", "the server sends 8 records when asked for one"},
    };
    int modes = 0;
    const QString large = DefinitionOfAtLeast(91000, modes);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackServer loopback;
        localdb_test::CacheFolder folder;
        Populate(loopback.model, 2, 2, 4);
        auto record = SmallFixture(QStringLiteral("Large"), large);
        record.numModes = modes;
        loopback.model.AddFixture(record);
        for (int i = 0; i < 3; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
        loopback.SetHook([&c](HttpRequest& request) {
            for (auto& param : request.params)
                if (param.first == QLatin1String(c.ignored))
                    param.second = QString::fromLatin1(c.as);
        });
        lxe::CloudSyncOptions options = mOptions;
        options.request.maxReplyBytes = 65536;
        options.request.timeoutMs = 60000;
        const auto cycles = [&loopback] { return RequestsPerCycle(loopback.server.Log()).size(); };
        const auto batches = [&loopback] {
            const auto log = loopback.server.Log();
            return std::count_if(
                log.begin(), log.end(), [](const HttpRequest& r) { return r.path == kFixtureGet; });
        };
        {
            SyncRun run(loopback, folder.Path(), options);
            ASSERT_TRUE(WaitFor([&run] { return !run.messages.empty(); }, 60000));
            // Held: cycles of the three version requests alone, until the server's fixtures change.
            for (int change = 0; change < 2; ++change) {
                const std::size_t since = cycles();
                ASSERT_TRUE(WaitFor([&] { return cycles() >= since + 2; }, 60000));
                const auto held = batches();
                ASSERT_TRUE(WaitFor([&] { return cycles() >= since + 8; }, 60000));
                EXPECT_EQ(batches(), held) << "no fixture request while nothing changes";
                loopback.model.AddFixture(
                    SmallFixture(QStringLiteral("Later %1").arg(change), StoredDefinition(1)));
                ASSERT_TRUE(WaitFor([&] { return batches() > held; }, 60000)) << "asked again after a change";
            }
            EXPECT_EQ(run.inSync, 0);
            ASSERT_EQ(run.messages.size(), 1u);
            const std::string told = run.messages[0].toStdString();
            EXPECT_NE(told.find("ServerReplyMaxBytes"), std::string::npos) << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        }
        EXPECT_EQ(
            std::max(
                0LL,
                localdb_test::Probe(folder.Path()).Number(QStringLiteral("select count(*) from deferred"))),
            0);
        options.request.maxReplyBytes = 1024 * 1024;
        EXPECT_TRUE(SyncUntilEqual(loopback, folder.Path(), options));
    }
}

// A damaged row of the cache's deferred list, whose version beyond 32 bits
// would be cut to one near 2^31, does not move the position: what the server
// adds later arrives in the same run.
TEST_F(CloudSyncLogicTest, ADamagedDeferredRowLeavesThePositionAlone)
{
    Populate(mLoopback.model, 2, 2, 6);
    Start();
    ASSERT_TRUE(Converges());
    Stop();
    localdb_test::Probe probe(mCache);
    ASSERT_TRUE(
        probe.Exec(QStringLiteral("create table deferred (id int primary key, modver int, reason int)")));
    ASSERT_TRUE(probe.Exec(QStringLiteral("insert into deferred values (3, 6442450934, 1)")));
    mLoopback.model.AddFixture(SmallFixture(QStringLiteral("Later"), StoredDefinition(1)));
    Start();
    EXPECT_TRUE(Converges({}, 20000));
    qlonglong highest = 0;
    for (const HttpRequest& request : Requests(kFixtureGet))
        highest = std::max(highest, request.Param("version").toLongLong());
    EXPECT_LT(highest, 100) << "the position asked from";
}

// Memory running short while a fixture is decoded for the cache is no fault
// of the record: the position holds, as for a failing cache, and the record
// arrives with the next cycle, also after a restart.
TEST_F(CloudSyncLogicTest, AMemoryShortageWhileStoringHoldsThePosition)
{
    if (!ks::test::kCanFailAllocations)
        GTEST_SKIP() << "the AddressSanitizer build runs it";
    Populate(mLoopback.model, 2, 2, 10);
    ks::test::FailNextAllocationOf(sizeof(lxe::FixtureClass));
    Start();
    ASSERT_TRUE(Converges());
    EXPECT_TRUE(ks::test::AllocationFailed());
    const auto batches = Requests(kFixtureGet);
    ASSERT_GE(batches.size(), 2u);
    EXPECT_EQ(batches[1].Param("version"), QStringLiteral("0")) << "the first record was asked for again";
    Stop();
    Start();
    EXPECT_TRUE(Converges());
}

// Nothing tells the sync that a deferred record's cause has gone when the
// manufacturer reaches the cache another way (a second library writing the
// same file): the slow interval fetches it again, one request per record.
TEST_F(CloudSyncLogicTest, ADeferredRecordIsFetchedAgainAtTheSlowInterval)
{
    Populate(mLoopback.model, 2, 2, 3);
    const auto orphan = AddOrphan(mLoopback.model, 3);
    mOptions.deferredRetryMs = 400;
    Start();
    ASSERT_TRUE(Converges({orphan.guid}));
    ASSERT_EQ(Deferred().size(), 1u);
    {
        localdb_test::Probe other(mFolder.Path());
        ASSERT_TRUE(other.Exec(QStringLiteral("insert into manufacturer values (3, 'Maker 3')")));
    }
    mLoopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    ASSERT_TRUE(WaitFor([this] { return Deferred().empty(); }, 30000));
    EXPECT_TRUE(Converges());
    int asked = 0;
    for (const HttpRequest& request : Requests(kFixtureGet))
        asked += request.Param("version") == QString::number(LiveFixture(mLoopback.model, orphan.id).modVersion - 1);
    EXPECT_GE(asked, 1);
}

// A deferred record whose retry the cache cannot store (a trigger stands in
// for a failing file) stays due: it is asked for again at the next cycle, not
// only at the slow interval, and arrives once the cache takes it.
TEST_F(CloudSyncLogicTest, ADeferredRecordTheCacheCannotStoreIsAskedForAgainAtTheNextCycle)
{
    Populate(mLoopback.model, 2, 2, 3);
    const auto orphan = AddOrphan(mLoopback.model, 3);
    Start();
    ASSERT_TRUE(Converges({orphan.guid}));
    ASSERT_EQ(Deferred().size(), 1u);
    localdb_test::Probe probe(mFolder.Path());
    ASSERT_TRUE(probe.Exec(QStringLiteral("create trigger fail before insert on fixture when new.id = %1 "
                                          "begin select raise(ABORT, 'busy'); end")
                               .arg(orphan.id)));
    mLoopback.server.ClearLog();
    mLoopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    const QString retry = QString::number(LiveFixture(mLoopback.model, orphan.id).modVersion - 1);
    const auto retries = [this, &retry] {
        const auto requests = Requests(kFixtureGet);
        return std::count_if(requests.begin(), requests.end(), [&retry](const HttpRequest& request) {
            return request.Param(QStringLiteral("version")) == retry;
        });
    };
    ASSERT_TRUE(WaitFor([&retries] { return retries() >= 3; }, 30000)) << "asked for once a cycle";
    ASSERT_TRUE(probe.Exec(QStringLiteral("drop trigger fail")));
    ASSERT_TRUE(WaitFor([this] { return Deferred().empty(); }, 30000));
    EXPECT_TRUE(Converges());
}

} // namespace
