#include "KSFixtureLib/KeptFixtureIndex.h"

#include <unordered_set>

namespace lxe {

void KeptFixtureIndex::Assign(std::vector<FixtureIndexEntry> const& entries)
{
    mByPlace.clear();
    mPlaceOf.clear();
    mNextPlace = 0;
    mEntryCount = 0;
    mPlaceOf.reserve(entries.size());
    for (FixtureIndexEntry const& entry : entries)
        EntriesOf(entry.GetFixtureId().GetIndex()).push_back(entry);
    mEntryCount = entries.size();
}

// A fixture's entries may come in more than one run: the first run of this
// patch replaces the kept ones, later runs add to it.
void KeptFixtureIndex::Patch(std::vector<FixtureId> const& changed, std::vector<FixtureIndexEntry> const& entries)
{
    std::unordered_set<std::uint64_t> replaced;
    for (FixtureIndexEntry const& entry : entries) {
        const std::uint64_t fixture = entry.GetFixtureId().GetIndex();
        std::vector<FixtureIndexEntry>& modes = EntriesOf(fixture);
        if (replaced.insert(fixture).second) {
            mEntryCount -= modes.size();
            modes.clear();
        }
        modes.push_back(entry);
        ++mEntryCount;
    }
    for (FixtureId fixture : changed) {
        if (replaced.count(fixture.GetIndex()) == 0)
            Remove(fixture.GetIndex());
    }
}

std::vector<FixtureIndexEntry>& KeptFixtureIndex::EntriesOf(std::uint64_t fixture)
{
    const auto [place, added] = mPlaceOf.try_emplace(fixture, mNextPlace);
    if (added)
        ++mNextPlace;
    return mByPlace[place->second];
}

void KeptFixtureIndex::Remove(std::uint64_t fixture)
{
    const auto place = mPlaceOf.find(fixture);
    if (place == mPlaceOf.end())
        return;
    const auto modes = mByPlace.find(place->second);
    mEntryCount -= modes->second.size();
    mByPlace.erase(modes);
    mPlaceOf.erase(place);
}

} // namespace lxe
