#include "KSFixtureLib/StoreChangeLog.h"

#include <algorithm>
#include <numeric>

namespace lxe {

// The writes after a revision are the last ones: found from the end.
std::vector<StoreChangeLog::Write>::iterator StoreChangeLog::After(std::uint64_t revision)
{
    auto first = mWrites.end();
    while (first != mWrites.begin() && (first - 1)->revision > revision)
        --first;
    return first;
}

// The entries from the first on are of one revision.
void StoreChangeLog::OnePerFixture(std::size_t first)
{
    const auto begin = mWrites.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(begin, mWrites.end(), [](Write const& a, Write const& b) { return a.fixture < b.fixture; });
    mWrites.erase(std::unique(begin,
                              mWrites.end(),
                              [](Write const& a, Write const& b) { return a.fixture == b.fixture; }),
                  mWrites.end());
}

// Each fixture's latest entry stays, in revision order. Once the log has
// doubled: amortised, an entry costs a constant. Found by sorting, with no
// allocation per entry: the log of a save of every fixture is as long as
// the workspace.
void StoreChangeLog::DropEarlierWrites()
{
    std::vector<std::size_t> order(mWrites.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return mWrites[a].fixture != mWrites[b].fixture ? mWrites[a].fixture < mWrites[b].fixture : a > b;
    });
    std::vector<bool> latest(mWrites.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (at == 0 || mWrites[order[at]].fixture != mWrites[order[at - 1]].fixture)
            latest[order[at]] = true;
    }
    std::size_t kept = 0;
    for (std::size_t at = 0; at < mWrites.size(); ++at) {
        if (latest[at])
            mWrites[kept++] = mWrites[at];
    }
    mWrites.resize(kept);
    mKept = mWrites.size();
}

void StoreChangeLog::Written(FixtureId const* first, FixtureId const* last)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const std::size_t at = mWrites.size();
    for (FixtureId const* fixture = first; fixture != last; ++fixture)
        mWrites.push_back({mRevision + 1, fixture->GetIndex()});
    OnePerFixture(at);
    if (mWrites.size() >= 2 * mKept + 1024)
        DropEarlierWrites();
    ++mRevision;
}

// The batch's entries are the last ones: they move to the next revision in
// place, each fixture once.
void StoreChangeLog::WrittenAgainSince(std::uint64_t revision)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto first = After(revision);
    for (auto write = first; write != mWrites.end(); ++write)
        write->revision = mRevision + 1;
    OnePerFixture(static_cast<std::size_t>(first - mWrites.begin()));
    ++mRevision;
}

void StoreChangeLog::WrittenAll()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mWrites.clear();
    mKept = 0;
    mAllWrittenAt = mRevision + 1;
    ++mRevision;
}

bool StoreChangeLog::ChangedSince(std::uint64_t revision, std::vector<FixtureId>& changed) const
{
    changed.clear();
    const std::lock_guard<std::mutex> lock(mMutex);
    if (revision < mAllWrittenAt)
        return false;
    auto write = mWrites.rbegin();
    while (write != mWrites.rend() && write->revision > revision)
        ++write;
    // Reserved: after a save of many fixtures a growth of a large vector
    // searches a heap the save's threads left fragmented.
    changed.reserve(static_cast<std::size_t>(write - mWrites.rbegin()));
    for (auto told = mWrites.rbegin(); told != write; ++told)
        changed.emplace_back(told->fixture);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return true;
}

} // namespace lxe
