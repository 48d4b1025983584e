/*
 * Helpers for tests of the sync logic. SyncLogicTest runs a CloudSyncLogic on the test's thread.
 * Start builds the cache object and then the logic, and routes the logic's signals into counters
 * and lists. A timer calls DoSync at the options' interval, and Stop tears them down in reverse.
 * Converges and SyncUntilEqual compare the cache's text with the server's after each new InSync.
 * The Fault builders rewrite the "data" array of a reply, and the log helpers pick requests out of
 * the loopback server's log or split it into cycles.
 */
#include "CloudSyncTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <sstream>

namespace cloud_test {

using ks::test::Fault;
using ks::test::HttpRequest;

// Drops each line that contains any GUID as a substring and ends every kept line with '\n'. For
// example, "a\nX b\nc" with {"X"} gives "a\nc\n". An empty list keeps every line.
std::string Without(const std::string& content, const std::vector<QString>& guids)
{
    std::istringstream in(content);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const bool dropped = std::any_of(guids.begin(), guids.end(), [&line](const QString& guid) {
            return line.find(guid.toStdString()) != std::string::npos;
        });
        if (!dropped)
            kept += line + '\n';
    }
    return kept;
}

void SyncLogicTest::Start()
{
    // The cache object comes first because the logic is handed a raw pointer to it.
    mDB = std::make_unique<lxe::LocalFixtureDB>(mCache);
    mLogic = std::make_unique<lxe::CloudSyncLogic>(mManager, mLoopback.server.BaseUrl(), mDB.get(), mOptions);
    QObject::connect(mLogic.get(), &lxe::CloudSyncLogic::InSync, [this] {
        // Only the first InSync's cache text is kept, so a test can inspect the state that first
        // reported sync.
        if (mFirstInSync.empty())
            mFirstInSync = CacheContent(mCache);
        ++mInSync;
    });
    QObject::connect(mLogic.get(), &lxe::CloudSyncLogic::ConnectionWatch, [this](bool connected) {
        mWatch.push_back(connected);
    });
    QObject::connect(mLogic.get(), &lxe::CloudSyncLogic::SyncMessage, [this](const QString& text) {
        mMessages.push_back(text.toStdString());
    });
    // Later cycles come from the timer, so a failed cycle is retried at the next tick. Sync starts
    // the first cycle at once.
    QObject::connect(&mTicker, &QTimer::timeout, mLogic.get(), &lxe::CloudSyncLogic::DoSync);
    mTicker.start(mOptions.intervalMs);
    mLogic->Sync();
}

void SyncLogicTest::Stop()
{
    mTicker.stop();
    // The logic goes before the cache object it points into.
    mLogic.reset();
    mDB.reset();
}

bool SyncLogicTest::Converges(const std::vector<QString>& without, int timeoutMs)
{
    // Counting starts from the current total, so an InSync that came before this call does not
    // satisfy the wait.
    int checked = mInSync;
    return WaitFor(
        [this, &checked, &without] {
            // The comparison runs only after a new InSync, never mid-cycle.
            if (mInSync == checked)
                return false;
            checked = mInSync;
            return CacheContent(mCache) == Without(ServerContent(mLoopback.model), without);
        },
        timeoutMs);
}

bool SyncLogicTest::FailInsertsOf(int id, const char* raise)
{
    {
        // Opening and closing a cache object leaves the file in place before the trigger is
        // created on its fixture table.
        lxe::LocalFixtureDB made(mCache);
    }
    // The trigger fires only for rows whose new id equals the given id. It has the fixed name
    // "fail", which StopFailingInserts drops, so only one can be set at a time.
    return localdb_test::Probe(mCache).Exec(
        QStringLiteral("create trigger fail before insert on fixture when new.id = %1 "
                       "begin select raise(%2, 'failing'); end")
            .arg(id)
            .arg(QLatin1String(raise)));
}

bool SyncLogicTest::StopFailingInserts()
{
    return localdb_test::Probe(mCache).Exec(QStringLiteral("drop trigger fail"));
}

std::vector<std::string> SyncLogicTest::Deferred()
{
    localdb_test::Probe probe(mFolder.Path());
    // Before the cache first makes its deferred table, the result is an empty list instead of a
    // query error.
    if (probe.Number(QStringLiteral("select count(*) from sqlite_master where name = 'deferred'")) == 0)
        return {};
    // The rows use the same format that DeferredEntry builds.
    return probe.Texts(
        QStringLiteral("select id || ':' || modver || ':' || reason from deferred order by modver"));
}

std::vector<HttpRequest> SyncLogicTest::Requests(const QByteArray& path) const
{
    std::vector<HttpRequest> found;
    for (const HttpRequest& request : mLoopback.server.Log())
        if (request.path == path)
            found.push_back(request);
    return found;
}

Fault ChangeData(std::function<void(QJsonArray&)> change)
{
    return Fault::Transform([change](const QByteArray& body) {
        // A body that is not a JSON object gives an empty reply, which is written back holding
        // only the changed "data".
        QJsonObject reply = QJsonDocument::fromJson(body).object();
        QJsonArray data = reply.value(QStringLiteral("data")).toArray();
        change(data);
        reply.insert(QStringLiteral("data"), data);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    });
}

Fault ChangeFixtures(std::function<void(QJsonObject&, int)> change)
{
    return ChangeData([change](QJsonArray& data) {
        for (int i = 0; i < data.size(); ++i) {
            // Elements of a QJsonArray are values, so each record is copied out, changed and
            // stored back.
            QJsonObject record = data[i].toObject();
            change(record, i);
            data[i] = record;
        }
    });
}

Fault WithoutRecord(int id)
{
    return ChangeData([id](QJsonArray& data) {
        // The loop walks backwards so that removeAt does not shift entries it has yet to visit.
        // The "ID" must be a JSON string to match.
        for (int i = data.size() - 1; i >= 0; --i)
            if (data[i].toObject().value(QStringLiteral("ID")) == QString::number(id))
                data.removeAt(i);
    });
}

// Members are built in declaration order, so db and manager exist before logic takes them.
SyncRun::SyncRun(LoopbackServer& loopback, const QString& path, const lxe::CloudSyncOptions& options)
    : db(path), logic(manager, loopback.server.BaseUrl(), &db, options)
{
    QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, [this] { ++inSync; });
    QObject::connect(&logic, &lxe::CloudSyncLogic::ConnectionWatch, [this](bool connected) {
        watch.push_back(connected);
    });
    QObject::connect(
        &logic, &lxe::CloudSyncLogic::SyncMessage, [this](const QString& text) { messages.push_back(text); });
    QObject::connect(&ticker, &QTimer::timeout, &logic, &lxe::CloudSyncLogic::DoSync);
    ticker.start(options.intervalMs);
    logic.Sync();
}

bool SyncUntilEqual(LoopbackServer& loopback, const QString& path, const lxe::CloudSyncOptions& options,
                    const std::vector<QString>& without)
{
    SyncRun run(loopback, path, options);
    // Starting at zero makes the run's first InSync trigger a comparison.
    int checked = 0;
    return WaitWhileMoving(
        [&] {
            if (run.inSync == checked)
                return false;
            checked = run.inSync;
            return CacheContent(path) == Without(ServerContent(loopback.model), without);
        },
        loopback);
}

bool Cached(lxe::LocalFixtureDB& db, const QString& guid)
{
    // The GUID's Latin-1 bytes are turned into a ClassId.
    return db.Exists(sys::ClassId(guid.toLatin1().constData()));
}

ks::test::FixtureServerModel::Fixture SmallFixture(const QString& name, const QString& definition)
{
    ks::test::FixtureServerModel::Fixture fixture;
    fixture.guid = QUuid::createUuid().toString().toUpper();
    fixture.name = name;
    fixture.manufacturerId = 1;
    fixture.classId = 1;
    fixture.numModes = 1;
    fixture.definition = definition;
    return fixture;
}

ks::test::FixtureServerModel::Fixture AddOrphan(ks::test::FixtureServerModel& model, int manufacturer)
{
    auto orphan = SmallFixture(QStringLiteral("Orphan"), StoredDefinition(1));
    orphan.manufacturerId = manufacturer;
    // The model assigns the id, and the returned copy carries it.
    orphan.id = model.AddFixture(orphan);
    return orphan;
}

void LeaveOutManufacturer(LoopbackServer& loopback, int id, int times)
{
    loopback.server.AddFaultWhen(
        [](const HttpRequest& request) {
            // Only batches, meaning requests whose count is not "1", lose the record. Single
            // lookups still find the manufacturer.
            return request.path == kManufacturerGet
                && request.Param(QStringLiteral("count")) != QLatin1String("1");
        },
        WithoutRecord(id),
        0,
        times);
}

bool IsLookupOf(const HttpRequest& request, int manufacturer)
{
    return request.path == kManufacturerGet && request.Param(QStringLiteral("count")) == QLatin1String("1")
        && request.Param(QStringLiteral("startid")) == QString::number(manufacturer);
}

std::string DeferredEntry(const ks::test::FixtureServerModel::Fixture& fixture, int reason)
{
    return std::to_string(fixture.id) + ':' + std::to_string(fixture.modVersion) + ':'
        + std::to_string(reason);
}

ks::test::FixtureServerModel::Fixture LiveFixture(const ks::test::FixtureServerModel& model, int id)
{
    for (const auto& fixture : model.LiveFixtures())
        if (fixture.id == id)
            return fixture;
    // A default fixture is returned when no live fixture has the id.
    return {};
}

std::vector<int> RequestsPerCycle(const std::vector<HttpRequest>& log)
{
    std::vector<int> cycles;
    // Requests before the first version request are not counted. For a log of V a b V c V, the
    // loop gives [3,2,1], and the last entry is dropped as possibly unfinished, giving [3,2].
    for (const HttpRequest& request : log) {
        if (request.path == kManufacturerVersion)
            cycles.push_back(0);
        if (!cycles.empty())
            ++cycles.back();
    }
    if (!cycles.empty())
        cycles.pop_back();
    return cycles;
}

bool Holds(const HttpRequest& request, const ks::test::FixtureServerModel::Fixture& fixture)
{
    const int version = request.Param(QStringLiteral("version")).toInt();
    // The batch covers versions version+1 through version+count. With version 10 and count 5, it
    // holds modVersion 11 to 15.
    return request.path == kFixtureGet && version < fixture.modVersion
        && fixture.modVersion <= version + request.Param(QStringLiteral("count")).toInt();
}

long CountRequests(const LoopbackServer& loopback, const std::function<bool(const HttpRequest&)>& which)
{
    // The log is copied once and then counted.
    const auto log = loopback.server.Log();
    return static_cast<long>(std::count_if(log.begin(), log.end(), which));
}

bool AllCached(lxe::LocalFixtureDB& db, const std::vector<ks::test::FixtureServerModel::Fixture>& fixtures)
{
    return std::all_of(fixtures.begin(), fixtures.end(), [&db](const auto& f) { return Cached(db, f.guid); });
}

int CyclesBetween(const std::vector<HttpRequest>& log, const std::function<bool(const HttpRequest&)>& from,
                  const std::function<bool(const HttpRequest&)>& to)
{
    const auto start = std::find_if(log.begin(), log.end(), from);
    // The search for `to` begins at `start`, so an earlier match of `to` is ignored. When `from`
    // never matches, both searches reach the end and the result is -1.
    const auto end = std::find_if(start, log.end(), to);
    if (end == log.end())
        return -1;
    // Version requests in [start, end) are counted, including `start` itself if it is one.
    return static_cast<int>(std::count_if(
        start, end, [](const HttpRequest& request) { return request.path == kManufacturerVersion; }));
}

} // namespace cloud_test
