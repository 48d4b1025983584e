#pragma once

// The pacing of one server's sync thread: how its requests are made, how often
// an idle sync starts a cycle, the pause between back-to-back batches, and how
// many cycles a fixture record that the cache could not take yet is tried.

#include "KSFixtureLib/CloudRequestOptions.h"

namespace lxe {

struct CloudSyncOptions {
    CloudRequestOptions request;
    int intervalMs = 5000;
    int batchPauseMs = 200;
    int retryCycles = 5;
};

} // namespace lxe
