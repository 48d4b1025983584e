// Start to first paint: the program from its process start (libraries,
// static initialisers, trace system, crash reporting, Qt application,
// framework, main window with its fixture library, workspace tree, docks,
// menus and update check) until its window's first paint, against a bare
// QMainWindow program started the same way; with an empty workspace and with
// workspace files of 1,000 and 10,000 realistic fixtures (RealisticFixture.h),
// whose first paint should come no later than the empty workspace's plus the
// read alone (workspace_bench). The signed-in user is stored and the server
// caches exist, so no dialog opens; the servers are unreachable, so nothing
// waits on the network. Wall time, median of 11 (5 at 10,000).

#include "RatioMain.h"
#include "RealisticFixture.h"

#include "CAF/CAFCore/CafCore.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "MacWin/my_windows.h"
#include "util/COMPtr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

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
        // At most 1,000 distinct classes; a larger workspace repeats them.
        utl::InterfaceArray<IFixtureClass> classes(32, 0, 32, true, true);
        std::vector<COMPtr<lxe::FixtureClass>> distinct;
        for (int index = 0; index < std::min(fixtures, 1000); ++index)
            distinct.push_back(ks::bench::RealisticFixture(index, 50));
        for (int index = 0; index < fixtures; ++index)
            classes.Add(distinct[std::size_t(index) % distinct.size()].Get());
        const QString path = QString::fromStdString(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            lxe::WorkspaceFile::Encode(classes, [&file](char const* bytes, std::size_t count) {
                return file.write(bytes, qint64(count)) == qint64(count);
            });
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

const Home& TenThousandHome()
{
    static const Home home(10000);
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
void BM_TenThousandOurs(benchmark::State& state)
{
    StartToFirstPaint(state, TenThousandHome(), "ours");
}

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

BENCHMARK(BM_TenThousandOurs)
    ->Name("BM_StartToFirstPaint10000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    CoInitialize(0);
    CAFCore::InitCAFCore();
    const int result = ks::bench::RunWithRatios<ks::bench::WallTimeRatioReporter>(argc, argv);
    CAFCore::CleanupCAFCore();
    CoUninitialize();
    return result;
}
