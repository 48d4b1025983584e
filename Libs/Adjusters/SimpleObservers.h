#pragma once

// SimpleObservers: a site's list of listeners to whole-site reverts, called in
// the order of attachment. Holds one reference on each listener.

#include "Adjusters/IAdjusterSite.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "util/COMArray.h"

#include <cstdint>

class SimpleObservers : public ISimpleObservers, public CAFObjectDiags {
public:
    SimpleObservers();
    SimpleObservers(const SimpleObservers&) = delete;
    SimpleObservers& operator=(const SimpleObservers&) = delete;
    virtual ~SimpleObservers();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Attaching an observer twice, or detaching one that is not attached, breaks an invariant.
    HRESULT AttachObserver(ISimpleObserver* observer) override;
    HRESULT DetachObserver(ISimpleObserver* observer) override;
    HRESULT NotifyRevert() override;

private:
    std::int32_t mRefCount = 0;
    utl::InterfaceArray<ISimpleObserver> mObservers;
};
