#pragma once

// lxe::WorkspaceFixtureNumbering: the fixture id of each of the workspace
// store's classes by position. A class keeps its id across saves while it
// stays, and a changed fixture takes the id of the class it replaces. Ids are
// positions until a save removes a class; from then on they ascend in store
// order, a new class's after the last. A value: a save's thread renumbers a
// copy, so that the window's thread only takes the result.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "KSFixtureLib/FixtureStoreIds.h"
#include "KSFixtureLib/WorkspaceSaveList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lxe {

class WorkspaceFixtureNumbering {
public:
    // What a save changed: the fixtures whose class came, went or changed,
    // or every one when the order no longer follows the ids.
    struct Changes {
        std::vector<FixtureId> mFixtures;
        bool mAll = false;
    };

    std::uint64_t IdAt(std::size_t position) const { return mIds.empty() ? position : mIds[position]; }
    // The position of the id among the store's `count` classes; false when none has it.
    bool PositionOf(std::uint64_t id, std::size_t count, std::size_t& position) const;

    // A class appended at the position: its id.
    std::uint64_t Appended(std::size_t position);
    // The store's `count` classes may all have changed: ids are positions again.
    void Reset(std::size_t count);
    // A save replaces the classes `before` with those of `after`, in order.
    Changes Replaced(std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after);

private:
    // The old positions from `from` up to `to` go to the new ones pending, in
    // order; an old one left over is removed, a new one left over gets an id of its own.
    void Pair(std::vector<std::size_t>& pending, std::size_t from, std::size_t to,
              std::vector<std::uint64_t>& ids, std::vector<FixtureId>& changed);
    Changes TakeIds(std::vector<std::uint64_t> ids, std::vector<FixtureId> changed);

    // Empty while ids are positions.
    std::vector<std::uint64_t> mIds;
    // Above every id given since ids were last positions.
    std::uint64_t mNextId = 0;
};

} // namespace lxe
