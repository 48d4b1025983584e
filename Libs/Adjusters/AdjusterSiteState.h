#pragma once

// AdjusterSiteState: a snapshot of a site's values, by adjuster id in ascending
// order. It remembers ids, not adjusters, so it applies to any site that holds
// adjusters with the same ids.

#include "Adjusters/IAdjusterSite.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/CAFVariant.h"

#include <cstdint>
#include <map>

class AdjusterSite;

class AdjusterSiteState : public IAdjusterSiteState, public CAFObjectDiags {
public:
    AdjusterSiteState();
    AdjusterSiteState(const AdjusterSiteState&) = delete;
    AdjusterSiteState& operator=(const AdjusterSiteState&) = delete;
    virtual ~AdjusterSiteState();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // A value stored under an id already present replaces it.
    void MapValue(unsigned int id, CAF::Variant const& value);
    // Sets each stored value into the site's adjuster of that id, in ascending id order.
    void Apply(AdjusterSite& site) const;

    const std::map<unsigned int, CAF::Variant>& Values() const { return mValues; }

private:
    std::int32_t mRefCount = 0;
    std::map<unsigned int, CAF::Variant> mValues;
};
