#pragma once

// AdjusterAction<T, V>: the undoable change of one adjuster from an old to a new
// value. It finds the adjuster again by id in the site it had when the action
// was made, so the action stays valid after the adjuster was replaced by another
// with the same id; without a site it uses the adjuster it was made from. It
// holds no reference on either. T supplies SetByAction(V), which brings the value
// into its current range and notifies as the type's actions do.

#include "Adjusters/Adjuster.h"
#include "Adjusters/AdjusterSite.h"
#include "Base/Assert.h"
#include "CAF/Client/Actions/CAFAction.h"

template <class T, class V>
class AdjusterAction : public CAF::Action {
public:
    AdjusterAction(Adjuster* adj, V oldValue, V newValue)
        : CAF::Action(Describe(adj)), mOld(oldValue), mNew(newValue), mSite(adj->GetSite()),
          mId(adj->GetId()), mAdjuster(adj)
    {
    }

    bool Do() override
    {
        Find().SetByAction(mNew);
        return true;
    }
    bool UnDo() override
    {
        Find().SetByAction(mOld);
        return true;
    }

    V const& OldValue() const { return mOld; }
    V const& NewValue() const { return mNew; }

private:
    static CAF::String Describe(Adjuster* adj)
    {
        AdjusterSite* site = adj->GetSite();
        return site != nullptr ? site->GetModifyDescription(adj) : CAF::String();
    }

    T& Find() const
    {
        T* adj = dynamic_cast<T*>(mSite != nullptr ? mSite->GetAdjusterWithId(mId) : mAdjuster);
        KS_ASSERT(adj);
        return *adj;
    }

    V mOld;
    V mNew;
    AdjusterSite* mSite;
    unsigned int mId;
    Adjuster* mAdjuster;
};
