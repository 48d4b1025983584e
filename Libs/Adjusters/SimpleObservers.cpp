/*
 * Attach and detach keep the listener list and assert that no listener is in it twice;
 * NotifyRevert calls OnRevert on each listener listed when it starts.
 */
#include "Adjusters/SimpleObservers.h"

#include "Base/Assert.h"

SimpleObservers::SimpleObservers() : mObservers(32)
{
}

HRESULT SimpleObservers::AttachObserver(ISimpleObserver* observer)
{
    // The check runs in every build, so a duplicate stops the program instead of being told twice.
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
