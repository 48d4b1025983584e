#pragma once

// Memory for the nodes of JSON trees (values, strings, containers and the
// member lists of objects). A parsed fixture text has thousands of them, and
// the general heap spends more time on them than the reader itself. Blocks of a few sizes are kept per
// thread; chunks are never returned, so a tree may be freed on any thread,
// during exit too.

#include <cstddef>
#include <new>
#include <utility>

namespace jsonxx {
namespace detail {

class NodePool {
public:
    static constexpr std::size_t kLargest = 512;

    // A block of at least size bytes (1 to kLargest), aligned to 16.
    static void* Allocate(std::size_t size);
    // Gives a block back; size as it was allocated.
    static void Free(void* block, std::size_t size) noexcept;
    // Hands the calling thread's free blocks to the other threads: a thread
    // that only frees would otherwise keep them from every thread that builds.
    static void ShareFreeBlocks() noexcept;
    // The chunks taken from the heap so far, by every thread.
    static std::size_t ChunkCount();
};

// The tree's own allocation: the pool, except under AddressSanitizer, where
// every node stays a heap block of its own so that stale and leaked nodes are
// found.
void* AllocateNode(std::size_t size);
void FreeNode(void* block, std::size_t size) noexcept;

template <class T, class... Args>
T* NewNode(Args&&... args)
{
    void* block = AllocateNode(sizeof(T));
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        FreeNode(block, sizeof(T));
        throw;
    }
}

template <class T>
void DeleteNode(T* node) noexcept
{
    if (node) {
        node->~T();
        FreeNode(node, sizeof(T));
    }
}

// Allocator of small arrays from the same blocks.
template <class T>
struct NodeAllocator {
    using value_type = T;
    static_assert(alignof(T) <= 16, "blocks are aligned to 16");

    NodeAllocator() = default;
    template <class U>
    NodeAllocator(const NodeAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n <= NodePool::kLargest / sizeof(T))
            return static_cast<T*>(AllocateNode(n * sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n <= NodePool::kLargest / sizeof(T))
            FreeNode(p, n * sizeof(T));
        else
            ::operator delete(p);
    }

    template <class U>
    bool operator==(const NodeAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const NodeAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace detail
} // namespace jsonxx
