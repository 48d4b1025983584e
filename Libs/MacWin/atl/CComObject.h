#pragma once

// A standalone reference-counted object around T (a CComObjectRootEx with an
// interface map): created with count 0, deleted when Release reaches 0.

#include "Base/ComBase.h"

#include <new>
#include <utility>

namespace ATL {

template <class T>
class CComObject : public T {
public:
    template <class... Args>
    explicit CComObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    virtual ~CComObject() = default;

    // A new object with count 0; E_OUTOFMEMORY when it cannot be allocated.
    static HRESULT CreateInstance(CComObject** out)
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) CComObject();
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return this->_InternalQueryInterface(iid, out);
    }
    ULONG AddRef() override { return static_cast<ULONG>(this->InternalAddRef()); }
    ULONG Release() override
    {
        const ULONG count = static_cast<ULONG>(this->InternalRelease());
        if (count == 0)
            delete this;
        return count;
    }
};

} // namespace ATL
