#include "KSFixtureLib/StoreChangeLog.h"

#include <algorithm>

namespace lxe {

void StoreChangeLog::Written(std::vector<FixtureId> const& fixtures)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    for (FixtureId fixture : fixtures)
        mLatest[fixture.GetIndex()] = mRevision + 1;
    ++mRevision;
}

void StoreChangeLog::WrittenAgainSince(std::uint64_t revision)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const std::uint64_t next = mRevision + 1;
    for (auto& [fixture, written] : mLatest) {
        if (written > revision)
            written = next;
    }
    ++mRevision;
}

void StoreChangeLog::WrittenAll()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mLatest.clear();
    mAllWrittenAt = mRevision + 1;
    ++mRevision;
}

bool StoreChangeLog::ChangedSince(std::uint64_t revision, std::vector<FixtureId>& changed) const
{
    changed.clear();
    const std::lock_guard<std::mutex> lock(mMutex);
    if (revision < mAllWrittenAt)
        return false;
    for (auto const& [fixture, written] : mLatest) {
        if (written > revision)
            changed.emplace_back(fixture);
    }
    std::sort(changed.begin(), changed.end());
    return true;
}

} // namespace lxe
