#include "source/AppRun.h"
#include "source/SentryIntegration/SentryWrapper.h"

#include <QApplication>

#include <memory>

// The start-up self-tests run in static initialisers before main; a failing one
// stops the program, so reaching main means they all passed.
int main(int argc, char** argv)
{
    velmora::HandExitsOver();
    velmora::TuneHeap();
    velmora::StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = velmora::StartCrashReporting();
    QApplication application(argc, argv);
    velmora::HandExitsOver();
    velmora::NameApplication();
    return velmora::run(application);
}
