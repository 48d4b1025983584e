#pragma once

// lxe::StoreChangeLog: a store's revision and its writes in order, one entry
// per fixture a write named, so that a reader who keeps the store's index
// reads again only the fixtures changed since the revision it read, however
// many writes came between, and a batch's end finds its own writes: both
// walk only the writes after that revision, from the end. A fixture's
// earlier entries are dropped whenever the log has doubled, so it holds at
// most about two entries per fixture ever written. A write that replaces the
// whole store makes every reader read everything. Writers and readers may be
// on different threads.

#include "KSFixtureLib/FixtureStoreIds.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lxe {

class StoreChangeLog {
public:
    std::uint64_t Revision() const { return mRevision.load(); }

    // One write done, of the fixtures named (none for rows of other tables).
    void Written(std::vector<FixtureId> const& fixtures) { Written(fixtures.data(), fixtures.data() + fixtures.size()); }
    void Written(FixtureId const* first, FixtureId const* last);
    // One write that makes the fixtures of every write since the revision new
    // again: a batch's commit or rollback, after which other connections see
    // the batch's state.
    void WrittenAgainSince(std::uint64_t revision);
    // One write that may have changed every fixture: the store's file was
    // replaced.
    void WrittenAll();

    // The fixtures written after the revision, each once, in ascending order;
    // false when a write since then replaced the whole store.
    bool ChangedSince(std::uint64_t revision, std::vector<FixtureId>& changed) const;

private:
    struct Write {
        std::uint64_t revision;
        std::uint64_t fixture;
    };
    // Under the mutex: the first of the writes after the revision.
    std::vector<Write>::iterator After(std::uint64_t revision);
    void OnePerFixture(std::size_t first);
    void DropEarlierWrites();

    mutable std::mutex mMutex;
    // Set under the mutex before the revision moves: a reader that sees the
    // new revision finds its writes here.
    std::vector<Write> mWrites;
    // The size of the log when earlier entries were last dropped.
    std::size_t mKept = 0;
    // A reader older than this reads everything.
    std::uint64_t mAllWrittenAt = 0;
    std::atomic<std::uint64_t> mRevision{0};
};

} // namespace lxe
