#pragma once

// lxe::KeptFixtureIndex: a child store's index as a reader keeps it, by
// fixture: a change replaces the entries of the fixtures it names and leaves
// every other fixture's alone, so bringing it up to date costs what changed,
// however large the index. Fixtures keep the place the store first listed
// them at; a new one goes after the last.

#include "KSFixtureLib/FixtureIndexEntry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace lxe {

class KeptFixtureIndex {
public:
    // A store's whole index, in its order.
    void Assign(std::vector<FixtureIndexEntry> const& entries);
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

private:
    // The fixture's entries, at a new place after the last when it has none.
    std::vector<FixtureIndexEntry>& EntriesOf(std::uint64_t fixture);
    void Remove(std::uint64_t fixture);

    std::map<std::uint64_t, std::vector<FixtureIndexEntry>> mByPlace;
    std::unordered_map<std::uint64_t, std::uint64_t> mPlaceOf;
    std::uint64_t mNextPlace = 0;
    std::size_t mEntryCount = 0;
};

} // namespace lxe
