// Start to first paint: the program from its process start (libraries,
// static initialisers, trace system, crash reporting, Qt application, splash,
// framework, main window with its fixture library, workspace tree, docks,
// menus and update check) until its window's first paint, with an empty
// workspace (against a bare QMainWindow program started the same way) and
// with workspace files of 1,000 and 10,000 realistic fixtures
// (RealisticFixture.h). The workspace is read on a thread of its own while
// the window shows: a workspace's first paint comes as soon as the empty
// workspace's (`empty_workspace`, near 1), where reading it whole before the
// window showed, as the program did before (`read_first`), made the first
// paint wait for the read. Until every fixture is in the tree
// (`BM_StartToWholeWorkspace...`) it takes no longer than reading first and
// filling the tree after the first paint (ratio at least 1). The signed-in
// user is stored and the server caches exist, so no dialog opens; the
// servers are unreachable, so nothing waits on the network. Wall time;
// peak_MB is the program's peak resident memory at its first paint.
// The fill (`BM_FillLongestPause...`): from the first paint until every
// fixture of 1,000 to 40,000 is in the tree, the window's longest pause, the
// longest gap of a precise 5 ms timer (the benchmark's time), with the
// window thread's CPU in that slice and in the whole fill beside it; against
// the same at 1,000 fixtures (`1000_fixtures`: no slice grows with the
// workspace, near 1). With KS_REFERENCE_STARTUP_CHILD naming another build's
// startup_child, that build fills alike (`reference_build`), alternating.

#include "RatioMain.h"
#include "SignedInHome.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <QCoreApplication>
#include <QList>
#include <QProcess>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Filling the tree with 10,000 fixtures can take a minute on a loaded machine.
constexpr int kChildMs = 300000;

using Home = ks::bench::SignedInHome;

const Home& EmptyHome()
{
    static const Home home(0);
    return home;
}

const Home& ThousandHome()
{
    static const Home home(1000);
    return home;
}

const Home& TenThousandHome()
{
    static const Home home(10000);
    return home;
}

// The workspaces of the fill, made once each.
const Home& HomeOf(int fixtures)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[fixtures];
    if (!home)
        home = std::make_unique<Home>(fixtures);
    return *home;
}

QString ChildPath()
{
    return QCoreApplication::applicationDirPath() + "/children/startup_child";
}

// Runs the child in the given mode until it writes the line starting with
// `word`; returns that line's fields after the word, empty when none came.
QList<QByteArray> RunChild(const Home& home, const char* mode, const QByteArray& word,
                           const QString& path = ChildPath())
{
    QProcess child;
    child.setProcessEnvironment(home.Environment());
    // What the child reports on its way shows beside the table.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(path, {QString::fromLatin1(mode)});
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(kChildMs))
        said += child.readAllStandardOutput();
    child.waitForFinished(kChildMs);
    const QList<QByteArray> fields = said.trimmed().split(' ');
    if (fields.size() < 2 || fields.front() != word)
        return {};
    return fields.mid(1);
}

// Wall time from the child's start to its window's first paint, and the
// child's peak resident memory at that moment.
void StartToFirstPaint(benchmark::State& state, const Home& home, const char* mode)
{
    double peakKB = 0;
    for (auto _ : state) {
        const QList<QByteArray> painted = RunChild(home, mode, "painted");
        state.PauseTiming();
        if (painted.isEmpty())
            state.SkipWithError("the child did not paint");
        else
            peakKB = std::max(peakKB, painted.front().toDouble());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakKB / 1024;
}

// Wall time from the child's start until every fixture of the workspace is in its tree.
void StartToWholeWorkspace(benchmark::State& state, const Home& home, const char* mode, int fixtures)
{
    for (auto _ : state) {
        const QList<QByteArray> shown = RunChild(home, mode, "shown");
        if (shown.isEmpty() || shown.front().toInt() != fixtures) {
            state.SkipWithError("the child did not show the whole workspace");
            break;
        }
    }
}

// The fill of `fixtures` by the child at `path`: the longest pause is the
// iteration's time; the CPU figures are counters, in milliseconds.
void Fill(benchmark::State& state, int fixtures, const QString& path)
{
    const Home& home = HomeOf(fixtures);
    for (auto _ : state) {
        const QList<QByteArray> filled = RunChild(home, "fill", "filled", path);
        if (filled.size() < 5 || filled.front().toInt() != fixtures) {
            state.SkipWithError("the child did not fill the whole workspace");
            break;
        }
        state.SetIterationTime(filled[1].toDouble() / 1e3);
        state.counters["slice_cpu_ms"] = filled[2].toDouble();
        state.counters["fill_cpu_ms"] = filled[3].toDouble();
        state.counters["fill_wall_s"] = filled[4].toDouble() / 1e3;
    }
}

void RegisterFill(int fixtures)
{
    const std::string name = "BM_FillLongestPause" + std::to_string(fixtures) + "Fixtures/";
    const auto add = [&name](const std::string& implementation, int size, const QString& path) {
        benchmark::RegisterBenchmark((name + implementation).c_str(),
                                     [size, path](benchmark::State& state) { Fill(state, size, path); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    };
    add("ours", fixtures, ChildPath());
    if (fixtures != 1000)
        add("1000_fixtures", 1000, ChildPath());
    const QString reference = qEnvironmentVariable("KS_REFERENCE_STARTUP_CHILD");
    if (!reference.isEmpty())
        add("reference_build", fixtures, reference);
}

void BM_EmptyOurs(benchmark::State& state)
{
    StartToFirstPaint(state, EmptyHome(), "ours");
}
void BM_EmptyBare(benchmark::State& state)
{
    StartToFirstPaint(state, EmptyHome(), "bare");
}
void BM_ThousandOurs(benchmark::State& state)
{
    StartToFirstPaint(state, ThousandHome(), "ours");
}
void BM_ThousandEmptyWorkspace(benchmark::State& state)
{
    StartToFirstPaint(state, EmptyHome(), "ours");
}
void BM_ThousandReadFirst(benchmark::State& state)
{
    StartToFirstPaint(state, ThousandHome(), "read_first");
}
void BM_ThousandShown(benchmark::State& state)
{
    StartToWholeWorkspace(state, ThousandHome(), "shown", 1000);
}
void BM_ThousandReadFirstShown(benchmark::State& state)
{
    StartToWholeWorkspace(state, ThousandHome(), "read_first_shown", 1000);
}
void BM_TenThousandOurs(benchmark::State& state)
{
    StartToFirstPaint(state, TenThousandHome(), "ours");
}
void BM_TenThousandEmptyWorkspace(benchmark::State& state)
{
    StartToFirstPaint(state, EmptyHome(), "ours");
}
void BM_TenThousandReadFirst(benchmark::State& state)
{
    StartToFirstPaint(state, TenThousandHome(), "read_first");
}
void BM_TenThousandShown(benchmark::State& state)
{
    StartToWholeWorkspace(state, TenThousandHome(), "shown", 10000);
}
void BM_TenThousandReadFirstShown(benchmark::State& state)
{
    StartToWholeWorkspace(state, TenThousandHome(), "read_first_shown", 10000);
}

} // namespace

BENCHMARK(BM_EmptyOurs)
    ->Name("BM_StartToFirstPaint/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_EmptyBare)
    ->Name("BM_StartToFirstPaint/bare_qmainwindow")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ThousandOurs)
    ->Name("BM_StartToFirstPaint1000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ThousandEmptyWorkspace)
    ->Name("BM_StartToFirstPaint1000Fixtures/empty_workspace")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ThousandReadFirst)
    ->Name("BM_StartToFirstPaint1000Fixtures/read_first")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ThousandShown)
    ->Name("BM_StartToWholeWorkspace1000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ThousandReadFirstShown)
    ->Name("BM_StartToWholeWorkspace1000Fixtures/read_first")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandOurs)
    ->Name("BM_StartToFirstPaint10000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandEmptyWorkspace)
    ->Name("BM_StartToFirstPaint10000Fixtures/empty_workspace")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandReadFirst)
    ->Name("BM_StartToFirstPaint10000Fixtures/read_first")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandShown)
    ->Name("BM_StartToWholeWorkspace10000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_TenThousandReadFirstShown)
    ->Name("BM_StartToWholeWorkspace10000Fixtures/read_first")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CoInitialize(0);
    CAFCore::InitCAFCore();
    for (int fixtures : {1000, 10000, 20000, 40000})
        RegisterFill(fixtures);
    const int result = ks::bench::RunWithRatios<ks::bench::WallTimeRatioReporter>(argc, argv);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
