#include "KSFixtureLib/WorkspaceFixtureIds.h"

#include <algorithm>
#include <iterator>

namespace lxe {

void WorkspaceFixtureIds::Appended(std::size_t position)
{
    ++mClassesRevision;
    mChanges.Written({FixtureId(mNumbering.Appended(position))});
}

void WorkspaceFixtureIds::Reset(std::size_t count)
{
    ++mClassesRevision;
    mNumbering.Reset(count);
    mUntold.clear();
    mChanges.WrittenAll();
}

void WorkspaceFixtureIds::Replaced(std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after)
{
    ++mClassesRevision;
    Tell(mNumbering.Replaced(before, after));
}

void WorkspaceFixtureIds::Take(WorkspaceFixtureNumbering numbering, WorkspaceFixtureNumbering::Changes const& changes)
{
    ++mClassesRevision;
    mNumbering = std::move(numbering);
    Tell(changes);
}

// Joined to those still untold, each once; the first slice is told at once.
void WorkspaceFixtureIds::Tell(WorkspaceFixtureNumbering::Changes const& changes)
{
    if (changes.mAll) {
        mUntold.clear();
        mChanges.WrittenAll();
        return;
    }
    std::vector<FixtureId> sorted = changes.mFixtures;
    std::sort(sorted.begin(), sorted.end());
    std::vector<FixtureId> untold;
    untold.reserve(mUntold.size() + sorted.size());
    std::set_union(mUntold.begin(), mUntold.end(), sorted.begin(), sorted.end(), std::back_inserter(untold));
    mUntold = std::move(untold);
    TellMore();
}

void WorkspaceFixtureIds::TellMore()
{
    const std::size_t count = std::min(mUntold.size(), kToldAtOnce);
    const std::vector<FixtureId> told(mUntold.begin(), mUntold.begin() + static_cast<std::ptrdiff_t>(count));
    mUntold.erase(mUntold.begin(), mUntold.begin() + static_cast<std::ptrdiff_t>(count));
    mChanges.Written(told);
}

} // namespace lxe
