/*
 * Builds a sorted view of another container's store, watches its own SortedIndex from construction
 * to destruction, and passes each new comparator straight to that index.
 */
#include "CAF/CAFCore/CafCoreComSortedIndex.h"

namespace CAFCore {

COMSortedIndex::COMSortedIndex(IUnknown* storeOwner, ObjectStore& store)
    : ContainerImpl(store, mSortedIndex), mStoreOwner(storeOwner), mSortedIndex(store)
{
    mSortedIndex.AddObserver(this);
}

COMSortedIndex::~COMSortedIndex()
{
    mSortedIndex.DetachObserver(this);
}

HRESULT COMSortedIndex::SetOrder(IIndexItemCompare* compare)
{
    mSortedIndex.SetCompare(compare);
    return S_OK;
}

} // namespace CAFCore
