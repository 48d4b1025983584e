#include "KSFixtureLib/UploadMemoryReserve.h"

#include "Base/Assert.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace lxe {

namespace {

// The handler runs on whichever thread ran short: its state is atomics only.
std::atomic<void*> gReserveBlock{nullptr};
std::atomic<std::size_t> gReserveBytes{0};
std::atomic<bool> gReserveSpent{false};
std::atomic<bool> gReserveActive{false};
std::atomic<std::new_handler> gHandlerBefore{nullptr};

// Mapped, not taken from the heap: unmapping returns the address space at once.
void* MapBlock(std::size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void ReleaseReserve()
{
    if (void* block = gReserveBlock.exchange(nullptr))
        munmap(block, gReserveBytes.load());
}

// The failing allocation retries once the reserve is gone; past that, the
// handler before decides, or the allocation throws as it would have.
void OnReserveShortage()
{
    if (void* block = gReserveBlock.exchange(nullptr)) {
        munmap(block, gReserveBytes.load());
        gReserveSpent = true;
        return;
    }
    if (std::new_handler before = gHandlerBefore.load())
        before();
    else
        throw std::bad_alloc();
}

} // namespace

UploadMemoryReserve::UploadMemoryReserve(std::size_t bytes) : mBytes(bytes)
{
    bool const another = gReserveActive.exchange(true);
    KS_ASSERT(!another);
    void* block = MapBlock(bytes);
    if (block == nullptr) {
        gReserveActive = false;
        throw std::bad_alloc();
    }
    gReserveBytes = bytes;
    gReserveSpent = false;
    gReserveBlock = block;
    gHandlerBefore = std::set_new_handler(OnReserveShortage);
}

UploadMemoryReserve::~UploadMemoryReserve()
{
    std::set_new_handler(gHandlerBefore.exchange(nullptr));
    ReleaseReserve();
    gReserveActive = false;
}

bool UploadMemoryReserve::Spent() const
{
    return gReserveSpent.load();
}

bool UploadMemoryReserve::RoomLeft() const
{
    void* probe = MapBlock(mBytes);
    if (probe == nullptr)
        return false;
    munmap(probe, mBytes);
    return true;
}

} // namespace lxe
