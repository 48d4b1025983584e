/*
 * Replaces the global operator new and delete so a test can make chosen allocations fail as a
 * memory shortage. Each operator new goes through Allocate, which checks the Qt stretch armed by
 * FailAllocationInQtStretch, then the size armed by FailNextAllocationOf. It then records the size
 * while AllocationsOf runs, and finally takes the block from malloc; each delete frees it. Arming
 * state is thread-local, so only the arming thread's allocations count. The failed flag is one
 * atomic that any thread may read.
 */
#include "AllocationFailure.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Zero means disarmed, so a size of zero cannot be armed.
thread_local std::size_t tArmedSize = 0;
thread_local int tSkip = 0;
thread_local std::vector<std::size_t>* tRecorded = nullptr;
std::atomic<bool> gFailed{false};

// failing is zero when no stretch is armed. made counts the stretch's allocations, including the
// one of firstSize that begins it.
struct QtStretch {
    std::size_t firstSize = 0;
    int failing = 0;
    ks::test::Shortage shortage = ks::test::Shortage::kOperatorNew;
    int made = 0;
    bool begun = false;
    int endedLength = -1;
};
thread_local QtStretch tStretch;

// Where the code that asks for a block lies: the program itself, Qt's
// network library, or elsewhere.
enum class Caller { kProgram, kQtNetwork, kOther };

// The program is the object that holds this function. A failed dladdr lookup gives kOther.
Caller CallerOf(const void* address)
{
    Dl_info program{};
    Dl_info caller{};
    if (::dladdr(reinterpret_cast<const void*>(&CallerOf), &program) == 0 || ::dladdr(address, &caller) == 0)
        return Caller::kOther;
    if (caller.dli_fbase == program.dli_fbase)
        return Caller::kProgram;
    return std::strstr(caller.dli_fname, "libQt5Network") != nullptr ? Caller::kQtNetwork : Caller::kOther;
}

// True when this allocation is the stretch's failing one.
bool FailsInQtStretch(std::size_t size, const void* caller)
{
    QtStretch& stretch = tStretch;
    if (stretch.failing == 0)
        return false;
    const Caller kind = CallerOf(caller);
    if (!stretch.begun) {
        stretch.begun = size == stretch.firstSize && kind == Caller::kQtNetwork;
        if (!stretch.begun)
            return false;
    } else if (kind == Caller::kProgram) {
        // An allocation by the program's own code ends the stretch short of the k-th. The reset
        // disarms the stretch, and its length is kept for QtStretchLength.
        const int length = stretch.made;
        stretch = QtStretch();
        stretch.endedLength = length;
        return false;
    }
    // With k of 3, the beginning allocation makes made 1, and the second one after it fails;
    // allocations from any code but the program's count. Clearing failing lets later allocations
    // pass.
    if (++stretch.made < stretch.failing)
        return false;
    stretch.failing = 0;
    return true;
}

// As operator new fails: the new handler may make room, and the allocation
// goes on, or end the program; without one the shortage is thrown.
void FailAsOperatorNew()
{
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
        throw std::bad_alloc();
    // If the handler returns, Allocate goes on to malloc and the allocation succeeds.
    handler();
}

void* Allocate(std::size_t size, const void* caller)
{
    if (FailsInQtStretch(size, caller)) {
        gFailed = true;
        if (tStretch.shortage == ks::test::Shortage::kThrown)
            throw std::bad_alloc();
        FailAsOperatorNew();
    }
    // The decrement happens only for a matching size. With skip 2, two allocations of the size
    // pass and the third throws.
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
    // A zero-byte request gets one byte, so a null result means a real shortage.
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

void FailAllocationInQtStretch(std::size_t firstSize, int k, Shortage shortage)
{
    gFailed = false;
    tStretch = QtStretch();
    tStretch.firstSize = firstSize;
    tStretch.failing = k;
    tStretch.shortage = shortage;
}

int QtStretchLength()
{
    return tStretch.endedLength;
}

std::vector<std::size_t> AllocationsOf(const std::function<void()>& work)
{
    std::vector<std::size_t> recorded;
    // Reserved ahead so the record seldom grows while the work runs.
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
    // The return address lies in the code that called operator new, which CallerOf classifies.
    return Allocate(size, __builtin_return_address(0));
}

void* operator new[](std::size_t size)
{
    return Allocate(size, __builtin_return_address(0));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size, __builtin_return_address(0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size, __builtin_return_address(0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    // Every block came from malloc, so each form of delete frees it.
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
