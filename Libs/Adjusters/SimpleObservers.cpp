#include "Adjusters/SimpleObservers.h"

#include "Base/Assert.h"

SimpleObservers::SimpleObservers() : mObservers(32)
{
    CAFObjectDiags::Init();
}

SimpleObservers::~SimpleObservers() = default;

HRESULT SimpleObservers::QueryInterface(const IID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISimpleObservers) {
        AddRef();
        *out = static_cast<ISimpleObservers*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG SimpleObservers::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG SimpleObservers::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT SimpleObservers::AttachObserver(ISimpleObserver* observer)
{
    KS_ASSERT_TEXT(mObservers.Find(observer) == utl::VoidPtrArray::kNotFound,
                   "mObservers.Find(observer) == (2147483647 *2U +1U)");
    mObservers.Add(observer);
    return S_OK;
}

HRESULT SimpleObservers::DetachObserver(ISimpleObserver* observer)
{
    KS_ASSERT_TEXT(mObservers.Find(observer) != utl::VoidPtrArray::kNotFound,
                   "mObservers.Find(observer) != (2147483647 *2U +1U)");
    mObservers.Detach(observer);
    return S_OK;
}

HRESULT SimpleObservers::NotifyRevert()
{
    // Over a counted copy: an observer may detach itself while it is told.
    const utl::InterfaceArray<ISimpleObserver> observers(mObservers);
    for (ISimpleObserver* observer : observers)
        observer->OnRevert();
    return S_OK;
}
