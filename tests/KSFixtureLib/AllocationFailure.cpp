#include "AllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

thread_local std::size_t tArmedSize = 0;
thread_local int tSkip = 0;
thread_local std::vector<std::size_t>* tRecorded = nullptr;
std::atomic<bool> gFailed{false};

void* Allocate(std::size_t size)
{
    if (tArmedSize != 0 && size == tArmedSize && tSkip-- == 0) {
        tArmedSize = 0;
        gFailed = true;
        throw std::bad_alloc();
    }
    if (tRecorded != nullptr) {
        // The record's own growth is not the work's.
        std::vector<std::size_t>* recorded = std::exchange(tRecorded, nullptr);
        recorded->push_back(size);
        tRecorded = recorded;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

namespace ks::test {

void FailNextAllocationOf(std::size_t size, int skip)
{
    gFailed = false;
    tSkip = skip;
    tArmedSize = size;
}

bool AllocationFailed()
{
    return gFailed;
}

std::vector<std::size_t> AllocationsOf(const std::function<void()>& work)
{
    std::vector<std::size_t> recorded;
    recorded.reserve(1024);
    tRecorded = &recorded;
    work();
    tRecorded = nullptr;
    return recorded;
}

} // namespace ks::test

#ifndef __SANITIZE_THREAD__

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

#endif
