/*
 * Each C function forwards to the one TraceSys instance returned by TraceSys::Get(), turning int
 * flags into bool and passing the handles of new filters and sinks back through out-parameters.
 * Filters and sinks are created here with new and handed to the instance, which gives back their
 * handles.
 */
#include "TraceSys/TraceSysAPI.h"

#include "MacWin/my_windows.h"
#include "TraceSys/TraceSys.h"

using cj::tracesys::TraceSys;

void TraceSysSetup(const TraceSetup* setup)
{
    TraceSys::Get().Setup(*setup);
}

void TraceSysTrace(unsigned int groupId, unsigned int severity, const char* text)
{
    TraceSys::Get().Trace(groupId, severity, text);
}

void TraceSysTraceInstance(unsigned int, unsigned int, const char*, unsigned int)
{
    TraceSys::Get();
}

unsigned int TraceSysResolveGroup(const char* name, int enable, bool** enabled)
{
    // Any nonzero enable counts as true.
    return TraceSys::Get().ResolveGroup(name, enable != 0, enabled);
}

unsigned int TraceSysResolveRelativeGroup(unsigned int parentGroupId, const char* name, int enable,
                                          bool** enabled)
{
    return TraceSys::Get().ResolveRelativeGroup(parentGroupId, name, enable != 0, enabled);
}

int TraceSysEnableGroup(unsigned int groupId, int enable)
{
    TraceSys::Get().EnableGroup(groupId, enable != 0);
    return 0;
}

const char* TraceSysResolveGroupName(unsigned int groupId, const char** name)
{
    *name = TraceSys::Get().GetGroupName(groupId);
    // The same pointer is both stored in *name and returned.
    return *name;
}

unsigned int TraceSysGetTraceTick()
{
    // Get runs first, so the instance exists before gStartTick is read.
    TraceSys::Get();
    // Unsigned subtraction keeps the elapsed ticks right even when the tick count has wrapped once
    // since the start.
    return ::GetTickCount() - TraceSys::gStartTick;
}

int TraceSysCreateTraceFilter(unsigned int* handle)
{
    *handle = TraceSys::Get().AddFilter(new cj::tracesys::TraceFilter);
    return 1;
}

int TraceSysCreateAllPassFilter(unsigned int* handle)
{
    *handle = TraceSys::Get().AddFilter(new cj::tracesys::AllPassFilter);
    return 1;
}

int TraceSysAddFilterGroup(unsigned int filter, unsigned int groupId)
{
    TraceSys::Get().AddFilterGroup(filter, groupId);
    return 0;
}

int TraceSysCreateFileOutput(const char* name, unsigned int* handle)
{
    *handle = TraceSys::Get().AddFileOutput(name);
    return 0;
}

int TraceSysCreateFunctionOutput(TraceSysFunction function, unsigned int* handle)
{
    cj::tracesys::TraceFunction callback;
    // A null function leaves the callback default-constructed, so the sink is still created.
    if (function != nullptr)
        callback = function;
    *handle = TraceSys::Get().AddSink(new cj::tracesys::FunctionLoggerOutput(callback));
    return 0;
}

int TraceSysAddRoute(unsigned int filter, unsigned int sink)
{
    TraceSys::Get().AddRoute(filter, sink);
    return 0;
}
