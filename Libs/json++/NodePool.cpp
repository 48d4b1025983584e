#include "json++/NodePool.h"

#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define JSONXX_HEAP_NODES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JSONXX_HEAP_NODES 1
#endif
#endif

namespace jsonxx {
namespace detail {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = NodePool::kLargest / kGrain;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

std::size_t ClassOf(std::size_t size)
{
    return (size - 1) / kGrain;
}

// What threads share: every chunk, and the free blocks of threads that have
// ended. Never destroyed: trees may be freed by destructors that run after it.
struct Shared {
    std::mutex lock;
    std::vector<char*> chunks;
    FreeBlock* free[kClasses] = {};
};

Shared& TheShared()
{
    static Shared* const sShared = new Shared;
    return *sShared;
}

// One thread's free lists and the rest of its current chunk. Trivially
// destructible, so it stays usable while the thread's objects are destroyed.
struct ThreadLists {
    FreeBlock* free[kClasses];
    // The first block pushed on each list since it was empty; null when the
    // list came whole from the shared ones, whose end is not known.
    FreeBlock* last[kClasses];
    char* rest;
    std::size_t restBytes;
    bool ended;
};

thread_local ThreadLists tLists;

void Push(FreeBlock*& list, void* block)
{
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = list;
    list = freed;
}

// At thread exit the free blocks go to the shared lists; blocks freed on the
// thread afterwards go there directly.
struct ThreadEnd {
    void arm() {}
    ~ThreadEnd()
    {
        Shared& shared = TheShared();
        const std::lock_guard<std::mutex> guard(shared.lock);
        for (std::size_t c = 0; c < kClasses; ++c)
            while (FreeBlock* block = tLists.free[c]) {
                tLists.free[c] = block->next;
                Push(shared.free[c], block);
            }
        tLists.ended = true;
    }
};

thread_local ThreadEnd tEnd;

// The slow path: a new block from the current chunk; when that is used up,
// the blocks that ended threads left, else a new chunk.
void* Refill(std::size_t c)
{
    tEnd.arm();
    const std::size_t blockBytes = (c + 1) * kGrain;
    if (tLists.restBytes < blockBytes) {
        Shared& shared = TheShared();
        const std::lock_guard<std::mutex> guard(shared.lock);
        if (FreeBlock* block = shared.free[c]) {
            tLists.free[c] = block->next;
            tLists.last[c] = nullptr;
            shared.free[c] = nullptr;
            return block;
        }
        shared.chunks.reserve(shared.chunks.size() + 1);
        tLists.rest = static_cast<char*>(::operator new(kChunkBytes));
        tLists.restBytes = kChunkBytes;
        shared.chunks.push_back(tLists.rest);
    }
    void* block = tLists.rest;
    tLists.rest += blockBytes;
    tLists.restBytes -= blockBytes;
    return block;
}

} // namespace

void* NodePool::Allocate(std::size_t size)
{
    const std::size_t c = ClassOf(size);
    if (FreeBlock* block = tLists.free[c]) {
        tLists.free[c] = block->next;
        // The next allocation reads the link in the block after this one.
        __builtin_prefetch(block->next);
        return block;
    }
    return Refill(c);
}

void NodePool::Free(void* block, std::size_t size) noexcept
{
    const std::size_t c = ClassOf(size);
    if (!tLists.ended) {
        if (tLists.free[c] == nullptr)
            tLists.last[c] = static_cast<FreeBlock*>(block);
        Push(tLists.free[c], block);
        return;
    }
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    Push(shared.free[c], block);
}

void NodePool::ShareFreeBlocks() noexcept
{
    if (tLists.ended)
        return;
    // Ends not known are found before the lock is taken: the lists are the thread's own.
    FreeBlock* tails[kClasses];
    for (std::size_t c = 0; c < kClasses; ++c) {
        tails[c] = tLists.free[c] != nullptr && tLists.last[c] != nullptr ? tLists.last[c] : tLists.free[c];
        while (tails[c] != nullptr && tails[c]->next != nullptr)
            tails[c] = tails[c]->next;
    }
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    for (std::size_t c = 0; c < kClasses; ++c) {
        if (tails[c] == nullptr)
            continue;
        tails[c]->next = shared.free[c];
        shared.free[c] = tLists.free[c];
        tLists.free[c] = nullptr;
    }
}

std::size_t NodePool::ChunkCount()
{
    Shared& shared = TheShared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    return shared.chunks.size();
}

#ifdef JSONXX_HEAP_NODES

void* AllocateNode(std::size_t size)
{
    return ::operator new(size);
}

void FreeNode(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

#else

void* AllocateNode(std::size_t size)
{
    return NodePool::Allocate(size);
}

void FreeNode(void* block, std::size_t size) noexcept
{
    NodePool::Free(block, size);
}

#endif

} // namespace detail
} // namespace jsonxx
