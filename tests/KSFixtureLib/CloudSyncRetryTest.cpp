// The requests the sync makes for one record alone, against the loopback
// fixture server: the lookup of a manufacturer the cache lacks below its
// highest id, and a deferred record's retry. Whatever they are answered, the
// rest of the batch and every other waiting record arrive; a record waiting
// for a manufacturer comes back as soon as the cache can have it.

#include "CloudSyncTestUtil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace cloud_test;
using ks::test::Fault;
using ks::test::HttpRequest;
using ServerFixture = ks::test::FixtureServerModel::Fixture;

class CloudSyncRetryTest : public SyncLogicTest {
protected:
    // A manufacturer listed after a higher one, looked up when a fixture
    // names it; the fixtures of the higher one follow. Whether the answer
    // lets the fixture through is given.
    void LookupAnswered(const Fault& fault, bool passes);
    // Two records wait for one manufacturer, at consecutive versions or
    // apart by more than one request reaches; once it is listed, every
    // request for the first one is answered so, or, when no fault is given,
    // the cache fails it with the raise given.
    void RetryAnswered(const std::optional<Fault>& fault, const char* raise, bool sideBySide, bool passes);
};

bool IsRetryOf(const HttpRequest& request, const ServerFixture& fixture)
{
    return request.path == kFixtureGet
        && request.Param(QStringLiteral("version")) == QString::number(fixture.modVersion - 1);
}

// Waits for an InSync after which the cache equals the server.
bool ReachesTheServer(SyncRun& run, LoopbackServer& loopback, const QString& path)
{
    int checked = run.inSync;
    return WaitFor(
        [&] {
            if (run.inSync == checked)
                return false;
            checked = run.inSync;
            return CacheContent(path) == ServerContent(loopback.model);
        },
        30000);
}

void CloudSyncRetryTest::LookupAnswered(const Fault& fault, bool passes)
{
    LoopbackServer loopback;
    localdb_test::CacheFolder folder;
    for (int m = 1; m <= 5; ++m)
        loopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    loopback.model.AddFixtureClass(QStringLiteral("Spot"));
    LeaveOutManufacturer(loopback, 4);
    lxe::CloudSyncOptions options = mOptions;
    options.deferredRetryMs = 500;
    SyncRun run(loopback, folder.Path(), options);
    ASSERT_TRUE(WaitFor([&] { return run.inSync > 0; }, 30000));

    loopback.server.AddFaultWhen([](const HttpRequest& r) { return IsLookupOf(r, 4); }, fault, 0, -1);
    auto ofFour = SmallFixture(QStringLiteral("Of maker 4"), StoredDefinition(1));
    ofFour.manufacturerId = 4;
    loopback.model.AddFixture(ofFour);
    std::vector<ServerFixture> later;
    for (int i = 0; i < 3; ++i) {
        later.push_back(SmallFixture(QStringLiteral("Of maker 5, %1").arg(i), StoredDefinition(1)));
        later.back().manufacturerId = 5;
        loopback.model.AddFixture(later.back());
    }
    const std::size_t watched = run.watch.size();
    // Its lookup settled when it passes, else asked for again after its pause.
    EXPECT_TRUE(WaitFor(
        [&] {
            return CountRequests(loopback, [](const HttpRequest& r) { return IsLookupOf(r, 4); })
                >= (passes ? 1 : 2)
                && AllCached(run.db, later) && (!passes || Cached(run.db, ofFour.guid));
        },
        30000))
        << "the rest of the batch arrived";
    EXPECT_EQ(Cached(run.db, ofFour.guid), passes);
    EXPECT_EQ(std::count(run.watch.begin() + static_cast<long>(watched), run.watch.end(), false), 0)
        << "the server is not shown as down";
    loopback.server.ClearFaults();
    LeaveOutManufacturer(loopback, 4);
    EXPECT_TRUE(ReachesTheServer(run, loopback, folder.Path()))
        << "the record arrived once its maker was listed";
}

void CloudSyncRetryTest::RetryAnswered(const std::optional<Fault>& fault, const char* raise, bool sideBySide,
                                       bool passes)
{
    LoopbackServer loopback;
    localdb_test::CacheFolder folder;
    // Above the first versions, so that an answer can reach below them.
    Populate(loopback.model, 2, 1, 3);
    const auto addOthers = [&loopback] {
        for (int i = 0; i < 25; ++i)
            loopback.model.AddFixture(SmallFixture(QStringLiteral("Other %1").arg(i), StoredDefinition(1)));
    };
    const ServerFixture first = LiveFixture(loopback.model, AddOrphan(loopback.model, 3).id);
    if (!sideBySide)
        addOthers();
    const ServerFixture second = LiveFixture(loopback.model, AddOrphan(loopback.model, 3).id);
    if (sideBySide)
        addOthers();
    lxe::CloudSyncOptions options = mOptions;
    SyncRun run(loopback, folder.Path(), options);
    ASSERT_TRUE(WaitFor(
        [&] {
            return run.inSync > 0
                && CacheContent(folder.Path())
                == Without(ServerContent(loopback.model), {first.guid, second.guid});
        },
        30000));
    loopback.server.ClearLog();

    localdb_test::Probe probe(folder.Path());
    if (fault)
        loopback.server.AddFaultWhen(
            [first](const HttpRequest& r) { return IsRetryOf(r, first); }, *fault, 0, -1);
    else
        ASSERT_TRUE(
            probe.Exec(QStringLiteral("create trigger refuse before insert on fixture when new.id = %1 "
                                      "begin select raise(%2, 'refused'); end")
                           .arg(first.id)
                           .arg(QLatin1String(raise))));
    loopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    const std::size_t watched = run.watch.size();
    EXPECT_TRUE(WaitFor(
        [&] {
            return CountRequests(loopback, [&](const HttpRequest& r) { return IsRetryOf(r, first); }) >= 1
                && Cached(run.db, second.guid);
        },
        30000))
        << "the second record arrived while the first one's retry failed";
    EXPECT_EQ(Cached(run.db, first.guid), passes);
    // Side by side the second may arrive with the first, in the run they share.
    const long alone =
        CountRequests(loopback, [&](const HttpRequest& r) { return Holds(r, second) && !Holds(r, first); });
    if (sideBySide)
        EXPECT_LE(alone, 1);
    else
        EXPECT_EQ(alone, 1);
    EXPECT_EQ(std::count(run.watch.begin() + static_cast<long>(watched), run.watch.end(), false), 0)
        << "the server is not shown as down";
    if (fault)
        loopback.server.ClearFaults();
    else
        ASSERT_TRUE(probe.Exec(QStringLiteral("drop trigger refuse")));
    EXPECT_TRUE(ReachesTheServer(run, loopback, folder.Path()))
        << "the first record arrived at a later cycle";
    EXPECT_EQ(probe.Number(QStringLiteral("select count(*) from deferred")), 0);
}

// Every failure answer to the two requests made for one record alone: the
// rest of the batch and the other waiting record arrive meanwhile, the
// server is not shown as down, and the record arrives once the server
// answers it again: a manufacturer not looked up is asked for again at the
// slow interval (here short); a retry that settled nothing comes round again
// after a pause that starts at the timer's interval (the slow interval left
// at its 15 minutes): also when the answer reaches below the record, as
// from a server that ignores the version asked from. An answer that holds
// the record twice lets it in once. A retry also meets a cache that refuses
// the record or fails the whole batch at it. The two waiting records are
// retried side by side, at consecutive versions that one request asks for
// together, and apart, each alone.
TEST_F(CloudSyncRetryTest, AFailedAnswerHoldsUpNoOtherRecord)
{
    struct Answer {
        const char* name;
        std::optional<Fault> fault;
        const char* raise; // without a fault: how the cache fails the record
        bool passes; // the record is in the answer, once
    };
    const Answer kAnswers[] = {
        {"HTTP error", Fault::Status(404), nullptr, false},
        {"refused", Fault::Body(R"({"success":false})"), nullptr, false},
        {"never answered", Fault::NoAnswer(), nullptr, false},
        {"empty", Fault::Body(R"({"data":[]})"), nullptr, false},
        {"another id",
         Fault::Transform([](const QByteArray& body) {
             QByteArray changed = body;
             return changed.replace("\"ID\":\"", "\"ID\":\"9");
         }),
         nullptr,
         false},
        {"another record, older",
         ChangeFixtures([](QJsonObject& record, int) {
             record.insert(QStringLiteral("ID"),
                           QLatin1Char('9') + record.value(QStringLiteral("ID")).toString());
             if (record.contains(QStringLiteral("VersionMod")))
                 record.insert(QStringLiteral("VersionMod"), QStringLiteral("1"));
         }),
         nullptr,
         false},
        {"the record twice",
         ChangeData([](QJsonArray& data) {
             if (!data.isEmpty())
                 data.insert(1, data.first());
         }),
         nullptr,
         true},
        {"the cache refusing the record", std::nullopt, "ABORT", false},
        {"the cache failing the whole batch", std::nullopt, "ROLLBACK", false},
    };
    for (const Answer& answer : kAnswers) {
        if (answer.fault) {
            SCOPED_TRACE(std::string("lookup: ") + answer.name);
            LookupAnswered(*answer.fault, answer.passes);
        }
        for (const bool sideBySide : {true, false}) {
            SCOPED_TRACE(std::string("retry: ") + answer.name + (sideBySide ? ", side by side" : ", apart"));
            RetryAnswered(answer.fault, answer.raise, sideBySide, answer.passes);
        }
    }
}

// A lookup that fails is no answer: at the product's settings the
// manufacturer is asked for again after the pause of a failed retry, long
// before the slow interval of 15 minutes, and the user hears that its lookup
// fails, not that the server does not list it.
TEST_F(CloudSyncRetryTest, AFailedLookupIsAskedForAgainSoonAndToldAsFailed)
{
    for (int m = 1; m <= 5; ++m)
        mLoopback.model.AddManufacturer(QStringLiteral("Maker %1").arg(m));
    mLoopback.model.AddFixtureClass(QStringLiteral("Spot"));
    LeaveOutManufacturer(mLoopback, 4);
    mLoopback.server.AddFaultWhen(
        [](const HttpRequest& r) { return IsLookupOf(r, 4); }, Fault::Status(500), 0, -1);
    auto ofFour = SmallFixture(QStringLiteral("Of maker 4"), StoredDefinition(1));
    ofFour.manufacturerId = 4;
    mLoopback.model.AddFixture(ofFour);
    const ServerFixture later = SmallFixture(QStringLiteral("Of maker 5"), StoredDefinition(1));
    mLoopback.model.AddFixture(later);
    mOptions = lxe::CloudSyncOptions();
    mOptions.request.ssl = FastOptions().request.ssl;
    Start();
    ASSERT_TRUE(WaitFor([this] { return !mMessages.empty(); }, 60000));
    EXPECT_TRUE(Cached(*mDB, later.guid));
    EXPECT_NE(
        mMessages[0].find("\"Of maker 4\" of manufacturer 4 waits for a manufacturer whose lookup fails"),
        std::string::npos)
        << mMessages[0];
    mLoopback.server.ClearFaults();
    LeaveOutManufacturer(mLoopback, 4);
    EXPECT_TRUE(WaitFor([&] { return Cached(*mDB, ofFour.guid); }, 60000));
    EXPECT_TRUE(Deferred().empty());
    EXPECT_EQ(mMessages.size(), 1u);
}

// A record deferred while the server listed manufacturers up to 3 waits for
// 4. The server then lists 4 and 5, but a reply leaves 4 out: the cache's
// highest id passes 4, which no batch asks for again. 4 is looked up at
// once, and the record stored within a cycle of that reply, in the running
// program and, after a start that finds it so, in the start's first cycle,
// which tells the user nothing.
TEST_F(CloudSyncRetryTest, ARecordDeferredBeforeAGapArrivesWithinACycleOfIt)
{
    const auto gap = [](const HttpRequest& request) {
        return request.path == kManufacturerGet
            && request.Param(QStringLiteral("startid")) == QLatin1String("4")
            && request.Param(QStringLiteral("count")) == QLatin1String("2");
    };
    {
        SCOPED_TRACE("in the program");
        Populate(mLoopback.model, 3, 1, 4);
        const ServerFixture orphan = LiveFixture(mLoopback.model, AddOrphan(mLoopback.model, 4).id);
        // Cycles only when asked for, so that both manufacturers are listed by the next.
        mOptions.intervalMs = 600000;
        Start();
        ASSERT_TRUE(Converges({orphan.guid}));
        LeaveOutManufacturer(mLoopback, 4, 1);
        mLoopback.model.AddManufacturer(QStringLiteral("Maker 4"));
        mLoopback.model.AddManufacturer(QStringLiteral("Maker 5"));
        mLogic->Sync();
        ASSERT_TRUE(WaitFor([&] { return Cached(*mDB, orphan.guid); }, 30000));
        EXPECT_EQ(CyclesBetween(mLoopback.server.Log(),
                                gap,
                                [&](const HttpRequest& r) { return IsRetryOf(r, orphan); }),
                  0);
        EXPECT_EQ(CacheContent(mCache), ServerContent(mLoopback.model));
    }
    SCOPED_TRACE("after a restart");
    const lxe::CloudSyncOptions options = FastOptions();
    LoopbackServer loopback;
    localdb_test::CacheFolder folder;
    Populate(loopback.model, 3, 1, 4);
    const ServerFixture orphan = LiveFixture(loopback.model, AddOrphan(loopback.model, 4).id);
    ASSERT_TRUE(SyncUntilEqual(loopback, folder.Path(), options, {orphan.guid}));
    loopback.model.AddManufacturer(QStringLiteral("Maker 4"));
    loopback.model.AddManufacturer(QStringLiteral("Maker 5"));
    LeaveOutManufacturer(loopback, 4);
    loopback.server.AddFaultWhen(
        [](const HttpRequest& r) { return IsLookupOf(r, 4); }, Fault::Status(500), 0, -1);
    ASSERT_TRUE(
        SyncUntilEqual(loopback, folder.Path(), options, {orphan.guid, QStringLiteral("M 4 Maker 4")}));
    loopback.server.ClearFaults();
    LeaveOutManufacturer(loopback, 4);
    loopback.server.ClearLog();
    SyncRun run(loopback, folder.Path(), options);
    ASSERT_TRUE(WaitFor([&] { return Cached(run.db, orphan.guid); }, 30000));
    EXPECT_EQ(CyclesBetween(
                  loopback.server.Log(),
                  [](const HttpRequest&) { return true; },
                  [&](const HttpRequest& r) { return IsRetryOf(r, orphan); }),
              1);
    EXPECT_TRUE(ReachesTheServer(run, loopback, folder.Path()));
    EXPECT_TRUE(run.messages.empty()) << run.messages.front().toStdString();
}

// At a start, a record whose manufacturer was listed meanwhile is fetched
// again before the user hears of the records that wait: only what still
// waits after the start's retries is told.
TEST_F(CloudSyncRetryTest, AtAStartOnlyWhatStillWaitsIsTold)
{
    Populate(mLoopback.model, 2, 1, 3);
    auto stays = SmallFixture(QStringLiteral("Stays"), StoredDefinition(1));
    stays.manufacturerId = 9;
    mLoopback.model.AddFixture(stays);
    auto comes = SmallFixture(QStringLiteral("Comes"), StoredDefinition(1));
    comes.manufacturerId = 3;
    mLoopback.model.AddFixture(comes);
    Start();
    ASSERT_TRUE(Converges({stays.guid, comes.guid}));
    ASSERT_EQ(mMessages.size(), 1u);
    Stop();
    mMessages.clear();
    mLoopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    Start();
    ASSERT_TRUE(Converges({stays.guid}));
    ASSERT_TRUE(WaitFor([this] { return !mMessages.empty(); }, 30000));
    EXPECT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].rfind("1 fixture record put off: \"Stays\" of manufacturer 9 waits", 0), 0u)
        << mMessages[0];
}

// A record over the cap blocks the sync: the server sends its definition
// even when asked without it. Meanwhile the record waiting for a
// manufacturer is told, and arrives once its manufacturer is listed.
TEST_F(CloudSyncRetryTest, WhileAnotherRecordBlocksTheSyncAWaitingOneIsRetriedAndTold)
{
    int modes = 0;
    const QString large = DefinitionOfAtLeast(91000, modes);
    Populate(mLoopback.model, 2, 2, 4);
    auto waiting = SmallFixture(QStringLiteral("Waiting"), StoredDefinition(1));
    waiting.manufacturerId = 3;
    mLoopback.model.AddFixture(waiting);
    auto blocking = SmallFixture(QStringLiteral("Large"), large);
    blocking.numModes = modes;
    mLoopback.model.AddFixture(blocking);
    for (int i = 0; i < 3; ++i)
        mLoopback.model.AddFixture(SmallFixture(QStringLiteral("After %1").arg(i), StoredDefinition(1)));
    mLoopback.SetHook([](HttpRequest& request) {
        for (auto& param : request.params)
            if (param.first == QLatin1String("includeDfn"))
                param.second = QStringLiteral("1");
    });
    mOptions.request.maxReplyBytes = 65536;
    mOptions.request.timeoutMs = 60000;
    Start();
    ASSERT_TRUE(WaitFor([this] { return mMessages.size() >= 2; }, 60000))
        << "blocked, and the waiting record told";
    EXPECT_NE(mMessages[0].find("ServerReplyMaxBytes"), std::string::npos) << mMessages[0];
    EXPECT_NE(mMessages[1].find("\"Waiting\" of manufacturer 3"), std::string::npos) << mMessages[1];
    mLoopback.model.AddManufacturer(QStringLiteral("Maker 3"));
    EXPECT_TRUE(WaitFor([&] { return Cached(*mDB, waiting.guid); }, 30000));
    EXPECT_TRUE(Deferred().empty());
    EXPECT_EQ(mInSync, 0) << "still blocked";
    EXPECT_EQ(mMessages.size(), 2u);
}

} // namespace
