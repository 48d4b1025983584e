// Save Workspace as the user meets it: the program started as velmora is
// (bench/children/save_child), a workspace of realistic fixtures
// (RealisticFixture.h, about 64 KB each in the file) read by the program, and
// saved through File > Save Workspace, in one run of the program, with one,
// then 300, then every fixture renamed before the save, every one renamed
// again, then none (what a save after two of every fixture costs). Per save:
// the window's longest pause (the longest gap of a precise 5 ms timer from
// the command until the save has ended and the library panel has followed
// every fixture it changed: the benchmark's manual time), how many gaps
// went over 100 ms (`gaps_over_100ms`), the window thread's CPU
// (`window_cpu_ms`), the wall time until then (`wall_s`) and the
// peak resident memory over what the program held before the save
// (`peak_over_mb`) and in all (`peak_mb`). At 1,000, 10,000 and 20,000 fixtures; each run starts
// from the same workspace file. With KS_REFERENCE_SAVE_CHILD naming another
// build's save_child, that build saves alike (`reference_build`), its run
// alternating with ours in every round; after the ratios, a `peak` line per
// save gives the reference's peak in all over ours, and a `limit` line the pause
// against 100 ms.

#include "LimitReporter.h"
#include "SignedInHome.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Reading and saving 20,000 fixtures takes minutes on a loaded machine.
constexpr int kChildMs = 1800000;
constexpr int kSizes[] = {1000, 10000, 20000};

// The saves of one run, in order: the fixtures each changes (0: every one,
// -1: none), and the benchmark's name for it.
struct SaveKind {
    int changed;
    char const* name;
};
constexpr SaveKind kSaves[] = {{1, "OneChanged"},
                               {300, "300Changed"},
                               {0, "AllChanged"},
                               {0, "AllChangedAgain"},
                               {-1, "NoneAfterAll"}};

// A signed-in user's folders with the workspace file kept aside: each run
// starts from it.
class Home : public ks::bench::SignedInHome {
public:
    explicit Home(int fixtures) : SignedInHome(fixtures) { QFile::copy(Workspace(), Pristine()); }

    // The workspace as it was made, for the next run.
    bool Restore() const { return QFile::remove(Workspace()) && QFile::copy(Pristine(), Workspace()); }

private:
    QString Workspace() const { return DataPath() + "/TolmiraGroup/FixtureLibrary/Workspace.db"; }
    QString Pristine() const { return mAside.path() + "/Workspace.db"; }

    QTemporaryDir mAside;
};

// One workspace at a time: a realistic one of 20,000 fixtures holds gigabytes.
Home const& HomeOf(int fixtures)
{
    static std::pair<int, std::unique_ptr<Home>> home;
    if (home.first != fixtures) {
        home.second.reset();
        home = {fixtures, std::make_unique<Home>(fixtures)};
    }
    return *home.second;
}

struct Save {
    bool saved = false;
    double gapMs = 0;
    double cpuMs = 0;
    double wallMs = 0;
    double peakOverMb = 0;
    int gapsOver100Ms = 0;
    double peakMb = 0;
};

// The saves of one run of the child at `path`, each as it wrote it; fewer
// when the child failed.
std::vector<Save> RunSaves(Home const& home, QString const& path)
{
    QStringList arguments;
    for (SaveKind const& kind : kSaves)
        arguments << QString::number(kind.changed);
    QProcess child;
    child.setProcessEnvironment(home.Environment());
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(path, arguments);
    std::vector<Save> saves;
    QByteArray said;
    while (saves.size() < std::size(kSaves) && child.waitForReadyRead(kChildMs)) {
        said += child.readAllStandardOutput();
        for (int end; (end = said.indexOf('\n')) >= 0; said.remove(0, end + 1)) {
            const QList<QByteArray> fields = said.left(end).trimmed().split(' ');
            if (fields.size() == 9 && fields[0] == "saved")
                saves.push_back({fields[2] == "1", fields[3].toDouble(), fields[4].toDouble(),
                                 fields[5].toDouble(), fields[6].toDouble(), fields[7].toInt(),
                                 fields[8].toDouble()});
        }
    }
    child.waitForFinished(kChildMs);
    return saves;
}

// The saves of the latest run of each build at each size, and its round:
// the first of a round's benchmarks to come runs the child, the others take
// its figures.
struct Run {
    int round = 0;
    std::vector<Save> saves;
};
std::map<std::pair<int, QString>, Run> gRuns;
std::map<std::tuple<int, std::size_t, QString>, int> gRounds;

void SavePause(benchmark::State& state, int fixtures, std::size_t kind, QString const& path)
{
    for (auto _ : state) {
        const int round = ++gRounds[{fixtures, kind, path}];
        Run& run = gRuns[{fixtures, path}];
        if (run.round != round) {
            Home const& home = HomeOf(fixtures);
            run = {round, home.Restore() ? RunSaves(home, path) : std::vector<Save>()};
        }
        std::vector<Save> const& saves = run.saves;
        if (kind >= saves.size() || !saves[kind].saved) {
            state.SkipWithError("the child did not save");
            break;
        }
        Save const& save = saves[kind];
        state.SetIterationTime(save.gapMs / 1e3);
        state.counters["window_cpu_ms"] = save.cpuMs;
        state.counters["wall_s"] = save.wallMs / 1e3;
        state.counters["peak_over_mb"] = save.peakOverMb;
        state.counters["peak_mb"] = save.peakMb;
        state.counters["gaps_over_100ms"] = save.gapsOver100Ms;
    }
}

std::string Comparison(int fixtures, std::size_t kind)
{
    return "BM_SavePause" + std::to_string(fixtures) + kSaves[kind].name;
}

void Register()
{
    const QString ours = QCoreApplication::applicationDirPath() + "/children/save_child";
    const QString reference = qEnvironmentVariable("KS_REFERENCE_SAVE_CHILD");
    for (int fixtures : kSizes)
        for (std::size_t kind = 0; kind < std::size(kSaves); ++kind) {
            const auto add = [&](char const* implementation, QString const& path) {
                benchmark::RegisterBenchmark(
                    (Comparison(fixtures, kind) + "/" + implementation).c_str(),
                    [fixtures, kind, path](benchmark::State& state) { SavePause(state, fixtures, kind, path); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
            };
            add("ours", ours);
            if (!reference.isEmpty())
                add("reference_build", reference);
        }
}

struct SaveLimits {
    static constexpr bool kBusy = false;
    static constexpr char const* kLimited[] = {
        "BM_SavePause1000OneChanged/ours",       "BM_SavePause1000300Changed/ours",
        "BM_SavePause1000AllChanged/ours",       "BM_SavePause10000OneChanged/ours",
        "BM_SavePause10000300Changed/ours",      "BM_SavePause10000AllChanged/ours",
        "BM_SavePause10000AllChangedAgain/ours", "BM_SavePause20000OneChanged/ours",
        "BM_SavePause20000300Changed/ours",      "BM_SavePause20000AllChanged/ours",
        "BM_SavePause20000AllChangedAgain/ours", "BM_SavePause20000NoneAfterAll/ours",
    };
};

// After the limits: per save, the reference build's peak over ours, the
// median of the rounds' ratios with the lowest and highest.
class SaveReporter : public ks::bench::LimitReporter<SaveLimits> {
public:
    using LimitReporter::LimitReporter;

    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            const auto peak = run.counters.find("peak_mb");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && peak != run.counters.end())
                mPeaks[run.run_name.function_name].push_back(peak->second.value);
        }
        LimitReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        LimitReporter::Finalize();
        for (auto const& [name, ours] : mPeaks) {
            const std::size_t slash = name.rfind("/ours");
            if (slash == std::string::npos || slash + 5 != name.size())
                continue;
            const auto reference = mPeaks.find(name.substr(0, slash) + "/reference_build");
            if (reference == mPeaks.end())
                continue;
            std::vector<double> ratios;
            for (std::size_t round = 0; round < std::min(ours.size(), reference->second.size()); ++round)
                if (ours[round] > 0)
                    ratios.push_back(reference->second[round] / ours[round]);
            if (ratios.empty())
                continue;
            std::sort(ratios.begin(), ratios.end());
            std::printf("peak %s: reference_build / ours = %.2f (%.2f-%.2f)\n",
                        name.substr(0, slash).c_str(),
                        ratios[ratios.size() / 2],
                        ratios.front(),
                        ratios.back());
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> mPeaks;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CoInitialize(0);
    CAFCore::InitCAFCore();
    Register();
    const int result = ks::bench::RunWithRatios<SaveReporter>(argc, argv);
    gRuns.clear();
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
