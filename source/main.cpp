#include "source/AppRun.h"
#include "source/SentryIntegration/SentryConfigProvider.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "sys/Trace/Trace.h"

#include <QApplication>

#include <exception>
#include <memory>
#include <mutex>

namespace {

// The logs and trace.ini live under <application support>/TolmiraGroup/Velmora/.
void StartTracing()
{
    sys::trace::SetApplicationName("Velmora");
    sys::trace::SetCompanyName("TolmiraGroup");
    sys::trace::EnableAppLog(true);
    sys::trace::EnableBootLog(true);
    sys::trace::Start();
}

// A failure goes to the boot log and the program runs on without crash reports.
std::unique_ptr<sentry::SentryWrapper> StartCrashReporting()
{
    sentry::SentryConfigProvider provider;
    try {
        return std::make_unique<sentry::SentryWrapper>(&provider);
    } catch (const std::exception& error) {
        sys::trace::Group& bootlog = sys::trace::groups::bootlog;
        if (bootlog.IsEnabled()) {
            std::lock_guard<sys::trace::Group> lock(bootlog);
            bootlog.GetStream() << "Sentry initialization failed. Error message: " << error.what() << '\0';
            bootlog.TraceMsg(sys::trace::Error);
        }
        return nullptr;
    }
}

} // namespace

// The start-up self-tests run in static initialisers before main; a failing one
// stops the program, so reaching main means they all passed.
int main(int argc, char** argv)
{
    StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = StartCrashReporting();
    QApplication application(argc, argv);
    // These also name the settings store.
    QCoreApplication::setOrganizationName(QStringLiteral("TolmiraGroup"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tolmiragroup.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    return velmora::run(application);
}
