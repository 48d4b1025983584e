#pragma once

// ADICOM::InterfaceEnum<IEnum, I>: an enumerator (Next, Skip, Reset, Clone)
// over a range of interface slots that it does not copy; it holds a reference
// on the range's owner, which keeps the range alive. Its count is a plain
// integer: an enumerator is used by one thread.

#include "Base/ComBase.h"
#include "CAF/Client/QueryAnswer.h"

#include <new>

namespace ADICOM {

template <class IEnum, class I>
class InterfaceEnum : public IEnum {
public:
    // A new enumerator over [begin, end), handed out with one reference.
    static HRESULT Create(void* const* begin, void* const* end, IEnum** out, IUnknown* owner)
    {
        return Make(begin, end, begin, owner, out);
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CAF::AnswerQuery<IEnum>(this, iid, out, {&IEnum::GetIID()});
    }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override
    {
        const ULONG count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT Next(ULONG count, I** out, ULONG* fetched) override
    {
        if (!out || (count != 1 && !fetched))
            return E_POINTER;
        ULONG copied = 0;
        for (; copied < count && mPos < mEnd; ++copied, ++mPos) {
            I* element = static_cast<I*>(static_cast<IUnknown*>(*mPos));
            if (element)
                element->AddRef();
            out[copied] = element;
        }
        if (fetched)
            *fetched = copied;
        return copied == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        ULONG skipped = 0;
        for (; skipped < count && mPos < mEnd; ++skipped)
            ++mPos;
        return skipped == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        mPos = mBegin;
        return S_OK;
    }
    HRESULT Clone(IEnum** out) override { return Make(mBegin, mEnd, mPos, mOwner, out); }

private:
    static HRESULT Make(void* const* begin, void* const* end, void* const* pos, IUnknown* owner, IEnum** out)
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) InterfaceEnum(begin, end, pos, owner);
        if (!*out)
            return E_OUTOFMEMORY;
        (*out)->AddRef();
        return S_OK;
    }

    InterfaceEnum(void* const* begin, void* const* end, void* const* pos, IUnknown* owner)
        : mBegin(begin), mEnd(end), mPos(pos), mOwner(owner)
    {
        if (mOwner)
            mOwner->AddRef();
    }
    virtual ~InterfaceEnum()
    {
        if (mOwner)
            mOwner->Release();
    }

    void* const* mBegin;
    void* const* mEnd;
    void* const* mPos;
    IUnknown* mOwner;
    ULONG mRefCount = 0;
};

} // namespace ADICOM
