#pragma once

// lxe::StoreChangeLog: a store's revision and the revision of each fixture's
// latest write, so that a reader who keeps the store's index reads again only
// the fixtures changed since the revision it read, however many writes came
// between. It holds one entry per fixture ever written; a write that replaces
// the whole store makes every reader read everything. Writers and readers
// may be on different threads.

#include "KSFixtureLib/FixtureStoreIds.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace lxe {

class StoreChangeLog {
public:
    std::uint64_t Revision() const { return mRevision.load(); }

    // One write done, of the fixtures named (none for rows of other tables).
    void Written(std::vector<FixtureId> const& fixtures);
    // One write that makes the fixtures of every write since the revision new
    // again: a batch's commit or rollback, after which other connections see
    // the batch's state.
    void WrittenAgainSince(std::uint64_t revision);
    // One write that may have changed every fixture: the store's file was
    // replaced.
    void WrittenAll();

    // The fixtures written after the revision, each once, in no order; false
    // when a write since then replaced the whole store.
    bool ChangedSince(std::uint64_t revision, std::vector<FixtureId>& changed) const;

private:
    mutable std::mutex mMutex;
    // Fixture id -> revision of its latest write. Set under the mutex before
    // the revision moves: a reader that sees the new revision finds them here.
    std::unordered_map<std::uint64_t, std::uint64_t> mLatest;
    // A reader older than this reads everything.
    std::uint64_t mAllWrittenAt = 0;
    std::atomic<std::uint64_t> mRevision{0};
};

} // namespace lxe
