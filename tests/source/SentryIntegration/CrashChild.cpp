// Starts crash reporting as the program does, leaves a breadcrumb and names the
// user, then ends the way its argument says: "clean", "null-write", "abort",
// "stack-overflow", "uncaught-exception", or "raise-bus", "raise-ill", "raise-fpe".

#include "source/SentryIntegration/SentryConfigProvider.h"
#include "source/SentryIntegration/SentryWrapper.h"

#include <QCoreApplication>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Exported, so the report's backtrace can name it.
extern "C" __attribute__((noinline)) unsigned long CrashChildRecurse(unsigned long n)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(n);
    return n < ~0ul ? CrashChildRecurse(n + 1) + static_cast<unsigned long>(frame[0]) : 0;
}

namespace {

__attribute__((no_sanitize("undefined"))) void WriteThroughNull()
{
    int* volatile pointer = nullptr;
    *pointer = 1;
}

void End(const std::string& how)
{
    if (how == "null-write")
        WriteThroughNull();
    else if (how == "abort")
        std::abort();
    else if (how == "stack-overflow")
        std::printf("%lu\n", CrashChildRecurse(0));
    else if (how == "uncaught-exception")
        throw std::runtime_error("nobody catches this");
    else if (how == "raise-bus")
        ::raise(SIGBUS);
    else if (how == "raise-ill")
        ::raise(SIGILL);
    else if (how == "raise-fpe")
        ::raise(SIGFPE);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName("TolmiraGroup");
    QCoreApplication::setApplicationName("Velmora");
    sentry::SentryConfigProvider provider;
    sentry::SentryWrapper wrapper(&provider);
    wrapper.UpdateUser(&provider);
    wrapper.Crumb("opened fixture", "ui", sentry::SentryWrapper::Info);
    End(argc > 1 ? argv[1] : "clean");
    return 0;
}
