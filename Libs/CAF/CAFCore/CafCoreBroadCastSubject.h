#pragma once

// CAFCore::BroadCastSubject: the framework's debug event subject. Unlike the
// event map's subjects it keeps its own observer list, and every observer
// receives every event (cookie 0xFFFFFFFF). Diagnosable objects announce
// themselves on any thread, so the list is locked; the lock is recursive
// because an observer may announce objects while it is told of one.

#include "CAF/Client/IEventMap.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"
#include "util/COMArray.h"

#include <cstdint>
#include <mutex>

namespace CAFCore {

class BroadCastSubject : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public ISubject {
public:
    static constexpr std::uint32_t kBroadcastCookie = 0xFFFFFFFFu;

    BroadCastSubject() : mObservers(32, 0, 0, true, true) {}
    virtual ~BroadCastSubject() = default;

    BEGIN_COM_MAP(BroadCastSubject)
    COM_INTERFACE_ENTRY(ISubject)
    END_COM_MAP()

    HRESULT NotifyObservers(std::uint32_t event, void* data) override;
    // E_FAIL for an observer that is already attached.
    HRESULT AttachObserver(IObserver* observer) override;
    // E_FAIL for an observer that is not attached.
    HRESULT DetachObserver(IObserver* observer) override;
    HRESULT RegisterEvent(IObserver* observer, std::uint32_t event, std::uint32_t cookie) override;

private:
    utl::InterfaceArray<IObserver> mObservers;
    std::recursive_mutex mMutex;
};

} // namespace CAFCore
