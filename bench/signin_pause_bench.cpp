// The window's longest pause when the cloud connection changes with a large
// workspace: signing in, Change User (signing out and in again through the
// sign-in dialog) and choosing another server in Cloud Settings, each in the
// program's own path, with realistic workspace fixtures (RealisticWorkspace.h)
// read and their tree filled, and the library panel shown. The servers are
// loopback HTTPS fixture servers with their caches on disk.
//
// Manual time: the longest gap between two firings of a precise 5 ms timer,
// from the step until the window is idle again (the new panel built, the
// connection dot green, and a quiet second after that). At 1,000, 10,000 and
// 20,000 fixtures; a closing `limit` line per case gives it against 100 ms.
// A window of 20,000 fixtures holds gigabytes: one lives at a time, so a
// round of every size builds each anew (one size: --benchmark_filter=20000/).
#include "LimitReporter.h"
#include "RealisticWorkspace.h"
#include "WidgetBenchMain.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "Support/FixtureServerModel.h"
#include "Support/HttpsTestServer.h"
#include "Support/LongestGap.h"
#include "Support/TestPki.h"
#include "source/AppMainWindow.h"
#include "source/ConnectionIndicator.h"
#include "source/WorkspaceTree.h"
#include "source/fixturelibrarydialog.h"
#include "utils/Cloud.h"
#include "utils/Settings.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace {

constexpr char kEmail[] = "bench@example.com";
// After the last sign of work, the window counts as idle after this long.
constexpr int kQuietMs = 1000;

QTemporaryDir& Folders()
{
    static QTemporaryDir folders;
    return folders;
}

// One loopback fixture server with one manufacturer.
struct Server {
    Server() { model.AddManufacturer(QStringLiteral("Bench Maker")); }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(https.Port()); }

    ks::test::FixtureServerModel model;
    ks::test::HttpsTestServer https{model.Handler()};
};

// A signed-in window over a workspace of that many fixtures, read and shown whole.
struct Session {
    explicit Session(int fixtures) : size(fixtures)
    {
        const QString data = folder.path() + "/data";
        qputenv("XDG_DATA_HOME", data.toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        const char* keys[] = {"ProductionServerHost", "PublicServerHost", "DevServerHost"};
        for (int index = 0; index < 3; ++index) {
            GlobalSettings::setValue<QString>(keys[index], servers[std::size_t(index)].Host());
            lxe::LocalFixtureDB cache(
                lxe::KSFixtureLib::BuildLocalDBFileName(servers[std::size_t(index)].Host()));
        }
        GlobalSettings::setValue<int>("FixtureCloudServerIndex", CloudServer::Public);
        GlobalSettings::setValue<bool>("LocalFixturesEnabled", true);
        ks::bench::StoreRealisticWorkspace(fixtures);
        QFile account(folder.path() + "/account.ini");
        if (account.open(QIODevice::WriteOnly))
            account.write(QByteArray("[General]\nemail=") + kEmail + "\n");
        account.close();
        ShellOptions options;
        options.tls = ks::test::TestPki::Get().ClientConfiguration();
        options.accountFile = account.fileName();
        window = std::make_unique<AppMainWindow>(nullptr, options);
        window->resize(1200, 900);
        window->show();
        TreeWorkSpaceModel& tree = *window->GetWorkspaceTree()->mModel;
        while (window->GetFixtureLibraryPanel() == nullptr || tree.IsReading()
               || tree.GetRootItem()->rowCount() < fixtures
               || !window->GetConnectionIndicator()->IsConnectionActive())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        Settle();
    }

    // The event loop turns until nothing happened for a quiet while.
    void Settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kQuietMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    int size;
    QTemporaryDir folder;
    std::array<Server, 3> servers;
    std::unique_ptr<AppMainWindow> window;
};

std::unique_ptr<Session> gSession;

Session& TheSession(int fixtures)
{
    if (!gSession || gSession->size != fixtures) {
        gSession.reset();
        gSession = std::make_unique<Session>(fixtures);
    }
    return *gSession;
}

// Answers the dialog the step opens, polling as a user's eye would.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<bool(QWidget&)> answer) : mAnswer(std::move(answer))
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->isVisible() && mAnswer(*modal))
                mPoll.stop();
        });
        mPoll.start(5);
    }

private:
    std::function<bool(QWidget&)> mAnswer;
    QTimer mPoll;
};

// The longest gap of a precise 5 ms timer from the step until the window is
// idle: a new panel, the dot green, then a quiet while.
double LongestPauseSeconds(Session& session, std::function<void()> const& step)
{
    AppMainWindow& window = *session.window;
    FixtureLibraryDialog* const before = window.GetFixtureLibraryPanel();
    ks::test::LongestGap gap;
    step();
    while (window.GetFixtureLibraryPanel() == before
           || !window.GetConnectionIndicator()->IsConnectionActive())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    session.Settle();
    return gap.Ms() / 1e3;
}

template <int kFixtures>
void BM_SignIn(benchmark::State& state)
{
    Session& session = TheSession(kFixtures);
    for (auto _ : state)
        state.SetIterationTime(LongestPauseSeconds(
            session, [&session] { emit session.window->ProfileLogin(QString::fromLatin1(kEmail)); }));
}

// Change User: nothing to save, the sign-in dialog answered with the same address.
template <int kFixtures>
void BM_ChangeUser(benchmark::State& state)
{
    Session& session = TheSession(kFixtures);
    for (auto _ : state) {
        DialogAnswer answer([](QWidget& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>("emailEdit");
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            if (edit == nullptr || buttons == nullptr)
                return false;
            edit->setText(QString::fromLatin1(kEmail));
            buttons->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        state.SetIterationTime(LongestPauseSeconds(
            session, [&session] { session.window->findChild<QAction*>("mChangeUserAction")->trigger(); }));
    }
}

// Cloud Settings: Dev and Public chosen in turn.
template <int kFixtures>
void BM_SwitchServer(benchmark::State& state)
{
    Session& session = TheSession(kFixtures);
    int turn = 0;
    for (auto _ : state) {
        const char* button = ++turn % 2 ? "rbServer3" : "rbServer2";
        DialogAnswer answer([button](QWidget& dialog) {
            auto* choice = dialog.findChild<QRadioButton*>(button);
            auto* ok = dialog.findChild<QPushButton*>("okButton");
            if (choice == nullptr || ok == nullptr)
                return false;
            choice->setChecked(true);
            ok->click();
            return true;
        });
        state.SetIterationTime(LongestPauseSeconds(
            session, [&session] { session.window->findChild<QAction*>("mCloudSettingsAction")->trigger(); }));
    }
}

struct PauseLimits {
    static constexpr bool kBusy = false;
    static constexpr char const* kLimited[] = {"BM_SignInPause1000/ours",
                                               "BM_SignInPause10000/ours",
                                               "BM_SignInPause20000/ours",
                                               "BM_ChangeUserPause1000/ours",
                                               "BM_ChangeUserPause10000/ours",
                                               "BM_ChangeUserPause20000/ours",
                                               "BM_SwitchServerPause1000/ours",
                                               "BM_SwitchServerPause10000/ours",
                                               "BM_SwitchServerPause20000/ours"};
};

#define SIGNIN_PAUSE(kFixtures)                                                                              \
    BENCHMARK_TEMPLATE(BM_SignIn, kFixtures)                                                                 \
        ->Name("BM_SignInPause" #kFixtures "/ours")                                                          \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1);                                                                                     \
    BENCHMARK_TEMPLATE(BM_ChangeUser, kFixtures)                                                             \
        ->Name("BM_ChangeUserPause" #kFixtures "/ours")                                                      \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1);                                                                                     \
    BENCHMARK_TEMPLATE(BM_SwitchServer, kFixtures)                                                           \
        ->Name("BM_SwitchServerPause" #kFixtures "/ours")                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseManualTime()                                                                                    \
        ->Iterations(1)

SIGNIN_PAUSE(1000);
SIGNIN_PAUSE(10000);
SIGNIN_PAUSE(20000);

} // namespace

int main(int argc, char** argv)
{
    qputenv("HOME", (Folders().path() + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (Folders().path() + "/config").toUtf8());
    QDir().mkpath(Folders().path() + "/home");
    QCoreApplication::setOrganizationName(QStringLiteral("TolmiraGroup"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    return RunWidgetBenchmarks<ks::bench::LimitReporter<PauseLimits>>(argc, argv, [] { gSession.reset(); });
}
