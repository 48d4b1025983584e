// Save Workspace of 1,000 realistic fixtures (RealisticFixture.h, about
// 64 KB each in the file) as the main window saves them: read from the
// workspace file, every node built, one fixture renamed before each save, the
// tree's classes written and the library panel's workspace store reloaded.
// Ours against the save as it was, every fixture's class made again and
// encoded (`encode_all`), and against writing the file's bytes alone with one
// fsync (`file_write`), both into a file of their own. CPU time is the
// window's thread kept busy, wall time what the user waits for; the closing
// line gives the window's thread busy per save against 100 ms.
#include "LimitReporter.h"
#include "RealisticFixture.h"
#include "WidgetBenchMain.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/QtText.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/AppRun.h"
#include "source/WorkSpaceItems.h"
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
#include <memory>
#include <string>

namespace {

constexpr int kFixtures = 1000;
constexpr int kMakers = 50;
// About a record's size.
constexpr qsizetype kPiece = 64 * 1024;

struct Workspace {
    Workspace()
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        GlobalSettings::setValue<bool>("LocalFixturesEnabled", true);
        path = lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath());
        utl::InterfaceArray<IFixtureClass> classes;
        for (int i = 0; i < kFixtures; ++i)
            classes.Add(ks::bench::RealisticFixture(i, kMakers).Get());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(lxe::WorkspaceFile::Encode(classes)));
        file.close();
        classes.DeleteRange(0, classes.Count());
        library = std::make_unique<lxe::KSFixtureLib>(manager);
        tree = std::make_unique<WorkspaceTree>(nullptr, *library);
        nodes = tree->mModel->GetFixtureNodes();
        panel = std::make_unique<FixtureLibraryDialog>(false, library.get(), nullptr);
    }

    // A new name for one fixture, as its panel writes it, before each save.
    void Rename()
    {
        FixtureNode& node = *nodes[std::size_t(renamed++ % kFixtures)];
        Fe::Fixture& fixture = node.GetEditFixture();
        fixture.mName = CAF::String("Fixture renamed " + std::to_string(renamed));
        node.OnDataChanged();
    }

    std::string OtherPath(char const* suffix) const { return QFile::encodeName(path).toStdString() + suffix; }

    QTemporaryDir folder;
    QString path;
    QNetworkAccessManager manager;
    std::unique_ptr<lxe::KSFixtureLib> library;
    std::unique_ptr<WorkspaceTree> tree;
    std::vector<FixtureNode*> nodes;
    std::unique_ptr<FixtureLibraryDialog> panel;
    int renamed = 0;
};

std::unique_ptr<Workspace> gWorkspace;

Workspace& TheWorkspace()
{
    if (!gWorkspace)
        gWorkspace = std::make_unique<Workspace>();
    return *gWorkspace;
}

void BM_SaveOurs(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace();
    for (auto _ : state) {
        state.PauseTiming();
        workspace.Rename();
        state.ResumeTiming();
        if (!workspace.tree->writeData())
            state.SkipWithError("the save failed");
        workspace.panel->ReloadWorkspaceStore();
    }
    state.counters["file_mb"] = double(QFile(workspace.path).size()) / (1 << 20);
}

// The save as it was: every class made again from its fixture and encoded.
void BM_SaveEncodeAll(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace();
    const std::string path = workspace.OtherPath(".encode-all");
    utl::InterfaceArray<IFixtureClass>& classes = workspace.library->GetLocalFixtures();
    for (auto _ : state) {
        state.PauseTiming();
        workspace.Rename();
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

// The workspace file's bytes written a record's size at a time, as a save
// writes them, with one fsync.
void BM_SaveFileWrite(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace();
    const std::string path = workspace.OtherPath(".file-write");
    QFile file(workspace.path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const auto write = [&bytes](sys::FileSink const& sink) {
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            if (!sink(bytes.constData() + at, std::size_t(std::min(kPiece, bytes.size() - at))))
                return false;
        }
        return true;
    };
    for (auto _ : state) {
        if (!sys::ReplaceFile(path, write))
            state.SkipWithError("the write failed");
    }
}

struct SaveLimits {
    static constexpr bool kBusy = true;
    static constexpr char const* kLimited[] = {"BM_WorkspaceSave1000OneChanged/ours"};
};

} // namespace

BENCHMARK(BM_SaveOurs)
    ->Name("BM_WorkspaceSave1000OneChanged/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveEncodeAll)
    ->Name("BM_WorkspaceSave1000OneChanged/encode_all")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveFileWrite)
    ->Name("BM_WorkspaceSave1000OneChanged/file_write")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // As the program does.
    velmora::KeepFreedMemory();
    return RunWidgetBenchmarks<ks::bench::LimitReporter<SaveLimits>>(argc, argv, [] { gWorkspace.reset(); });
}
