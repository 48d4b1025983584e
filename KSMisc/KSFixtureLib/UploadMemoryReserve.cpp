#include "KSFixtureLib/UploadMemoryReserve.h"

#include "Base/Assert.h"
#include "Base/CallIntoQt.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace lxe {

namespace {

constexpr int kMaxSlices = 16;

// The new handler runs on whichever thread ran short: the state is atomics only.
std::atomic<void*> gReserveSlices[kMaxSlices];
std::atomic<std::size_t> gReserveSliceBytes{0};
std::atomic<bool> gReserveHeld{false};
// Counts the holdings; the handler marks the one it gave a slice up for.
std::atomic<unsigned> gReserveGeneration{0};
std::atomic<unsigned> gReserveSpentGeneration{0};

// Mapped, not taken from the heap: unmapping returns the address space at once.
void* MapSlice(std::size_t bytes)
{
    void* slice = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return slice == MAP_FAILED ? nullptr : slice;
}

// Whether a slice was left to free.
bool ReleaseSlice() noexcept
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
// the shortage goes on as the new handler takes it (Base/CallIntoQt.h).
bool GiveUpSlice() noexcept
{
    unsigned const generation = gReserveGeneration.load();
    if (!ReleaseSlice())
        return false;
    gReserveSpentGeneration = generation;
    return true;
}

} // namespace

std::unique_ptr<UploadMemoryReserve> UploadMemoryReserve::Hold(std::size_t sliceBytes, int slices)
{
    KS_ASSERT(slices > 0 && slices <= kMaxSlices);
    if (gReserveHeld.exchange(true))
        return nullptr;
    try {
        return std::unique_ptr<UploadMemoryReserve>(new UploadMemoryReserve(sliceBytes, slices));
    } catch (std::bad_alloc const&) {
        gReserveHeld = false;
        throw;
    }
}

bool UploadMemoryReserve::Held()
{
    return gReserveHeld.load();
}

// A new holding starts unspent, whatever the one before gave up.
UploadMemoryReserve::UploadMemoryReserve(std::size_t sliceBytes, int slices)
    : mSliceBytes(sliceBytes), mGeneration(++gReserveGeneration)
{
    gReserveSliceBytes = sliceBytes;
    for (int i = 0; i < slices; ++i) {
        gReserveSlices[i] = MapSlice(sliceBytes);
        if (gReserveSlices[i] == nullptr) {
            while (ReleaseSlice()) {
            }
            throw std::bad_alloc();
        }
    }
    ks::SetShortageRelief(GiveUpSlice);
}

UploadMemoryReserve::~UploadMemoryReserve()
{
    ks::SetShortageRelief(nullptr);
    while (ReleaseSlice()) {
    }
    gReserveHeld = false;
}

bool UploadMemoryReserve::Spent() const
{
    return gReserveSpentGeneration.load() == mGeneration;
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
