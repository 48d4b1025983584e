// What a start spends on the window's thread telling of 2,000 recovery files
// in the home folder (the files of a user whose session ended unsaved again
// and again): the report in the Status Output and, at the first start that
// finds them, its box, shown and laid out. Against listing the folders the
// files may be in and looking at each file (`listing`), which any report of
// them needs. The window is signed in, with the servers' caches in place and
// the servers out of reach. The report holds the window for its whole wall
// time (the settings it writes are flushed to disk): a closing line gives
// that against 100 ms.
#include "LimitReporter.h"
#include "WidgetBenchMain.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/QtText.h"
#include "source/AppMainWindow.h"
#include "source/WorkspaceRecovery.h"
#include "utils/Settings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kFiles = 2000;
constexpr char kUnreachable[] = "127.0.0.1:1";

// The folders of the run, set before Qt reads them.
QTemporaryDir& Folders()
{
    static QTemporaryDir folders;
    return folders;
}

void WriteFile(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A signed-in window, and the recovery files of 2,000 earlier runs, a minute apart.
struct Start {
    Start()
    {
        for (char const* key : {"ProductionServerHost", "PublicServerHost", "DevServerHost"})
            GlobalSettings::setValue<QString>(key, QString::fromLatin1(kUnreachable));
        {
            lxe::LocalFixtureDB cache(
                lxe::KSFixtureLib::BuildLocalDBFileName(QString::fromLatin1(kUnreachable)));
        }
        const QString account = Folders().path() + "/account.ini";
        WriteFile(account, "[General]\nemail=bench@example.com\n");
        ShellOptions options;
        options.accountFile = account;
        window = std::make_unique<AppMainWindow>(nullptr, options);
        while (window->GetFixtureLibraryPanel() == nullptr)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        const QDateTime first(QDate(2024, 1, 2), QTime(3, 4, 5));
        for (int i = 0; i < kFiles; ++i) {
            const QString path = QDir::homePath() + "/Workspace.recovered-"
                + first.addSecs(60 * i).toString("yyyyMMdd-HHmmss") + ".db";
            WriteFile(path, "[]");
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    std::unique_ptr<AppMainWindow> window;
};

std::unique_ptr<Start> gStart;

Start& TheStart()
{
    if (!gStart)
        gStart = std::make_unique<Start>();
    return *gStart;
}

// The report, and its box once the event loop has shown it.
void Report(Start& start)
{
    velmora::ReportWorkspaceRecovery(*start.window, *start.window);
    QApplication::processEvents();
    for (QMessageBox* box : start.window->findChildren<QMessageBox*>()) {
        QApplication::processEvents();
        delete box;
    }
}

void Forget()
{
    GlobalSettings::removeValue("WorkspaceRecoveryFiles");
    GlobalSettings::removeValue("WorkspaceRecoveryFilesShown");
}

// The first start that finds the files: a box, and the Status Output.
void BM_FirstStartOurs(benchmark::State& state)
{
    Start& start = TheStart();
    for (auto _ : state) {
        state.PauseTiming();
        Forget();
        state.ResumeTiming();
        Report(start);
    }
}

// A start after it: the Status Output alone.
void BM_LaterStartOurs(benchmark::State& state)
{
    Start& start = TheStart();
    Report(start);
    for (auto _ : state)
        Report(start);
}

// Each folder a recovery file may be in listed, and each file looked at.
void BM_Listing(benchmark::State& state)
{
    TheStart();
    const QStringList folders{
        QFileInfo(lxe::ToQString(lxe::KSFixtureLib::getSharedStoragePath())).absolutePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QDir::homePath(),
        QDir::tempPath()};
    for (auto _ : state) {
        qint64 owned = 0;
        for (QString const& folder : folders)
            for (QFileInfo const& file :
                 QDir(folder).entryInfoList({"Workspace.recovered-*.db"}, QDir::Files))
                owned += file.isFile() && !file.isSymLink() ? file.lastModified().toMSecsSinceEpoch() : 0;
        benchmark::DoNotOptimize(owned);
    }
}

struct ReportLimits {
    static constexpr bool kBusy = false;
    static constexpr char const* kLimited[] = {"BM_RecoveryReportFirstStart2000/ours",
                                               "BM_RecoveryReportLaterStart2000/ours"};
};

} // namespace

BENCHMARK(BM_FirstStartOurs)
    ->Name("BM_RecoveryReportFirstStart2000/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Listing)
    ->Name("BM_RecoveryReportFirstStart2000/listing")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LaterStartOurs)
    ->Name("BM_RecoveryReportLaterStart2000/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Listing)
    ->Name("BM_RecoveryReportLaterStart2000/listing")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // The user's own folders stay out of it: Qt reads these once.
    qputenv("HOME", (Folders().path() + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (Folders().path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (Folders().path() + "/data").toUtf8());
    qputenv("TMPDIR", (Folders().path() + "/tmp").toUtf8());
    for (char const* folder : {"/home", "/config", "/data", "/tmp"})
        QDir().mkpath(Folders().path() + folder);
    QCoreApplication::setOrganizationName(QStringLiteral("TolmiraGroup"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    return RunWidgetBenchmarks<ks::bench::LimitReporter<ReportLimits>>(argc, argv, [] { gStart.reset(); });
}
