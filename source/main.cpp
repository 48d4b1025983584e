#include "Base/Assert.h"
#include "CAF/CAFCore/CafCore.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFSubject.h"
#include "MacWin/my_windows.h"
#include "source/SentryIntegration/SentryConfigProvider.h"
#include "source/SentryIntegration/SentryWrapper.h"
#include "sys/Trace/Trace.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Step 1 of start-up: the logs and trace.ini live under
// <application support>/TolmiraGroup/Velmora/.
void StartTracing()
{
    sys::trace::SetApplicationName("Velmora");
    sys::trace::SetCompanyName("TolmiraGroup");
    sys::trace::EnableAppLog(true);
    sys::trace::EnableBootLog(true);
    sys::trace::Start();
}

// Step 2: crash reporting. A failure goes to the boot log and the program runs on
// without crash reports.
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

// Step 5: the framework and its class objects; every part reaches them from here on.
void StartFramework()
{
    CoInitialize(0);
    CAFCore::InitCAFCore();
    KS_ASSERT(CAFEventMapAccessor::Get());
    KS_ASSERT(DebugEventSourceAccessor::Get());
}

void StopFramework()
{
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

} // namespace

// The start-up self-tests run in static initialisers before main; a failing one
// stops the program, so reaching main means they all passed.
int main()
{
    StartTracing();
    const std::unique_ptr<sentry::SentryWrapper> crashReporting = StartCrashReporting();
    StartFramework();
    std::puts("Velmora: start-up self-tests passed. The editor's windows are not built yet.");
    StopFramework();
    return 0;
}
