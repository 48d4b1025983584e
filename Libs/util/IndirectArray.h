#pragma once

// An array of plain object pointers. Built owning, it deletes its elements
// (DeleteRange, replacing a slot, destruction); built non-owning, it is a
// registry of objects that live elsewhere and never deletes anything.

#include "util/VoidPtrArray.h"

namespace utl {

// Lifetime policy of an owning IndirectArray: elements are deleted with delete.
template <class T>
struct OwnsLifetimeManager {
    static void Delete(T* p) { delete p; }
};

template <class T, class LM = OwnsLifetimeManager<T>>
class IndirectArray : public VoidPtrArray {
public:
    IndirectArray(unsigned int size = 32, unsigned int count = 0, unsigned int delta = 0, bool owns = true,
                  bool doubling = true)
        : VoidPtrArray(size, count, delta, owns, doubling)
    {
    }
    ~IndirectArray() override
    {
        if (mOwns) {
            for (std::uint64_t i = mCount; i > 0; --i) {
                if (mData[i - 1] != nullptr)
                    LM::Delete(static_cast<T*>(mData[i - 1]));
            }
        }
        mCount = 0;
    }

    // Deletes the owned elements of [start, end), last to first. The slots are
    // also set to null so that a later SetCount or DeleteRange cannot delete twice.
    void DeleteRange(unsigned int start, unsigned int end) override
    {
        if (!mOwns || start >= end)
            return;
        for (unsigned int i = end; i > start; --i) {
            if (mData[i - 1] != nullptr) {
                T* p = static_cast<T*>(mData[i - 1]);
                mData[i - 1] = nullptr;
                LM::Delete(p);
            }
        }
    }

    using VoidPtrArray::Add;
    virtual void Add(T* p) { VoidPtrArray::Add(static_cast<void*>(p)); }

    T* operator[](unsigned int pos) const
    {
        KS_ASSERT(pos < mCount);
        return static_cast<T*>(mData[pos]);
    }

    // Replaces the element at pos; an owning array deletes the old element first.
    void SetAt(unsigned int pos, T* p)
    {
        KS_ASSERT(pos < mCount);
        T* old = static_cast<T*>(mData[pos]);
        if (mOwns && old != nullptr && old != p)
            LM::Delete(old);
        mData[pos] = p;
    }
};

} // namespace utl
