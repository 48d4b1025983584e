#pragma once

// lxe::WorkspaceFixtureIds: the fixture ids of the workspace store's classes
// (WorkspaceFixtureNumbering) and the log of the fixtures each change
// touched, so that a reader who keeps the store's index reads again only the
// fixtures a save changed.

#include "KSFixtureLib/StoreChangeLog.h"
#include "KSFixtureLib/WorkspaceFixtureNumbering.h"

namespace lxe {

class WorkspaceFixtureIds {
public:
    std::uint64_t IdAt(std::size_t position) const { return mNumbering.IdAt(position); }
    bool PositionOf(std::uint64_t id, std::size_t count, std::size_t& position) const
    {
        return mNumbering.PositionOf(id, count, position);
    }
    WorkspaceFixtureNumbering const& Numbering() const { return mNumbering; }

    // A class appended at the position.
    void Appended(std::size_t position);
    // The store's `count` classes may all have changed: ids are positions again.
    void Reset(std::size_t count);
    // A save replaces the classes `before` with those of `after`, in order.
    void Replaced(std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after);
    // The same, renumbered from a copy of Numbering() while nothing else changed the ids.
    void Take(WorkspaceFixtureNumbering numbering, WorkspaceFixtureNumbering::Changes const& changes);

    StoreChangeLog const& Changes() const { return mChanges; }

private:
    WorkspaceFixtureNumbering mNumbering;
    StoreChangeLog mChanges;
};

} // namespace lxe
