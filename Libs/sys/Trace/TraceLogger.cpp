/*
 * Serialises every message of every group on the one logger's lock, then hands it to the trace
 * system with the group's resolved id.
 */
#include "sys/Trace/TraceLogger.h"

#include "TraceSys/TraceSysAPI.h"
#include "sys/Trace/Group.h"

#include <mutex>

namespace sys::trace {

void TraceSysImp::Trace(const Group& group, Severity severity, const char* text)
{
    const std::lock_guard<CriticalSection> lock(mLock);
    TraceSysTrace(group.GetGroupId(), severity, text);
}

void TraceSysImp::Trace(const Group& group, Severity severity, const char* text, unsigned int instance)
{
    const std::lock_guard<CriticalSection> lock(mLock);
    TraceSysTraceInstance(group.GetGroupId(), severity, text, instance);
}

TraceSysImp& GetTraceSys()
{
    // A function-local static, built at the first call and initialised once even when several
    // threads call at the same time.
    static TraceSysImp* const sTraceSys = new TraceSysImp;
    return *sTraceSys;
}

} // namespace sys::trace
