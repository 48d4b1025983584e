#include "sys/ThreadsInExit.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace sys {

namespace {

// Few threads ever call exit() in one run; those past the last slot are
// waited for as any thread, which the exit hand-over's bound ends.
std::array<std::atomic<std::thread::id>, 16> gInExit;
std::atomic<std::size_t> gCount{0};

} // namespace

void NoteExitOnThisThread()
{
    const std::thread::id self = std::this_thread::get_id();
    if (IsInExit(self))
        return;
    const std::size_t slot = gCount.fetch_add(1);
    if (slot < gInExit.size())
        gInExit[slot].store(self);
}

bool IsInExit(std::thread::id thread)
{
    if (thread == std::thread::id())
        return false;
    const std::size_t count = std::min(gCount.load(), gInExit.size());
    for (std::size_t slot = 0; slot < count; ++slot)
        if (gInExit[slot].load() == thread)
            return true;
    return false;
}

} // namespace sys
