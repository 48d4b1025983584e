// Where threads' memory comes from, in a process of its own, unsanitized
// (a sanitizer's allocator has no heaps to tell), with the program's heap
// settings (velmora::KeepFreedMemory). It keeps two threads alive, as Qt's
// are, starts threads one after another, plainly and by
// sys::StartOffMainHeap, and prints
//   main <0|1> plain <n> off <n> of <threads>
// whether the main thread's heap is told as such and how many of each kind
// ran on it; then frees a save's worth of small blocks on a thread off that
// heap and prints
//   freed <bytes> sorted <bytes>
// the bytes of small freed blocks left to sort before and after sys::SortFreedBlocks.

#include "source/AppRun.h"
#include "sys/OffMainHeap.h"

#include <malloc.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 40;
constexpr int kBlocks = 200000;
constexpr std::size_t kBlockBytes = 64;

int OnMainHeapCount(bool offMainHeap)
{
    int onMain = 0;
    for (int thread = 0; thread < kThreads; ++thread) {
        const auto look = [&onMain] { onMain += sys::OnMainHeap() ? 1 : 0; };
        if (offMainHeap)
            sys::RunOffMainHeap(look);
        else
            std::thread(look).join();
    }
    return onMain;
}

void FreeAndSort()
{
    std::vector<void*> blocks(kBlocks);
    for (void*& block : blocks)
        block = std::malloc(kBlockBytes);
    for (void* block : blocks)
        std::free(block);
    const std::size_t freed = mallinfo2().fsmblks;
    sys::SortFreedBlocks();
    std::printf("freed %zu sorted %zu\n", freed, mallinfo2().fsmblks);
}

} // namespace

int main()
{
    velmora::KeepFreedMemory();
    const bool mainOnMain = sys::OnMainHeap();
    std::mutex lock;
    std::condition_variable changed;
    int attached = 0;
    bool stopping = false;
    std::vector<std::thread> standing;
    for (int thread = 0; thread < 2; ++thread)
        standing.emplace_back([&] {
            (void)sys::OnMainHeap();
            std::unique_lock<std::mutex> guard(lock);
            ++attached;
            changed.notify_all();
            changed.wait(guard, [&] { return stopping; });
        });
    {
        // Both hold a heap before the others start, as Qt's threads do.
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return attached == 2; });
    }
    const int plain = OnMainHeapCount(false);
    const int off = OnMainHeapCount(true);
    std::printf("main %d plain %d off %d of %d\n", mainOnMain ? 1 : 0, plain, off, kThreads);
    sys::StartOffMainHeap(FreeAndSort).join();
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : standing)
        thread.join();
    return 0;
}
