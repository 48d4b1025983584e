#pragma once

// Pointer arrays of COM interfaces that hold one reference per non-null
// element: IUnknownArray (untyped), InterfaceArray<I> (typed, iterable) and
// SortedInterfaceArray<I, Compare> (ascending by a 32-bit key). Removing or
// destroying releases; callers that already hold a reference for the array
// append with utl::VoidPtrArray::Add.

#include "Base/ComBase.h"
#include "util/VoidPtrArray.h"

#include <cstdint>

namespace utl {

class IUnknownArray : public VoidPtrArray {
public:
    IUnknownArray(unsigned int size = 32, unsigned int count = 0, unsigned int delta = 0, bool owns = true,
                  bool doubling = true);
    // Same capacity and count, growth step 8, owning, doubling; one reference per element.
    IUnknownArray(const IUnknownArray& other);
    ~IUnknownArray() override;

    // Releases the elements of [start, end), last to first, nulling their slots.
    void DeleteRange(unsigned int start, unsigned int end) override;

    void Add(const IUnknownArray& other);
    void Add(unsigned int n, IUnknown const** list);
    void Add(unsigned int n, IUnknown* const* list);

    using VoidPtrArray::Detach;
    void Detach(unsigned int pos);

    using VoidPtrArray::Insert;
    bool Insert(unsigned int pos, IUnknownArray& other, unsigned int start, unsigned int end, bool move);

protected:
    // The list form of Add for any interface type: one reference per non-null
    // element, then one growth for the whole list.
    template <class P>
    void AddList(unsigned int n, P* const* list)
    {
        for (unsigned int i = 0; i < n; ++i) {
            if (list[i] != nullptr)
                list[i]->AddRef();
        }
        ReserveForList(n);
        for (unsigned int i = 0; i < n; ++i)
            mData[mCount++] = static_cast<IUnknown*>(list[i]);
    }
    // Makes room for n more slots, as the list form of Add grows.
    void ReserveForList(unsigned int n);
};

// Walks the elements of an InterfaceArray; also usable as begin()/end().
template <class I>
class InterfaceArrayIterator {
public:
    InterfaceArrayIterator(void* const* ptr, void* const* end) : Ptr(ptr), End(end) {}

    I* operator*() const { return static_cast<I*>(static_cast<IUnknown*>(*Ptr)); }
    I* operator->() const { return **this; }
    explicit operator bool() const { return Ptr < End; }
    InterfaceArrayIterator& operator++()
    {
        KS_ASSERT(Ptr < End);
        ++Ptr;
        return *this;
    }
    bool operator==(const InterfaceArrayIterator& other) const { return Ptr == other.Ptr; }
    bool operator!=(const InterfaceArrayIterator& other) const { return Ptr != other.Ptr; }

private:
    void* const* Ptr;
    void* const* End;
};

template <class I>
class InterfaceArray : public IUnknownArray {
public:
    InterfaceArray(unsigned int size = 32, unsigned int count = 0, unsigned int delta = 0, bool owns = true,
                   bool doubling = true)
        : IUnknownArray(size, count, delta, owns, doubling)
    {
    }
    InterfaceArray(const InterfaceArray& other) = default;
    ~InterfaceArray() override
    {
        DeleteRange(0, Count());
        mCount = 0;
    }

    using IUnknownArray::Add;
    // Takes a reference on a non-null p and appends it (null is appended as null).
    virtual void Add(I* p)
    {
        if (p != nullptr)
            p->AddRef();
        VoidPtrArray::Add(static_cast<void*>(ToUnknown(p)));
    }
    virtual void Add(unsigned int n, I** list) { AddList(n, list); }

    unsigned int GetCount() const { return Count(); }
    I* operator[](unsigned int i) const
    {
        KS_ASSERT(i < GetCount());
        return FromUnknown(static_cast<IUnknown*>(mData[i]));
    }

    using VoidPtrArray::Find;
    unsigned int Find(I* p) const { return VoidPtrArray::Find(ToUnknown(p)); }
    using IUnknownArray::Detach;
    bool Detach(I* p) { return VoidPtrArray::Detach(ToUnknown(p)); }

    InterfaceArrayIterator<I> begin() const { return {mData, mData + mCount}; }
    InterfaceArrayIterator<I> end() const { return {mData + mCount, mData + mCount}; }

protected:
    static IUnknown* ToUnknown(I* p) { return p; }
    static I* FromUnknown(IUnknown* p) { return static_cast<I*>(p); }
};

// Kept in ascending order of Compare::GetKey(I*) (32-bit unsigned). Among equal
// keys a new element lands before the last element with that key.
template <class I, class Compare>
class SortedInterfaceArray : public InterfaceArray<I> {
public:
    using InterfaceArray<I>::InterfaceArray;

    using InterfaceArray<I>::Add;
    void Add(I* p) override
    {
        if (this->Insert(SortedPosition(p), static_cast<void*>(static_cast<IUnknown*>(p))) && p != nullptr)
            p->AddRef();
    }

    // The index at which Add would insert p (binary search over the keys).
    unsigned int SortedPosition(I* p) const
    {
        const std::uint32_t key = Compare::GetKey(p);
        const unsigned int c = this->GetCount();
        unsigned int low = 0;
        if (c >= 2) {
            unsigned int high = c - 1;
            unsigned int middle = c / 2;
            for (;;) {
                if (key < KeyAt(middle))
                    high = middle - 1;
                else
                    low = middle;
                if (low >= high)
                    break;
                middle = (low + high + 1) / 2;
            }
        }
        if (c >= 1 && KeyAt(low) < key)
            ++low;
        return low;
    }

private:
    std::uint32_t KeyAt(unsigned int i) const { return Compare::GetKey((*this)[i]); }
};

} // namespace utl
