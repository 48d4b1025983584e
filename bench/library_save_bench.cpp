// The library panel after Save Workspace, on the program's own path: the
// workspace of realistic fixtures (RealisticWorkspace.h, three modes each)
// read at start into the workspace tree, the panel shown with "All
// Manufacturers" chosen and "Fixture" typed into its fixture search (every
// mode shows), then fixtures renamed and saved as the main window saves them.
// Once the save has ended, the window's thread's CPU time for the panel's
// update and the events it posts (manual time), ours (the rows of the
// fixtures the save changed touched, a slice of at most 1,000 fixtures at a
// time: the longest slice's update) against the reload as it was (both
// lists built anew from the workspace's whole index, the search and the rows
// chosen found again: `reload`),
// at 10,000 and 20,000 workspace fixtures with one and 300 changed per save,
// and at 10,000 with every one changed.
// The rounds alternate ours and the reload; the closing lines give each
// one's median, lowest and highest against the limit of 100 ms.
#include "LimitReporter.h"
#include "RealisticWorkspace.h"
#include "TurnEventsUntil.h"
#include "WidgetBenchMain.h"

#include "KSFixtureLib/CompositeFixtureStore.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/AppRun.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceSaving.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "utils/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

namespace {

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Workspace {
    explicit Workspace(int fixtures) : size(fixtures)
    {
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        GlobalSettings::setValue<bool>("LocalFixturesEnabled", true);
        ks::bench::StoreRealisticWorkspace(fixtures);
        library = std::make_unique<lxe::KSFixtureLib>(manager);
        tree = std::make_unique<WorkspaceTree>(nullptr, *library);
        nodes = tree->mModel->GetFixtureNodes();
        panel = std::make_unique<FixtureLibraryDialog>(false, library.get(), nullptr);
        panel->resize(619, 600);
        panel->show();
        auto* makers = panel->findChild<QListView*>("manufacturerListView");
        makers->setCurrentIndex(makers->model()->index(0, 0));
        panel->findChild<QLineEdit*>("fixtureSearchEdit")->setText(QStringLiteral("Fixture"));
        QApplication::processEvents();
        saving = std::make_unique<WorkspaceSaving>(*tree->mModel, *library);
        QObject::connect(saving.get(), &WorkspaceSaving::Ended, panel.get(), [this](bool saved) {
            ended = true;
            this->saved = saved;
        });
        QObject::connect(panel->findChild<QListView*>("fixtureListView")->model(),
                         &QAbstractItemModel::modelReset,
                         panel.get(),
                         [this] { ++resets; });
        // The first update lists everything once: the store's index is kept from then on.
        Rename(1);
        Save();
        panel->UpdateFromStores();
    }

    void Rename(int count)
    {
        for (int n = 0; n < count; ++n) {
            FixtureNode& node = *nodes[std::size_t(renamed % size)];
            node.GetEditFixture().mName = CAF::String("Fixture renamed " + std::to_string(++renamed));
            node.OnDataChanged();
        }
    }

    // Save Workspace as the window runs it, the event loop turning until it has ended.
    void Save()
    {
        ended = false;
        saving->Start();
        TurnEventsUntil([this] { return ended; });
    }

    int ShownRows() const { return panel->findChild<QListView*>("fixtureListView")->model()->rowCount(); }

    int size;
    QTemporaryDir folder;
    QNetworkAccessManager manager;
    std::unique_ptr<lxe::KSFixtureLib> library;
    std::unique_ptr<WorkspaceTree> tree;
    std::vector<FixtureNode*> nodes;
    std::unique_ptr<FixtureLibraryDialog> panel;
    std::unique_ptr<WorkspaceSaving> saving;
    bool ended = false;
    bool saved = false;
    int renamed = 0;
    int resets = 0;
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

// What the window does once a save of `changed` renamed fixtures has ended:
// the panel's update, then the events it posted.
template <int kFixtures, int kChanged, bool kReload>
void BM_UpdateAfterSave(benchmark::State& state)
{
    Workspace& workspace = TheWorkspace(kFixtures);
    for (auto _ : state) {
        // The CPU column, too, is the update's alone.
        state.PauseTiming();
        workspace.Rename(kChanged);
        workspace.Save();
        if (!workspace.saved || workspace.panel->ListsWrittenWorkspace()) {
            state.SkipWithError("the save wrote no change");
            break;
        }
        state.ResumeTiming();
        const int resets = workspace.resets;
        // As it was, the store could not tell its changes: the reload read its whole index.
        lxe::CompositeFixtureStore& composite = workspace.library->GetCompositeStore();
        if (kReload)
            composite.SetChildStore(lxe::kLocalStore, composite.GetChildStore(lxe::kLocalStore));
        const auto update = [&workspace] {
            const double start = ThreadCpuSeconds();
            if (kReload)
                workspace.panel->ReloadWorkspaceStore();
            else
                workspace.panel->UpdateFromStores();
            QApplication::processEvents();
            return ThreadCpuSeconds() - start;
        };
        double longest = update();
        // Ours follows the rest of the save's fixtures a slice at a time, as
        // the window does between events: the longest update is the pause.
        while (workspace.library->HasUntoldWorkspaceChanges()) {
            workspace.library->TellMoreWorkspaceChanges();
            if (kReload)
                workspace.panel->UpdateFromStores();
            else
                longest = std::max(longest, update());
        }
        state.SetIterationTime(longest);
        if (!kReload && workspace.resets != resets)
            state.SkipWithError("the update listed everything anew");
    }
    if (workspace.ShownRows() != 3 * kFixtures)
        state.SkipWithError("not every mode shows");
}

void Update(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

struct UpdateLimits {
    static constexpr bool kBusy = false;
    static constexpr char const* kLimited[] = {"BM_PanelAfterSave10000OneChanged/ours",
                                               "BM_PanelAfterSave10000OneChanged/reload",
                                               "BM_PanelAfterSave10000With300Changed/ours",
                                               "BM_PanelAfterSave10000With300Changed/reload",
                                               "BM_PanelAfterSave10000AllChanged/ours",
                                               "BM_PanelAfterSave10000AllChanged/reload",
                                               "BM_PanelAfterSave20000OneChanged/ours",
                                               "BM_PanelAfterSave20000OneChanged/reload",
                                               "BM_PanelAfterSave20000With300Changed/ours",
                                               "BM_PanelAfterSave20000With300Changed/reload"};
};

} // namespace

BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 10000, 1, false)->Name("BM_PanelAfterSave10000OneChanged/ours")->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 10000, 1, true)->Name("BM_PanelAfterSave10000OneChanged/reload")->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 10000, 300, false)
    ->Name("BM_PanelAfterSave10000With300Changed/ours")
    ->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 10000, 300, true)
    ->Name("BM_PanelAfterSave10000With300Changed/reload")
    ->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 10000, 10000, false)
    ->Name("BM_PanelAfterSave10000AllChanged/ours")
    ->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 10000, 10000, true)
    ->Name("BM_PanelAfterSave10000AllChanged/reload")
    ->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 20000, 1, false)->Name("BM_PanelAfterSave20000OneChanged/ours")->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 20000, 1, true)->Name("BM_PanelAfterSave20000OneChanged/reload")->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 20000, 300, false)
    ->Name("BM_PanelAfterSave20000With300Changed/ours")
    ->Apply(Update);
BENCHMARK_TEMPLATE(BM_UpdateAfterSave, 20000, 300, true)
    ->Name("BM_PanelAfterSave20000With300Changed/reload")
    ->Apply(Update);

int main(int argc, char** argv)
{
    // As the program does.
    velmora::TuneHeap();
    return RunWidgetBenchmarks<ks::bench::LimitReporter<UpdateLimits>>(argc, argv, [] { gWorkspace.reset(); });
}
