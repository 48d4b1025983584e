#pragma once

// The trace group of the fixture server client, "ks.fixlib.cloud", and the one
// way its lines are written: under the group's lock, only while it is enabled.

#include "sys/Trace/Group.h"
#include "sys/Trace/Severity.h"

#include <string>

namespace lxe {

extern sys::trace::Group clouddb_group;

void TraceCloud(const std::string& text, sys::trace::Severity severity = sys::trace::Info);

// Failures the user may need to see are written even when the group was off.
void TraceCloudError(const std::string& text);

} // namespace lxe
