// Syncing 5,000 fixtures (600 manufacturers, 50 classes) from the loopback
// fixture server into an empty cache, with no pause between batches, against
// storing the same records in a cache directly: the time per fixture that the
// protocol, TLS and the sync logic add. Also the requests the sync sent
// against the fewest the protocol allows. The cache lies in memory-backed
// storage, so that the disk's commits do not hide the sync's own work.

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"
#include "RatioMain.h"

#include "KSFixtureLib/CloudTestUtil.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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

std::unique_ptr<QTemporaryDir> MemoryFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    return std::make_unique<QTemporaryDir>((QDir(shm).exists() ? shm : QDir::tempPath())
                                           + QStringLiteral("/ks-bench-XXXXXX"));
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

void BM_SyncOurs(benchmark::State& state)
{
    LoopbackServer& loopback = Server();
    lxe::CloudSyncOptions options = FastOptions();
    options.request.timeoutMs = 60000;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = MemoryFolder();
        auto db = std::make_unique<lxe::LocalFixtureDB>(folder->filePath(QStringLiteral("kscloud.db")));
        QNetworkAccessManager manager;
        lxe::CloudSyncLogic logic(manager, loopback.server.BaseUrl(), db.get(), options);
        QEventLoop loop;
        QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, &loop, &QEventLoop::quit);
        loopback.server.ClearLog();
        state.ResumeTiming();
        logic.Sync();
        loop.exec();
        state.PauseTiming();
        const auto requests = static_cast<double>(loopback.server.Log().size());
        gRequestsOverMinimum = requests / ProtocolMinimum();
        state.counters["requests"] = requests;
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFixtures);
}

void BM_StoreDirect(benchmark::State& state)
{
    ks::test::FixtureServerModel& model = Server().model;
    const auto manufacturers = model.Manufacturers();
    const auto classes = model.FixtureClasses();
    const auto fixtures = model.LiveFixtures();
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = MemoryFolder();
        auto db = std::make_unique<lxe::LocalFixtureDB>(folder->filePath(QStringLiteral("kscloud.db")));
        state.ResumeTiming();
        for (const auto& entity : manufacturers)
            db->AppendManufacturer(entity.id, lxe::FromQString(entity.name));
        for (const auto& entity : classes)
            db->AppendFixtureClass(entity.id, lxe::FromQString(entity.name));
        for (const auto& fixture : fixtures)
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
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFixtures);
}

BENCHMARK(BM_SyncOurs)->Name("BM_Sync5000/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreDirect)->Name("BM_Sync5000/direct")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    const int result = ks::bench::RunWithRatios(argc, argv);
    // Fewer is better, as with times: the protocol's minimum over what was sent.
    if (gRequestsOverMinimum > 0)
        std::printf("ratio BM_Requests5000: minimum / ours = %.2f\n", 1.0 / gRequestsOverMinimum);
    return result;
}
