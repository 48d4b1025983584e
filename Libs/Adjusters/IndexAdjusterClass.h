#pragma once

// IndexAdjusterClass: an adjuster class whose discrete adjusters offer the items
// of a framework index as their choices. The adjusters it makes share one list,
// which it fills again, and tells them of, whenever the index changes; an
// adjuster made with its own list is filled once and not kept up to date.

#include "Adjusters/AdjusterClass.h"
#include "Adjusters/DiscreteAdjuster.h"
#include "Adjusters/ObjectStringAdapter.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/Index/CAFIndex.h"
#include "util/DList.h"
#include "util/RefCount.h"

#include <cstdint>
#include <memory>

// A discrete adjuster that its index class can find and tell of list changes.
class DiscreteIndexAdjuster : public ADJ::Discrete, public DListBase::Item {
public:
    DiscreteIndexAdjuster(ADJ::DiscreteData const& data, unsigned int id, unsigned int msgId);
    ~DiscreteIndexAdjuster() override;

    // The choices changed: the set-up event, a report to the site with code 0,
    // then the adjuster's own event.
    void OnListChanged();
};

class IndexAdjusterClass : public IAdjusterClass, public CAFObjectDiags {
public:
    // Attaches to the index, holding a reference on it; owns the adapter.
    IndexAdjusterClass(CAFId id, char const* name, IIndex* index,
                       std::unique_ptr<ObjectStringAdapter> adapter);
    IndexAdjusterClass(const IndexAdjusterClass&) = delete;
    IndexAdjusterClass& operator=(const IndexAdjusterClass&) = delete;
    virtual ~IndexAdjusterClass();

    // IIndexObserver gives the observer face, which counts no references.
    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetName(ICAFString** out) override;
    HRESULT GetId(unsigned int* out) override;
    // With kOwnList the adjuster gets a list of its own, filled now.
    HRESULT CreateAdjuster(AdjusterClassFlags flags, unsigned int id, unsigned int msgId,
                           IAdjuster** out) override;
    HRESULT CreateAdjuster(AdjusterClassFlags flags, IAdjuster** out);

    // Appends a choice for every item of the index.
    void GetData(ADJ::DiscreteData& data);
    // Fills the shared list again and tells every adjuster that shares it.
    void Refresh();

    unsigned int GetSharedCount() const { return mAdjusterList.GetCount(); }

private:
    std::int32_t mRefCount = 0;
    utl::RefCountPtr<ADJ::DiscreteData> mSharedData;
    CAF::String mName;
    std::unique_ptr<ObjectStringAdapter> mAdapter;
    DList<DiscreteIndexAdjuster> mAdjusterList;
    std::uint32_t mId;
    // Last, so that it leaves the index before anything its notifications reach goes.
    CAF::Index<IUnknown> mIndex;
};

// A new class with a count of 0; the adapter (owned) is a NamedObjectStringAdapter when null.
IndexAdjusterClass* CreateIndexAdjusterClass(CAFId id, char const* name, IIndex* index,
                                             ObjectStringAdapter* adapter);
