#include "sys/OffMainHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELMORA_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZER_HEAP 1
#endif

#if defined(__GLIBC__) && !defined(VELMORA_SANITIZER_HEAP)
#define VELMORA_GLIBC_HEAP 1
#endif

namespace sys {
namespace {

// glibc hands the heaps in turn: a second try is nearly always on another.
constexpr int kTries = 4;

void RunHere(std::function<void()> const& work, int triesLeft)
{
    if (triesLeft > 1 && OnMainHeap()) {
        std::thread next;
        try {
            next = std::thread(RunHere, std::cref(work), triesLeft - 1);
        } catch (std::exception const&) {
            work();
            return;
        }
        next.join();
        return;
    }
    work();
}

} // namespace

bool OnMainHeap()
{
#if defined(VELMORA_GLIBC_HEAP)
    // The size word before a block glibc gave tells whether a heap other
    // than the main one holds it.
    constexpr std::size_t kNonMainArena = 0x4;
    constexpr std::size_t kSmallBlock = 48;
    void* block = std::malloc(kSmallBlock);
    if (block == nullptr)
        return false;
    // Through an address: the word lies before the block, outside what it holds.
    const std::uintptr_t wordAt = reinterpret_cast<std::uintptr_t>(block) - sizeof(std::size_t);
    const std::size_t sizeWord = *reinterpret_cast<std::size_t const volatile*>(wordAt);
    std::free(block);
    return (sizeWord & kNonMainArena) == 0;
#else
    return false;
#endif
}

std::thread StartOffMainHeap(std::function<void()> work)
{
    return std::thread([work = std::move(work)] { RunHere(work, kTries); });
}

void RunOffMainHeap(std::function<void()> const& work)
{
    std::thread thread;
    try {
        thread = StartOffMainHeap(work);
    } catch (std::exception const&) {
        work();
        return;
    }
    thread.join();
}

void SortFreedBlocks()
{
#if defined(VELMORA_GLIBC_HEAP)
    // A block above the sizes kept per thread and per size, in the range
    // glibc sorts for: it merges the small blocks freed, then sorts up to
    // ten thousand of the rest per request.
    constexpr std::size_t kSortingRequest = 4096;
    constexpr int kRequests = 8;
    for (int request = 0; request < kRequests; ++request) {
        // Kept from the compiler, which would take out an unused pair.
        void* volatile block = std::malloc(kSortingRequest);
        std::free(block);
    }
#endif
}

} // namespace sys
