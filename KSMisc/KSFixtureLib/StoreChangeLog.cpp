#include "KSFixtureLib/StoreChangeLog.h"

#include <algorithm>

namespace lxe {

void StoreChangeLog::Written(std::vector<FixtureId> const& fixtures)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    Append(mRevision + 1, fixtures);
    ++mRevision;
}

void StoreChangeLog::WrittenAgainSince(std::uint64_t revision)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const std::uint64_t next = mRevision + 1;
    if (revision < mDroppedThrough) {
        // The batch's first writes are gone: nobody may keep an older index.
        mChanges.clear();
        mDroppedThrough = next;
    } else {
        std::vector<FixtureId> again;
        for (auto const& [written, fixture] : mChanges) {
            if (written > revision)
                again.push_back(fixture);
        }
        Append(next, again);
    }
    ++mRevision;
}

bool StoreChangeLog::ChangedSince(std::uint64_t revision, std::vector<FixtureId>& changed) const
{
    changed.clear();
    const std::lock_guard<std::mutex> lock(mMutex);
    if (revision < mDroppedThrough)
        return false;
    for (auto entry = mChanges.rbegin(); entry != mChanges.rend() && entry->first > revision; ++entry)
        changed.push_back(entry->second);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return true;
}

void StoreChangeLog::Append(std::uint64_t revision, std::vector<FixtureId> const& fixtures)
{
    for (FixtureId fixture : fixtures)
        mChanges.emplace_back(revision, fixture);
    while (mChanges.size() > mKept) {
        mDroppedThrough = std::max(mDroppedThrough, mChanges.front().first);
        mChanges.pop_front();
    }
}

} // namespace lxe
