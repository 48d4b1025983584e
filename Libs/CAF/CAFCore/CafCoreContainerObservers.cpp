/*
 * Forwards each index event to every attached index observer through the list's ForEach, passing
 * the index, position and item or code unchanged. The four notifiers differ only in the observer
 * method they call.
 */
#include "CAF/CAFCore/CafCoreContainerObservers.h"

namespace CAFCore {

void ContainerObservers::NotifyOnAdd(IIndex* index, unsigned int pos, IUnknown* item)
{
    mObservers.ForEach([&](IIndexObserver* o) { o->OnAddItem(index, pos, item); });
}

void ContainerObservers::NotifyOnDetach(IIndex* index, unsigned int pos, IUnknown* item)
{
    mObservers.ForEach([&](IIndexObserver* o) { o->OnDelItem(index, pos, item); });
}

void ContainerObservers::NotifyOnRevert(IIndex* index)
{
    mObservers.ForEach([&](IIndexObserver* o) { o->OnRevert(index); });
}

void ContainerObservers::NotifyOnItemInvalid(IIndex* index, unsigned int pos, unsigned int code)
{
    mObservers.ForEach([&](IIndexObserver* o) { o->OnItemInvalid(index, pos, code); });
}

} // namespace CAFCore
