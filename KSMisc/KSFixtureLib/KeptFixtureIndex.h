#pragma once

// lxe::KeptFixtureIndex: a child store's index as a reader keeps it, by
// fixture: a change replaces the entries of the fixtures it names and leaves
// every other fixture's alone, so bringing it up to date costs what changed,
// however large the index. Fixtures keep the place the store first listed
// them at; a new one goes after the last. The fixtures of each class GUID are
// found without a walk, for a reader that lists a GUID from one store only.

#include "KSFixtureLib/FixtureIndexEntry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace lxe {

struct GuidHash {
    std::size_t operator()(sys::ClassId const& id) const noexcept;
};

class KeptFixtureIndex {
public:
    // A store's whole index, in its order.
    void Assign(std::vector<FixtureIndexEntry> const& entries);
    // Entries appended to their fixtures' in order, a fixture not held yet
    // after the last. A fixture's entries stand together.
    void Add(std::vector<FixtureIndexEntry> const& entries);
    // The fixtures changed and their entries now, in store order; a changed
    // fixture without entries was removed.
    void Patch(std::vector<FixtureId> const& changed, std::vector<FixtureIndexEntry> const& entries);

    std::size_t EntryCount() const { return mEntryCount; }
    // Each entry, fixture by fixture in their places.
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (auto const& [place, modes] : mByPlace)
            for (FixtureIndexEntry const& entry : modes)
                visit(entry);
    }
    // The fixture's entries; null for a fixture the index does not hold.
    std::vector<FixtureIndexEntry> const* Find(std::uint64_t fixture) const;
    // The fixture's place, which orders it among the others; false when not held.
    bool PlaceOf(std::uint64_t fixture, std::uint64_t& place) const;
    bool HoldsGuid(sys::ClassId const& classId) const { return mFixturesOfGuid.count(classId) != 0; }
    // Each fixture of the GUID.
    template <class Visit>
    void ForEachFixtureOf(sys::ClassId const& classId, Visit&& visit) const
    {
        const auto [first, last] = mFixturesOfGuid.equal_range(classId);
        for (auto fixture = first; fixture != last; ++fixture)
            visit(fixture->second);
    }

private:
    // The fixture's entries, at a new place after the last when it has none.
    std::vector<FixtureIndexEntry>& EntriesOf(std::uint64_t fixture);
    void Remove(std::uint64_t fixture);
    void ReplaceGuid(std::uint64_t fixture, std::vector<FixtureIndexEntry> const& modes, sys::ClassId const& classId);
    void ForgetGuid(std::uint64_t fixture, std::vector<FixtureIndexEntry> const& modes);

    std::map<std::uint64_t, std::vector<FixtureIndexEntry>> mByPlace;
    std::unordered_map<std::uint64_t, std::uint64_t> mPlaceOf;
    std::unordered_multimap<sys::ClassId, std::uint64_t, GuidHash> mFixturesOfGuid;
    std::uint64_t mNextPlace = 0;
    std::size_t mEntryCount = 0;
};

} // namespace lxe
