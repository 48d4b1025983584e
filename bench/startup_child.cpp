// The program whose start the startup benchmark times: "ours" starts as the
// real program does, "bare" is a plain QMainWindow program; each writes
// "painted <peak resident KB>" at its window's first paint and ends there.
// "shown" starts as "ours" and writes "shown <fixtures>" once every fixture
// of the workspace is in the tree. "read_first" and "read_first_shown" do
// the same with the whole workspace read before the window shows, as the
// program did before it read on a thread of its own. "fill" starts as "ours"
// and, from the first paint until every fixture is in the tree, watches a
// precise 5 ms timer: it writes "filled <fixtures> <longest gap ms> <CPU of
// the longest slice ms> <window thread CPU ms> <wall ms>", the slice being
// the window thread's CPU between two firings.

#include "ChildClocks.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/AppRun.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "source/WorkspaceTree.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using ks::bench::ThreadCpuMs;
using ks::bench::WallMs;

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            rusage usage = {};
            ::getrusage(RUSAGE_SELF, &usage);
            std::printf("painted %ld\n", usage.ru_maxrss);
            std::fflush(stdout);
            ::_exit(0);
        }
        return false;
    }
};

// The record count of the workspace file's header (a version, then the
// count, both 32-bit little-endian). Not asked of the library: handing its
// classes out to be changed makes every reader list them anew, which the
// program never does while it fills.
int DeclaredFixtures()
{
    QFile file(QString::fromStdString(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString()));
    quint32 header[2] = {};
    if (!file.open(QIODevice::ReadOnly)
        || file.read(reinterpret_cast<char*>(header), sizeof header) != sizeof header)
        return 0;
    return static_cast<int>(qFromLittleEndian(header[1]));
}

// The fixtures read, once every one of them is in the tree; -1 before.
int WholeWorkspaceShown(AppMainWindow& window)
{
    static const int declared = DeclaredFixtures();
    TreeWorkSpaceModel const& model = *window.GetWorkspaceTree()->mModel;
    if (model.IsReading() || model.GetRootItem()->rowCount() < declared)
        return -1;
    return declared;
}

// Writes "shown <fixtures>" and ends once every fixture read is in the tree.
void ReportWholeWorkspace(QTimer& poll, AppMainWindow& window)
{
    QObject::connect(&poll, &QTimer::timeout, [&window] {
        const int shown = WholeWorkspaceShown(window);
        if (shown < 0)
            return;
        std::printf("shown %d\n", shown);
        std::fflush(stdout);
        ::_exit(0);
    });
    poll.start(5);
}

// From the window's first paint until every fixture is in the tree: the
// longest gap between two firings of a precise 5 ms timer, which is what the
// user waits for, and the window thread's CPU in that gap and in all.
class FillWatch : public QObject {
public:
    explicit FillWatch(AppMainWindow& window) : mWindow(window)
    {
        mTick.setTimerType(Qt::PreciseTimer);
        connect(&mTick, &QTimer::timeout, this, &FillWatch::Tick);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !mTick.isActive()) {
            mStartWall = mLastWall = WallMs();
            mStartCpu = mLastCpu = ThreadCpuMs();
            mTick.start(5);
        }
        return false;
    }

private:
    void Tick()
    {
        const double wall = WallMs();
        const double cpu = ThreadCpuMs();
        mLongestGap = std::max(mLongestGap, wall - mLastWall);
        mLongestSliceCpu = std::max(mLongestSliceCpu, cpu - mLastCpu);
        mLastWall = wall;
        mLastCpu = cpu;
        const int shown = WholeWorkspaceShown(mWindow);
        if (shown < 0)
            return;
        std::printf("filled %d %.2f %.2f %.1f %.1f\n",
                    shown,
                    mLongestGap,
                    mLongestSliceCpu,
                    cpu - mStartCpu,
                    wall - mStartWall);
        std::fflush(stdout);
        ::_exit(0);
    }

    AppMainWindow& mWindow;
    QTimer mTick;
    double mStartWall = 0;
    double mStartCpu = 0;
    double mLastWall = 0;
    double mLastCpu = 0;
    double mLongestGap = 0;
    double mLongestSliceCpu = 0;
};

} // namespace

int main(int argc, char** argv)
{
    FirstPaint firstPaint;
    const std::string mode = argc == 2 ? argv[1] : "ours";
    if (mode == "bare") {
        QApplication application(argc, argv);
        QMainWindow window;
        window.resize(800, 600);
        window.installEventFilter(&firstPaint);
        window.show();
        return application.exec();
    }
    velmora::TuneHeap();
    velmora::StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = velmora::StartCrashReporting();
    QApplication application(argc, argv);
    velmora::NameApplication();
    velmora::RunOptions options;
    QTimer poll;
    std::unique_ptr<FillWatch> fill;
    options.onWindow = [&](AppMainWindow& window) {
        if (mode == "fill") {
            fill = std::make_unique<FillWatch>(window);
            return;
        }
        // As the program did before it read on a thread: the whole file read before the window shows.
        if (mode.rfind("read_first", 0) == 0)
            window.GetWorkspaceTree()->mModel->Handover().JoinRead();
        if (mode.size() >= 5 && mode.compare(mode.size() - 5, 5, "shown") == 0)
            ReportWholeWorkspace(poll, window);
        else
            window.installEventFilter(&firstPaint);
    };
    return velmora::run(application, options);
}
