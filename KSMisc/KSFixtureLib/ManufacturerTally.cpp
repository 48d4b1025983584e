/*
 * Per manufacturer, counts fixtures by their mode-0 entries, raising or lowering each count. Names
 * that reach zero are erased, and mMoved is set whenever a name appears or disappears.
 */
#include "KSFixtureLib/ManufacturerTally.h"

#include <algorithm>

namespace lxe {

void ManufacturerTally::Count(std::vector<FixtureIndexEntry> const& entries, int step)
{
    for (FixtureIndexEntry const& entry : entries) {
        if (entry.GetRep()->GetMode() != 0)
            continue;
        const auto counted = mFixtures.try_emplace(entry.GetRep()->GetManufacturer(), 0).first;
        const bool had = counted->second != 0;
        // A step down never goes below zero, and any positive step adds exactly one.
        counted->second =
            step > 0 ? counted->second + 1 : counted->second - std::min<std::size_t>(counted->second, 1);
        if (had != (counted->second != 0))
            mMoved = true;
        if (counted->second == 0)
            mFixtures.erase(counted);
    }
}

} // namespace lxe
