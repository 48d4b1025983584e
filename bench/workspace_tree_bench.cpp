// The workspace tree's per-edit work. A one-keystroke rename of a fixture of
// 64 modes x 32 cells x 16 attributes, with the node texts and the background
// refreshed as after a panel's DataChanged, runs against the integrity check
// alone on the same fixture (at most 3x: ratio at least 0.33). Rebuilding a
// mode node of 512 cells runs against a mode of 64 cells rebuilt 8 times
// (at most 10x the time for 8x the cells: ratio at least 0.8).
#include "EditorBenchFixture.h"
#include "WidgetBenchMain.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FixtureEditorDataStructures.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"
#include "util/COMPtr.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kModes = 64;
constexpr int kSmallModeCells = 64;
constexpr int kLargeModeCells = 512;

std::unique_ptr<Fe::Mode> ModeOfCells(int cells)
{
    auto mode = std::make_unique<Fe::Mode>(CAF::String("Mode"));
    for (int c = 0; c < cells; ++c) {
        auto* cell = new Fe::Cell(CAF::String("Cell"), 0);
        Fe::Attribute attribute(std::uint32_t(256));
        attribute.mCoarse = c;
        cell->mAttributes.push_back(attribute);
        mode->AddCell(cell);
    }
    return mode;
}

// A workspace of the one large fixture in a private data folder.
struct Workspace {
    Workspace()
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        const std::unique_ptr<Fe::Fixture> fixture = ks::bench::LargeEditorFixture(kModes);
        const COMPtr<lxe::FixtureClass> fixtureClass(fixture->ToFixtureClass());
        node = model.AddWsEntryAndSelect(fixtureClass.Get(), nullptr, false);
    }

    QTemporaryDir folder;
    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager};
    TreeWorkSpaceModel model{library};
    FixtureNode* node = nullptr;
};

Workspace& TheWorkspace()
{
    static Workspace workspace;
    return workspace;
}

void BM_RenameOurs(benchmark::State& state)
{
    FixtureNode& node = *TheWorkspace().node;
    Fe::Fixture& fixture = node.GetEditFixture();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        fixture.mName = CAF::String(longer ? "Bench2" : "Bench");
        node.OnDataChanged();
        benchmark::DoNotOptimize(node.CheckIntegritySetBackground());
    }
}

void BM_RenameCheckOnly(benchmark::State& state)
{
    Fe::Fixture& fixture = TheWorkspace().node->GetEditFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.IntegrityCheck());
}

void RebuildMode(benchmark::State& state, int cells, int times)
{
    const std::unique_ptr<Fe::Mode> mode = ModeOfCells(cells);
    VelmoraParams params;
    FixtureModeNode node(params, mode.get());
    for (auto _ : state) {
        for (int i = 0; i < times; ++i)
            node.RebuildChildNodes();
        benchmark::DoNotOptimize(node.rowCount());
    }
}

void BM_ModeRebuildLarge(benchmark::State& state)
{
    RebuildMode(state, kLargeModeCells, 1);
}

void BM_ModeRebuildSmallRepeated(benchmark::State& state)
{
    RebuildMode(state, kSmallModeCells, kLargeModeCells / kSmallModeCells);
}

} // namespace

BENCHMARK(BM_RenameOurs)->Name("BM_WorkspaceRename/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameCheckOnly)->Name("BM_WorkspaceRename/check_only")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeRebuildLarge)->Name("BM_ModeNodeGrowth/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModeRebuildSmallRepeated)->Name("BM_ModeNodeGrowth/64cells_x8")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
