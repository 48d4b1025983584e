#pragma once

// A COM-style enumerator over a range of interface pointers (slots of an
// interface array, stored as IUnknown*). Its reference count is a plain
// integer; it deletes itself when the count reaches 0. It answers no
// QueryInterface. IEnumInterface<I> is the shape of enumerator interface it
// implements (Next, Skip, Reset, Clone); framework enumerators such as
// IEnumIAdjuster have that shape.

#include "Base/ComBase.h"

namespace utl {

template <class I>
struct IEnumInterface : IUnknown {
    virtual HRESULT Next(ULONG n, I** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG n) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumInterface** out) = 0;
};

template <class I, class IEnum = IEnumInterface<I>>
class OldIEnumInterface : public IEnum {
public:
    OldIEnumInterface(void* const* start = nullptr, void* const* end = nullptr) { SetRange(start, end); }
    virtual ~OldIEnumInterface() = default;

    // The range that Reset returns to; the cursor starts at its beginning.
    void SetRange(void* const* start, void* const* end)
    {
        mStart = mCursor = start;
        mInitialEnd = mEnd = end;
    }

    HRESULT QueryInterface(const _GUID&, void** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() { return ++mRefCount; }
    ULONG Release()
    {
        const ULONG count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT Next(ULONG n, I** out, ULONG* fetched)
    {
        ULONG copied = 0;
        for (; copied < n && mCursor < mEnd; ++copied, ++mCursor) {
            I* p = static_cast<I*>(static_cast<IUnknown*>(*mCursor));
            if (p != nullptr)
                p->AddRef();
            out[copied] = p;
        }
        if (fetched != nullptr)
            *fetched = copied;
        return copied == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n)
    {
        ULONG moved = 0;
        for (; moved < n && mCursor < mEnd; ++moved)
            ++mCursor;
        return moved == n ? S_OK : S_FALSE;
    }
    HRESULT Reset()
    {
        mCursor = mStart;
        mEnd = mInitialEnd;
        return S_OK;
    }
    // Not supported by this enumerator.
    HRESULT Clone(IEnum** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return E_NOTIMPL;
    }

    ULONG GetRefCount() const { return mRefCount; }

private:
    void* const* mCursor = nullptr;
    void* const* mEnd = nullptr;
    void* const* mStart = nullptr;
    void* const* mInitialEnd = nullptr;
    ULONG mRefCount = 0;
};

} // namespace utl
