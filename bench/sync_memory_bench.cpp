// Resident memory over 10,000 sync cycles against the loopback fixture
// server: each cycle the server changes one fixture and the sync stores it,
// then finds the cache up to date (two fixture batches, eight requests), and
// a reader on a thread that lives on reads the index, as the GUI thread does.
//   BM_SyncCycleMemory/fresh: a new network manager, cache object and sync
//     logic for every cycle, as a program that reconnects keeps making them.
//   BM_SyncCycleMemory/kept: one of each for all the cycles, as the sync
//     thread holds them.
// The growth is measured from cycle 1,000 (once the allocator and the
// caches have settled) to the last, and printed as bytes per cycle:
//   memory BM_SyncCycleMemory/fresh: 12.3 MB resident, 0 bytes per cycle
// The time per cycle is shown for reference only; no ratio is made.

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "RatioMain.h"

#include "KSFixtureLib/CloudTestUtil.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace cloud_test;

constexpr int kCycles = 10000;
constexpr int kSettled = 1000;

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Growth {
    long resident = 0;
    double bytesPerCycle = 0;
};

std::map<std::string, Growth> gGrowth;

// A thread that lives as long as the program, running one job at a time.
class LongLivedThread {
public:
    LongLivedThread() : mThread([this] { Loop(); }) {}
    ~LongLivedThread()
    {
        Run({});
        mThread.join();
    }

    // Runs the job there and waits for it; an empty job ends the thread.
    void Run(std::function<void()> job)
    {
        std::unique_lock<std::mutex> lock(mLock);
        mJob = std::move(job);
        mPending = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mPending; });
    }

private:
    void Loop()
    {
        for (bool running = true; running;) {
            std::unique_lock<std::mutex> lock(mLock);
            mChanged.wait(lock, [this] { return mPending; });
            running = static_cast<bool>(mJob);
            if (running)
                mJob();
            mPending = false;
            mChanged.notify_all();
        }
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    std::function<void()> mJob;
    bool mPending = false;
    std::thread mThread;
};

// Everything one connection of the program holds while it syncs.
struct SyncClient {
    SyncClient(const QString& url, const QString& path, const lxe::CloudSyncOptions& options)
        : db(path), logic(manager, url, &db, options)
    {
        QObject::connect(&logic, &lxe::CloudSyncLogic::InSync, [this] { ++inSync; });
    }

    QNetworkAccessManager manager;
    lxe::LocalFixtureDB db;
    lxe::CloudSyncLogic logic;
    int inSync = 0;
};

// One change on the server, synced until the cache says it is up to date. The
// event loop runs as the sync thread's does.
bool Cycle(SyncClient& client, LoopbackServer& loopback, int fixtureId, int cycle)
{
    loopback.model.UpdateFixture(fixtureId, QStringLiteral("Changed %1").arg(cycle), StoredDefinition(1), 1);
    loopback.server.ClearLog();
    const int before = client.inSync;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QMetaObject::Connection done =
        QObject::connect(&client.logic, &lxe::CloudSyncLogic::InSync, &loop, &QEventLoop::quit);
    limit.start(10000);
    client.logic.Sync();
    loop.exec();
    QObject::disconnect(done);
    return client.inSync > before;
}

void RunCycles(benchmark::State& state, const char* name, bool fresh)
{
    LoopbackServer loopback;
    Populate(loopback.model, 2, 2, 20);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kscloud.db"));
    const lxe::CloudSyncOptions options = FastOptions();
    const auto fixtures = loopback.model.LiveFixtures();
    auto client = std::make_unique<SyncClient>(loopback.server.BaseUrl(), path, options);
    LongLivedThread gui;
    long settled = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            if (fresh && cycle > 0) {
                client.reset();
                client = std::make_unique<SyncClient>(loopback.server.BaseUrl(), path, options);
            }
            const int fixtureId = fixtures[static_cast<size_t>(cycle) % fixtures.size()].id;
            if (!Cycle(*client, loopback, fixtureId, cycle)) {
                state.SkipWithError("a cycle did not reach the server's records");
                return;
            }
            gui.Run([&client] { client->db.GetIndex(); });
            if (cycle + 1 == kSettled)
                settled = ResidentBytes();
        }
    }
    Growth& growth = gGrowth[name];
    growth.resident = ResidentBytes();
    growth.bytesPerCycle = static_cast<double>(growth.resident - settled) / (kCycles - kSettled);
    state.counters["bytes_per_cycle"] = growth.bytesPerCycle;
    state.counters["resident_MB"] = static_cast<double>(growth.resident) / (1024 * 1024);
}

void BM_Fresh(benchmark::State& state)
{
    RunCycles(state, "BM_SyncCycleMemory/fresh", true);
}

void BM_Kept(benchmark::State& state)
{
    RunCycles(state, "BM_SyncCycleMemory/kept", false);
}

BENCHMARK(BM_Fresh)->Name("BM_SyncCycleMemory/fresh")->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_Kept)->Name("BM_SyncCycleMemory/kept")->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    const int result = ks::bench::RunWithRatios<ks::bench::RatioReporter>(argc, argv);
    for (const auto& [name, growth] : gGrowth)
        std::printf("memory %s: %.1f MB resident, %.0f bytes per cycle over cycles %d-%d\n",
                    name.c_str(),
                    static_cast<double>(growth.resident) / (1024 * 1024),
                    growth.bytesPerCycle,
                    kSettled,
                    kCycles);
    return result;
}
