#include "KSFixtureLib/FixtureStore.h"

namespace lxe {

MatchingModeIndex FixtureStore::GetMatchingModeIndex(FixtureDefn const&)
{
    return {};
}

bool FixtureStore::GetRevision(std::uint64_t&) const
{
    return false;
}

bool FixtureStore::GetIndexChanges(std::uint64_t, std::vector<FixtureId>&, std::vector<FixtureIndexEntry>&)
{
    return false;
}

std::unique_ptr<MadeFixtureIndex> FixtureStore::TakeMadeIndex()
{
    return nullptr;
}

void FixtureStore::LetGo(std::vector<FixtureIndexEntry>)
{
}

std::optional<StoredClass> FixtureStore::GetStoredClass(FixtureId)
{
    return std::nullopt;
}

} // namespace lxe
