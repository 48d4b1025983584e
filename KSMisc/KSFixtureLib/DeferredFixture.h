#pragma once

// A fixture record the sync put off: one that a later change can let in (its
// manufacturer reaching the cache, a larger reply cap). The cache file keeps
// the list, so it outlives the program; the sync fetches each record again
// when its cause may have gone.

namespace lxe {

// Stored as these numbers.
enum class DeferralReason { kManufacturer = 1, kTooLarge = 2 };

struct DeferredFixture {
    int id = 0;
    int modVersion = 0;
    DeferralReason reason = DeferralReason::kManufacturer;
};

} // namespace lxe
