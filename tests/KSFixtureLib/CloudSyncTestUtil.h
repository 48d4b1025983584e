#pragma once

// What the sync logic's tests share: a test that runs one sync logic on the
// test's thread against the loopback fixture server (a timer stands in for
// the sync thread's, so failed cycles are retried), stopped and started again
// as a restart does, and helpers to shape the server's replies and read the
// cache's list of deferred records.

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "CloudTestUtil.h"
#include "LocalDBTestUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cloud_test {

inline constexpr char kFixtureGet[] = "/index.php/fixture/get";
inline constexpr char kManufacturerGet[] = "/index.php/manufacturer/get";
inline constexpr char kManufacturerVersion[] = "/index.php/manufacturer/version";

// The content without the lines that name one of the GUIDs.
std::string Without(const std::string& content, const std::vector<QString>& guids);

class SyncLogicTest : public ::testing::Test {
protected:
    void SetUp() override { localdb_test::EnsureCoreApplication(); }

    void Start();
    // As a restart leaves it: the logic and the cache object are gone.
    void Stop();
    // Waits for an InSync after which the cache equals the server, but for
    // the fixtures of the given GUIDs.
    bool Converges(const std::vector<QString>& without = {}, int timeoutMs = 60000);
    // Makes the cache's file, whose inserts of the fixture then fail with the
    // raise given: "ABORT" fails the statement, "ROLLBACK" the whole batch.
    bool FailInsertsOf(int id, const char* raise);
    bool StopFailingInserts();
    // The cache's list of deferred records as "id:modver:reason".
    std::vector<std::string> Deferred();
    std::vector<ks::test::HttpRequest> Requests(const QByteArray& path) const;

    LoopbackServer mLoopback;
    localdb_test::CacheFolder mFolder;
    // The cache file Start opens.
    QString mCache = mFolder.Path();
    lxe::CloudSyncOptions mOptions = FastOptions();
    QNetworkAccessManager mManager;
    std::unique_ptr<lxe::LocalFixtureDB> mDB;
    std::unique_ptr<lxe::CloudSyncLogic> mLogic;
    QTimer mTicker;
    int mInSync = 0;
    std::string mFirstInSync;
    std::vector<bool> mWatch;
    std::vector<std::string> mMessages;
};

// A fault that changes the records of a reply, its "data" array.
ks::test::Fault ChangeData(std::function<void(QJsonArray&)> change);
// A fault that changes each fixture record of a reply (with its place in the batch).
ks::test::Fault ChangeFixtures(std::function<void(QJsonObject&, int)> change);
// A fault that leaves the record of the id out of a reply.
ks::test::Fault WithoutRecord(int id);

// One sync logic running on a cache file against a loopback server, with
// the timer's cycles, as a program's connection runs it; it counts what the
// logic signals.
struct SyncRun {
    SyncRun(LoopbackServer& loopback, const QString& path, const lxe::CloudSyncOptions& options);

    lxe::LocalFixtureDB db;
    QNetworkAccessManager manager;
    lxe::CloudSyncLogic logic;
    QTimer ticker;
    int inSync = 0;
    std::vector<bool> watch;
    std::vector<QString> messages;
};

// Runs a sync logic of its own on the cache file, with the timer's cycles,
// until an InSync after which the cache equals the server but for the
// fixtures of the given GUIDs.
bool SyncUntilEqual(LoopbackServer& loopback, const QString& path, const lxe::CloudSyncOptions& options,
                    const std::vector<QString>& without = {});

bool Cached(lxe::LocalFixtureDB& db, const QString& guid);

// A one-mode fixture of manufacturer 1 and class 1, with a new GUID.
ks::test::FixtureServerModel::Fixture SmallFixture(const QString& name, const QString& definition);

// Adds a small fixture named "Orphan" of the manufacturer, which the caller
// keeps the server from listing; the fixture with its id.
ks::test::FixtureServerModel::Fixture AddOrphan(ks::test::FixtureServerModel& model, int manufacturer);

// Manufacturer batches (not lookups of one manufacturer) leave out the
// manufacturer, as from a server that listed a higher one first.
void LeaveOutManufacturer(LoopbackServer& loopback, int id, int times = -1);

// A request for the manufacturer alone.
bool IsLookupOf(const ks::test::HttpRequest& request, int manufacturer);

// The fixture's entry as Deferred lists it.
std::string DeferredEntry(const ks::test::FixtureServerModel::Fixture& fixture, int reason);

ks::test::FixtureServerModel::Fixture LiveFixture(const ks::test::FixtureServerModel& model, int id);

// The requests of each whole cycle in the log: a cycle starts with the
// manufacturer version.
std::vector<int> RequestsPerCycle(const std::vector<ks::test::HttpRequest>& log);

// A fixture request whose answer reaches the record.
bool Holds(const ks::test::HttpRequest& request, const ks::test::FixtureServerModel::Fixture& fixture);

// The requests of the log the test picks.
long CountRequests(const LoopbackServer& loopback,
                   const std::function<bool(const ks::test::HttpRequest&)>& which);

bool AllCached(lxe::LocalFixtureDB& db, const std::vector<ks::test::FixtureServerModel::Fixture>& fixtures);

// Cycles begun between the first request the first test picks and the first
// one after it that the second picks; -1 when there are no such requests.
int CyclesBetween(const std::vector<ks::test::HttpRequest>& log,
                  const std::function<bool(const ks::test::HttpRequest&)>& from,
                  const std::function<bool(const ks::test::HttpRequest&)>& to);

} // namespace cloud_test
