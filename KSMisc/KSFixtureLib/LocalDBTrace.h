#pragma once

// The trace group of the cache databases, "ks.fixlib.localdb", on by default.
// Every line goes out with severity info.

#include "sys/Trace/Group.h"

#include <string>

namespace lxe {

extern sys::trace::Group localfixturegroup;

// Writes one line when the group is switched on.
void TraceLocalDB(std::string const& text);

} // namespace lxe
