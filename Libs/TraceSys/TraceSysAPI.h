#pragma once

// The C interface of the trace system. Each function brings the one trace system
// into being at its first call. Group ids that are not groups are harmless: their
// messages reach no log, and enabling them does nothing.

#include "TraceSys/TraceSetup.h"

extern "C" {

typedef void (*TraceSysFunction)(unsigned int groupId, unsigned int severity, const char* text);

// Names the application's folder, switches the logs and reads trace.ini.
void TraceSysSetup(const TraceSetup* setup);
// One message; dropped before set-up.
void TraceSysTrace(unsigned int groupId, unsigned int severity, const char* text);
void TraceSysTraceInstance(unsigned int groupId, unsigned int severity, const char* text,
                           unsigned int instance);

// The group's id, creating it and its missing ancestors; *enabled receives the
// address of its effective flag. 0xFFFFFFFF, with a flag that stays off, when the
// process already has as many groups as it can hold.
unsigned int TraceSysResolveGroup(const char* name, int enable, bool** enabled);
unsigned int TraceSysResolveRelativeGroup(unsigned int parentGroupId, const char* name, int enable,
                                          bool** enabled);
// Own bit only; the effective flags are not recomputed.
int TraceSysEnableGroup(unsigned int groupId, int enable);
const char* TraceSysResolveGroupName(unsigned int groupId, const char** name);
unsigned int TraceSysGetTraceTick();

int TraceSysCreateTraceFilter(unsigned int* handle);
int TraceSysCreateAllPassFilter(unsigned int* handle);
int TraceSysAddFilterGroup(unsigned int filter, unsigned int groupId);
// A sink writing to "<log folder><name>.txt", emptied now.
int TraceSysCreateFileOutput(const char* name, unsigned int* handle);
int TraceSysCreateFunctionOutput(TraceSysFunction function, unsigned int* handle);
int TraceSysAddRoute(unsigned int filter, unsigned int sink);

} // extern "C"
