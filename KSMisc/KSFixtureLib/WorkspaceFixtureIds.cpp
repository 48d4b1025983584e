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
    mTold = 0;
    mChanges.WrittenAll();
}

void WorkspaceFixtureIds::Replaced(std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after)
{
    ++mClassesRevision;
    Tell(mNumbering.Replaced(before, after));
}

void WorkspaceFixtureIds::Take(WorkspaceFixtureNumbering numbering, WorkspaceFixtureNumbering::Changes changes)
{
    ++mClassesRevision;
    mNumbering = std::move(numbering);
    Tell(std::move(changes));
}

// Joined to those still untold, each once; the first slice is told at once.
// Sorted in place and merged only where some wait: a save of every fixture
// allocates nothing large on the window's thread here.
void WorkspaceFixtureIds::Tell(WorkspaceFixtureNumbering::Changes changes)
{
    if (changes.mAll) {
        mUntold.clear();
        mTold = 0;
        mChanges.WrittenAll();
        return;
    }
    std::sort(changes.mFixtures.begin(), changes.mFixtures.end());
    if (!HasUntold()) {
        mUntold = std::move(changes.mFixtures);
    } else {
        std::vector<FixtureId> untold;
        untold.reserve(mUntold.size() - mTold + changes.mFixtures.size());
        std::set_union(mUntold.begin() + static_cast<std::ptrdiff_t>(mTold), mUntold.end(),
                       changes.mFixtures.begin(), changes.mFixtures.end(), std::back_inserter(untold));
        mUntold = std::move(untold);
    }
    mTold = 0;
    if (mUntold.empty()) {
        mChanges.Written({});
        return;
    }
    TellMore();
}

void WorkspaceFixtureIds::TellMore()
{
    if (!HasUntold())
        return;
    const std::size_t count = std::min(mUntold.size() - mTold, kToldAtOnce);
    FixtureId const* first = mUntold.data() + mTold;
    mTold += count;
    mChanges.Written(first, first + count);
}

} // namespace lxe
