/*
 * A locked observer list that forwards every event to each attached observer. RegisterEvent
 * accepts any request and does nothing, as no event filtering exists.
 */
#include "CAF/CAFCore/CafCoreBroadCastSubject.h"

namespace CAFCore {

HRESULT BroadCastSubject::NotifyObservers(std::uint32_t event, void* data)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The count is read again on each pass, so an observer attached from within a notification on
    // this thread is told in the same round.
    for (unsigned int i = 0; i < mObservers.GetCount(); ++i)
        mObservers[i]->Notify(this, event, kBroadcastCookie, data);
    return S_OK;
}

HRESULT BroadCastSubject::AttachObserver(IObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!observer || mObservers.Find(observer) != utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    mObservers.Add(observer);
    return S_OK;
}

HRESULT BroadCastSubject::DetachObserver(IObserver* observer)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const unsigned int pos = mObservers.Find(observer);
    if (!observer || pos == utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    mObservers.Detach(pos);
    return S_OK;
}

HRESULT BroadCastSubject::RegisterEvent(IObserver*, std::uint32_t, std::uint32_t)
{
    return S_OK;
}

} // namespace CAFCore
