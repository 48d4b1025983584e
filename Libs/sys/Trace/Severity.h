#pragma once

namespace sys::trace {

// Values reach TraceSysTrace as they stand; Error is the lowest.
enum Severity { Error = 1, Warning = 2, Info = 3 };

} // namespace sys::trace
