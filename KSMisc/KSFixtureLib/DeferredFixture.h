#pragma once

// A fixture record the sync put off: one that a later change can let in (its
// manufacturer reaching the cache, a larger reply cap). The cache file keeps
// the list, so it outlives the program; the sync fetches each record again
// when its cause may have gone.

#include <cstdint>
#include <string>

namespace lxe {

// Stored as these numbers.
enum class DeferralReason { kManufacturer = 1, kTooLarge = 2 };

struct DeferredFixture {
    std::int32_t id = 0;
    std::int32_t modVersion = 0;
    DeferralReason reason = DeferralReason::kManufacturer;
    // What it waits for: the id of the manufacturer, or the reply cap the
    // record was over; 0 when not known (a list written before it was kept).
    std::int64_t cause = 0;
    // The fixture's name (UTF-8), for the user's message; empty when not known.
    std::string name;
};

} // namespace lxe
