#include "KSFixtureLib/UploadMemoryReserve.h"

#include "Base/Assert.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace lxe {

namespace {

constexpr int kMaxSlices = 16;

// The handler runs on whichever thread ran short: its state is atomics only.
std::atomic<void*> gReserveSlices[kMaxSlices];
std::atomic<std::size_t> gReserveSliceBytes{0};
std::atomic<bool> gReserveSpent{false};
std::atomic<bool> gReserveActive{false};
std::atomic<std::new_handler> gHandlerBefore{nullptr};

// Mapped, not taken from the heap: unmapping returns the address space at once.
void* MapSlice(std::size_t bytes)
{
    void* slice = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return slice == MAP_FAILED ? nullptr : slice;
}

// Whether a slice was left to free.
bool ReleaseSlice()
{
    for (std::atomic<void*>& held : gReserveSlices) {
        if (void* slice = held.exchange(nullptr)) {
            munmap(slice, gReserveSliceBytes.load());
            return true;
        }
    }
    return false;
}

// The failing allocation retries once a slice is gone; past the last one,
// the handler before decides, or the allocation throws as it would have.
void OnReserveShortage()
{
    if (ReleaseSlice()) {
        gReserveSpent = true;
        return;
    }
    if (std::new_handler before = gHandlerBefore.load())
        before();
    else
        throw std::bad_alloc();
}

} // namespace

UploadMemoryReserve::UploadMemoryReserve(std::size_t sliceBytes, int slices) : mSliceBytes(sliceBytes)
{
    KS_ASSERT(slices > 0 && slices <= kMaxSlices);
    if (gReserveActive.exchange(true))
        return;
    mHolder = true;
    gReserveSliceBytes = sliceBytes;
    for (int i = 0; i < slices; ++i) {
        gReserveSlices[i] = MapSlice(sliceBytes);
        if (gReserveSlices[i] == nullptr) {
            while (ReleaseSlice()) {
            }
            mHolder = false;
            gReserveActive = false;
            throw std::bad_alloc();
        }
    }
    gReserveSpent = false;
    gHandlerBefore = std::set_new_handler(OnReserveShortage);
}

UploadMemoryReserve::~UploadMemoryReserve()
{
    if (!mHolder)
        return;
    std::set_new_handler(gHandlerBefore.exchange(nullptr));
    while (ReleaseSlice()) {
    }
    gReserveActive = false;
}

bool UploadMemoryReserve::TakeShortage()
{
    if (!gReserveActive.load())
        return false;
    ReleaseSlice();
    gReserveSpent = true;
    return true;
}

bool UploadMemoryReserve::Spent() const
{
    return gReserveSpent.load();
}

bool UploadMemoryReserve::RoomLeft() const
{
    void* probe = MapSlice(mSliceBytes);
    if (probe == nullptr)
        return false;
    munmap(probe, mSliceBytes);
    return true;
}

} // namespace lxe
