#pragma once

// lxe::WorkspaceFixtureIds: the fixture ids of the workspace store's classes
// and the log of the fixtures each change touched. A class keeps its id
// across saves while it stays, and a changed fixture takes the id of the
// class it replaces, so that a reader who keeps the store's index reads again
// only the fixtures a save changed. Ids are positions until a save removes a
// class; from then on they ascend in store order, a new class's after the last.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "KSFixtureLib/StoreChangeLog.h"
#include "KSFixtureLib/WorkspaceSaveList.h"
#include "util/COMArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lxe {

class WorkspaceFixtureIds {
public:
    std::uint64_t IdAt(std::size_t position) const { return mIds.empty() ? position : mIds[position]; }
    // The position of the id among the store's `count` classes; false when none has it.
    bool PositionOf(std::uint64_t id, std::size_t count, std::size_t& position) const;

    // A class appended at the position.
    void Appended(std::size_t position);
    // The store's `count` classes may all have changed: ids are positions again.
    void Reset(std::size_t count);
    // A save replaces the classes `before` with those of `after`, in order.
    void Replaced(utl::InterfaceArray<IFixtureClass> const& before, WorkspaceSaveList const& after);

    StoreChangeLog const& Changes() const { return mChanges; }

private:
    // The old positions from `from` up to `to` go to the new ones pending, in
    // order; an old one left over is removed, a new one left over gets an id of its own.
    void Pair(std::vector<std::size_t>& pending, std::size_t from, std::size_t to,
              std::vector<std::uint64_t>& ids, std::vector<FixtureId>& changed);
    void TakeIds(std::vector<std::uint64_t> ids, std::vector<FixtureId> const& changed);

    // Empty while ids are positions.
    std::vector<std::uint64_t> mIds;
    // Above every id given since ids were last positions.
    std::uint64_t mNextId = 0;
    StoreChangeLog mChanges;
};

} // namespace lxe
