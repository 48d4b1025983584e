#pragma once

// A second, sorted view over a master container's store: the master's items in
// the order of a comparator (store order until SetOrder). It holds a reference
// to the object that owns the store, so the store outlives the view.

#include "CAF/CAFCore/CafCoreContainerImpl.h"
#include "CAF/CAFCore/CafCoreSortedIndex.h"

namespace CAFCore {

class COMSortedIndex : public ContainerImpl {
public:
    COMSortedIndex(IUnknown* storeOwner, ObjectStore& store);

    // Re-sorts the view with one revert pair.
    HRESULT SetOrder(IIndexItemCompare* compare) override;

protected:
    ~COMSortedIndex() override;
    IUnknown* StoreOwner() override { return mStoreOwner; }

private:
    COMPtr<IUnknown> mStoreOwner;
    SortedIndex mSortedIndex;
};

} // namespace CAFCore
