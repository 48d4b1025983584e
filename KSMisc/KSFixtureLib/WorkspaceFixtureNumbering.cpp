/*
 * Gives each workspace class a fixture id by position and, after a save, matches the new list to
 * the old one to decide which ids stay, which pass to replacing classes and which are new.
 * Replaced maps old classes to their positions and walks the new list, keeping classes that still
 * stand in order. Pair hands out the runs between kept classes, and TakeIds drops the ids back to
 * plain positions or renumbers everything when they would not ascend.
 */
#include "KSFixtureLib/WorkspaceFixtureNumbering.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace lxe {

bool WorkspaceFixtureNumbering::PositionOf(std::uint64_t id, std::size_t count, std::size_t& position) const
{
    // With no id list, ids are positions: id 3 among 5 classes is at position 3.
    if (mIds.empty()) {
        position = static_cast<std::size_t>(id);
        return id < count;
    }
    // lower_bound depends on mIds ascending, which TakeIds keeps true.
    const auto found = std::lower_bound(mIds.begin(), mIds.end(), id);
    position = static_cast<std::size_t>(found - mIds.begin());
    return found != mIds.end() && *found == id;
}

std::uint64_t WorkspaceFixtureNumbering::Appended(std::size_t position)
{
    // Appending at position 4 while mNextId is 2 raises it to 5, so no later id repeats the new
    // class's id.
    if (mIds.empty())
        mNextId = std::max<std::uint64_t>(mNextId, position + 1);
    else
        mIds.push_back(mNextId++);
    return IdAt(position);
}

void WorkspaceFixtureNumbering::Reset(std::size_t count)
{
    mIds.clear();
    mNextId = count;
}

// A save keeps the workspace's order: its unchanged classes stand in the old
// order, and a changed one where the class it replaces stood.
WorkspaceFixtureNumbering::Changes WorkspaceFixtureNumbering::Replaced(
    std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after)
{
    std::unordered_map<IFixtureClass const*, std::size_t> oldAt;
    oldAt.reserve(before.size());
    for (std::size_t position = 0; position < before.size(); ++position)
        oldAt.emplace(before[position], position);
    mNextId = std::max<std::uint64_t>(mNextId, before.size());

    std::vector<std::uint64_t> ids(after.size());
    std::vector<FixtureId> changed;
    std::vector<std::size_t> pending;
    std::size_t from = 0;
    for (std::size_t position = 0; position < after.size(); ++position) {
        const auto found = oldAt.find(after[position].mClass.Get());
        // A class found before `from` stands out of order, so it is paired like a changed class.
        if (found == oldAt.end() || found->second < from) {
            pending.push_back(position);
            continue;
        }
        Pair(pending, from, found->second, ids, changed);
        ids[position] = IdAt(found->second);
        from = found->second + 1;
    }
    // New classes after the last kept one pair with the old positions up to the end.
    Pair(pending, from, before.size(), ids, changed);
    return TakeIds(std::move(ids), std::move(changed));
}

void WorkspaceFixtureNumbering::Pair(std::vector<std::size_t>& pending, std::size_t from, std::size_t to,
                                     std::vector<std::uint64_t>& ids, std::vector<FixtureId>& changed)
{
    for (std::size_t position : pending) {
        // With old positions 2 to 4 and two pending new classes, those take the ids at 2 and 3,
        // and the id at 4 is listed as removed.
        ids[position] = from < to ? IdAt(from++) : mNextId++;
        changed.emplace_back(ids[position]);
    }
    for (; from < to; ++from)
        changed.emplace_back(IdAt(from));
    pending.clear();
}

WorkspaceFixtureNumbering::Changes WorkspaceFixtureNumbering::TakeIds(std::vector<std::uint64_t> ids,
                                                                      std::vector<FixtureId> changed)
{
    Changes changes;
    // greater_equal finds any neighbouring pair that does not strictly rise.
    const bool ascending = std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
    if (!ascending) {
        // A class put between others: the order no longer follows the ids, so every fixture is new.
        for (std::uint64_t& id : ids)
            id = mNextId++;
        mIds = std::move(ids);
        changes.mAll = true;
        return changes;
    }
    // Positions again only where no id past them was given: a removed fixture's id is never reused.
    bool positions = mNextId == ids.size();
    for (std::size_t position = 0; positions && position < ids.size(); ++position)
        positions = ids[position] == position;
    if (positions)
        ids.clear();
    mIds = std::move(ids);
    changes.mFixtures = std::move(changed);
    return changes;
}

} // namespace lxe
