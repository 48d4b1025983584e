#include "sys/Trace/Trace.h"

#include <cstdio>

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

} // namespace

// The start-up self-tests run in static initialisers before main; a failing one
// stops the program, so reaching main means they all passed.
int main()
{
    StartTracing();
    std::puts("Velmora: start-up self-tests passed. The editor's windows are not built yet.");
    return 0;
}
