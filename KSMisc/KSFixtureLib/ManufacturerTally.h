#pragma once

// lxe::ManufacturerTally: how many fixtures of an index each manufacturer
// name has, counted by their first mode's entries, and whether a name came or
// went since the reader last noted it: a reader that keeps an index lists its
// manufacturers anew only then.

#include "CAF/String/CAFString.h"
#include "KSFixtureLib/FixtureIndexEntry.h"

#include <cstddef>
#include <map>
#include <vector>

namespace lxe {

class ManufacturerTally {
public:
    // The fixtures of the entries counted in (step 1) or out (step -1).
    void Count(std::vector<FixtureIndexEntry> const& entries, int step);
    // Forgets every count; whether a name moved stays to be noted.
    void Clear() { mFixtures.clear(); }
    bool Moved() const { return mMoved; }
    void SetMoved(bool moved) { mMoved = moved; }

private:
    std::map<CAF::String, std::size_t> mFixtures;
    bool mMoved = false;
};

} // namespace lxe
