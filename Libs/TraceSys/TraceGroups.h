#pragma once

// All trace groups of the process in a tree of dotted names, with small integer
// ids, own enabled bits and effective enabled flags. Groups are never removed,
// so ids, names and flag addresses stay valid for the life of the object.
// Takes no lock: the trace system calls it under its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cj::tracesys {

class TraceGroupImpl;

// Id of the root, of a node not yet given one, and of a refused group.
constexpr std::uint32_t kNoGroupId = 0xFFFFFFFFu;
// The effective flags have room for this many groups; further ones are refused.
constexpr std::uint32_t kMaxGroups = 8192;

class TraceGroups {
public:
    TraceGroups();
    ~TraceGroups();
    TraceGroups(const TraceGroups&) = delete;
    TraceGroups& operator=(const TraceGroups&) = delete;

    // The group's id, creating it and its missing ancestors (ancestors with the own
    // bit off, the group with `enable`); *enabled receives its effective flag.
    // When the groups would not fit, nothing is created: the id is 0xFFFFFFFF and
    // the flag one that stays off.
    std::uint32_t ResolveGroup(const char* name, bool** enabled, bool enable);
    std::uint32_t ResolveGroup(std::uint32_t parentGroupId, const char* name, bool** enabled, bool enable);
    // "GroupError" for an id that is not a group.
    const char* GetGroupName(std::uint32_t groupId) const;
    bool IsGroupEnabled(std::uint32_t groupId) const;
    // Own bit only; the effective flags change at the next UpdateEnabledCache.
    void EnableGroup(std::uint32_t groupId, bool enable);
    bool IsValidGroupId(std::uint32_t groupId) const;
    // The effective flag handed out for refused groups: always off.
    bool* GetRefusedFlag();

    std::uint32_t GetNumberGroups() const;
    std::string GetGroupNameByIndex(std::uint32_t groupId) const;
    bool IsGroupEnabledByIndex(std::uint32_t groupId) const;
    std::vector<std::uint32_t> GetTopLevelTraceGroups() const;
    std::vector<std::uint32_t> GetChildTraceGroups(std::uint32_t groupId) const;

    // Effective flag = own bit of the group and of every ancestor.
    void UpdateEnabledCache();

private:
    std::unique_ptr<TraceGroupImpl> mImpl;
};

} // namespace cj::tracesys
