#pragma once

// lxe::WorkspaceFixtureIds: the fixture ids of the workspace store's classes
// (WorkspaceFixtureNumbering) and the log of the fixtures each change
// touched, so that a reader who keeps the store's index reads again only the
// fixtures a save changed. A save's changes are told a slice at a time: a
// reader follows each slice between two events of the window, however many
// fixtures the save changed; the rest wait for TellMore. The classes have
// changed meanwhile, and a whole index read lists them as they are.

#include "KSFixtureLib/StoreChangeLog.h"
#include "KSFixtureLib/WorkspaceFixtureNumbering.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lxe {

class WorkspaceFixtureIds {
public:
    // The most fixtures one slice tells.
    static constexpr std::size_t kToldAtOnce = 250;

    std::uint64_t IdAt(std::size_t position) const { return mNumbering.IdAt(position); }
    bool PositionOf(std::uint64_t id, std::size_t count, std::size_t& position) const
    {
        return mNumbering.PositionOf(id, count, position);
    }
    WorkspaceFixtureNumbering const& Numbering() const { return mNumbering; }
    // Moves at every change of the classes, told or not.
    std::uint64_t ClassesRevision() const { return mClassesRevision; }

    // A class appended at the position.
    void Appended(std::size_t position);
    // The store's `count` classes may all have changed: ids are positions again.
    void Reset(std::size_t count);
    // A save replaces the classes `before` with those of `after`, in order.
    void Replaced(std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after);
    // The same, renumbered from a copy of Numbering() while the classes stayed.
    void Take(WorkspaceFixtureNumbering numbering, WorkspaceFixtureNumbering::Changes changes);

    // Whether changed fixtures wait to be told, and the next slice of them told.
    bool HasUntold() const { return mTold < mUntold.size(); }
    void TellMore();

    StoreChangeLog const& Changes() const { return mChanges; }

private:
    void Tell(WorkspaceFixtureNumbering::Changes changes);

    WorkspaceFixtureNumbering mNumbering;
    std::uint64_t mClassesRevision = 0;
    StoreChangeLog mChanges;
    // Ascending; told up to mTold.
    std::vector<FixtureId> mUntold;
    std::size_t mTold = 0;
};

} // namespace lxe
