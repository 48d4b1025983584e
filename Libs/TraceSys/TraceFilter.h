#pragma once

// Selects messages by group id and forwards them to its routes.

#include "TraceSys/TraceMessage.h"

#include <cstdint>
#include <vector>

namespace cj::tracesys {

class TraceSink;

class TraceFilter {
public:
    virtual ~TraceFilter() = default;
    virtual bool HandlesGroup(std::uint32_t groupId) const;
    // Grows the group bits to groupId + 1 when needed.
    virtual void EnableGroup(std::uint32_t groupId, bool enable);
    // Hands the message to every route, in order, when its group is handled.
    virtual void HandleMessage(const TraceMessage& message);

    void AddRoute(TraceSink* sink) { mRoutes.push_back(sink); }

private:
    std::vector<bool> mGroups;
    std::vector<TraceSink*> mRoutes; // not owned: the trace system owns its sinks
};

class AllPassFilter : public TraceFilter {
public:
    bool HandlesGroup(std::uint32_t) const override { return true; }
};

} // namespace cj::tracesys
