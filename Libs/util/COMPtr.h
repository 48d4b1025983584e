#pragma once

// Interface smart pointers: COMPtr<I> holds one reference on mInterface (or
// null) and releases it when destroyed or reassigned; COMQPtr<I> obtains its
// interface by QueryInterface on another interface. The value with all bits
// set (-1) is never a valid pointer: using a COMPtr holding it stops the program.

#include "Base/Assert.h"
#include "Base/ComBase.h"

#include <cstdint>
#include <utility>

// The interface id of I: specialise InterfaceId<I>, or give I a static member
// function GetIID() returning the id.
template <class I>
struct InterfaceId {
    static const IID& Get() { return I::GetIID(); }
};
template <>
struct InterfaceId<IUnknown> {
    static const IID& Get() { return IID_IUnknown; }
};

template <class I>
class COMPtr {
public:
    COMPtr() : mInterface(nullptr) {}
    COMPtr(I* p) : mInterface(p) { AddRefIfSet(); }
    COMPtr(const COMPtr& other) : mInterface(other.mInterface) { AddRefIfSet(); }
    COMPtr(COMPtr&& other) noexcept : mInterface(other.mInterface) { other.mInterface = nullptr; }
    ~COMPtr()
    {
        if (mInterface != nullptr)
            mInterface->Release();
    }

    COMPtr& operator=(I* p)
    {
        // Add first: assigning the held interface must not drop it to zero.
        if (p != nullptr)
            p->AddRef();
        I* old = mInterface;
        mInterface = p;
        if (old != nullptr)
            old->Release();
        return *this;
    }
    COMPtr& operator=(const COMPtr& other) { return *this = other.mInterface; }
    COMPtr& operator=(COMPtr&& other) noexcept
    {
        if (this != &other) {
            I* old = mInterface;
            mInterface = other.mInterface;
            other.mInterface = nullptr;
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }

    bool IsValid() const
    {
        AssertNotPoison();
        return mInterface != nullptr;
    }
    I* operator->() const
    {
        AssertNotPoison();
        return mInterface;
    }
    I& operator*() const { return *operator->(); }
    operator I*() const { return mInterface; }
    I* Get() const { return mInterface; }

    // Takes over a reference the caller holds, releasing the previous interface.
    void Attach(I* p)
    {
        I* old = mInterface;
        mInterface = p;
        if (old != nullptr)
            old->Release();
    }
    // Hands the held reference to the caller and becomes null.
    I* Detach()
    {
        I* p = mInterface;
        mInterface = nullptr;
        return p;
    }
    void Release() { Attach(nullptr); }
    // For out parameters: releases the held interface and returns the slot to fill.
    I** Receive()
    {
        Release();
        return &mInterface;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

protected:
    // The reported text is the original check; the test avoids its type punning.
    void AssertNotPoison() const
    {
        KS_ASSERT_TEXT(reinterpret_cast<std::intptr_t>(mInterface) != -1,
                       "(reinterpret_cast<const long&>(mInterface) != -1)");
    }
    void AddRefIfSet()
    {
        if (mInterface != nullptr)
            mInterface->AddRef();
    }

    I* mInterface;
};

template <class I>
class COMQPtr : public COMPtr<I> {
public:
    COMQPtr() = default;
    // Asks other for I (by InterfaceId<I>); null when other is null or lacks I.
    explicit COMQPtr(IUnknown* other) { Query(other, InterfaceId<I>::Get()); }
    COMQPtr(IUnknown* other, REFIID iid) { Query(other, iid); }

    using COMPtr<I>::operator=;

private:
    void Query(IUnknown* other, REFIID iid)
    {
        if (other == nullptr)
            return;
        void* out = nullptr;
        if (SUCCEEDED(other->QueryInterface(iid, &out)))
            this->mInterface = static_cast<I*>(static_cast<IUnknown*>(out));
    }
};
