/*
 * Manages a growable array of untyped pointers. mData has mSize slots, and the first mCount of
 * them are in use. Every growth goes through Resize, which copies only the used slots into a new
 * block. Growth adds mDelta slots, or with mDoubling at least doubles the size. DetachRange passes
 * removed slots to DeleteRange when mOwns and its del flag are both set, whereas SetCount passes
 * every slot it drops to DeleteRange.
 */
#include "util/VoidPtrArray.h"

#include "util/Array.h"

#include <algorithm>
#include <cstring>

namespace utl {

VoidPtrArray::VoidPtrArray(unsigned int size, unsigned int count, unsigned int delta, bool owns,
                           bool doubling)
    : FixedSizeArray<void*>(size), mCount(0), mDelta(delta), mOwns(owns), mDoubling(doubling)
{
    // Doubling from an empty array needs a non-zero size to start from, so a zero delta becomes 8.
    if (mDelta == 0 && mDoubling)
        mDelta = 8;
    // Init null-fills the slots, so the array starts with count null entries.
    if (count != 0)
        Init(count);
}

unsigned int VoidPtrArray::InitialSize(unsigned long n) const
{
    KS_ASSERT(mDelta != 0);
    return GrowthSize(static_cast<std::uint32_t>(mSize),
                      static_cast<std::uint32_t>(n),
                      static_cast<std::uint32_t>(mDelta),
                      mDoubling);
}

unsigned int VoidPtrArray::NextGrowthSize() const
{
    KS_ASSERT(mDelta != 0);
    // With doubling and delta 8, an empty array grows to 8, then 16 and 32; the result is capped
    // at the largest 32-bit unsigned value.
    const std::uint64_t size = mDoubling ? std::max<std::uint64_t>(2 * mSize, mDelta) : mSize + mDelta;
    return static_cast<unsigned int>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
}

void VoidPtrArray::Resize(unsigned int newSize)
{
    KS_ASSERT(newSize >= mSize);
    // Only the used slots are copied; slots past mCount stay uninitialised until Init or an add
    // writes them.
    void** data = CloneData(newSize);
    delete[] mData;
    mData = data;
    mSize = newSize;
}

void** VoidPtrArray::CloneData(unsigned int sz) const
{
    KS_ASSERT(sz >= mSize);
    void** data = new void*[sz];
    if (mCount != 0)
        std::memcpy(data, mData, mCount * sizeof(void*));
    return data;
}

void VoidPtrArray::Grow()
{
    Resize(NextGrowthSize());
}

void VoidPtrArray::Add(void* p)
{
    if (mCount >= mSize)
        Grow();
    mData[mCount++] = p;
}

void VoidPtrArray::Add(const VoidPtrArray& other)
{
    const std::uint64_t otherCount = other.mCount;
    // The array grows when the result would exactly fill it, not only on overflow, and by other's
    // count plus delta in one step.
    if (mCount + otherCount >= mSize) {
        KS_ASSERT(mDelta != 0);
        Resize(static_cast<unsigned int>(mSize + otherCount + mDelta));
    }
    if (otherCount != 0)
        std::memmove(mData + mCount, other.mData, otherCount * sizeof(void*));
    mCount += otherCount;
}

bool VoidPtrArray::Insert(unsigned int index, void* p)
{
    if (index > mCount)
        return false;
    if (mCount >= mSize)
        Grow();
    // Shifts the tail one slot to the right; an index equal to mCount appends.
    std::memmove(mData + index + 1, mData + index, (mCount - index) * sizeof(void*));
    mData[index] = p;
    ++mCount;
    return true;
}

bool VoidPtrArray::Insert(unsigned int pos, VoidPtrArray& other, unsigned int start, unsigned int end,
                          bool move)
{
    if (end <= start || pos > mCount)
        return false;
    KS_ASSERT(other.Count() >= end && &other != this);
    const std::uint64_t n = end - start;
    const std::uint64_t newCount = mCount + n;
    if (newCount > mSize) {
        KS_ASSERT(mDelta != 0);
        // The array grows to at least the new count, so one resize is enough.
        Resize(static_cast<unsigned int>(std::max<std::uint64_t>(mSize + mDelta, newCount)));
    }
    std::memmove(mData + pos + n, mData + pos, (mCount - pos) * sizeof(void*));
    std::memcpy(mData + pos, other.mData + start, n * sizeof(void*));
    mCount = newCount;
    // The slots taken from other are nulled only when move is set and this array owns its
    // pointers; other keeps its count, with nulls in those slots.
    if (move && mOwns)
        std::fill(other.mData + start, other.mData + end, nullptr);
    return true;
}

unsigned int VoidPtrArray::InsertAtFirstNullPos(void* p)
{
    // The first null slot below mCount is reused; otherwise p is appended and the new last index
    // is returned.
    for (std::uint64_t i = 0; i < mCount; ++i) {
        if (mData[i] == nullptr) {
            mData[i] = p;
            return static_cast<unsigned int>(i);
        }
    }
    Add(p);
    return static_cast<unsigned int>(mCount - 1);
}

void*& VoidPtrArray::SetOrAdd(unsigned int i)
{
    if (i >= mCount) {
        if (i >= mSize) {
            KS_ASSERT(mDelta);
            // With size 16, delta 8 and i = 20, the new size is 28, or 32 with doubling.
            std::uint64_t size = mDelta + i;
            if (mDoubling)
                size = std::max<std::uint64_t>(2 * mSize, size);
            Resize(static_cast<unsigned int>(size));
        }
        Init(static_cast<unsigned long>(i) + 1);
    }
    // The reference becomes invalid at the next growth, because Resize frees the old block.
    return mData[i];
}

void VoidPtrArray::Init(unsigned long n)
{
    if (mCount >= n)
        return;
    if (n > mSize)
        Resize(InitialSize(n));
    std::fill(mData + mCount, mData + n, nullptr);
    mCount = n;
}

void VoidPtrArray::SetCount(unsigned int n)
{
    if (n > mCount) {
        Init(n);
        return;
    }
    if (n == mCount)
        return;
    const unsigned int oldCount = static_cast<unsigned int>(mCount);
    // Storage halves only when the new count is under a quarter of the size and half the size is
    // still at least delta: with size 64 and delta 8, n = 15 halves it to 32, while n = 16 does
    // not.
    const bool shrink = n < (mSize >> 2) && mSize / 2 >= mDelta;
    if (!shrink) {
        DeleteRange(n, oldCount);
        mCount = n;
        return;
    }
    // Copy the kept slots first; DeleteRange still sees the old storage and count.
    const std::uint64_t half = mSize / 2;
    void** data = new void*[half];
    if (n != 0)
        std::memcpy(data, mData, n * sizeof(void*));
    DeleteRange(n, oldCount);
    delete[] mData;
    mData = data;
    mSize = half;
    mCount = n;
}

bool VoidPtrArray::DetachRange(unsigned long start, unsigned long end, bool del)
{
    // end is exclusive: start 2 and end 5 remove three slots.
    if (start >= end || end > mCount)
        return false;
    if (mOwns && del)
        DeleteRange(static_cast<unsigned int>(start), static_cast<unsigned int>(end));
    std::memmove(mData + start, mData + end, (mCount - end) * sizeof(void*));
    mCount -= end - start;
    return true;
}

unsigned int VoidPtrArray::Find(const void* p) const
{
    for (std::uint64_t i = 0; i < mCount; ++i) {
        if (mData[i] == p)
            return static_cast<unsigned int>(i);
    }
    return kNotFound;
}

bool VoidPtrArray::Detach(const void* p)
{
    const unsigned int i = Find(p);
    if (i == kNotFound)
        return false;
    // Only the first matching slot is removed, and it goes to DeleteRange when the array owns its
    // pointers.
    return DetachRange(i, static_cast<unsigned long>(i) + 1, mOwns);
}

ArrayTests::ArrayTests() = default;

namespace {
const ArrayTests kArrayTests;
}

} // namespace utl
