// Fixture files dropped on the real window of a 1,000-fixture workspace, each
// run in a process of its own (fixture_file_child): a valid fixture of 18,000
// modes (52 MB, Support/ManyModesFixture.h), 300 small realistic fixture
// files at once (RealisticFixture.h), and a JSON text of 64 MiB, the largest
// a fixture file may be, that is no fixture ({"a": [0, 0, ...]}, refused as
// soon as its values show they are no fixture's). `BM_FileArrival...`: the
// window's longest pause while they come, the benchmark's time, with the
// peak memory's growth, the process's CPU and the wall time beside it;
// against the same files read, decoded and built on the window's thread
// (`on_window`), as before they were read on a thread. `BM_Ending...`: from
// SIGTERM or the window's close, a tenth of a second into the decoding of the
// 52 MB fixture, to the process's end; against the same ending with nothing
// read (`idle`): an ending that does not wait for a decoding is near 1.
// `BM_CancelDuringDecoding`: from the bar's Cancel at that moment to the
// file's "Not added" message, set beside the arrival's wall time, which a
// Cancel that waited for the decoding would take. Wall time.

#include "RatioMain.h"
#include "SignedInHome.h"
#include "Support/ManyModesFixture.h"

#include "CAF/CAFCore/CafCore.h"
#include "MacWin/my_windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kChildMs = 600000;
constexpr int kWorkspaceFixtures = 1000;
constexpr int kSmallFiles = 300;

// A JSON text of exactly that many MiB that is no fixture: a list of zeros.
QByteArray Zeros(int mebibytes)
{
    const qint64 size = qint64(mebibytes) << 20;
    QByteArray text = "{\"a\": [";
    const qint64 zeros = (size - text.size() - 3) / 2;
    text.reserve(int(size));
    for (qint64 zero = 0; zero < zeros; ++zero)
        text += "0,";
    text += "0]}";
    text += QByteArray(int(size - text.size()), ' ');
    return text;
}

// A signed-in user's folders with a workspace of 1,000 realistic fixtures,
// and the files to drop.
class Home : public ks::bench::SignedInHome {
public:
    Home() : SignedInHome(kWorkspaceFixtures)
    {
        using ks::bench::WriteFile;
        WriteFile(File(QStringLiteral("zeros-64.json")), Zeros(64));
        WriteFile(File(QStringLiteral("modes-18000.json")), QByteArray::fromStdString(ks::test::ManyModesJson(18000)));
        for (int number = 0; number < kSmallFiles; ++number)
            WriteFile(File(QStringLiteral("small-%1.json").arg(number)),
                      QByteArray::fromStdString(ks::bench::RealisticFixtureJson(100000 + number, 50)));
        WriteFile(File(QStringLiteral("idle.json")), QByteArray::fromStdString(ks::bench::RealisticFixtureJson(200000, 50)));
    }

    QString File(QString const& name) const { return DataPath() + "/drops/" + name; }
    QStringList SmallFiles() const
    {
        QStringList paths;
        for (int number = 0; number < kSmallFiles; ++number)
            paths << File(QStringLiteral("small-%1.json").arg(number));
        return paths;
    }
};

Home const& TheHome()
{
    static const Home home;
    return home;
}

// Runs the child until it writes the line starting with `word`, and waits
// for its end; `ended` gets the monotonic milliseconds of that end.
QList<QByteArray> RunChild(QString const& how, QStringList const& files, QByteArray const& word, qint64* ended = nullptr)
{
    QProcess child;
    child.setProcessEnvironment(TheHome().Environment());
    child.start(QCoreApplication::applicationDirPath() + "/children/fixture_file_child", QStringList{how} + files);
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(kChildMs))
        said += child.readAllStandardOutput();
    child.waitForFinished(kChildMs);
    if (ended != nullptr) {
        QElapsedTimer now;
        now.start();
        *ended = now.msecsSinceReference();
    }
    const QList<QByteArray> fields = said.trimmed().split(' ');
    if (fields.size() < 2 || fields.front() != word) {
        // Only a failed run's warnings: the offscreen platform's fill every run's.
        std::fprintf(stderr, "%s", child.readAllStandardError().constData());
        return {};
    }
    return fields.mid(1);
}

void Arrival(benchmark::State& state, QString const& how, QStringList const& files)
{
    for (auto _ : state) {
        const QList<QByteArray> arrived = RunChild(how, files, "arrived");
        if (arrived.size() < 5) {
            state.SkipWithError("the child did not take the files");
            break;
        }
        state.SetIterationTime(arrived[1].toDouble() / 1e3);
        state.counters["added"] = arrived[0].toDouble();
        state.counters["cpu_s"] = arrived[2].toDouble() / 1e3;
        state.counters["wall_s"] = arrived[3].toDouble() / 1e3;
        state.counters["peak_MB"] = arrived[4].toDouble() / 1024;
    }
}

void Ending(benchmark::State& state, QString const& how, QString const& file)
{
    for (auto _ : state) {
        qint64 ended = 0;
        const QList<QByteArray> ending = RunChild(how, {file}, "ending", &ended);
        if (ending.isEmpty()) {
            state.SkipWithError("the child did not end");
            break;
        }
        state.SetIterationTime(double(ended - ending[0].toLongLong()) / 1e3);
    }
}

void Cancel(benchmark::State& state)
{
    for (auto _ : state) {
        const QList<QByteArray> cancelled = RunChild("cancel", {TheHome().File("modes-18000.json")}, "cancelled");
        if (cancelled.size() < 2 || cancelled[0].toLongLong() < 0) {
            state.SkipWithError("the child did not cancel a decoding");
            break;
        }
        state.SetIterationTime(cancelled[0].toDouble() / 1e3);
        state.counters["peak_MB"] = cancelled[1].toDouble() / 1024;
    }
}

void Register(std::string const& name, std::function<void(benchmark::State&)> const& run)
{
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

void RegisterAll()
{
    struct Drop {
        const char* name;
        std::function<QStringList()> files;
    };
    const Drop drops[] = {
        {"Zeros64MiB", [] { return QStringList{TheHome().File("zeros-64.json")}; }},
        {"Fixture18000Modes", [] { return QStringList{TheHome().File("modes-18000.json")}; }},
        {"300SmallFiles", [] { return TheHome().SmallFiles(); }},
    };
    for (Drop const& drop : drops)
        for (const char* how : {"arrive", "on_window"})
            Register(std::string("BM_FileArrival") + drop.name + "/" + (std::string(how) == "arrive" ? "ours" : how),
                     [how, files = drop.files](benchmark::State& state) { Arrival(state, how, files()); });
    for (const char* how : {"sigterm", "close"}) {
        const std::string name = std::string("BM_Ending") + (std::string(how) == "sigterm" ? "Sigterm" : "Close");
        Register(name + "DuringDecoding/ours",
                 [how](benchmark::State& state) { Ending(state, how, TheHome().File("modes-18000.json")); });
        Register(name + "DuringDecoding/idle",
                 [how](benchmark::State& state) { Ending(state, how, TheHome().File("idle.json")); });
    }
    Register("BM_CancelDuringDecoding/ours", Cancel);
}

} // namespace

int main(int argc, char** argv)
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    QCoreApplication application(argc, argv);
    RegisterAll();
    const int result = ks::bench::RunWithRatios<ks::bench::WallTimeRatioReporter>(argc, argv, 3);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
