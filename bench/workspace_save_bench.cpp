// Save Workspace of realistic fixtures (RealisticFixture.h, about 64 KB each
// in the file) as the main window saves them: read from the workspace file,
// every node built, fixtures renamed before each save, copies of the changed
// ones taken in slices between events (on a thread of their own while the
// window waits, once the last save's release has ended) and the list made
// at once, their classes made and the file written on the library's,
// the library panel's lists updated once it is saved.
//
// The window's longest pause at 1,000, 10,000 and 20,000 fixtures with one,
// 300 and every one changed (manual time: the longest gap between two
// firings of a 5 ms timer, from the command until the save has ended and the
// panel has followed every slice of the fixtures it changed)
// against writing the file's bytes alone with one
// fsync on the window's thread (`file_write`, what a save there held at
// least). At 1,000 also the window's thread kept busy per save (CPU time)
// against the save as it once was, every fixture's class made again and
// encoded on that thread (`encode_all`), and against the bytes' write; a
// closing `limit` line gives it against 100 ms. The peak memory of a save of
// 10,000 fixtures, every one of them changed, over what the process held
// before it, the first after the read and the one after it
// (`first_peak_over_mb`, `again_peak_over_mb`). At 10,000 and 20,000 the
// window's part of a save of one changed fixture made in one step, its list
// made (`TreeWorkSpaceModel::PrepareSave`, CPU time, the write left out):
// it should not grow with the workspace.
#include "LimitReporter.h"
#include "RealisticWorkspace.h"
#include "TurnEventsUntil.h"
#include "WidgetBenchMain.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "Support/LongestGap.h"
#include "source/AppRun.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceSaving.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "sys/ReplaceFile.h"
#include "utils/Settings.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

// About a record's size.
constexpr qsizetype kPiece = 64 * 1024;

// The kilobytes of a line of /proc/self/status ("VmRSS:", "VmHWM:").
long StatusKiB(char const* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// The peak resident memory starts again from what is resident now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Workspace {
    explicit Workspace(int fixtures) : size(fixtures)
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        GlobalSettings::setValue<bool>("LocalFixturesEnabled", true);
        path = lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
        ks::bench::StoreRealisticWorkspace(fixtures);
        library = std::make_unique<lxe::KSFixtureLib>(manager);
        tree = std::make_unique<WorkspaceTree>(nullptr, *library);
        nodes = tree->mModel->GetFixtureNodes();
        panel = std::make_unique<FixtureLibraryDialog>(false, library.get(), nullptr);
        // As the window does once the read has ended: the panel's index is kept from then on.
        panel->ReloadWorkspaceStore();
        saving = std::make_unique<WorkspaceSaving>(*tree->mModel, *library);
        QObject::connect(saving.get(), &WorkspaceSaving::Ended, panel.get(), [this](bool saved) {
            if (saved)
                panel->UpdateFromStores();
            ended = true;
        });
        QObject::connect(saving.get(), &WorkspaceSaving::MoreChangesTold, panel.get(), [this] {
            panel->UpdateFromStores();
        });
    }

    // The save has ended and the panel was told every fixture it changed.
    bool Done() const { return ended && !library->HasUntoldWorkspaceChanges(); }

    // A new name for one fixture, as its panel writes it.
    void Rename(FixtureNode& node)
    {
        Fe::Fixture& fixture = node.GetEditFixture();
        fixture.mName = CAF::String("Fixture renamed " + std::to_string(++renamed));
        node.OnDataChanged();
    }
    void RenameOne() { Rename(*nodes[std::size_t(renamed % size)]); }

    // Save Workspace as the window runs it, the event loop turning until it has ended.
    void Save()
    {
        ended = false;
        saving->Start();
        TurnEventsUntil([this] { return Done(); });
    }

    std::string OtherPath(char const* suffix) const { return QFile::encodeName(path).toStdString() + suffix; }

    int size;
    QTemporaryDir folder;
    QString path;
    QNetworkAccessManager manager;
    std::unique_ptr<lxe::KSFixtureLib> library;
    std::unique_ptr<WorkspaceTree> tree;
    std::vector<FixtureNode*> nodes;
    std::unique_ptr<FixtureLibraryDialog> panel;
    std::unique_ptr<WorkspaceSaving> saving;
    bool ended = false;
    int renamed = 0;
};

// One workspace at a time: a realistic one of 20,000 fixtures holds gigabytes.
std::unique_ptr<Workspace> gWorkspace;

Workspace& TheWorkspace(int fixtures)
{
    if (!gWorkspace || gWorkspace->size != fixtures) {
        gWorkspace.reset();
        gWorkspace = std::make_unique<Workspace>(fixtures);
    }
    return *gWorkspace;
}

// The longest time the window's event loop did not turn from the step's
// start until `done` holds: between two firings of a precise 5 ms timer.
double LongestPauseSeconds(std::function<void()> const& step, std::function<bool()> const& done)
{
    ks::test::LongestGap gap;
    step();
    TurnEventsUntil(done);
    return gap.Ms() / 1e3;
}

// The workspace file's bytes written a record's size at a time, as a save
// writes them, with one fsync.
bool WriteBytes(QByteArray const& bytes, std::string const& path)
{
    return sys::ReplaceFile(path, [&bytes](sys::FileSink const& sink) {
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            if (!sink(bytes.constData() + at, std::size_t(std::min(kPiece, bytes.size() - at))))
                return false;
        }
        return true;
    });
}

QByteArray FileBytes(QString const& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// kChanged fixtures renamed before each save; 0 for every one.
template <int kFixtures, int kChanged>
void BM_PauseOurs(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(kFixtures);
    const int changed = kChanged > 0 ? kChanged : kFixtures;
    for (auto _ : state) {
        for (int n = 0; n < changed; ++n)
            workspace.RenameOne();
        workspace.ended = false;
        const double pause = LongestPauseSeconds([&workspace] { workspace.saving->Start(); },
                                                 [&workspace] { return workspace.Done(); });
        state.SetIterationTime(pause);
    }
    state.counters["file_mb"] = double(QFile(workspace.path).size()) / (1 << 20);
}

template <int kFixtures>
void BM_PauseFileWrite(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(kFixtures);
    const QByteArray bytes = FileBytes(workspace.path);
    const std::string path = workspace.OtherPath(".file-write");
    for (auto _ : state) {
        bool written = false;
        const double pause =
            LongestPauseSeconds([&] { written = WriteBytes(bytes, path); }, [] { return true; });
        if (!written)
            state.SkipWithError("the write failed");
        state.SetIterationTime(pause);
    }
}

void BM_SaveOurs(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(1000);
    for (auto _ : state) {
        state.PauseTiming();
        workspace.RenameOne();
        state.ResumeTiming();
        workspace.Save();
    }
}

// The save as it was: every class made again from its fixture and encoded on the window's thread.
void BM_SaveEncodeAll(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(1000);
    const std::string path = workspace.OtherPath(".encode-all");
    utl::InterfaceArray<IFixtureClass>& classes = workspace.library->GetLocalFixtures();
    for (auto _ : state) {
        state.PauseTiming();
        workspace.RenameOne();
        state.ResumeTiming();
        classes.DeleteRange(0, classes.Count());
        classes.SetCount(0);
        for (FixtureNode* node : workspace.nodes)
            workspace.library->AddLocalFixture(node->GetFixtureClass());
        if (!sys::ReplaceFile(path, [&classes](sys::FileSink const& sink) {
                return lxe::WorkspaceFile::Encode(classes, sink);
            }))
            state.SkipWithError("the save failed");
        workspace.panel->ReloadWorkspaceStore();
    }
}

void BM_SaveFileWrite(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(1000);
    const QByteArray bytes = FileBytes(workspace.path);
    const std::string path = workspace.OtherPath(".file-write");
    for (auto _ : state) {
        if (!WriteBytes(bytes, path))
            state.SkipWithError("the write failed");
    }
}

// The list of a save with one fixture renamed, made in one step; the write
// that takes it is left out of the time.
template <int kFixtures>
void BM_PrepareOneChanged(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(kFixtures);
    const auto write = [&workspace](lxe::WorkspaceSaveList fixtures) {
        if (!workspace.library->StartWrite(std::move(fixtures)))
            return false;
        workspace.library->WaitForWrite();
        return workspace.library->FinishWrite();
    };
    // The first save after the read looks at every row.
    workspace.RenameOne();
    if (!write(workspace.tree->mModel->PrepareSave()))
        state.SkipWithError("the save failed");
    for (auto _ : state) {
        state.PauseTiming();
        workspace.RenameOne();
        state.ResumeTiming();
        lxe::WorkspaceSaveList fixtures = workspace.tree->mModel->PrepareSave();
        state.PauseTiming();
        if (!write(std::move(fixtures)))
            state.SkipWithError("the save failed");
        state.ResumeTiming();
    }
}

// The peak resident memory of a save of every fixture renamed, over what the
// process held when it began.
double SavePeakOverMb(Workspace& workspace)
{
    for (FixtureNode* node : workspace.nodes)
        workspace.Rename(*node);
    const long before = StatusKiB("VmRSS:");
    ResetPeak();
    workspace.Save();
    return double(StatusKiB("VmHWM:") - before) / 1024;
}

// A workspace read anew, every fixture changed and saved, then again: the
// first save's classes replace those the read made on its own thread, whose
// freed memory the window's thread does not take up again; the second's
// replace the first's.
void BM_SavePeakAllChanged(benchmark::State& state)
{
    double first = 0;
    double again = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gWorkspace.reset();
        Workspace& workspace = TheWorkspace(10000);
        state.ResumeTiming();
        first = SavePeakOverMb(workspace);
        again = SavePeakOverMb(workspace);
    }
    state.counters["first_peak_over_mb"] = first;
    state.counters["again_peak_over_mb"] = again;
}

void Pause(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

struct SaveLimits {
    static constexpr bool kBusy = true;
    static constexpr char const* kLimited[] = {"BM_WorkspaceSave1000OneChanged/ours"};
};

} // namespace

BENCHMARK_TEMPLATE(BM_PauseOurs, 1000, 1)->Name("BM_WindowPauseDuringSave1000/ours")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseOurs, 1000, 300)->Name("BM_WindowPauseDuringSave1000/ours_300_changed")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseOurs, 1000, 0)->Name("BM_WindowPauseDuringSave1000/ours_all_changed")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseFileWrite, 1000)->Name("BM_WindowPauseDuringSave1000/file_write")->Apply(Pause);
BENCHMARK(BM_SaveOurs)->Name("BM_WorkspaceSave1000OneChanged/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEncodeAll)->Name("BM_WorkspaceSave1000OneChanged/encode_all")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFileWrite)->Name("BM_WorkspaceSave1000OneChanged/file_write")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PauseOurs, 10000, 1)->Name("BM_WindowPauseDuringSave10000/ours")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseOurs, 10000, 300)->Name("BM_WindowPauseDuringSave10000/ours_300_changed")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseOurs, 10000, 0)->Name("BM_WindowPauseDuringSave10000/ours_all_changed")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseFileWrite, 10000)->Name("BM_WindowPauseDuringSave10000/file_write")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PrepareOneChanged, 10000)
    ->Name("BM_PrepareSaveOneChanged10000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_SavePeakAllChanged)
    ->Name("BM_SavePeakAllChanged10000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_PauseOurs, 20000, 1)->Name("BM_WindowPauseDuringSave20000/ours")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseOurs, 20000, 300)->Name("BM_WindowPauseDuringSave20000/ours_300_changed")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseOurs, 20000, 0)->Name("BM_WindowPauseDuringSave20000/ours_all_changed")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PauseFileWrite, 20000)->Name("BM_WindowPauseDuringSave20000/file_write")->Apply(Pause);
BENCHMARK_TEMPLATE(BM_PrepareOneChanged, 20000)
    ->Name("BM_PrepareSaveOneChanged20000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv)
{
    // As the program does.
    velmora::KeepFreedMemory();
    return RunWidgetBenchmarks<ks::bench::LimitReporter<SaveLimits>>(argc, argv, [] { gWorkspace.reset(); });
}
