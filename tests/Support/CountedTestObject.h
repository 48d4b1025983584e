#pragma once

// The IUnknown of a heap test object with one interface I: it answers
// IID_IUnknown and I's id, counts its references and deletes itself at 0.

#include "util/COMPtr.h"

namespace ks::test {

template <class I>
class CountedTestObject : public I {
public:
    virtual ~CountedTestObject() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == InterfaceId<I>::Get()) {
            AddRef();
            *out = static_cast<I*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override
    {
        const ULONG count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    ULONG RefCount() const { return mRefCount; }

private:
    ULONG mRefCount = 0;
};

} // namespace ks::test
