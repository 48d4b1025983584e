#include "KSFixtureLib/WorkspaceFixtureIds.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace lxe {

bool WorkspaceFixtureIds::PositionOf(std::uint64_t id, std::size_t count, std::size_t& position) const
{
    if (mIds.empty()) {
        position = static_cast<std::size_t>(id);
        return id < count;
    }
    const auto found = std::lower_bound(mIds.begin(), mIds.end(), id);
    position = static_cast<std::size_t>(found - mIds.begin());
    return found != mIds.end() && *found == id;
}

void WorkspaceFixtureIds::Appended(std::size_t position)
{
    if (mIds.empty())
        mNextId = std::max<std::uint64_t>(mNextId, position + 1);
    else
        mIds.push_back(mNextId++);
    mChanges.Written({FixtureId(IdAt(position))});
}

void WorkspaceFixtureIds::Reset(std::size_t count)
{
    mIds.clear();
    mNextId = count;
    mChanges.WrittenAll();
}

// A save keeps the workspace's order: its unchanged classes stand in the old
// order, and a changed one where the class it replaces stood.
void WorkspaceFixtureIds::Replaced(utl::InterfaceArray<IFixtureClass> const& before, WorkspaceSaveList const& after)
{
    std::unordered_map<IFixtureClass const*, std::size_t> oldAt;
    oldAt.reserve(before.Count());
    for (unsigned int position = 0; position < before.Count(); ++position)
        oldAt.emplace(before[position], position);
    mNextId = std::max<std::uint64_t>(mNextId, before.Count());

    std::vector<std::uint64_t> ids(after.size());
    std::vector<FixtureId> changed;
    std::vector<std::size_t> pending;
    std::size_t from = 0;
    for (std::size_t position = 0; position < after.size(); ++position) {
        const auto found = oldAt.find(after[position].mClass.Get());
        if (found == oldAt.end() || found->second < from) {
            pending.push_back(position);
            continue;
        }
        Pair(pending, from, found->second, ids, changed);
        ids[position] = IdAt(found->second);
        from = found->second + 1;
    }
    Pair(pending, from, before.Count(), ids, changed);
    TakeIds(std::move(ids), changed);
}

void WorkspaceFixtureIds::Pair(std::vector<std::size_t>& pending, std::size_t from, std::size_t to,
                               std::vector<std::uint64_t>& ids, std::vector<FixtureId>& changed)
{
    for (std::size_t position : pending) {
        ids[position] = from < to ? IdAt(from++) : mNextId++;
        changed.emplace_back(ids[position]);
    }
    for (; from < to; ++from)
        changed.emplace_back(IdAt(from));
    pending.clear();
}

void WorkspaceFixtureIds::TakeIds(std::vector<std::uint64_t> ids, std::vector<FixtureId> const& changed)
{
    const bool ascending = std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
    if (!ascending) {
        // A class put between others: the order no longer follows the ids, so every fixture is new.
        for (std::uint64_t& id : ids)
            id = mNextId++;
        mIds = std::move(ids);
        mChanges.WrittenAll();
        return;
    }
    // Positions again only where no id past them was given: a removed fixture's id is never reused.
    bool positions = mNextId == ids.size();
    for (std::size_t position = 0; positions && position < ids.size(); ++position)
        positions = ids[position] == position;
    if (positions)
        ids.clear();
    mIds = std::move(ids);
    mChanges.Written(changed);
}

} // namespace lxe
