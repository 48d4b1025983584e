#pragma once

// lxe::MadeClassesIndex: the index entries of the classes a save made, built
// on the save's thread with the ids the classes take, in ascending id order.
// The workspace store hands them out when a reader asks what changed, rather
// than building tens of thousands of entries on the window's thread after a
// save of every fixture.

#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "KSFixtureLib/FixtureIndexEntry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lxe {

class MadeClassesIndex {
public:
    // The class's entries, with an id above every one added before.
    void Add(IFixtureClass* fixtureClass, std::uint64_t id);
    // Appends the entries of the class at the id; false when they were not made here.
    bool AppendTo(std::uint64_t id, IFixtureClass const* fixtureClass, std::vector<FixtureIndexEntry>& entries) const;
    std::size_t EntryCount() const { return mEntries.size(); }

private:
    struct Fixture {
        std::uint64_t mId;
        IFixtureClass const* mClass;
        std::size_t mFirst;
    };
    std::vector<Fixture> mFixtures;
    std::vector<FixtureIndexEntry> mEntries;
};

} // namespace lxe
