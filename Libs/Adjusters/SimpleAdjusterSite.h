#pragma once

// SimpleAdjusterSite: a stand-alone adjuster site with its own reference count,
// deleted when the count drops to 0.

#include "Adjusters/AdjusterSite.h"
#include "CAF/Client/CAFObjectDiags.h"

#include <cstdint>

class SimpleAdjusterSite : public AdjusterSite, public CAFObjectDiags {
public:
    SimpleAdjusterSite();
    virtual ~SimpleAdjusterSite();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

private:
    std::int32_t mRefCount = 0;
};
