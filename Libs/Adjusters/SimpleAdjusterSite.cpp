/*
 * A stand-alone adjuster site that answers only for IUnknown and its site interface, and deletes
 * itself when its last reference goes.
 */
#include "Adjusters/SimpleAdjusterSite.h"

SimpleAdjusterSite::SimpleAdjusterSite()
{
    CAFObjectDiags::Init();
}

SimpleAdjusterSite::~SimpleAdjusterSite() = default;

// Both known ids give the same pointer, with a reference added for the caller; any other id clears
// the out pointer.
HRESULT SimpleAdjusterSite::QueryInterface(const IID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAdjusterSite) {
        AddRef();
        *out = static_cast<IAdjusterSite*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG SimpleAdjusterSite::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG SimpleAdjusterSite::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}
