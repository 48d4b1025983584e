// The window's CPU while a sync stores updated fixtures in the selected
// server's cache and the library panel's upkeep follows the cache every
// 250 ms, as in the program: syncs of 5,000 and 20,000 fixtures (batches of
// 20 in one transaction each, stored on a thread of their own as the sync
// thread stores them, while the window's event loop runs) over a library of
// 20,000 fixtures ("ours") and of 5,000 ("library_5000"), four modes each.
// The benchmark's CPU time is that of the window's thread alone. The ratio of
// the two is the window's growth with the library: near 1 when its work
// follows what the sync wrote, about 0.25 when it grows with the library.

#include "RatioMain.h"

#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalDBConnections.h"
#include "KSFixtureLib/LocalDBTestUtil.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "source/LibraryIndexUpkeep.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBatch = 20;
constexpr int kModes = 4;

lxe::FixtureDefn Definition()
{
    std::vector<localdb_test::ModeDesc> modes;
    for (int m = 0; m < kModes; ++m) {
        std::vector<localdb_test::AttrDesc> cell;
        for (unsigned short c = 0; c < 4 * (m + 1); ++c)
            cell.push_back(localdb_test::AttrDesc{1, 1, c, 0, "Dim"});
        modes.push_back({"Mode", 0, {cell}});
    }
    return localdb_test::MakeDefn(modes);
}

// A cache of that many fixtures, and each fixture's row as a sync stores it anew.
struct Library {
    explicit Library(int fixtures) : cache(folder.Path())
    {
        const lxe::FixtureDefn defn = Definition();
        cache.AppendManufacturer(1, CAF::String("Maker"));
        lxe::LocalDBBatch batch(cache);
        for (int id = 1; id <= fixtures; ++id) {
            const sys::ClassId guid(sys::ClassId::Generate);
            const std::string name = "Fixture " + std::to_string(id);
            cache.AddFixture(
                localdb_test::RowOf(*localdb_test::MakeClass(CAF::String(name.c_str()), defn, guid), id, 1));
            updates.push_back(localdb_test::RowOf(
                *localdb_test::MakeClass(CAF::String(("Updated " + name).c_str()), defn, guid), id, 1, 2));
        }
        batch.Commit();
    }

    localdb_test::CacheFolder folder{localdb_test::CacheFolder::kMemory};
    lxe::LocalFixtureDB cache;
    std::vector<lxe::FixtureRecParams> updates;
};

// Gone before the program's statics: a cache closes its connections.
std::map<int, std::unique_ptr<Library>> gLibraries;

Library& LibraryOf(int fixtures)
{
    std::unique_ptr<Library>& library = gLibraries[fixtures];
    if (!library)
        library = std::make_unique<Library>(fixtures);
    return *library;
}

// The sync on its thread while the window's event loop runs the upkeep.
void SyncFollowed(Library& library, lxe::CompositeFixtureStore& composite, int synced)
{
    LibraryIndexUpkeep upkeep(composite, nullptr);
    std::atomic<bool> done{false};
    std::thread sync([&library, synced, &done] {
        const std::size_t count = library.updates.size();
        for (int first = 0; first < synced; first += kBatch) {
            lxe::LocalDBBatch batch(library.cache);
            for (int k = first; k < first + kBatch; ++k)
                library.cache.UpdateFixture(library.updates[std::size_t(k) % count]);
            batch.Commit();
        }
        lxe::LocalDBConnections::ReleaseThisThread();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &done] {
        if (done)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    sync.join();
}

template <int kLibrary, int kSynced>
void BM_WindowDuringSync(benchmark::State& state)
{
    Library& library = LibraryOf(kLibrary);
    for (auto _ : state) {
        state.PauseTiming();
        lxe::CompositeFixtureStore composite;
        composite.SetChildStore(lxe::kCloudStore, &library.cache);
        // The index the panel read when it showed "All Manufacturers".
        composite.GetIndex();
        state.ResumeTiming();
        SyncFollowed(library, composite, kSynced);
        state.PauseTiming();
        if (composite.GetIndex().size() != std::size_t(kModes * kLibrary))
            state.SkipWithError("the kept index lost fixtures");
        composite.SetChildStore(lxe::kCloudStore, nullptr);
        state.ResumeTiming();
    }
}

BENCHMARK_TEMPLATE(BM_WindowDuringSync, 20000, 5000)
    ->Name("BM_WindowDuringSync5000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_WindowDuringSync, 5000, 5000)
    ->Name("BM_WindowDuringSync5000/library_5000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_WindowDuringSync, 20000, 20000)
    ->Name("BM_WindowDuringSync20000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_WindowDuringSync, 5000, 20000)
    ->Name("BM_WindowDuringSync20000/library_5000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    localdb_test::EnsureCoreApplication();
    const int result = ks::bench::RunWithRatios<ks::bench::RatioReporter>(argc, argv);
    gLibraries.clear();
    lxe::LocalDBConnections::ReleaseThisThread();
    return result;
}
