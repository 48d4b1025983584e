/*
 * Moves a site between its after and before snapshots through SetState; Do and UnDo ignore its
 * result and always return true.
 */
#include "Adjusters/AdjusterSiteAction.h"

AdjusterSiteAction::AdjusterSiteAction(CAF::String const& description, IAdjusterSite* site,
                                       IAdjusterSiteState* before, IAdjusterSiteState* after)
    : CAF::Action(description), mBefore(before), mAfter(after), mSite(site)
{
}

AdjusterSiteAction::~AdjusterSiteAction() = default;

bool AdjusterSiteAction::Do()
{
    mSite->SetState(mAfter.Get());
    return true;
}

bool AdjusterSiteAction::UnDo()
{
    mSite->SetState(mBefore.Get());
    return true;
}
