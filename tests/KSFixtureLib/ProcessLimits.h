#pragma once

// The process's own memory, for children that measure a step: its address
// space limited to what it holds and a headroom, and the figures of
// /proc/self/status (the peak getrusage gives is that of the process a child
// was forked from).

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace ks::test {

// False when the limit could not be set.
inline bool LimitAddressSpace(unsigned long long headroomBytes)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages))
        return false;
    rlimit limit{};
    limit.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + headroomBytes;
    limit.rlim_max = limit.rlim_cur;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// A field of /proc/self/status in KiB, "VmHWM:" for the peak; 0 when it is not there.
inline long StatusKiB(char const* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

} // namespace ks::test
