/*
 * Keeps IUnknownArray's reference counts on top of VoidPtrArray's raw pointer slots: every path
 * that adds a non-null element takes one AddRef, and every path that removes one nulls its slot
 * and then calls Release. Copying, appending another array or a list, and non-moving inserts add
 * references. Destruction, DeleteRange and Detach release them. Growth and slot copying stay with
 * VoidPtrArray.
 */
#include "util/COMArray.h"

#include <cstring>

namespace utl {

namespace {
IUnknown* SlotAt(void** data, std::uint64_t i)
{
    return static_cast<IUnknown*>(data[i]);
}
} // namespace

IUnknownArray::IUnknownArray(unsigned int size, unsigned int count, unsigned int delta, bool owns,
                             bool doubling)
    : VoidPtrArray(size, count, delta, owns, doubling)
{
}

IUnknownArray::IUnknownArray(const IUnknownArray& other)
    : VoidPtrArray(other.Capacity(), other.Count(), 0, true, true)
{
    // Each copied non-null slot gets its own reference, so either array can be destroyed without
    // affecting the other.
    for (std::uint64_t i = 0; i < mCount; ++i) {
        mData[i] = other.mData[i];
        if (IUnknown* p = SlotAt(mData, i))
            p->AddRef();
    }
}

IUnknownArray::~IUnknownArray()
{
    IUnknownArray::DeleteRange(0, Count());
}

void IUnknownArray::DeleteRange(unsigned int start, unsigned int end)
{
    KS_ASSERT(end <= Count() && start <= end);
    // Counting down from end keeps the unsigned index from wrapping when start is 0; start 0, end
    // 3 releases slots 2, 1, 0.
    for (unsigned int i = end; i > start; --i) {
        if (IUnknown* p = SlotAt(mData, i - 1)) {
            mData[i - 1] = nullptr;
            p->Release();
        }
    }
}

void IUnknownArray::Add(const IUnknownArray& other)
{
    // References are taken before the base class appends other's slots, giving each new slot its
    // own reference.
    for (std::uint64_t i = 0; i < other.mCount; ++i) {
        if (IUnknown* p = SlotAt(other.mData, i))
            p->AddRef();
    }
    VoidPtrArray::Add(static_cast<const VoidPtrArray&>(other));
}

void IUnknownArray::ReserveForList(unsigned int n)
{
    // The test uses >=, so a list that exactly fills the array still grows; size 32, count 30, n
    // 2, delta 8 resizes to 42.
    if (mCount + n >= mSize) {
        KS_ASSERT(mDelta != 0);
        Resize(static_cast<unsigned int>(n + mSize + mDelta));
    }
}

void IUnknownArray::Add(unsigned int n, IUnknown* const* list)
{
    AddList(n, list);
}

void IUnknownArray::Add(unsigned int n, IUnknown const** list)
{
    Add(n, const_cast<IUnknown* const*>(list));
}

void IUnknownArray::Detach(unsigned int pos)
{
    KS_ASSERT(pos < mCount);
    // After the release, the later slots shift down by one; count 5, pos 1 moves 3 pointers.
    if (IUnknown* p = SlotAt(mData, pos)) {
        mData[pos] = nullptr;
        p->Release();
    }
    std::memmove(mData + pos, mData + pos + 1, (mCount - pos - 1) * sizeof(void*));
    --mCount;
}

bool IUnknownArray::Insert(unsigned int pos, IUnknownArray& other, unsigned int start, unsigned int end,
                           bool move)
{
    if (!VoidPtrArray::Insert(pos, other, start, end, move))
        return false;
    // A move carries the references over from other, so only a copy adds one for each newly
    // inserted slot.
    if (!move) {
        for (unsigned int i = pos; i < pos + (end - start); ++i) {
            if (IUnknown* p = SlotAt(mData, i))
                p->AddRef();
        }
    }
    return true;
}

} // namespace utl
