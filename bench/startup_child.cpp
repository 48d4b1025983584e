// The program whose start the startup benchmark times: "ours" starts as the
// real program does, "bare" is a plain QMainWindow program; each writes
// "painted <peak resident KB>" at its window's first paint and ends there.
// "shown" starts as "ours" and writes "shown <fixtures>" once every fixture
// of the workspace is in the tree. "read_first" and "read_first_shown" do
// the same with the whole workspace read before the window shows, as the
// program did before it read on a thread of its own.

#include "source/AppRun.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "source/WorkspaceTree.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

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

// Writes "shown <fixtures>" and ends once every fixture read is in the tree.
void ReportWholeWorkspace(QTimer& poll, AppMainWindow& window)
{
    QObject::connect(&poll, &QTimer::timeout, [&window] {
        TreeWorkSpaceModel const& model = *window.GetWorkspaceTree()->mModel;
        const int read = static_cast<int>(window.GetFixtureLibrary().GetLocalFixtures().Count());
        if (model.IsReading() || model.GetRootItem()->rowCount() < read)
            return;
        std::printf("shown %d\n", read);
        std::fflush(stdout);
        ::_exit(0);
    });
    poll.start(5);
}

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
    velmora::KeepFreedMemory();
    velmora::StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = velmora::StartCrashReporting();
    QApplication application(argc, argv);
    velmora::NameApplication();
    velmora::RunOptions options;
    QTimer poll;
    options.onWindow = [&](AppMainWindow& window) {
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
