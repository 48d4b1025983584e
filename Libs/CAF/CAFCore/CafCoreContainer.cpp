/*
 * Implements the master container, which owns an object store and an ordered index over it, and
 * the class object that makes such containers. The ordered index is observed by the container for
 * its whole life. IUnknown and IObjectDataBase both resolve to one face, and every other interface
 * is left to ContainerImpl. The class object builds containers either plain or read from a stream,
 * and hands out only one that read successfully.
 */
#include "CAF/CAFCore/CafCoreContainer.h"

#include "CAF/Client/CAFClassObjectBase.h"

#include <typeinfo>

namespace CAFCore {

COMMasterIndex::COMMasterIndex() : ContainerImpl(mObjectStore, mOrderedIndex), mOrderedIndex(mObjectStore)
{
    // Observing starts after both members exist; the destructor detaches the observer before they
    // go.
    mOrderedIndex.AddObserver(this);
}

COMMasterIndex::~COMMasterIndex()
{
    mOrderedIndex.DetachObserver(this);
}

HRESULT COMMasterIndex::QueryInterface(const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    // IUnknown gets the same face that Identity returns, so identity comparisons agree.
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IObjectDataBase))
        return ContainerImpl::QueryInterface(iid, out);
    *out = static_cast<IObjectDataBase*>(this);
    AddRef();
    return S_OK;
}

ULONG COMMasterIndex::AddRef()
{
    return ContainerImpl::AddRef();
}

ULONG COMMasterIndex::Release()
{
    return ContainerImpl::Release();
}

HRESULT COMMasterIndex::NotifyItemChanged(unsigned int handle, unsigned int code)
{
    // A handle that is not live in the store gives E_FAIL and invalidates nothing.
    if (!mObjectStore.IsLive(handle))
        return E_FAIL;
    mObjectStore.InvalidateItem(handle, code);
    return S_OK;
}

HRESULT COMMasterIndex::GetObjId(unsigned int* classId) const
{
    if (!classId)
        return E_POINTER;
    *classId = kTypeId;
    return S_OK;
}

IContainer* CreateContainer()
{
    return new COMMasterIndex();
}

namespace {

// Containers are made plain or from a stream. One that cannot read its record
// is not handed out: the stream then reports the record as unreadable.
class ContainerClass : public CAFClassObjectBase<IPersistClassObject> {
public:
    ContainerClass() : CAFClassObjectBase(COMMasterIndex::kTypeId, CAF::String(typeid(COMMasterIndex).name()))
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject, &IID_IPersistClassObject});
    }
    HRESULT CreateObject(IUnknown* outer, const _GUID& iid, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Aggregation is refused.
        if (outer)
            return E_FAIL;
        // The new container starts at a count of 0. The COMPtr holds it for the query, so it is
        // deleted at scope end if QueryInterface fails.
        const COMPtr<IContainer> container(CreateContainer());
        return container->QueryInterface(iid, reinterpret_cast<void**>(out));
    }
    HRESULT CreateStreamedObject(std::uint32_t, IBinInStream* stream, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const COMPtr<IContainer> container(CreateContainer());
        COMQPtr<IPersistObject> persist(container);
        // On a read failure the container is released at scope end and *out stays null.
        const HRESULT hr = persist->Read(stream);
        if (FAILED(hr))
            return hr;
        *out = persist.Detach();
        return S_OK;
    }
};

} // namespace

IPersistClassObject* CreateContainerClass()
{
    return new ContainerClass();
}

} // namespace CAFCore
