#pragma once

// lxe::MadeFixtureIndex: a store's whole index as a reader keeps it, with the
// fixtures of each manufacturer, made away from the reader: the workspace
// store's on the thread that reads its file, class by class as they are read.
// The store stamps it with the revision at which it holds those classes and
// no others; a reader whose kept index is older takes it rather than reading
// the store whole on the window's thread.

#include "KSFixtureLib/FixtureIndexEntry.h"
#include "KSFixtureLib/KeptFixtureIndex.h"
#include "KSFixtureLib/ManufacturerTally.h"

#include <cstddef>
#include <cstdint>

namespace lxe {

class MadeFixtureIndex {
public:
    // The next class in store order, by its records: its fixture id is its
    // position, the number of classes added before it.
    void Add(IndexRecords const& records);
    std::size_t ClassCount() const { return mClassCount; }

    std::uint64_t Revision() const { return mRevision; }
    void SetRevision(std::uint64_t revision) { mRevision = revision; }

    KeptFixtureIndex& Index() { return mIndex; }
    ManufacturerTally& Manufacturers() { return mManufacturers; }

private:
    KeptFixtureIndex mIndex;
    ManufacturerTally mManufacturers;
    std::size_t mClassCount = 0;
    std::uint64_t mRevision = 0;
};

} // namespace lxe
