// The program whose start the startup benchmark times: "ours" starts as the
// real program does, "bare" is a plain QMainWindow program. Each writes one
// line at its window's first paint and ends there.

#include "source/AppRun.h"
#include "source/SentryIntegration/SentryWrapper.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            ::_exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    FirstPaint firstPaint;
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
    options.onWindow = [&firstPaint](AppMainWindow& window) { window.installEventFilter(&firstPaint); };
    return velmora::run(application, options);
}
