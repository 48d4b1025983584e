/*
 * Implements the index adjuster class. Through mIndex it watches a framework index. On every add,
 * delete, revert or item-invalid event it rebuilds the shared list of choices from the index's
 * items, using the adapter, and tells each shared adjuster. CreateAdjuster hands out adjusters
 * either on that shared list, recorded in mAdjusterList, or on a private list filled once. The
 * class counts its own references and deletes itself on the last Release.
 */
#include "Adjusters/IndexAdjusterClass.h"

#include "CAF/Client/QueryAnswer.h"
#include "util/COMPtr.h"

// ---- the adjusters

DiscreteIndexAdjuster::DiscreteIndexAdjuster(ADJ::DiscreteData const& data, unsigned int id,
                                             unsigned int msgId)
    : ADJ::Discrete(kLifeTimeOwn, data, id, msgId, false)
{
}

DiscreteIndexAdjuster::~DiscreteIndexAdjuster() = default;

// The selection index is left as it is; if the list became shorter, it may now read as no
// selection.
void DiscreteIndexAdjuster::OnListChanged()
{
    NotifyObserversOf(kSetupEvent);
    ReportToSite(false);
    NotifyObserversOf(GetMsgId());
}

// ---- the class

IndexAdjusterClass::IndexAdjusterClass(CAFId id, char const* name, IIndex* index,
                                       std::unique_ptr<ObjectStringAdapter> adapter)
    : mSharedData(new ADJ::DiscreteData), mName(name), mAdapter(std::move(adapter)), mAdjusterList(false),
      mId(id), mIndex(index)
{
    CAFObjectDiags::Init();
    // Every index notification leads to a full Refresh; the ids and positions they pass are
    // ignored.
    const auto refresh = [this](unsigned int, IUnknown*) { Refresh(); };
    mIndex.SetOnAddItem(refresh);
    mIndex.SetOnDelItem(refresh);
    mIndex.SetOnRevert([this] { Refresh(); });
    mIndex.SetOnItemInvalid([this](unsigned int, unsigned int) { Refresh(); });
}

IndexAdjusterClass::~IndexAdjusterClass()
{
    mAdjusterList.Flush();
}

HRESULT IndexAdjusterClass::QueryInterface(const IID& iid, void** out)
{
    if (iid == IID_IIndexObserver)
        return CAF::HandOut(static_cast<IIndexObserver*>(&mIndex), true, out);
    return CAF::AnswerQuery(static_cast<IAdjusterClass*>(this), iid, out, {&IID_IAdjusterClass});
}

ULONG IndexAdjusterClass::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG IndexAdjusterClass::Release()
{
    // The decrement and the test use one result, so only the call that brings the count to 0
    // deletes the object.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT IndexAdjusterClass::GetName(ICAFString** out)
{
    mName.GetADIStringI(out);
    return S_OK;
}

HRESULT IndexAdjusterClass::GetId(unsigned int* out)
{
    *out = mId;
    return S_OK;
}

HRESULT IndexAdjusterClass::CreateAdjuster(AdjusterClassFlags flags, unsigned int id, unsigned int msgId,
                                           IAdjuster** out)
{
    DiscreteIndexAdjuster* adj = nullptr;
    if ((flags & kOwnList) != 0) {
        ADJ::DiscreteData* own = new ADJ::DiscreteData;
        // The list is filled before the adjuster takes its reference on it, so the adjuster starts
        // with the index's current items.
        GetData(*own);
        adj = new DiscreteIndexAdjuster(*own, id, msgId);
    } else {
        adj = new DiscreteIndexAdjuster(*mSharedData, id, msgId);
        // Only adjusters on the shared list join mAdjusterList, the list Refresh walks.
        mAdjusterList.Append(adj);
    }
    // The caller receives the one reference taken here.
    adj->AddRef();
    *out = adj;
    return S_OK;
}

HRESULT IndexAdjusterClass::CreateAdjuster(AdjusterClassFlags flags, IAdjuster** out)
{
    return CreateAdjuster(flags, 0, 0, out);
}

void IndexAdjusterClass::GetData(ADJ::DiscreteData& data)
{
    const unsigned int count = mIndex.GetCount();
    for (unsigned int position = 0; position < count; ++position) {
        const COMPtr<IUnknown> item = mIndex.GetItem(position);
        const int at = static_cast<int>(position);
        // Each item is read once and given to the adapter for both the text and the value of its
        // entry. If values repeat, lookups by value find the first.
        data.AddItem(mAdapter->GetText(at, item.Get()), mAdapter->GetData(at, item.Get()));
    }
}

void IndexAdjusterClass::Refresh()
{
    // The same DiscreteData object is cleared and refilled in place, so every shared adjuster sees
    // the new entries without being pointed at a new list.
    mSharedData->Clear();
    GetData(*mSharedData);
    // forEach tolerates an adjuster that an observer destroys while it is told.
    mAdjusterList.forEach([](DiscreteIndexAdjuster* adj) {
        adj->OnListChanged();
        return 0;
    });
}

IndexAdjusterClass* CreateIndexAdjusterClass(CAFId id, char const* name, IIndex* index,
                                             ObjectStringAdapter* adapter)
{
    std::unique_ptr<ObjectStringAdapter> owned(adapter);
    if (!owned)
        owned = std::make_unique<NamedObjectStringAdapter>();
    return new IndexAdjusterClass(id, name, index, std::move(owned));
}
