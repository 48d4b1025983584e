/*
 * Ties a named group to its id and enabled flag in the trace system, resolving them lazily.
 * Constructors with a parent only record it, and every use (IsEnabled, GetGroupId, Enable,
 * tracing) resolves first through ResolveIfNeeded. Tracing writes through the group's own stream,
 * which hands its buffer to the logger.
 */
#include "sys/Trace/Group.h"

#include "TraceSys/TraceSysAPI.h"

namespace sys::trace {

Group::Group()
{
    // mResolved stays false here, so mGroupId and mEnabled are overwritten at first use.
    mGroupId = TraceSysResolveGroup("Unmaned-Group", true, &mEnabled);
}

Group::Group(const char* name, bool defaultEnabled) : Group(std::string(name), defaultEnabled)
{
}

Group::Group(const std::string& name, bool defaultEnabled) : mName(name), mDefaultEnabled(defaultEnabled)
{
    ResolveGroup();
}

Group::Group(Group& parent, const char* name, bool defaultEnabled)
    : Group(parent, std::string(name), defaultEnabled)
{
}

Group::Group(Group& parent, const std::string& name, bool defaultEnabled)
    : mName(name), mParent(&parent), mDefaultEnabled(defaultEnabled)
{
}

void Group::SetGroupName(const std::string& name)
{
    mName = name;
    mGroupId = TraceSysResolveGroup(mName.c_str(), true, &mEnabled);
    mResolved = true;
}

bool Group::IsEnabled()
{
    ResolveIfNeeded();
    // A null flag pointer, where the trace system gave none, reads as disabled.
    return mEnabled != nullptr && *mEnabled;
}

std::uint32_t Group::GetGroupId() const
{
    ResolveIfNeeded();
    return mGroupId;
}

std::uint32_t Group::ResolveGroup() const
{
    // A child resolves its parent first, through the parent's GetGroupId, so a chain of groups
    // resolves from the root down.
    if (mParent != nullptr)
        mGroupId =
            TraceSysResolveRelativeGroup(mParent->GetGroupId(), mName.c_str(), mDefaultEnabled, &mEnabled);
    else
        mGroupId = TraceSysResolveGroup(mName.c_str(), mDefaultEnabled, &mEnabled);
    mResolved = true;
    return mGroupId;
}

void Group::Enable(bool enable)
{
    ResolveIfNeeded();
    TraceSysEnableGroup(mGroupId, enable);
}

void Group::TraceMsg(Severity severity)
{
    ResolveIfNeeded();
    mTraceStream.TraceMsg(*this, severity);
}

void Group::TraceClassMsg(Severity severity)
{
    TraceMsg(severity);
}

void Group::TraceInstanceMsg(Severity severity, unsigned int instance)
{
    ResolveIfNeeded();
    mTraceStream.TraceInstanceMsg(*this, severity, instance);
}

void Group::ResolveIfNeeded() const
{
    if (!mResolved)
        ResolveGroup();
}

} // namespace sys::trace
