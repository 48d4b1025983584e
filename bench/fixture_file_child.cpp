// Fixture files dropped on the real window, in a process of its own whose
// peak memory, CPU and window pauses belong to that drop alone:
//   fixture_file_child <how> <file>...
// starts as the program does, waits until the workspace file's fixtures are
// in the tree, drops the files on it, and then, by <how>:
// - "arrive": once every file has come, writes "arrived <rows added> <longest
//   pause ms> <process CPU ms> <wall ms> <peak growth KB>";
// - "sigterm" or "close": once the first file is read whole and decoded for
//   a tenth of a second (or refused before), writes "ending <monotonic ms>"
//   and ends the program by SIGTERM, as a desktop's logout does, or by
//   closing its window; the parent times the rest;
// - "cancel": at the same moment presses the file bar's Cancel and writes
//   "cancelled <ms until the file said so> <peak growth KB>";
// - "on_window": as "arrive", each file read, decoded and built on the
//   window's thread, as the program did before it read them on a thread.

#include "source/AppRun.h"
#include "source/FixtureFileLoader.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "source/WorkspaceTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace {

constexpr int kDecodingBeforeEndingMs = 100;

double ProcessCpuMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

long PeakKB()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Say(std::string const& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Drop : public QObject {
public:
    Drop(AppMainWindow& window, std::string how, QStringList paths)
        : mWindow(window), mModel(*window.GetWorkspaceTree()->mModel), mHow(std::move(how)),
          mPaths(std::move(paths))
    {
        mTick.setTimerType(Qt::PreciseTimer);
        connect(&mTick, &QTimer::timeout, this, &Drop::Tick);
        mTick.start(5);
    }

private:
    void Tick()
    {
        const qint64 now = mWall.isValid() ? mWall.nsecsElapsed() : 0;
        mLongestNs = std::max(mLongestNs, now - mLastNs);
        mLastNs = now;
        if (!mWall.isValid()) {
            if (WorkspaceShown())
                Start();
            return;
        }
        if (mHow == "arrive" || mHow == "on_window")
            return Arrived();
        return EndDuringDecoding();
    }

    // Every fixture of the workspace file is in the tree.
    bool WorkspaceShown() const
    {
        return !mModel.IsReading()
            && mModel.GetRootItem()->rowCount() == int(mWindow.GetFixtureLibrary().GetLocalFixtures().Count());
    }

    void Start()
    {
        mRows = mModel.GetRootItem()->rowCount();
        mPeakBefore = PeakKB();
        mCpuBefore = ProcessCpuMs();
        mWall.start();
        mLastNs = 0;
        connect(&mModel, &TreeWorkSpaceModel::DropReport, this, [this](QString const& text) {
            if (!text.startsWith(QStringLiteral("Not added, its reading was cancelled")) || !mCancelled.isValid())
                return;
            Say("cancelled " + std::to_string(mCancelled.elapsed()) + " " + std::to_string(PeakKB() - mPeakBefore));
            ::_exit(0);
        });
        if (mHow == "on_window") {
            for (QString const& path : mPaths) {
                FixtureFileLoader::Read read;
                read.path = path;
                read.judged = true;
                read.kind = fixture_file::Judge(path).kind;
                FixtureFileLoader::ReadNow(read);
                if (read.made.fixtureClass.IsValid())
                    mModel.AddOrSelect(std::move(read.made), nullptr, false);
            }
            return;
        }
        QMimeData data;
        QList<QUrl> urls;
        for (QString const& path : mPaths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        mModel.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex());
    }

    void Arrived()
    {
        if (mModel.FileReads().Busy())
            return;
        Say("arrived " + std::to_string(mModel.GetRootItem()->rowCount() - mRows) + " "
            + std::to_string(double(mLongestNs) / 1e6) + " " + std::to_string(ProcessCpuMs() - mCpuBefore) + " "
            + std::to_string(double(mWall.nsecsElapsed()) / 1e6) + " " + std::to_string(PeakKB() - mPeakBefore));
        ::_exit(0);
    }

    void EndDuringDecoding()
    {
        if (mEnded)
            return;
        const FixtureFileLoader::Progress progress = mModel.FileReads().Current();
        if (progress.decoding && !mDecoding.isValid())
            mDecoding.start();
        const bool refused = !mModel.FileReads().Busy();
        if (!refused && (!mDecoding.isValid() || mDecoding.elapsed() < kDecodingBeforeEndingMs))
            return;
        mEnded = true;
        if (mHow == "cancel") {
            if (refused) {
                Say("cancelled -1 " + std::to_string(PeakKB() - mPeakBefore));
                ::_exit(0);
            }
            mCancelled.start();
            mModel.CancelFileRead(progress.serial);
            return;
        }
        QElapsedTimer now;
        now.start();
        Say("ending " + std::to_string(now.msecsSinceReference()) + (refused ? " refused" : ""));
        if (mHow == "sigterm")
            ::kill(::getpid(), SIGTERM);
        else
            mWindow.close();
    }

    AppMainWindow& mWindow;
    TreeWorkSpaceModel& mModel;
    const std::string mHow;
    const QStringList mPaths;
    QTimer mTick;
    QElapsedTimer mWall;
    QElapsedTimer mDecoding;
    QElapsedTimer mCancelled;
    qint64 mLastNs = 0;
    qint64 mLongestNs = 0;
    int mRows = 0;
    long mPeakBefore = 0;
    double mCpuBefore = 0;
    bool mEnded = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string how = argv[1];
    QStringList paths;
    for (int arg = 2; arg < argc; ++arg)
        paths << QString::fromLocal8Bit(argv[arg]);
    velmora::TuneHeap();
    velmora::StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = velmora::StartCrashReporting();
    QApplication application(argc, argv);
    velmora::NameApplication();
    velmora::RunOptions options;
    std::unique_ptr<Drop> drop;
    options.onWindow = [&](AppMainWindow& window) { drop = std::make_unique<Drop>(window, how, paths); };
    return velmora::run(application, options);
}
