/*
 * Keeps a site's adjusters and its child sites, and answers lookups, value reads and writes,
 * enumeration and snapshots over them. Lookups by id scan the site's own adjusters in insertion
 * order; GetAdjuster falls back to the child sites, each of which searches the same way, so the
 * search runs depth-first. GetState fills an AdjusterSiteState from this site and then from its
 * children; SetState hands a snapshot back, and the snapshot finds its adjusters through
 * GetAdjuster. The observers object is created in the constructor and released in the destructor.
 */
#include "Adjusters/AdjusterSite.h"

#include "Adjusters/AdjusterSiteState.h"
#include "Adjusters/SimpleObservers.h"
#include "Base/Assert.h"
#include "CAF/Client/InterfaceEnum.h"
#include "util/COMPtr.h"

namespace {

using AdjusterEnum = ADICOM::InterfaceEnum<IEnumIAdjuster, IAdjuster>;

// A null object, or one without IAdjusterSite, leaves the pointer empty and trips the assertion.
COMPtr<IAdjusterSite> QuerySite(IUnknown* object)
{
    COMPtr<IAdjusterSite> site;
    if (object != nullptr)
        object->QueryInterface(IID_IAdjusterSite, site.ReceiveVoid());
    KS_ASSERT(site.IsValid());
    return site;
}

} // namespace

AdjusterSite::AdjusterSite()
    : mAdjusters(16, 0, 8, false, false), mChildSites(32), mSimpleObservers(new SimpleObservers)
{
    // Balanced by the Release in the destructor.
    mSimpleObservers->AddRef();
}

// Delegating gives the copy its own SimpleObservers, so each destructor releases a different
// object.
AdjusterSite::AdjusterSite(const AdjusterSite&) : AdjusterSite()
{
}

AdjusterSite::~AdjusterSite()
{
    mSimpleObservers->Release();
}

void AdjusterSite::AddAdjuster(Adjuster* adj)
{
    KS_ASSERT(adj);
    mAdjusters.Add(adj);
    adj->SetSite(this);
}

void AdjusterSite::AddIAdjuster(IAdjuster* iadj)
{
    // The cast yields null for an IAdjuster that is not an Adjuster, which the assertion catches.
    Adjuster* adjuster = dynamic_cast<Adjuster*>(iadj);
    KS_ASSERT(adjuster);
    AddAdjuster(adjuster);
}

void AdjusterSite::AddChildSite(IUnknown* object)
{
    COMPtr<IAdjusterSite> site = QuerySite(object);
    mChildSites.Add(site.Get());
}

void AdjusterSite::RemoveChildSite(IUnknown* object)
{
    COMPtr<IAdjusterSite> site = QuerySite(object);
    mChildSites.Detach(site.Get());
}

Adjuster* AdjusterSite::GetAdjusterWithId(unsigned int id) const
{
    // The first match wins, so a later adjuster with a repeated id is never found here.
    for (unsigned int i = 0; i < mAdjusters.Count(); ++i)
        if (mAdjusters[i]->GetId() == id)
            return mAdjusters[i];
    return nullptr;
}

bool AdjusterSite::SetValue(unsigned int id, CAF::Variant const& value)
{
    // A Variant is passed as its CAFVariantRep base; true only when an own adjuster has the id
    // (S_OK).
    return SetValue(id, static_cast<CAFVariantRep const*>(&value)) == S_OK;
}

bool AdjusterSite::GetValue(unsigned int id, CAF::Variant& value) const
{
    Adjuster* adj = GetAdjusterWithId(id);
    if (adj == nullptr)
        return false;
    adj->GetValue(static_cast<CAFVariantRep*>(&value));
    return true;
}

// ---- IAdjusterSite

HRESULT AdjusterSite::GetAdjuster(unsigned int id, IAdjuster** out)
{
    *out = nullptr;
    if (Adjuster* adj = GetAdjusterWithId(id)) {
        // The caller gets an added reference on the adjuster.
        adj->AddRef();
        *out = adj;
        return S_OK;
    }
    // Children are asked in the order they were added, and the first one that fills *out ends the
    // search. S_OK is returned even when nothing is found, so callers must test *out.
    for (IAdjusterSite* child : mChildSites) {
        child->GetAdjuster(id, out);
        if (*out != nullptr)
            break;
    }
    return S_OK;
}

HRESULT AdjusterSite::GetEnum(IEnumIAdjuster** out)
{
    void* const* begin = mAdjusters.Data();
    // Only this site's own adjusters are listed, not those of its children.
    return AdjusterEnum::Create(begin, begin + mAdjusters.Count(), out, this);
}

ISimpleObservers* AdjusterSite::GetObservers()
{
    // No reference is added on the returned observers.
    return mSimpleObservers;
}

HRESULT AdjusterSite::GetState(IAdjusterSiteState** out)
{
    AdjusterSiteState* state = new AdjusterSiteState;
    GetSiteState(*state);
    state->AddRef();
    *out = state;
    return S_OK;
}

HRESULT AdjusterSite::SetState(IAdjusterSiteState* state)
{
    AdjusterSiteState* snapshot = dynamic_cast<AdjusterSiteState*>(state);
    KS_ASSERT(snapshot);
    // Apply looks ids up through GetAdjuster, so adjusters of child sites are restored too.
    snapshot->Apply(*this);
    return S_OK;
}

HRESULT AdjusterSite::SetValue(unsigned int id, CAFVariantRep const* value)
{
    Adjuster* adj = GetAdjusterWithId(id);
    // Children are not searched here, unlike GetAdjuster.
    if (adj == nullptr)
        return S_FALSE;
    adj->SetValue(value);
    return S_OK;
}

HRESULT AdjusterSite::GetValue(unsigned int id, CAFVariantRep* out)
{
    Adjuster* adj = GetAdjusterWithId(id);
    if (adj == nullptr)
        return S_FALSE;
    adj->GetValue(out);
    return S_OK;
}

CAF::String AdjusterSite::GetModifyDescription(Adjuster* adj)
{
    // For an adjuster named "Gain" this gives "Modify param Gain".
    CAF::String text("Modify param ");
    text += adj->GetName();
    return text;
}

void AdjusterSite::OnAdjusterChange(Adjuster*, Adjuster::NotifyCode)
{
}

void AdjusterSite::GetSiteState(AdjusterSiteState& state) const
{
    // Own values are stored first, then the children's. Because MapValue replaces, a child
    // adjuster that repeats a parent's id overwrites the parent's value in the snapshot.
    for (unsigned int i = 0; i < mAdjusters.Count(); ++i) {
        const Adjuster& adj = *mAdjusters[i];
        state.MapValue(mAdjusters[i]->GetId(), adj.GetValue());
    }
    for (IAdjusterSite* child : mChildSites) {
        // Every child site must be an AdjusterSite; the assertion catches any other kind.
        const AdjusterSite* child_site = dynamic_cast<const AdjusterSite*>(child);
        KS_ASSERT(child_site);
        child_site->GetSiteState(state);
    }
}
