#pragma once

// CAF::Subject makes an object a subject: its ISubject operations go to the
// framework's event map with the object as the subject, and it leaves the map
// when it goes. The object supplies QueryInterface, AddRef and Release.

#include "CAF/Client/COMClassObjectAccessor.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/Client/IEventMap.h"

using CAFEventMapAccessor = COMClassObjectAccessor<ICAFEventMap, &CLSID_CAFFrameWork>;

namespace CAF {

class Subject : public ISubject {
public:
    Subject() = default;
    // A copy is a new subject: nobody observes it yet.
    Subject(const Subject&) : ISubject() {}
    Subject& operator=(const Subject&) { return *this; }
    virtual ~Subject();

    // Each returns the event map's result, or E_FAIL once the framework is gone.
    HRESULT NotifyObservers(std::uint32_t event, void* data) override;
    HRESULT AttachObserver(IObserver* observer) override;
    HRESULT DetachObserver(IObserver* observer) override;
    HRESULT RegisterEvent(IObserver* observer, std::uint32_t event, std::uint32_t cookie) override;
};

} // namespace CAF
