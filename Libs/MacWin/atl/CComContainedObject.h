#pragma once

// The inner object of an aggregate: T answers its own interfaces, but every
// QueryInterface, AddRef and Release reached through them goes to the outer object.

#include "Base/ComBase.h"

#include <utility>

namespace ATL {

template <class T>
class CComContainedObject : public T {
public:
    template <class... Args>
    explicit CComContainedObject(IUnknown* outer, Args&&... args) : T(std::forward<Args>(args)...)
    {
        this->m_pOuterUnknown = outer;
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return this->OuterQueryInterface(iid, out);
    }
    ULONG AddRef() override { return this->OuterAddRef(); }
    ULONG Release() override { return this->OuterRelease(); }
};

} // namespace ATL
