/*
 * Keeps the group tree in a boost property tree keyed by name elements. Ids are given out in
 * creation order, and each id indexes a full name, an own bit, an effective flag and a tree node.
 * ResolveGroup walks the existing prefix of a dotted name and creates the rest through AddMissing.
 * UpdateEnabledCache then derives the effective flags from the own bits down the tree.
 */
#include "TraceSys/TraceGroupImpl.h"

#include "Base/Assert.h"

#include <algorithm>
#include <utility>

namespace cj::tracesys {

namespace {
const char kGroupError[] = "GroupError";
}

TraceGroupImpl::TraceGroupImpl()
{
    // Every effective flag starts on, so a group created afterwards reads as on until
    // UpdateEnabledCache next recomputes the flags.
    std::fill(std::begin(mEnabledCache), std::end(mEnabledCache), true);
}

std::uint32_t TraceGroupImpl::ResolveGroup(const char* name, bool** enabled, bool enable)
{
    const Path path{std::string(name)};
    Node* node = &mRoot;
    std::size_t depth = 0;
    for (; depth < path.size(); ++depth) {
        // Descends one element at a time; the loop stops at the first element that has no node
        // yet.
        const auto child = node->find(path[depth]);
        if (child == node->not_found())
            break;
        node = &child->second;
    }
    // When the whole name already exists, this is its id and nothing is created.
    std::uint32_t groupId = node->data().mGroupId;
    // Example: with only "a" (id 0) present, "a.b.c" stops at depth 1 and creates "a.b" as id 1
    // and "a.b.c" as id 2.
    if (depth < path.size())
        groupId = AddMissing(node, path, depth, enable);
    *enabled = groupId == kNoGroupId ? &mRefusedFlag : &mEnabledCache[groupId];
    return groupId;
}

std::uint32_t TraceGroupImpl::ResolveGroup(std::uint32_t parentGroupId, const char* name, bool** enabled,
                                           bool enable)
{
    KS_ASSERT(IsValidGroupId(parentGroupId));
    const std::string fullName = mGroupNames[parentGroupId] + "." + name;
    return ResolveGroup(fullName.c_str(), enabled, enable);
}

// Creates path[depth..] below node, or nothing when the groups would not fit.
std::uint32_t TraceGroupImpl::AddMissing(Node* node, const Path& path, std::size_t depth, bool enable)
{
    // All missing elements must fit, or none are added. Example: with 8190 groups, a name needing
    // 3 more is refused because 3 > 2.
    if (path.size() - depth > kMaxGroups - mNextGroupId)
        return kNoGroupId;
    std::string fullName;
    for (std::size_t i = 0; i < depth; ++i)
        fullName += path[i].Text() + ".";
    for (; depth < path.size(); ++depth) {
        fullName += path[depth].Text();
        const std::uint32_t groupId = mNextGroupId++;
        auto child = node->push_back(std::make_pair(path[depth], Node(NodeValue{groupId})));
        node = &child->second;
        mGroupNames.push_back(fullName);
        mGroupEnabled.push_back(false);
        mNodeLookup[groupId] = node;
        fullName += ".";
    }
    // Only the last new node, the named group itself, takes `enable`; the ancestors created here
    // keep their own bit off.
    mGroupEnabled.back() = enable;
    // The last id given out is the id of the deepest node, which is the named group.
    return mNextGroupId - 1;
}

const char* TraceGroupImpl::GetGroupName(std::uint32_t groupId) const
{
    return IsValidGroupId(groupId) ? mGroupNames[groupId].c_str() : kGroupError;
}

bool TraceGroupImpl::IsGroupEnabled(std::uint32_t groupId) const
{
    return IsValidGroupId(groupId) && mGroupEnabled[groupId];
}

void TraceGroupImpl::EnableGroup(std::uint32_t groupId, bool enable)
{
    if (IsValidGroupId(groupId))
        mGroupEnabled[groupId] = enable;
}

std::string TraceGroupImpl::GetGroupNameByIndex(std::uint32_t groupId) const
{
    return GetGroupName(groupId);
}

bool TraceGroupImpl::IsGroupEnabledByIndex(std::uint32_t groupId) const
{
    return IsGroupEnabled(groupId);
}

std::vector<std::uint32_t> TraceGroupImpl::GetTopLevelTraceGroups() const
{
    return ChildIds(mRoot);
}

std::vector<std::uint32_t> TraceGroupImpl::GetChildTraceGroups(std::uint32_t groupId) const
{
    const auto it = mNodeLookup.find(groupId);
    // Only ids of created groups have a node; any other id fails the assertion.
    KS_ASSERT(it != mNodeLookup.end());
    return ChildIds(*it->second);
}

std::vector<std::uint32_t> TraceGroupImpl::ChildIds(const Node& node)
{
    std::vector<std::uint32_t> ids;
    for (const auto& child : node)
        ids.push_back(child.second.data().mGroupId);
    return ids;
}

// Parents before children, without recursion: a name may be thousands of levels deep.
void TraceGroupImpl::UpdateEnabledCache()
{
    std::vector<std::pair<const Node*, bool>> pending{{&mRoot, true}};
    while (!pending.empty()) {
        // Each entry pairs a node with its own effective flag, which its children combine with
        // their own bits.
        const auto [node, parentEnabled] = pending.back();
        pending.pop_back();
        for (const auto& child : *node) {
            const std::uint32_t groupId = child.second.data().mGroupId;
            // Example: with "a" off and "a.b" on, "a.b" is off; turning "a" on makes it on at the
            // next update.
            mEnabledCache[groupId] = parentEnabled && mGroupEnabled[groupId];
            pending.emplace_back(&child.second, mEnabledCache[groupId]);
        }
    }
}

} // namespace cj::tracesys
