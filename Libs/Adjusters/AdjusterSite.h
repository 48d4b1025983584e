#pragma once

// AdjusterSite: the owner of a group of adjusters. It finds them by id, its own
// before those of its child sites; takes and restores snapshots of all values;
// and is told of every change. It never deletes its adjusters (their owners do,
// usually as members of the same object) and holds no reference on them; it
// holds one on each child site. The IUnknown operations are each concrete
// site's own: adjusters that count through their site rely on them.

#include "Adjusters/Adjuster.h"
#include "Adjusters/IAdjusterSite.h"
#include "CAF/Client/Variant/CAFVariant.h"
#include "util/COMArray.h"
#include "util/IndirectArray.h"

class AdjusterSiteState;
class SimpleObservers;

class AdjusterSite : public IAdjusterSite {
public:
    AdjusterSite();
    // A copy is an empty site: neither adjusters nor child sites are copied.
    AdjusterSite(const AdjusterSite&);
    AdjusterSite& operator=(const AdjusterSite&) = delete;
    virtual ~AdjusterSite();

    void AddAdjuster(Adjuster* adj);
    // The interface must belong to an Adjuster.
    void AddIAdjuster(IAdjuster* adj);
    void AddChildSite(IUnknown* site);
    void RemoveChildSite(IUnknown* site);

    // The first own adjuster with the id, without a reference; child sites are not searched.
    Adjuster* GetAdjusterWithId(unsigned int id) const;
    // By id among the own adjusters only; false, and the variant untouched, when there is none.
    bool SetValue(unsigned int id, CAF::Variant const& value);
    bool GetValue(unsigned int id, CAF::Variant& value) const;

    // ---- IAdjusterSite
    HRESULT GetAdjuster(unsigned int id, IAdjuster** out) override;
    HRESULT GetEnum(IEnumIAdjuster** out) override;
    ISimpleObservers* GetObservers() override;
    HRESULT GetState(IAdjusterSiteState** out) override;
    HRESULT SetState(IAdjusterSiteState* state) override;
    HRESULT SetValue(unsigned int id, CAFVariantRep const* value) override;
    HRESULT GetValue(unsigned int id, CAFVariantRep* out) override;

    // The description of an adjuster's undo action: "Modify param " and its name.
    virtual CAF::String GetModifyDescription(Adjuster* adj);
    // Told of every change of an own adjuster while its notify flag is set.
    virtual void OnAdjusterChange(Adjuster* adj, Adjuster::NotifyCode code);

    // Stores every value of this site and then of its children into the snapshot.
    void GetSiteState(AdjusterSiteState& state) const;
    unsigned int GetAdjusterCount() const { return mAdjusters.Count(); }

private:
    utl::IndirectArray<Adjuster> mAdjusters;
    utl::InterfaceArray<IAdjusterSite> mChildSites;
    SimpleObservers* mSimpleObservers;
};
