// The program whose saves the save benchmark times, and which a test runs
// under a preloaded allocator: it starts as the program does (its window,
// the workspace read on a thread of its own, the fixture library panel), and
// once every fixture is in the tree saves the workspace as File > Save
// Workspace does, after renaming the fixtures the save changes, as their
// panel would.
//
//   save_child <changed>...   One save per argument, each changing that many
//       fixtures (0: every one, -1: none), the first ones first. For each it
//       writes "saved <changed> <ok> <longest gap ms> <window CPU ms> <wall ms>
//       <peak over MB> <gaps over 100 ms> <peak MB>": the longest gap between
//       two firings of a precise 5 ms timer on the window from the command
//       until the save has ended and the library panel has followed every
//       fixture it changed (and how many gaps went over 100 ms), the
//       window thread's CPU and the wall time in that span, and the peak
//       resident memory over what the process held when it began, and in
//       all: a version that gives memory back between saves starts lower.
//       Ends there, without the teardown.
//   save_child rename <name>  Renames the first fixture, saves, writes
//       "saved 1 <ok>" and quits through File > Exit, as a user does.
//
// Past the heap's set-up, it uses only what the window offered before its
// saves ran on a worker, so that a build of that version runs it alike.

#include "ChildClocks.h"
#include "Support/LongestGap.h"
#include "source/AppMainWindow.h"
#include "source/AppRun.h"
#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using ks::bench::ThreadCpuMs;
using ks::bench::WallMs;

long StatusKiB(char const* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// Whether every fixture read is in the tree and the library panel stands.
bool Ready(AppMainWindow& window)
{
    TreeWorkSpaceModel const& model = *window.GetWorkspaceTree()->mModel;
    const int read = static_cast<int>(window.GetFixtureLibrary().GetLocalFixtures().Count());
    return window.GetFixtureLibraryPanel() != nullptr && !model.IsReading()
        && model.GetRootItem()->rowCount() >= read;
}

class Saves : public QObject {
public:
    Saves(AppMainWindow& window, std::vector<int> changes, QString const& renamed)
        : mWindow(window), mChanges(std::move(changes)), mRenamed(renamed)
    {
        connect(&window, &AppMainWindow::WorkspaceSaved, this, [this](bool saved) {
            mEnded = true;
            mSaved = saved;
        });
        connect(&mPoll, &QTimer::timeout, this, &Saves::Poll);
        mPoll.start(5);
    }

private:
    void Poll()
    {
        if (!mStarted) {
            if (!Ready(mWindow))
                return;
            mStarted = true;
            mNodes = mWindow.GetWorkspaceTree()->mModel->GetFixtureNodes();
            Next();
            return;
        }
        if (!mSaving || !mEnded || mWindow.GetFixtureLibrary().HasUntoldWorkspaceChanges())
            return;
        mSaving = false;
        Report();
        Next();
    }

    void Rename(int count)
    {
        const std::size_t changed = count == 0 ? mNodes.size() : std::size_t(std::max(count, 0));
        for (std::size_t at = 0; at < changed && at < mNodes.size(); ++at) {
            Fe::Fixture& fixture = mNodes[at]->GetEditFixture();
            fixture.mName = Fe::ToCafString(mRenamed.isEmpty() ? QStringLiteral("Renamed %1 %2").arg(++mRound).arg(at)
                                                               : mRenamed);
            mNodes[at]->OnDataChanged();
        }
    }

    void Next()
    {
        if (mDone == mChanges.size()) {
            Finish();
            return;
        }
        Rename(mChanges[mDone]);
        std::ofstream("/proc/self/clear_refs") << "5";
        mBeforeKiB = StatusKiB("VmRSS:");
        mGap = std::make_unique<ks::test::LongestGap>();
        mStartCpu = ThreadCpuMs();
        mStartWall = WallMs();
        mEnded = false;
        mSaving = true;
        mWindow.findChild<QAction*>(QStringLiteral("actionSaveWorkspace"))->trigger();
    }

    void Report()
    {
        const long peakKiB = StatusKiB("VmHWM:");
        std::printf("saved %d %d %.2f %.1f %.1f %.1f %d %.1f\n",
                    mChanges[mDone],
                    mSaved ? 1 : 0,
                    mGap->Ms(),
                    ThreadCpuMs() - mStartCpu,
                    WallMs() - mStartWall,
                    double(peakKiB - mBeforeKiB) / 1024,
                    mGap->Over100Ms(),
                    double(peakKiB) / 1024);
        std::fflush(stdout);
        mGap.reset();
        ++mDone;
    }

    void Finish()
    {
        mPoll.stop();
        if (mRenamed.isEmpty())
            ::_exit(0);
        mWindow.findChild<QAction*>(QStringLiteral("mActionExit"))->trigger();
    }

    AppMainWindow& mWindow;
    std::vector<int> mChanges;
    QString mRenamed;
    std::vector<FixtureNode*> mNodes;
    QTimer mPoll;
    std::unique_ptr<ks::test::LongestGap> mGap;
    std::size_t mDone = 0;
    int mRound = 0;
    bool mStarted = false;
    bool mSaving = false;
    bool mEnded = false;
    bool mSaved = false;
    long mBeforeKiB = 0;
    double mStartCpu = 0;
    double mStartWall = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> changes;
    QString renamed;
    if (argc == 3 && std::string(argv[1]) == "rename") {
        changes = {1};
        renamed = QString::fromLocal8Bit(argv[2]);
    } else {
        for (int at = 1; at < argc; ++at)
            changes.push_back(std::stoi(argv[at]));
    }
    velmora::TuneHeap();
    velmora::StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = velmora::StartCrashReporting();
    QApplication application(argc, argv);
    velmora::NameApplication();
    velmora::RunOptions options;
    std::unique_ptr<Saves> saves;
    options.onWindow = [&](AppMainWindow& window) { saves = std::make_unique<Saves>(window, changes, renamed); };
    return velmora::run(application, options);
}
