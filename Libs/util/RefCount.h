#pragma once

// Intrusive reference counting with copy-on-write. A RefCount body starts (and
// is copied) with count 0; the RefCountPtr that takes it adds the first
// reference, and the body deletes itself when the last reference goes. Counts
// change atomically, so shared bodies may be released on different threads.

#include "Base/Assert.h"

#include <atomic>
#include <cstdint>

namespace utl {

class RefCount {
public:
    RefCount() : mRefCount(0) {}
    RefCount(const RefCount&) : mRefCount(0) {}
    RefCount& operator=(const RefCount&) { return *this; }
    virtual ~RefCount() = default;

    int AddRef() const { return ++mRefCount; }
    int Release() const
    {
        KS_ASSERT(mRefCount > 0);
        const int count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    int GetRefCount() const { return mRefCount.load(); }

private:
    mutable std::atomic<std::int32_t> mRefCount;
};

template <class T>
class RefCountPtr {
public:
    RefCountPtr() : mT(nullptr) {}
    RefCountPtr(T* body) : mT(body) { AddRefIfSet(); }
    RefCountPtr(const RefCountPtr& other) : mT(other.mT) { AddRefIfSet(); }
    RefCountPtr(RefCountPtr&& other) noexcept : mT(other.mT) { other.mT = nullptr; }
    ~RefCountPtr()
    {
        if (mT != nullptr)
            mT->Release();
        // The mark of a destroyed pointer; volatile so that the store survives.
        T* volatile* slot = &mT;
        *slot = reinterpret_cast<T*>(std::intptr_t(-1));
    }

    RefCountPtr& operator=(T* body)
    {
        if (body != nullptr)
            body->AddRef();
        T* old = mT;
        mT = body;
        if (old != nullptr)
            old->Release();
        return *this;
    }
    RefCountPtr& operator=(const RefCountPtr& other) { return *this = other.mT; }
    RefCountPtr& operator=(RefCountPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = mT;
            mT = other.mT;
            other.mT = nullptr;
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }

    T* operator->() const
    {
        KS_ASSERT(mT);
        return mT;
    }
    T& operator*() const { return *operator->(); }
    T* Get() const { return mT; }
    bool IsValid() const { return mT != nullptr; }
    explicit operator bool() const { return mT != nullptr; }

    // Before a change: a shared body is replaced by a private copy (count 1).
    void cow()
    {
        if (mT == nullptr || mT->GetRefCount() < 2)
            return;
        T* copy = new T(*mT);
        copy->AddRef();
        T* old = mT;
        mT = copy;
        old->Release();
    }

private:
    void AddRefIfSet()
    {
        if (mT != nullptr)
            mT->AddRef();
    }

    T* mT;
};

} // namespace utl
