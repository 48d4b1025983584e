#pragma once

// trace.ini: the own enabled bits of the trace groups, read at set-up and
// written back, with every group, at exit.

#include <cstddef>
#include <string>

namespace cj::tracesys {

class TraceGroups;

// Sets the own bits of the groups named in the section "tracegroups", creating
// unknown ones, then recomputes the effective flags. A missing or unreadable file
// changes no bit; a file without the section leaves the effective flags alone.
// Names too long or too deep are ignored; returns how many were.
std::size_t ReadTraceConfig(const std::string& path, TraceGroups& groups);

// Replaces the file atomically with every group and its own bit; on failure the
// old file stays whole. Returns whether the file was replaced.
bool WriteTraceConfig(const std::string& path, const TraceGroups& groups);

} // namespace cj::tracesys
