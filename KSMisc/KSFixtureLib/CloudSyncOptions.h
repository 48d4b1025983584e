#pragma once

// The pacing of one server's sync thread: how its requests are made, how often
// an idle sync starts a cycle (also the first pause of waiting work that
// failed), the pause between back-to-back batches, and the slow interval: the
// longest pause of waiting work that keeps failing, after which a
// manufacturer the server does not list, or a record over the reply cap, is
// asked for again.

#include "KSFixtureLib/CloudRequestOptions.h"

namespace lxe {

struct CloudSyncOptions {
    CloudRequestOptions request;
    int intervalMs = 5000;
    int batchPauseMs = 200;
    int deferredRetryMs = 15 * 60 * 1000;
};

} // namespace lxe
