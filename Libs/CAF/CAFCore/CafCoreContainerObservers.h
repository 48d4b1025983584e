#pragma once

// The index observers of a container: told of each added, removed and changed
// item and of each revert, in the order they were attached.

#include "CAF/Client/Index/CAFArray.h"
#include "CAF/Client/Index/CAFObserverList.h"

namespace CAFCore {

class ContainerObservers {
public:
    explicit ContainerObservers(unsigned int room = 32) : mObservers(room) {}

    HRESULT AttachObserver(IIndexObserver* observer) { return mObservers.Attach(observer); }
    // E_FAIL for an observer that is not attached.
    HRESULT DetachObserver(IIndexObserver* observer) { return mObservers.Detach(observer); }
    void DetachAll() { mObservers.Clear(); }

    void NotifyOnAdd(IIndex* index, unsigned int pos, IUnknown* item);
    void NotifyOnDetach(IIndex* index, unsigned int pos, IUnknown* item);
    void NotifyOnRevert(IIndex* index);
    void NotifyOnItemInvalid(IIndex* index, unsigned int pos, unsigned int code);

private:
    CAF::ObserverList<IIndexObserver> mObservers;
};

} // namespace CAFCore
