#pragma once

// Threads whose memory stays off the main thread's heap. glibc gives each
// thread one of a few heaps (arenas) at its first allocation, in turn, and
// blocks freed into a heap are sorted by the next allocations made from it:
// memory taken in the millions on the main thread's heap and freed by
// another thread would leave that sorting to the window. A thread started
// here looks at its heap first and, on the main one, hands its work to a
// thread it starts, which glibc's turn puts on another. With one heap, or a
// sanitizer's allocator, the work runs on the first thread.

#include <functional>
#include <thread>

namespace sys {

// Whether this thread's memory comes from the main thread's heap; false
// where that cannot be told. Asked before the thread frees others' blocks,
// which its own cache would hand back.
bool OnMainHeap();

// Starts a thread that runs `work`; throws as std::thread does.
std::thread StartOffMainHeap(std::function<void()> work);

// Runs `work` on such a thread and waits for it; on this thread where none can be had.
void RunOffMainHeap(std::function<void()> const& work);

// Sorts the blocks freed into this thread's heap now, rather than in the
// next allocation made from it, on whichever thread shares it.
void SortFreedBlocks();

} // namespace sys
