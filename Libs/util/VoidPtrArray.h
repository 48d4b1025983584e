#pragma once

// The growable array of untyped pointers under every typed pointer array
// (IndirectArray, IUnknownArray, InterfaceArray, SortedInterfaceArray,
// HandleLookup). What removing an element means (nothing, delete, Release) is
// decided by the derived array's DeleteRange; this base never touches elements.

#include "Base/Assert.h"

#include <cstdint>

namespace utl {

// Root of the pointer arrays: exactly mSize slots of array-new storage.
template <class T>
class FixedSizeArray {
public:
    explicit FixedSizeArray(unsigned long size) : mSize(size), mData(new T[size]) {}
    FixedSizeArray(const FixedSizeArray&) = delete;
    FixedSizeArray& operator=(const FixedSizeArray&) = delete;
    virtual ~FixedSizeArray() { delete[] mData; }

protected:
    std::uint64_t mSize; // capacity in slots
    T* mData;
};

class VoidPtrArray : public FixedSizeArray<void*> {
public:
    static constexpr unsigned int kNotFound = 0xFFFFFFFFu;

    // Growth step 0 with doubling becomes 8; count > 0 leaves count null slots.
    VoidPtrArray(unsigned int size, unsigned int count, unsigned int delta, bool owns, bool doubling);
    ~VoidPtrArray() override = default;

    virtual void Resize(unsigned int newSize);
    virtual bool DetachRange(unsigned long start, unsigned long end, bool del);
    virtual void DeleteRange(unsigned int start, unsigned int end) = 0;

    void Add(void* p);
    void Add(const VoidPtrArray& other);
    bool Insert(unsigned int index, void* p);
    bool Insert(unsigned int pos, VoidPtrArray& other, unsigned int start, unsigned int end, bool move);
    // Returns the index at which p was stored.
    unsigned int InsertAtFirstNullPos(void* p);
    void*& SetOrAdd(unsigned int i);
    void Init(unsigned long n);
    void SetCount(unsigned int n);
    void Grow();
    void** CloneData(unsigned int sz) const;

    unsigned int Find(const void* p) const;
    bool Detach(const void* p);

    unsigned int Count() const { return static_cast<unsigned int>(mCount); }
    unsigned int Capacity() const { return static_cast<unsigned int>(mSize); }
    unsigned int Delta() const { return static_cast<unsigned int>(mDelta); }
    bool Owns() const { return mOwns; }
    bool Doubling() const { return mDoubling; }
    void** Data() const { return mData; }

    void*& operator[](unsigned int i)
    {
        KS_ASSERT(i < mCount);
        return mData[i];
    }
    void* operator[](unsigned int i) const
    {
        KS_ASSERT(i < mCount);
        return mData[i];
    }

protected:
    // Capacity for n slots: the next multiple of the step strictly above n
    // (and at least twice the capacity when doubling).
    unsigned int InitialSize(unsigned long n) const;
    unsigned int NextGrowthSize() const;

    std::uint64_t mCount;
    std::uint64_t mDelta;
    bool mOwns;
    bool mDoubling;
};

// The array library's start-up self-test; it checks nothing.
class ArrayTests {
public:
    ArrayTests();
};

} // namespace utl
