// The program whose start the startup benchmark times: "ours" starts as the
// real program does, "bare" is a plain QMainWindow program; each writes
// "painted <peak resident KB>" at its window's first paint and ends there.
// "shown" starts as "ours" and writes "shown <fixtures>" once every fixture
// of the workspace is in the tree. "read" reads the workspace in one call,
// as the main window once did before it showed, and writes
// "read <nanoseconds> <fixtures>", the time of that read alone.

#include "source/AppRun.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "source/WorkspaceTree.h"

#include "CAF/CAFCore/CafCore.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "MacWin/my_windows.h"

#include <QApplication>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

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

int ReadWorkspace(int argc, char** argv)
{
    QApplication application(argc, argv);
    velmora::NameApplication();
    CoInitialize(0);
    CAFCore::InitCAFCore();
    QNetworkAccessManager network;
    lxe::KSFixtureLib library(network);
    const auto start = std::chrono::steady_clock::now();
    library.Read();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("read %lld %u\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()),
                library.GetLocalFixtures().Count());
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    FirstPaint firstPaint;
    if (argc == 2 && std::strcmp(argv[1], "read") == 0)
        return ReadWorkspace(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "bare") == 0) {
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
    if (argc == 2 && std::strcmp(argv[1], "shown") == 0)
        options.onWindow = [&poll](AppMainWindow& window) {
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
        };
    else
        options.onWindow = [&firstPaint](AppMainWindow& window) { window.installEventFilter(&firstPaint); };
    return velmora::run(application, options);
}
