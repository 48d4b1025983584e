#pragma once

// The few operating-system services that sys::Dir and sys::TickCounter stand on,
// kept apart so the rest of the library stays portable.

#include <cstdint>
#include <string>

// The user's application-support folder as an absolute path ending in '/',
// created when missing: $XDG_DATA_HOME when set and absolute, else
// $HOME/.local/share (the root Qt's generic data location uses as well).
std::string GetApplicationSupportDir();

// Writes the running executable's path, NUL-terminated, into buf. Returns 0 on
// success; -1 when the path does not fit, with *bufsize set to the size needed
// (0 when the path cannot be read at all). Never writes past *bufsize bytes.
int GetExecutablePath(char* buf, std::uint32_t* bufsize);

namespace sys::platform {

// A symbolic link's own text, however long; empty, with errno set, when it
// cannot be read.
std::string ReadLink(const std::string& path);

// Converts ticks of AbsoluteTime() to nanoseconds: ns = ticks * mNumer / mDenom.
struct Timebase {
    std::uint32_t mNumer;
    std::uint32_t mDenom;
};

Timebase GetTimebase();

// Ticks of a monotonic clock that never goes back and ignores wall-clock changes.
std::uint64_t AbsoluteTime();

} // namespace sys::platform
