/*
 * Forwards each subject operation to the event map the accessor returns, naming this object as the
 * subject; with no map, E_FAIL.
 */
#include "CAF/Client/CAFSubject.h"

namespace CAF {

Subject::~Subject()
{
    // Detaching here keeps the map from holding a subject that no longer exists; with no map there
    // is nothing to detach.
    if (ICAFEventMap* map = CAFEventMapAccessor::Get())
        map->DetachSubject(this);
}

HRESULT Subject::NotifyObservers(std::uint32_t event, void* data)
{
    ICAFEventMap* map = CAFEventMapAccessor::Get();
    return map ? map->Notify(this, event, data) : E_FAIL;
}

HRESULT Subject::AttachObserver(IObserver* observer)
{
    ICAFEventMap* map = CAFEventMapAccessor::Get();
    return map ? map->RegisterObserver(this, observer) : E_FAIL;
}

HRESULT Subject::DetachObserver(IObserver* observer)
{
    ICAFEventMap* map = CAFEventMapAccessor::Get();
    return map ? map->UnregisterObserver(this, observer) : E_FAIL;
}

HRESULT Subject::RegisterEvent(IObserver* observer, std::uint32_t event, std::uint32_t cookie)
{
    // The cookie is passed through unchanged; RegisterAction always gives 0.
    ICAFEventMap* map = CAFEventMapAccessor::Get();
    return map ? map->RegisterEvent(this, observer, event, cookie) : E_FAIL;
}

} // namespace CAF
