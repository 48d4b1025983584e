#pragma once

// What reaches the trace system's sinks in this process.

#include <string>
#include <vector>

namespace tracetest {

// Routes every message the trace system records, through an all-pass filter,
// to a list of their texts, and returns that list. One route per process: the
// trace system keeps its filters and sinks to the end.
const std::vector<std::string>& RecordEveryMessage();

} // namespace tracetest
