#pragma once

// lxe::StoreChangeLog: a store's revision and which fixtures each write
// touched, so that a reader who keeps the store's index reads again only the
// fixtures changed since the revision it read. Holds the latest writes only:
// a reader whose revision is older than those is told to read everything.
// Writers and readers may be on different threads.

#include "KSFixtureLib/FixtureStoreIds.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace lxe {

class StoreChangeLog {
public:
    static constexpr std::size_t kDefaultKept = 20000;

    explicit StoreChangeLog(std::size_t kept = kDefaultKept) : mKept(kept) {}

    std::uint64_t Revision() const { return mRevision.load(); }

    // One write done, of the fixtures named (none for rows of other tables).
    void Written(std::vector<FixtureId> const& fixtures);
    // One write that makes the fixtures of every write since the revision new
    // again: a batch's commit or rollback, after which other connections see
    // the batch's state.
    void WrittenAgainSince(std::uint64_t revision);

    // The fixtures written after the revision, each once, in no order; false
    // when the log no longer reaches back to it.
    bool ChangedSince(std::uint64_t revision, std::vector<FixtureId>& changed) const;

private:
    // Under the mutex, before the revision moves: a reader that sees the new
    // revision finds its fixtures here.
    void Append(std::uint64_t revision, std::vector<FixtureId> const& fixtures);

    const std::size_t mKept;
    mutable std::mutex mMutex;
    // (revision of the write, fixture) in the order written.
    std::deque<std::pair<std::uint64_t, FixtureId>> mChanges;
    // Every write up to this revision may have been dropped.
    std::uint64_t mDroppedThrough = 0;
    std::atomic<std::uint64_t> mRevision{0};
};

} // namespace lxe
