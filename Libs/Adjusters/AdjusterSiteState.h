#pragma once

// AdjusterSiteState: a snapshot of a site's values, by adjuster id in ascending
// order. It remembers ids, not adjusters, so it applies to any site that holds
// adjusters with the same ids.

#include "Adjusters/IAdjusterSite.h"
#include "CAF/Client/Actions/CountedObject.h"
#include "CAF/Client/Variant/CAFVariant.h"

#include <map>

class AdjusterSite;

class AdjusterSiteState : public CAF::CountedObject<IAdjusterSiteState> {
public:
    // A value stored under an id already present replaces it.
    void MapValue(unsigned int id, CAF::Variant const& value);
    // Sets each stored value into the site's adjuster of that id, in ascending id order.
    void Apply(AdjusterSite& site) const;

    const std::map<unsigned int, CAF::Variant>& Values() const { return mValues; }

private:
    std::map<unsigned int, CAF::Variant> mValues;
};
