#pragma once

// The state of the trace group tree: every group of the process with its id,
// full name, own enabled bit and effective enabled flag.

#include "TraceSys/Path.h"
#include "TraceSys/TraceGroups.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace cj::tracesys {

struct NodeValue {
    std::uint32_t mGroupId = kNoGroupId;
};

class TraceGroupImpl {
public:
    using Node = boost::property_tree::basic_ptree<PathElement, NodeValue>;

    TraceGroupImpl();

    std::uint32_t ResolveGroup(const char* name, bool** enabled, bool enable);
    std::uint32_t ResolveGroup(std::uint32_t parentGroupId, const char* name, bool** enabled, bool enable);
    const char* GetGroupName(std::uint32_t groupId) const;
    bool IsGroupEnabled(std::uint32_t groupId) const;
    void EnableGroup(std::uint32_t groupId, bool enable);
    bool IsValidGroupId(std::uint32_t groupId) const { return groupId < mNextGroupId; }
    bool* GetRefusedFlag() { return &mRefusedFlag; }

    std::uint32_t GetNumberGroups() const { return mNextGroupId; }
    std::string GetGroupNameByIndex(std::uint32_t groupId) const;
    bool IsGroupEnabledByIndex(std::uint32_t groupId) const;
    std::vector<std::uint32_t> GetTopLevelTraceGroups() const;
    std::vector<std::uint32_t> GetChildTraceGroups(std::uint32_t groupId) const;

    void UpdateEnabledCache();

private:
    std::uint32_t AddMissing(Node* node, const Path& path, std::size_t depth, bool enable);
    static std::vector<std::uint32_t> ChildIds(const Node& node);

    Node mRoot;
    std::map<std::uint32_t, Node*> mNodeLookup;
    std::uint32_t mNextGroupId = 0;
    std::vector<bool> mGroupEnabled;
    bool mEnabledCache[kMaxGroups];
    // Names stay in place as groups are added, so their C texts may be handed out.
    std::deque<std::string> mGroupNames;
    // The effective flag of every refused group: always off.
    bool mRefusedFlag = false;
};

} // namespace cj::tracesys
