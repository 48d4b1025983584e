#pragma once

// lxe::SyncNotices: what the user has been told about one cache's sync, shared
// by every sync that writes the cache, whichever thread runs it and whichever
// of the cache's files it fills: each waiting record with the reason it was
// told to wait for (told again only when that changes), and each place the
// sync was told to be stuck at, by its kind.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace lxe {

// What the user is told a waiting item waits for; kNone while that is not
// known yet (its cause has gone and it has not been asked for since).
enum class HoldReason { kNone, kNotListed, kLookupFailing, kRefusedByCache, kServerFault, kTooLarge };

// The least time between two messages on what waits, for one cache.
constexpr std::int64_t kWaitingNoticeIntervalMs = 60 * 1000;

// Why the sync cannot move past its position.
enum class BlockKind { kServerFault, kSkimmed, kCountIgnored };

struct SyncNotices {
    std::mutex mutex;
    // By record id and modification version.
    std::map<std::pair<std::uint32_t, std::uint32_t>, HoldReason> records;
    std::set<std::pair<std::uint32_t, BlockKind>> blocks;
    // On the steady clock the syncs of the cache share (ms).
    std::optional<std::int64_t> waitingToldAt;

    // True for the first sync to ask about the position and kind.
    bool FirstToTell(std::uint32_t position, BlockKind kind)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return blocks.emplace(position, kind).second;
    }
};

} // namespace lxe
