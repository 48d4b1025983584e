#include "KSFixtureLib/FixtureStore.h"

namespace lxe {

MatchingModeIndex FixtureStore::GetMatchingModeIndex(FixtureDefn const&)
{
    return {};
}

} // namespace lxe
