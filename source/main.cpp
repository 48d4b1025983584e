#include "Base/Assert.h"
#include "CAF/CAFCore/CafCore.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFSubject.h"
#include "MacWin/my_windows.h"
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
    StartFramework();
    std::puts("Velmora: start-up self-tests passed. The editor's windows are not built yet.");
    StopFramework();
    return 0;
}
