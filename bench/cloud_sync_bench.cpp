// Syncing 5,000 fixtures (600 manufacturers, 50 classes) from the loopback
// fixture server into an empty cache file on disk, against storing the same
// records in such a cache directly, one transaction per batch of 20.
//   BM_Sync5000/ours: the product's pacing (200 ms between batches), so its
//     wall time is mostly the pauses; the CPU ratio is the sync's overhead.
//   BM_Sync5000NoPause/ours: the same without the pause, whose wall time is
//     set against the direct store's ("wall" line).
//   BM_Sync5000/direct_paced: the direct store pausing as the sync does, which
//     shows what the pauses alone add to the CPU time.
// Also how long a reader on another thread (the GUI's) waited at most while
// the sync stored, and the requests sent against the fewest the protocol
// allows.

#include "CacheReader.h"
#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"
#include "RatioMain.h"

#include "KSFixtureLib/CloudTestUtil.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace {

using namespace cloud_test;

constexpr int kManufacturers = 600;
constexpr int kClasses = 50;
constexpr int kFixtures = 5000;
constexpr int kBatch = 20;

LoopbackServer& Server()
{
    static LoopbackServer* const server = [] {
        auto* made = new LoopbackServer;
        Populate(made->model, kManufacturers, kClasses, kFixtures);
        return made;
    }();
    return *server;
}

// On disk, where the product keeps its caches.
std::unique_ptr<QTemporaryDir> DiskFolder()
{
    return std::make_unique<QTemporaryDir>();
}

int CeilBatches(int count)
{
    return (count + kBatch - 1) / kBatch;
}

// One cycle per fixture batch and one for the empty batch that ends the sync,
// each asking for the three versions; the manufacturer and class batches.
int ProtocolMinimum()
{
    const int cycles = kFixtures / kBatch + 1;
    return 3 * cycles + cycles + CeilBatches(kManufacturers) + CeilBatches(kClasses);
}

double gRequestsOverMinimum = 0;

void Sync(benchmark::State& state, int batchPauseMs)
{
    LoopbackServer& loopback = Server();
    lxe::CloudSyncOptions options;
    options.request.ssl = FastOptions().request.ssl;
    options.batchPauseMs = batchPauseMs;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = DiskFolder();
        auto db = std::make_unique<lxe::LocalFixtureDB>(folder->filePath(QStringLiteral("kscloud.db")));
        QNetworkAccessManager manager;
        lxe::CloudSyncLogic logic(manager, loopback.server.BaseUrl(), db.get(), options);
        QEventLoop loop;
        QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, &loop, &QEventLoop::quit);
        loopback.server.ClearLog();
        auto reader = std::make_unique<ks::bench::CacheReader>(*db);
        state.ResumeTiming();
        logic.Sync();
        loop.exec();
        state.PauseTiming();
        state.counters["read_wait_max_ms"] = reader->LongestMs();
        reader.reset();
        const auto requests = static_cast<double>(loopback.server.Log().size());
        gRequestsOverMinimum = requests / ProtocolMinimum();
        state.counters["requests"] = requests;
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFixtures);
}

void BM_SyncOurs(benchmark::State& state)
{
    Sync(state, lxe::CloudSyncOptions().batchPauseMs);
}

void BM_SyncNoPause(benchmark::State& state)
{
    Sync(state, 0);
}

// Manufacturers, classes and fixtures alike in batches of the sync's size,
// each batch in one transaction, as the sync stores them.
// A pause after each batch, as the paced sync makes between its fixture batches.
template <class Records, class Store>
void StoreInBatches(lxe::LocalFixtureDB& db, const Records& records, Store store,
                    std::chrono::milliseconds pause = {})
{
    for (size_t first = 0; first < records.size(); first += kBatch) {
        lxe::LocalDBBatch batch(db);
        for (size_t i = first; i < std::min(first + kBatch, records.size()); ++i)
            store(records[i]);
        batch.Commit();
        std::this_thread::sleep_for(pause);
    }
}

void StoreDirect(benchmark::State& state, std::chrono::milliseconds fixturePause)
{
    ks::test::FixtureServerModel& model = Server().model;
    const auto manufacturers = model.Manufacturers();
    const auto classes = model.FixtureClasses();
    const auto fixtures = model.LiveFixtures();
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = DiskFolder();
        auto db = std::make_unique<lxe::LocalFixtureDB>(folder->filePath(QStringLiteral("kscloud.db")));
        state.ResumeTiming();
        StoreInBatches(*db, manufacturers, [&db](const auto& entity) {
            db->AppendManufacturer(entity.id, lxe::FromQString(entity.name));
        });
        StoreInBatches(*db, classes, [&db](const auto& entity) {
            db->AppendFixtureClass(entity.id, lxe::FromQString(entity.name));
        });
        StoreInBatches(*db, fixtures, [&db](const auto& fixture) {
            db->AddFixture(lxe::FixtureRecParams(fixture.id,
                                                 lxe::FromQString(fixture.guid),
                                                 lxe::FromQString(fixture.name),
                                                 static_cast<int>(fixture.flags),
                                                 fixture.manufacturerId,
                                                 fixture.classId,
                                                 static_cast<lxe::FixtureFormat>(fixture.format),
                                                 fixture.version,
                                                 fixture.modVersion,
                                                 lxe::FromQString(fixture.definition)));
        }, fixturePause);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFixtures);
}

void BM_StoreDirect(benchmark::State& state)
{
    StoreDirect(state, {});
}

// The direct store with the sync's pause between fixture batches: what waking
// after each pause costs any store, which the paced sync's CPU time includes.
void BM_StoreDirectPaced(benchmark::State& state)
{
    StoreDirect(state, std::chrono::milliseconds(lxe::CloudSyncOptions().batchPauseMs));
}

BENCHMARK(BM_SyncOurs)->Name("BM_Sync5000/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyncNoPause)->Name("BM_Sync5000NoPause/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreDirect)->Name("BM_Sync5000/direct")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreDirectPaced)->Name("BM_Sync5000/direct_paced")->Unit(benchmark::kMillisecond)->Iterations(1);

// Adds the wall-time line: the direct store's median wall time over the
// unpaced sync's (0.50 or more keeps the sync within twice the direct store).
class WallReporter : public ks::bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                mWall[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        RatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        RatioReporter::Finalize();
        const double unpaced = mWall["BM_Sync5000NoPause/ours"];
        if (unpaced > 0)
            std::printf("wall BM_Sync5000NoPause: direct / ours = %.2f\n", mWall["BM_Sync5000/direct"] / unpaced);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> mWall;
};

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    // The paced runs take a minute each: three rounds give their median.
    const int result = ks::bench::RunWithRatios<WallReporter>(argc, argv, 3);
    // Fewer is better, as with times: the protocol's minimum over what was sent.
    if (gRequestsOverMinimum > 0)
        std::printf("ratio BM_Requests5000: minimum / ours = %.2f\n", 1.0 / gRequestsOverMinimum);
    return result;
}
