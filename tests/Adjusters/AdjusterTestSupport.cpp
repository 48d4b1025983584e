#include "AdjusterTestSupport.h"

namespace ks::test {

HRESULT RecordingObserver::QueryInterface(const IID& iid, void** out)
{
    if (iid == IID_IUnknown || iid == IID_IObserver) {
        AddRef();
        *out = static_cast<IObserver*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG RecordingObserver::Release()
{
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT RecordingObserver::RegisterEvents(ISubject* subject)
{
    for (std::uint32_t event : mEvents)
        subject->RegisterEvent(this, event, 0);
    return S_OK;
}

HRESULT RecordingObserver::Notify(ISubject*, std::uint32_t event, std::uint32_t, void*)
{
    mHeard.push_back(event);
    return S_OK;
}

COMPtr<RecordingObserver> Observe(ISubject* subject, std::vector<std::uint32_t> events)
{
    COMPtr<RecordingObserver> observer(new RecordingObserver(std::move(events)));
    subject->AttachObserver(observer.Get());
    return observer;
}

HRESULT RecordingSite::QueryInterface(const IID& iid, void** out)
{
    if (iid == IID_IUnknown || iid == IID_IAdjusterSite) {
        AddRef();
        *out = static_cast<IAdjusterSite*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void RecordingSite::OnAdjusterChange(Adjuster* adj, Adjuster::NotifyCode code)
{
    mReports.push_back({adj->GetId(), code});
}

HRESULT NamedItem::QueryInterface(const IID& iid, void** out)
{
    if (iid == IID_IUnknown || iid == IID_INameableObject) {
        AddRef();
        *out = static_cast<INameableObject*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG NamedItem::Release()
{
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT FakeIndex::QueryInterface(const IID& iid, void** out)
{
    if (iid == IID_IUnknown || iid == IID_IArray || iid == IID_IIndex) {
        AddRef();
        *out = static_cast<IIndex*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeIndex::Release()
{
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

HRESULT FakeIndex::GetCount(unsigned int* count)
{
    *count = mItems.Count();
    return S_OK;
}

HRESULT FakeIndex::GetItem(unsigned int position, IUnknown** out)
{
    *out = position < mItems.Count() ? static_cast<IUnknown*>(mItems[position]) : nullptr;
    if (*out != nullptr)
        (*out)->AddRef();
    return *out != nullptr ? S_OK : E_FAIL;
}

HRESULT FakeIndex::AttachIndexObserver(IIndexObserver* observer)
{
    mObservers.Add(observer);
    return S_OK;
}

HRESULT FakeIndex::DetachIndexObserver(IIndexObserver* observer)
{
    return mObservers.Detach(observer) ? S_OK : E_FAIL;
}

void FakeIndex::Add(IUnknown* item)
{
    item->AddRef();
    mItems.VoidPtrArray::Add(static_cast<void*>(item));
    for (IIndexObserver* observer : mObservers)
        observer->OnAddItem(this, mItems.Count() - 1, item);
}

void FakeIndex::RemoveAt(unsigned int position)
{
    IUnknown* item = static_cast<IUnknown*>(mItems[position]);
    item->AddRef();
    mItems.Detach(position);
    for (IIndexObserver* observer : mObservers)
        observer->OnDelItem(this, position, item);
    item->Release();
}

void FakeIndex::Revert()
{
    for (IIndexObserver* observer : mObservers)
        observer->OnRevert(this);
}

CAF::Variant IntVariant(int value)
{
    return CAF::Variant(kDT_Int32, &value);
}

CAF::Variant UintVariant(unsigned int value)
{
    return CAF::Variant(kDT_Uint32, &value);
}

CAF::Variant DoubleVariant(double value)
{
    return CAF::Variant(kDT_Double, &value);
}

CAF::Variant StringVariant(const CAF::String& value)
{
    ICAFString* text = value.GetADIStringINoAddRef();
    return CAF::Variant(kDT_IAutoADIStringPtr, &text);
}

CAF::Variant NoValue(DictionaryDataType type)
{
    CAF::Variant v;
    v.mType = 0x80000000u | type;
    return v;
}

CAF::String Take(ICAFString* text)
{
    CAF::String result;
    result.MakeValidStringRepAndRelease(text);
    return result;
}

std::u16string Units(const CAF::String& text)
{
    return std::u16string(text.A, text.Len());
}

} // namespace ks::test
