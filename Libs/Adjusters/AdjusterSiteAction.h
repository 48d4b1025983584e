#pragma once

// AdjusterSiteAction: swaps a site between two snapshots, the one after a
// change (Do) and the one before it (UnDo). Holds one reference on each.

#include "Adjusters/IAdjusterSite.h"
#include "CAF/Client/Actions/CAFAction.h"
#include "util/COMPtr.h"

class AdjusterSiteAction : public CAF::Action {
public:
    AdjusterSiteAction(CAF::String const& description, IAdjusterSite* site, IAdjusterSiteState* before,
                       IAdjusterSiteState* after);
    ~AdjusterSiteAction() override;

    bool Do() override;
    bool UnDo() override;

private:
    COMPtr<IAdjusterSiteState> mBefore;
    COMPtr<IAdjusterSiteState> mAfter;
    COMPtr<IAdjusterSite> mSite;
};
