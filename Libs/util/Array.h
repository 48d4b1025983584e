#pragma once

// Growable arrays of values. ArrayBase holds the fields (data, capacity, count,
// growth step); Array<T, Relocatable, Doubling> grows either by one block copy
// (Relocatable) or by copy-constructing every element (types holding a counted
// string). ArrayInit adds Init/DoInit; ArrayAddOnAccess grows when indexed
// beyond its count. Storage is raw array-new memory; only [0, count) is constructed.
// Relocatable means safe to move by memcpy: numbers, PODs, a CAF::String handle;
// not std::string, whose short form points into itself.

#include "Base/Assert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace utl {

// The capacity an array grows to so that it holds at least n elements: at least
// twice the old capacity when doubling, else the next multiple of the step above
// n. Computed in 64 bits and capped at the largest 32-bit count, so a request
// near 2^32 never wraps round to a small buffer.
inline std::uint32_t GrowthSize(std::uint32_t capacity, std::uint32_t n, std::uint32_t step, bool doubling)
{
    KS_ASSERT_TEXT(step != 0, "ArrayBase<T>::mDelta != 0");
    std::uint64_t size = std::uint64_t(step) * (std::uint64_t(n) / step + 1);
    if (doubling)
        size = std::max<std::uint64_t>(2 * std::uint64_t(capacity), size);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
}

template <class T>
class ArrayBase {
public:
    virtual void Resize(unsigned int newSize) = 0;

    T& operator[](unsigned int i)
    {
        KS_ASSERT(i < mCount);
        return mData[i];
    }
    const T& operator[](unsigned int i) const
    {
        KS_ASSERT(i < mCount);
        return mData[i];
    }
    void SetItem(unsigned int pos, const T& value)
    {
        KS_ASSERT(pos < mCount);
        mData[pos] = value;
    }

    unsigned int Count() const { return mCount; }
    unsigned int GetCount() const { return mCount; }
    unsigned int Capacity() const { return mSize; }
    unsigned int Delta() const { return mDelta; }
    T* Data() const { return mData; }
    T* begin() const { return mData; }
    T* end() const { return mData + mCount; }

protected:
    ArrayBase(unsigned int size, unsigned int delta)
        : mData(Allocate(size)), mSize(size), mCount(0), mDelta(delta)
    {
    }
    ~ArrayBase() { Free(mData); }

    static T* Allocate(unsigned int n)
    {
        return static_cast<T*>(::operator new[](std::size_t(n) * sizeof(T)));
    }
    static void Free(T* p) { ::operator delete[](static_cast<void*>(p)); }

    T* mData;
    std::uint32_t mSize; // capacity
    std::uint32_t mCount;
    std::uint32_t mDelta;
};

template <class T, bool Relocatable, bool Doubling>
class Array : public ArrayBase<T> {
public:
    explicit Array(unsigned int size = 0, unsigned int delta = 8) : ArrayBase<T>(size, delta) {}
    Array(const Array& other) : ArrayBase<T>(other.mSize, other.mDelta) { CopyFrom(other); }
    Array& operator=(const Array& other)
    {
        if (this != &other) {
            RemoveAll();
            if (other.mCount > mSize)
                Resize(other.mCount);
            CopyFrom(other);
        }
        return *this;
    }
    ~Array() { DestroyRange(0, mCount); }

    void Add(const T& value)
    {
        if (mCount >= mSize) {
            // value may live in this array: copy it before the old storage goes.
            if (&value >= mData && &value < mData + mCount) {
                T copy(value);
                Resize(NextSize());
                new (mData + mCount) T(copy);
                ++mCount;
                return;
            }
            Resize(NextSize());
        }
        new (mData + mCount) T(value);
        ++mCount;
    }

    void Resize(unsigned int newSize) override
    {
        KS_ASSERT(ArrayBase<T>::mDelta != 0);
        T* data = CloneData(newSize);
        DestroyOld();
        mData = data;
        mSize = newSize;
    }

    // New storage of sz elements holding copies of the elements, not installed.
    T* CloneData(unsigned int sz) const
    {
        KS_ASSERT(sz >= mCount);
        T* data = ArrayBase<T>::Allocate(sz);
        if (Relocatable) {
            if (mCount != 0)
                std::memcpy(static_cast<void*>(data),
                            static_cast<const void*>(mData),
                            std::size_t(mCount) * sizeof(T));
            return data;
        }
        unsigned int done = 0;
        try {
            for (; done < mCount; ++done)
                new (data + done) T(mData[done]);
        } catch (...) {
            while (done > 0)
                data[--done].~T();
            ArrayBase<T>::Free(data);
            throw;
        }
        return data;
    }

    void Detach(unsigned int pos)
    {
        KS_ASSERT(pos < ArrayBase<T>::mCount);
        --mCount;
        mData[pos].~T();
        if (Relocatable) {
            std::memmove(static_cast<void*>(mData + pos),
                         static_cast<const void*>(mData + pos + 1),
                         std::size_t(mCount - pos) * sizeof(T));
            return;
        }
        for (unsigned int i = pos; i < mCount; ++i) {
            new (mData + i) T(mData[i + 1]);
            mData[i + 1].~T();
        }
    }

    // Destroys every element; the capacity is kept.
    void RemoveAll()
    {
        DestroyRange(0, mCount);
        mCount = 0;
    }

protected:
    using ArrayBase<T>::mData;
    using ArrayBase<T>::mSize;
    using ArrayBase<T>::mCount;
    using ArrayBase<T>::mDelta;

    // Throws std::length_error when the array cannot grow any further.
    unsigned int NextSize() const
    {
        KS_ASSERT(ArrayBase<T>::mDelta != 0);
        std::uint64_t size = std::uint64_t(mSize) + mDelta;
        if (Doubling)
            size = std::max<std::uint64_t>(2 * std::uint64_t(mSize), mDelta);
        if (size > 0xFFFFFFFFu)
            size = 0xFFFFFFFFu;
        if (size <= mCount)
            throw std::length_error("utl::Array is full");
        return static_cast<unsigned int>(size);
    }
    void DestroyRange(unsigned int start, unsigned int end)
    {
        for (unsigned int i = end; i > start; --i)
            mData[i - 1].~T();
    }

private:
    void DestroyOld()
    {
        if (!Relocatable)
            DestroyRange(0, mCount);
        ArrayBase<T>::Free(mData);
    }
    void CopyFrom(const Array& other)
    {
        for (; mCount < other.mCount; ++mCount)
            new (mData + mCount) T(other.mData[mCount]);
    }
};

template <class T, bool Relocatable, bool Doubling>
class ArrayInit : public Array<T, Relocatable, Doubling> {
public:
    using Array<T, Relocatable, Doubling>::Array;

    // Makes the count at least n; false (array unchanged) when memory runs out.
    virtual bool Init(unsigned int n)
    {
        if (this->mCount >= n)
            return true;
        if (this->mSize < n) {
            const std::uint32_t size = GrowthSize(this->mSize, n, this->mDelta, Doubling);
            try {
                this->Resize(size);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        DoInit(n);
        return true;
    }

    // Default-constructs the elements [count, n); plain numbers keep no set value.
    virtual void DoInit(unsigned int n)
    {
        for (; this->mCount < n; ++this->mCount)
            new (this->mData + this->mCount) T;
    }
};

template <class T, bool Relocatable, bool Doubling>
class ArrayAddOnAccess : public ArrayInit<T, Relocatable, Doubling> {
public:
    using ArrayInit<T, Relocatable, Doubling>::ArrayInit;

    T& operator[](unsigned int i)
    {
        if (i >= this->mCount)
            this->Init(i + 1);
        return ArrayBase<T>::operator[](i);
    }
    const T& operator[](unsigned int i) const { return ArrayBase<T>::operator[](i); }
};

} // namespace utl
