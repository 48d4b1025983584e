#pragma once

// The master container (class 0x8000001D): it owns an object store and an
// ordered index over it and is the persistable container object proper.
// Sorted views of it come from CreateSortedIndex.

#include "CAF/CAFCore/CafCoreContainerImpl.h"
#include "CAF/Client/IObjectFactory.h"

namespace CAFCore {

class COMMasterIndex : public IObjectDataBase, public ContainerImpl {
public:
    static constexpr std::uint32_t kTypeId = 0x8000001Du;

    COMMasterIndex();

    // Its identity is the IObjectDataBase face.
    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Every index of the store reports the item at the slot as invalid.
    HRESULT NotifyItemChanged(unsigned int handle, unsigned int code) override;

    HRESULT GetObjId(unsigned int* classId) const override;
    IUnknown* Identity() override { return static_cast<IObjectDataBase*>(this); }
    OrderedIndex& GetOrderedIndex() override { return mOrderedIndex; }
    OrderedIndex const& GetOrderedIndex() const override { return mOrderedIndex; }

protected:
    ~COMMasterIndex() override;

private:
    ObjectStore mObjectStore;
    OrderedIndex mOrderedIndex;
};

// A new master container as its container interface, without a reference.
IContainer* CreateContainer();

// A new class object for containers, reference count 0.
IPersistClassObject* CreateContainerClass();

} // namespace CAFCore
