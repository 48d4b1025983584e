#pragma once

// A fixture record the sync put off: one that a later change can let in (its
// manufacturer reaching the cache, a larger reply cap). The cache file keeps
// the list, so it outlives the program; the sync fetches each record again
// when its cause may have gone.

#include <QString>
#include <QtGlobal>

namespace lxe {

// Stored as these numbers.
enum class DeferralReason { kManufacturer = 1, kTooLarge = 2 };

struct DeferredFixture {
    int id = 0;
    int modVersion = 0;
    DeferralReason reason = DeferralReason::kManufacturer;
    // What it waits for: the id of the manufacturer, or the reply cap the
    // record was over; 0 when not known (a list written before it was kept).
    qint64 cause = 0;
    // The fixture's name, for the user's message; empty when not known.
    QString name;
};

} // namespace lxe
