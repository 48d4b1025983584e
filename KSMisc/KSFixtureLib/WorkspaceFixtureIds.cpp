#include "KSFixtureLib/WorkspaceFixtureIds.h"

namespace lxe {

void WorkspaceFixtureIds::Appended(std::size_t position)
{
    mChanges.Written({FixtureId(mNumbering.Appended(position))});
}

void WorkspaceFixtureIds::Reset(std::size_t count)
{
    mNumbering.Reset(count);
    mChanges.WrittenAll();
}

void WorkspaceFixtureIds::Replaced(std::vector<IFixtureClass const*> const& before, WorkspaceSaveList const& after)
{
    const WorkspaceFixtureNumbering::Changes changes = mNumbering.Replaced(before, after);
    if (changes.mAll)
        mChanges.WrittenAll();
    else
        mChanges.Written(changes.mFixtures);
}

void WorkspaceFixtureIds::Take(WorkspaceFixtureNumbering numbering, WorkspaceFixtureNumbering::Changes const& changes)
{
    mNumbering = std::move(numbering);
    if (changes.mAll)
        mChanges.WrittenAll();
    else
        mChanges.Written(changes.mFixtures);
}

} // namespace lxe
