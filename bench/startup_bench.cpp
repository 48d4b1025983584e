// Start to first paint: the main window from its construction (fixture
// library, workspace tree, docks, menus, update check, sign-in request) until
// its first paint, against a bare QMainWindow shown the same way; once with an
// empty workspace and once with a workspace file of 1,000 fixtures. The
// signed-in user is stored and the server caches exist, so no dialog opens;
// the servers are unreachable, so nothing waits on the network.

#include "FrameworkBenchMain.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "source/AppMainWindow.h"
#include "source/FeFixture.h"
#include "util/COMPtr.h"
#include "utils/Settings.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr char kUnreachable[] = "127.0.0.1:1";

// Counts the paint events a widget receives.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

// A data folder whose workspace holds the given number of fixtures, with the caches in place.
class DataFolder {
public:
    explicit DataFolder(int fixtures)
    {
        qputenv("XDG_DATA_HOME", mDir.path().toUtf8());
        { lxe::LocalFixtureDB cache(lxe::KSFixtureLib::BuildLocalDBFileName(QString::fromLatin1(kUnreachable))); }
        utl::InterfaceArray<IFixtureClass> classes(32, 0, 32, true, true);
        for (int index = 0; index < fixtures; ++index) {
            Fe::Fixture fixture("bench@example.com");
            fixture.mName = CAF::String("Fixture " + std::to_string(index));
            fixture.mManufacturer = CAF::String("Maker " + std::to_string(index % 50));
            const COMPtr<lxe::FixtureClass> fixtureClass(fixture.ToFixtureClass());
            classes.Add(fixtureClass.Get());
        }
        const std::string bytes = lxe::WorkspaceFile::Encode(classes);
        QFile workspace(QString::fromStdString(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString()));
        if (workspace.open(QIODevice::WriteOnly))
            workspace.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    void Use() const { qputenv("XDG_DATA_HOME", mDir.path().toUtf8()); }

private:
    QTemporaryDir mDir;
};

struct Setting {
    Setting()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        QSettings account(AccountFile(), QSettings::IniFormat);
        account.setValue(QStringLiteral("email"), QStringLiteral("bench@example.com"));
        account.sync();
        for (const char* key : {"ProductionServerHost", "PublicServerHost", "DevServerHost"})
            GlobalSettings::setValue<QString>(key, QString::fromLatin1(kUnreachable));
    }
    QString AccountFile() const { return config.path() + QStringLiteral("/account.ini"); }

    QTemporaryDir config;
};

Setting& TheSetting()
{
    static Setting setting;
    return setting;
}

template <class Window, class Make>
void StartToFirstPaint(benchmark::State& state, Make const& make)
{
    for (auto _ : state) {
        std::unique_ptr<Window> window = make();
        PaintWatch watch;
        window->installEventFilter(&watch);
        window->show();
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        window->removeEventFilter(&watch);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void Ours(benchmark::State& state, DataFolder const& data)
{
    data.Use();
    ShellOptions options;
    options.accountFile = TheSetting().AccountFile();
    options.updateUrl = QUrl(QStringLiteral("https://%1/notifications.json").arg(kUnreachable));
    StartToFirstPaint<AppMainWindow>(state, [&] { return std::make_unique<AppMainWindow>(nullptr, options); });
}

void Bare(benchmark::State& state)
{
    StartToFirstPaint<QMainWindow>(state, [] {
        auto window = std::make_unique<QMainWindow>();
        window->resize(800, 600);
        return window;
    });
}

void BM_StartEmptyOurs(benchmark::State& state)
{
    static const DataFolder data(0);
    Ours(state, data);
}

void BM_StartThousandOurs(benchmark::State& state)
{
    static const DataFolder data(1000);
    Ours(state, data);
}

} // namespace

BENCHMARK(BM_StartEmptyOurs)->Name("BM_StartToFirstPaint/ours")->Unit(benchmark::kMillisecond)->Repetitions(11);
BENCHMARK(Bare)->Name("BM_StartToFirstPaint/bare_qmainwindow")->Unit(benchmark::kMillisecond)->Repetitions(11);
BENCHMARK(BM_StartThousandOurs)
    ->Name("BM_StartToFirstPaint1000Fixtures/ours")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(11);
BENCHMARK(Bare)
    ->Name("BM_StartToFirstPaint1000Fixtures/bare_qmainwindow")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(11);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TolmiraGroup"));
    QCoreApplication::setApplicationName(QStringLiteral("VelmoraBench"));
    TheSetting();
    return RunFrameworkBenchmarks(argc, argv);
}
