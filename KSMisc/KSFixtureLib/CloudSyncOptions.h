#pragma once

// The pacing of one server's sync thread: how its requests are made, how often
// an idle sync starts a cycle, the pause between back-to-back batches, and how
// often a deferred record is fetched again when nothing suggests its cause
// has gone.

#include "KSFixtureLib/CloudRequestOptions.h"

namespace lxe {

struct CloudSyncOptions {
    CloudRequestOptions request;
    int intervalMs = 5000;
    int batchPauseMs = 200;
    int deferredRetryMs = 15 * 60 * 1000;
};

} // namespace lxe
