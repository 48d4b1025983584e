/*
 * Turns each added class's records into entries numbered by its position, then adds them to the
 * kept index and counts them into the manufacturer tally.
 */
#include "KSFixtureLib/MadeFixtureIndex.h"

#include <vector>

namespace lxe {

void MadeFixtureIndex::Add(IndexRecords const& records)
{
    std::vector<FixtureIndexEntry> entries;
    entries.reserve(records.size());
    gAddFixtureIndexEntries(records, entries, static_cast<std::uint32_t>(mClassCount));
    mIndex.Add(entries);
    mManufacturers.Count(entries, 1);
    ++mClassCount;
}

} // namespace lxe
