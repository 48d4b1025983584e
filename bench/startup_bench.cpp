// Start to first paint: the program from its process start (libraries,
// static initialisers, trace system, crash reporting, Qt application,
// framework, main window with its fixture library, workspace tree, docks,
// menus and update check) until its window's first paint, against a bare
// QMainWindow program started the same way; once with an empty workspace and
// once with a workspace file of 1,000 fixtures. The signed-in user is stored
// and the server caches exist, so no dialog opens; the servers are
// unreachable, so nothing waits on the network. Wall time, median of 11.

#include "RatioMain.h"

#include "CAF/CAFCore/CafCore.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "MacWin/my_windows.h"
#include "source/FeFixture.h"
#include "util/COMPtr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr char kUnreachable[] = "127.0.0.1:1";

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Data and configuration folders of a signed-in user whose workspace holds the
// given number of fixtures, with the server caches in place.
class Home {
public:
    explicit Home(int fixtures)
    {
        qputenv("XDG_DATA_HOME", mData.path().toUtf8());
        {
            lxe::LocalFixtureDB cache(
                lxe::KSFixtureLib::BuildLocalDBFileName(QString::fromLatin1(kUnreachable)));
        }
        utl::InterfaceArray<IFixtureClass> classes(32, 0, 32, true, true);
        for (int index = 0; index < fixtures; ++index) {
            Fe::Fixture fixture("bench@example.com");
            fixture.mName = CAF::String("Fixture " + std::to_string(index));
            fixture.mManufacturer = CAF::String("Maker " + std::to_string(index % 50));
            const COMPtr<lxe::FixtureClass> fixtureClass(fixture.ToFixtureClass());
            classes.Add(fixtureClass.Get());
        }
        const std::string bytes = lxe::WorkspaceFile::Encode(classes);
        WriteFile(QString::fromStdString(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString()),
                  QByteArray::fromStdString(bytes));
        WriteFile(mConfig.path() + "/TolmiraGroup/VelmoraAccount.ini",
                  "[General]\nemail=bench@example.com\n");
        WriteFile(mConfig.path() + "/TolmiraGroup/Velmora.conf",
                  QByteArray("[General]\nProductionServerHost=") + kUnreachable
                      + "\nPublicServerHost=" + kUnreachable + "\nDevServerHost=" + kUnreachable + "\n");
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", mData.path());
        environment.insert("XDG_CONFIG_HOME", mConfig.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

private:
    QTemporaryDir mData;
    QTemporaryDir mConfig;
};

QString ChildPath()
{
    return QCoreApplication::applicationDirPath() + "/children/startup_child";
}

void StartToFirstPaint(benchmark::State& state, const Home& home, const char* mode)
{
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        child.start(ChildPath(), {QString::fromLatin1(mode)});
        QByteArray said;
        while (!said.contains("painted") && child.waitForReadyRead(30000))
            said += child.readAllStandardOutput();
        state.PauseTiming();
        if (!said.contains("painted"))
            state.SkipWithError("the child did not paint");
        child.waitForFinished(30000);
        state.ResumeTiming();
    }
}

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
void BM_ThousandBare(benchmark::State& state)
{
    StartToFirstPaint(state, ThousandHome(), "bare");
}

// The children run in processes of their own: the ratios compare wall time.
class WallTimeRatioReporter : public ks::bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> wall = runs;
        for (Run& run : wall)
            run.cpu_accumulated_time = run.real_accumulated_time;
        RatioReporter::ReportRuns(wall);
    }
};

} // namespace

BENCHMARK(BM_EmptyOurs)
    ->Name("BM_StartToFirstPaint/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(11)
    ->Iterations(1);
BENCHMARK(BM_EmptyBare)
    ->Name("BM_StartToFirstPaint/bare_qmainwindow")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(11)
    ->Iterations(1);
BENCHMARK(BM_ThousandOurs)
    ->Name("BM_StartToFirstPaint1000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(11)
    ->Iterations(1);
BENCHMARK(BM_ThousandBare)
    ->Name("BM_StartToFirstPaint1000Fixtures/bare_qmainwindow")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(11)
    ->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CoInitialize(0);
    CAFCore::InitCAFCore();
    const int result = ks::bench::RunWithRatios<WallTimeRatioReporter>(argc, argv);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
