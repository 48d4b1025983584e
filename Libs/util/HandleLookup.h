#pragma once

// A table of T* whose indexes are handed out as handles. Slot 0 is never handed
// out, so handle 0 means "none"; nothing frees a handle, but a slot set back to
// null is handed out again. The system's tables: 256 slots of capacity, 256
// initial null slots, growth step 32, owning, doubling.

#include "util/IndirectArray.h"

namespace utl {

template <class H, class T>
class HandleLookup : public IndirectArray<T> {
public:
    HandleLookup(unsigned int size = 256, unsigned int count = 256, unsigned int delta = 32, bool owns = true,
                 bool doubling = true)
        : IndirectArray<T>(size, count, delta, owns, doubling)
    {
    }

    // Stores p in the first free slot from index 1 upward and returns its handle.
    H Insert(T* p)
    {
        if (mCount == 0)
            VoidPtrArray::Add(nullptr); // keep slot 0 out of use even in an empty table
        H pos = 0;
        for (std::uint64_t i = 1; i < mCount && i < 0xFFFFFFFFu; ++i) {
            if (mData[i] == nullptr) {
                pos = static_cast<H>(i);
                break;
            }
        }
        if (pos == 0) {
            // Add grows only when full: growing before every append would double
            // the storage per new handle and overflow it after a few dozen.
            VoidPtrArray::Add(nullptr);
            pos = static_cast<H>(mCount - 1);
        }
        KS_ASSERT(pos < mCount);
        if (mOwns && mData[pos] != nullptr)
            OwnsLifetimeManager<T>::Delete(static_cast<T*>(mData[pos]));
        mData[pos] = p;
        return pos;
    }

    T* operator[](H i) const
    {
        KS_ASSERT(i < mCount);
        return static_cast<T*>(mData[i]);
    }

protected:
    using IndirectArray<T>::mCount;
    using IndirectArray<T>::mData;
    using IndirectArray<T>::mOwns;
};

} // namespace utl
