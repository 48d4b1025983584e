#include "KSFixtureLib/KeptFixtureIndex.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace lxe {

std::size_t GuidHash::operator()(sys::ClassId const& id) const noexcept
{
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof(_GUID), "a GUID is 16 bytes");
    std::memcpy(halves, &id.GetGuid(), sizeof halves);
    return std::hash<std::uint64_t>()(halves[0] * 0x9E3779B97F4A7C15ull ^ halves[1]);
}

void KeptFixtureIndex::Assign(std::vector<FixtureIndexEntry> const& entries)
{
    mByPlace.clear();
    mPlaceOf.clear();
    mFixturesOfGuid.clear();
    mNextPlace = 0;
    mEntryCount = 0;
    mPlaceOf.reserve(entries.size());
    Add(entries);
}

// Each fixture's entries are taken at once, at their size: a workspace of
// tens of thousands of fixtures would regrow every one's vector.
void KeptFixtureIndex::Add(std::vector<FixtureIndexEntry> const& entries)
{
    for (auto first = entries.begin(); first != entries.end();) {
        const std::uint64_t fixture = first->GetFixtureId().GetIndex();
        auto last = first + 1;
        while (last != entries.end() && last->GetFixtureId().GetIndex() == fixture)
            ++last;
        std::vector<FixtureIndexEntry>& modes = EntriesOf(fixture);
        if (modes.empty())
            mFixturesOfGuid.emplace(first->GetRep()->GetClassId(), fixture);
        modes.reserve(modes.size() + static_cast<std::size_t>(last - first));
        modes.insert(modes.end(), first, last);
        mEntryCount += static_cast<std::size_t>(last - first);
        first = last;
    }
}

// A fixture's entries may come in more than one run: the first run of this
// patch replaces the kept ones, later runs add to it. Nothing is allocated
// per fixture: a save of every fixture patches tens of thousands of them.
void KeptFixtureIndex::Patch(std::vector<FixtureId> const& changed, std::vector<FixtureIndexEntry> const& entries)
{
    std::vector<std::uint64_t> listed;
    listed.reserve(entries.size());
    for (FixtureIndexEntry const& entry : entries) {
        if (listed.empty() || listed.back() != entry.GetFixtureId().GetIndex())
            listed.push_back(entry.GetFixtureId().GetIndex());
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::vector<bool> replaced(listed.size());
    for (FixtureIndexEntry const& entry : entries) {
        const std::uint64_t fixture = entry.GetFixtureId().GetIndex();
        std::vector<FixtureIndexEntry>& modes = EntriesOf(fixture);
        const auto at = static_cast<std::size_t>(std::lower_bound(listed.begin(), listed.end(), fixture) - listed.begin());
        if (!replaced[at]) {
            replaced[at] = true;
            ReplaceGuid(fixture, modes, entry.GetRep()->GetClassId());
            mEntryCount -= modes.size();
            modes.clear();
        }
        modes.push_back(entry);
        ++mEntryCount;
    }
    for (FixtureId fixture : changed) {
        if (!std::binary_search(listed.begin(), listed.end(), fixture.GetIndex()))
            Remove(fixture.GetIndex());
    }
}

std::vector<FixtureIndexEntry> const* KeptFixtureIndex::Find(std::uint64_t fixture) const
{
    const auto place = mPlaceOf.find(fixture);
    return place == mPlaceOf.end() ? nullptr : &mByPlace.at(place->second);
}

bool KeptFixtureIndex::PlaceOf(std::uint64_t fixture, std::uint64_t& place) const
{
    const auto found = mPlaceOf.find(fixture);
    if (found == mPlaceOf.end())
        return false;
    place = found->second;
    return true;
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
    ForgetGuid(fixture, modes->second);
    mEntryCount -= modes->second.size();
    mByPlace.erase(modes);
    mPlaceOf.erase(place);
}

// A fixture changed under its own GUID keeps its place among the GUID's.
void KeptFixtureIndex::ReplaceGuid(std::uint64_t fixture, std::vector<FixtureIndexEntry> const& modes,
                                   sys::ClassId const& classId)
{
    if (!modes.empty() && modes.front().GetRep()->GetClassId() == classId)
        return;
    ForgetGuid(fixture, modes);
    mFixturesOfGuid.emplace(classId, fixture);
}

// All entries of a fixture are of its one class.
void KeptFixtureIndex::ForgetGuid(std::uint64_t fixture, std::vector<FixtureIndexEntry> const& modes)
{
    if (modes.empty())
        return;
    const auto [first, last] = mFixturesOfGuid.equal_range(modes.front().GetRep()->GetClassId());
    for (auto held = first; held != last; ++held) {
        if (held->second == fixture) {
            mFixturesOfGuid.erase(held);
            return;
        }
    }
}

} // namespace lxe
