// The workspace tree's per-edit work. A one-keystroke rename of a fixture of
// 64 modes x 32 cells x 16 attributes, with the node texts and the background
// refreshed as after a panel's DataChanged, runs against the integrity check
// alone on the same fixture (at most 3x: ratio at least 0.33). Rebuilding a
// mode node of 512 cells runs against a mode of 64 cells rebuilt 8 times
// (at most 10x the time for 8x the cells: ratio at least 0.8).
// A library click while a workspace of 1,000 or 10,000 realistic fixtures
// (RealisticFixture.h) is read whole but none of its nodes is built yet,
// against the same click with no workspace (`empty_workspace`: the add waits
// for none of the fill, and only looks through the classes not shown yet for
// the clicked one, at least 0.25) and against the click preceded by the
// building of every node still to come (`fill_first`, what it cost before);
// Ctrl+N's work in the tree at 10,000 against the same with no workspace
// (it numbers past the names of all 10,000: at least 0.1). The tree's layout
// over 40,000 fixture rows, which it makes anew whenever rows come in at the
// top level (each fill batch), against a plain QStandardItemModel of the same
// shape under a QTreeView (`qt_items`; ours reads each fixture node, spread
// through memory, where Qt's items lie together: 0.16 measured). Thread CPU
// time: what the window's thread spends.
#include "EditorBenchFixture.h"
#include "RealisticWorkspace.h"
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
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <map>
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

// A data folder whose workspace file holds the given number of realistic fixtures.
class StoredWorkspace {
public:
    explicit StoredWorkspace(int fixtures)
    {
        Use();
        ks::bench::StoreRealisticWorkspace(fixtures);
    }
    void Use() const { qputenv("XDG_DATA_HOME", mFolder.path().toUtf8()); }

private:
    QTemporaryDir mFolder;
};

StoredWorkspace const& WorkspaceOf(int fixtures)
{
    static std::map<int, std::unique_ptr<StoredWorkspace>> stored;
    std::unique_ptr<StoredWorkspace>& workspace = stored[fixtures];
    if (!workspace)
        workspace = std::make_unique<StoredWorkspace>(fixtures);
    return *workspace;
}

enum class Add { kClick, kClickFillFirst, kNewFixture };

// A tree over the workspace in use, read whole.
struct ReadTree {
    ReadTree() { tree.mModel->Handover().JoinRead(); }

    QNetworkAccessManager manager;
    lxe::KSFixtureLib library{manager};
    WorkspaceTree tree{nullptr, library};
};

// An add with the tree read whole and none of its nodes built: a library
// click on a fixture the workspace does not hold (after building every node
// still to come, as before), or Ctrl+N's work in the tree (the names it
// numbers past, the new fixture's node).
void AddDuringFill(benchmark::State& state, int fixtures, Add add)
{
    const COMPtr<lxe::FixtureClass> clicked = ks::bench::RealisticFixture(fixtures + 1, 50);
    for (auto _ : state) {
        state.PauseTiming();
        WorkspaceOf(fixtures).Use();
        auto read = std::make_unique<ReadTree>();
        TreeWorkSpaceModel& model = *read->tree.mModel;
        state.ResumeTiming();
        if (add == Add::kClickFillFirst)
            benchmark::DoNotOptimize(model.GetFixtureNodes().size());
        if (add == Add::kNewFixture) {
            benchmark::DoNotOptimize(model.GetFixtureNames().size());
            model.AddWsEntryAndSelect(clicked.Get(), read->tree.selectionModel(), false);
        } else {
            model.AddOrSelect(clicked.Get(), read->tree.selectionModel(), true);
        }
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
}

void BM_ClickDuringFill1000(benchmark::State& state)
{
    AddDuringFill(state, 1000, Add::kClick);
}
void BM_ClickFillFirst1000(benchmark::State& state)
{
    AddDuringFill(state, 1000, Add::kClickFillFirst);
}
void BM_ClickEmpty(benchmark::State& state)
{
    AddDuringFill(state, 0, Add::kClick);
}
void BM_ClickDuringFill10000(benchmark::State& state)
{
    AddDuringFill(state, 10000, Add::kClick);
}
void BM_ClickFillFirst10000(benchmark::State& state)
{
    AddDuringFill(state, 10000, Add::kClickFillFirst);
}
void BM_NewFixtureDuringFill10000(benchmark::State& state)
{
    AddDuringFill(state, 10000, Add::kNewFixture);
}
void BM_NewFixtureEmpty(benchmark::State& state)
{
    AddDuringFill(state, 0, Add::kNewFixture);
}

constexpr int kLayoutRows = 40000;

// A fixture of one mode of one cell: the layout looks at the rows alone.
COMPtr<lxe::FixtureClass> SmallFixture()
{
    const std::unique_ptr<Fe::Fixture> fixture = ks::bench::LargeEditorFixture(0);
    auto* mode = new Fe::Mode(CAF::String("Mode"));
    mode->AddCell(new Fe::Cell(CAF::String("Cell"), 0));
    fixture->mModes.Add(mode);
    return COMPtr<lxe::FixtureClass>(fixture->ToFixtureClass());
}

void LayOut(benchmark::State& state, QTreeView& view)
{
    view.resize(300, 800);
    view.show();
    for (auto _ : state)
        view.doItemsLayout();
}

void BM_LayoutOurs(benchmark::State& state)
{
    WorkspaceOf(0).Use();
    ReadTree read;
    const COMPtr<lxe::FixtureClass> fixtureClass = SmallFixture();
    for (int row = 0; row < kLayoutRows; ++row)
        read.tree.mModel->AddWsEntryAndSelect(fixtureClass.Get(), nullptr, false);
    LayOut(state, read.tree);
}

void BM_LayoutQtItems(benchmark::State& state)
{
    QStandardItemModel model;
    auto* root = new QStandardItem(QStringLiteral("Fixtures"));
    model.appendRow(root);
    for (int row = 0; row < kLayoutRows; ++row) {
        auto* item = new QStandardItem(QStringLiteral("Bench, Acme"));
        item->appendRow(new QStandardItem(QStringLiteral("Mode: Mode - DMX:1")));
        root->appendRow(item);
    }
    QTreeView view;
    view.setHeaderHidden(true);
    view.setModel(&model);
    view.setRootIndex(root->index());
    LayOut(state, view);
}

} // namespace

BENCHMARK(BM_RenameOurs)->Name("BM_WorkspaceRename/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameCheckOnly)->Name("BM_WorkspaceRename/check_only")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeRebuildLarge)->Name("BM_ModeNodeGrowth/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModeRebuildSmallRepeated)->Name("BM_ModeNodeGrowth/64cells_x8")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickDuringFill1000)
    ->Name("BM_AddDuringFill1000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClickEmpty)
    ->Name("BM_AddDuringFill1000/empty_workspace")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClickFillFirst1000)
    ->Name("BM_AddDuringFill1000/fill_first")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClickDuringFill10000)
    ->Name("BM_AddDuringFill10000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClickEmpty)
    ->Name("BM_AddDuringFill10000/empty_workspace")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClickFillFirst10000)
    ->Name("BM_AddDuringFill10000/fill_first")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_NewFixtureDuringFill10000)
    ->Name("BM_NewFixtureDuringFill10000/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_NewFixtureEmpty)
    ->Name("BM_NewFixtureDuringFill10000/empty_workspace")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_LayoutOurs)->Name("BM_TreeLayout40000Rows/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutQtItems)->Name("BM_TreeLayout40000Rows/qt_items")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
