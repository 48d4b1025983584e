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

} // namespace lxe
