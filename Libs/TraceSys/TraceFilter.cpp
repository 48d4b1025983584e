/*
 * Keeps one bit per group id and forwards each handled message to its sinks in the order they were
 * added.
 */
#include "TraceSys/TraceFilter.h"

#include "TraceSys/TraceSink.h"

namespace cj::tracesys {

bool TraceFilter::HandlesGroup(std::uint32_t groupId) const
{
    return groupId < mGroups.size() && mGroups[groupId];
}

void TraceFilter::EnableGroup(std::uint32_t groupId, bool enable)
{
    // Example: enabling id 9 on an empty filter grows the bits to 10, with ids 0 to 8 off.
    if (groupId >= mGroups.size())
        mGroups.resize(static_cast<std::size_t>(groupId) + 1, false);
    mGroups[groupId] = enable;
}

void TraceFilter::HandleMessage(const TraceMessage& message)
{
    // HandlesGroup is virtual, so AllPassFilter lets every message through here.
    if (!HandlesGroup(message->mGroupId))
        return;
    for (TraceSink* sink : mRoutes)
        sink->HandleMessage(message);
}

} // namespace cj::tracesys
