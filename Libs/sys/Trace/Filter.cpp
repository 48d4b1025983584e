/*
 * Creates a trace-system filter handle when built, and adds groups to it by their resolved id.
 */
#include "sys/Trace/Filter.h"

#include "TraceSys/TraceSysAPI.h"
#include "sys/Trace/Group.h"

namespace sys::trace {

Filter::Filter(const char*)
{
    TraceSysCreateTraceFilter(&mHandle);
}

void Filter::EnableGroup(const Group& group)
{
    TraceSysAddFilterGroup(mHandle, group.GetGroupId());
}

} // namespace sys::trace
