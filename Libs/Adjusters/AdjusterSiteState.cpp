/*
 * Stores adjuster values by id and writes them back through the site's GetAdjuster, so adjusters
 * of child sites are reached as well.
 */
#include "Adjusters/AdjusterSiteState.h"

#include "Adjusters/AdjusterSite.h"
#include "Base/Assert.h"
#include "util/COMPtr.h"

void AdjusterSiteState::MapValue(unsigned int id, CAF::Variant const& value)
{
    mValues.insert_or_assign(id, value);
}

void AdjusterSiteState::Apply(AdjusterSite& site) const
{
    for (const auto& [id, value] : mValues) {
        COMPtr<IAdjuster> found;
        site.GetAdjuster(id, found.Receive());
        Adjuster* adj = dynamic_cast<Adjuster*>(found.Get());
        KS_ASSERT(adj);
        adj->SetValue(value);
    }
}
