/*
 * Forwards every call to the TraceGroupImpl it owns, so the header shows no boost or tree types.
 * Callers see only ids, names and flag pointers. The forwarding adds no checks and no locking; it
 * calls straight through.
 */
#include "TraceSys/TraceGroups.h"

#include "TraceSys/TraceGroupImpl.h"

namespace cj::tracesys {

TraceGroups::TraceGroups() : mImpl(std::make_unique<TraceGroupImpl>())
{
}

// Defined here because unique_ptr needs the complete TraceGroupImpl type to destroy it, and the
// header only declares that type.
TraceGroups::~TraceGroups() = default;

std::uint32_t TraceGroups::ResolveGroup(const char* name, bool** enabled, bool enable)
{
    return mImpl->ResolveGroup(name, enabled, enable);
}

std::uint32_t TraceGroups::ResolveGroup(std::uint32_t parentGroupId, const char* name, bool** enabled,
                                        bool enable)
{
    return mImpl->ResolveGroup(parentGroupId, name, enabled, enable);
}

const char* TraceGroups::GetGroupName(std::uint32_t groupId) const
{
    return mImpl->GetGroupName(groupId);
}

bool TraceGroups::IsGroupEnabled(std::uint32_t groupId) const
{
    return mImpl->IsGroupEnabled(groupId);
}

void TraceGroups::EnableGroup(std::uint32_t groupId, bool enable)
{
    mImpl->EnableGroup(groupId, enable);
}

bool TraceGroups::IsValidGroupId(std::uint32_t groupId) const
{
    return mImpl->IsValidGroupId(groupId);
}

bool* TraceGroups::GetRefusedFlag()
{
    return mImpl->GetRefusedFlag();
}

std::uint32_t TraceGroups::GetNumberGroups() const
{
    return mImpl->GetNumberGroups();
}

std::string TraceGroups::GetGroupNameByIndex(std::uint32_t groupId) const
{
    return mImpl->GetGroupNameByIndex(groupId);
}

bool TraceGroups::IsGroupEnabledByIndex(std::uint32_t groupId) const
{
    return mImpl->IsGroupEnabledByIndex(groupId);
}

std::vector<std::uint32_t> TraceGroups::GetTopLevelTraceGroups() const
{
    return mImpl->GetTopLevelTraceGroups();
}

std::vector<std::uint32_t> TraceGroups::GetChildTraceGroups(std::uint32_t groupId) const
{
    return mImpl->GetChildTraceGroups(groupId);
}

void TraceGroups::UpdateEnabledCache()
{
    mImpl->UpdateEnabledCache();
}

} // namespace cj::tracesys
