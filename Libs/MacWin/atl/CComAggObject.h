#pragma once

// An aggregate: owns the reference count and the identity (IUnknown) of an
// inner T that lives inside an outer object. Other interfaces come from T's
// interface map, and their IUnknown operations go to the outer object.

#include "Base/ComBase.h"
#include "MacWin/atl/CComContainedObject.h"
#include "MacWin/atl/CComObjectRootEx.h"

#include <cstdint>
#include <utility>

namespace ATL {

template <class T>
class CComAggObject : public IUnknown, public CComObjectRootEx<typename T::_ThreadModel> {
public:
    template <class... Args>
    explicit CComAggObject(IUnknown* outer, Args&&... args) : m_contained(outer, std::forward<Args>(args)...)
    {
    }
    // Reference pairs taken while the inner object goes must not delete us twice.
    virtual ~CComAggObject() { this->m_dwRef = kDestroyingCount; }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, out);
    }
    ULONG AddRef() override { return static_cast<ULONG>(this->InternalAddRef()); }
    ULONG Release() override
    {
        const ULONG count = static_cast<ULONG>(this->InternalRelease());
        if (count == 0)
            delete this;
        return count;
    }

    CComContainedObject<T> m_contained;

private:
    static constexpr std::int32_t kDestroyingCount = -(0x7FFFFFFF / 2);
};

} // namespace ATL
