#pragma once

// The pacing of one server's sync thread: how its requests are made, how often
// an idle sync starts a cycle, and the pause between back-to-back batches.

#include "KSFixtureLib/CloudRequestOptions.h"

namespace lxe {

struct CloudSyncOptions {
    CloudRequestOptions request;
    int intervalMs = 5000;
    int batchPauseMs = 200;
};

} // namespace lxe
