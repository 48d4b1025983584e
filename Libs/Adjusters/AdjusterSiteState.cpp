#include "Adjusters/AdjusterSiteState.h"

#include "Adjusters/AdjusterSite.h"
#include "Base/Assert.h"
#include "util/COMPtr.h"

AdjusterSiteState::AdjusterSiteState()
{
    CAFObjectDiags::Init();
}

AdjusterSiteState::~AdjusterSiteState() = default;

HRESULT AdjusterSiteState::QueryInterface(const IID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAdjusterSiteState) {
        AddRef();
        *out = static_cast<IAdjusterSiteState*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG AdjusterSiteState::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG AdjusterSiteState::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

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
