/*
 * An append-only index of fixture entries: one flat entry vector, plus one record per class
 * holding its id, the class and the position of its first entry. Add must be called in ascending
 * id order. AppendTo binary-searches by id and copies the slice up to the next class's first
 * entry.
 */
#include "KSFixtureLib/MadeClassesIndex.h"

#include <algorithm>

namespace lxe {

void MadeClassesIndex::Add(IFixtureClass* fixtureClass, std::uint64_t id)
{
    // The ascending order asserted here is what the lower_bound in AppendTo relies on.
    KS_ASSERT(mFixtures.empty() || mFixtures.back().mId < id);
    mFixtures.push_back({id, fixtureClass, mEntries.size()});
    gAddFixtureIndexEntries(fixtureClass, mEntries, static_cast<std::uint32_t>(id));
}

// The class is compared too: the entries are those of the class the save made.
bool MadeClassesIndex::AppendTo(std::uint64_t id, IFixtureClass const* fixtureClass,
                                std::vector<FixtureIndexEntry>& entries) const
{
    const auto found = std::lower_bound(mFixtures.begin(), mFixtures.end(), id,
                                        [](Fixture const& fixture, std::uint64_t wanted) { return fixture.mId < wanted; });
    if (found == mFixtures.end() || found->mId != id || found->mClass != fixtureClass)
        return false;
    // For classes starting at entries 0, 5 and 9 of 12, the middle class's slice is 5..9 and the
    // last class's is 9..12.
    const std::size_t last = found + 1 == mFixtures.end() ? mEntries.size() : (found + 1)->mFirst;
    entries.insert(entries.end(), mEntries.begin() + static_cast<std::ptrdiff_t>(found->mFirst),
                   mEntries.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
}

} // namespace lxe
