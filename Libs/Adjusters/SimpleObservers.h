#pragma once

// SimpleObservers: a site's list of listeners to whole-site reverts, called in
// the order of attachment. Holds one reference on each listener.

#include "Adjusters/IAdjusterSite.h"
#include "CAF/Client/Actions/CountedObject.h"
#include "util/COMArray.h"

class SimpleObservers : public CAF::CountedObject<ISimpleObservers> {
public:
    SimpleObservers();

    // Attaching an observer twice, or detaching one that is not attached, breaks an invariant.
    HRESULT AttachObserver(ISimpleObserver* observer) override;
    HRESULT DetachObserver(ISimpleObserver* observer) override;
    HRESULT NotifyRevert() override;

private:
    utl::InterfaceArray<ISimpleObserver> mObservers;
};
