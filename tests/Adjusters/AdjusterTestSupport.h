#pragma once

// Fixtures of the adjuster tests: an observer that records what it hears, a
// site that records what its adjusters report, and a small index of named items.

#include "Adjusters/AdjusterSite.h"
#include "CAF/Client/CAFVariant.h"
#include "CAF/Client/IEventMap.h"
#include "CAF/Client/Index/CAFArray.h"
#include "CAF/String/CAFString.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ks::test {

// Hears the given events of every subject it is attached to, in order.
class RecordingObserver : public IObserver {
public:
    explicit RecordingObserver(std::vector<std::uint32_t> events) : mEvents(std::move(events)) {}
    virtual ~RecordingObserver() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;
    HRESULT RegisterEvents(ISubject* subject) override;
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override;

    std::vector<std::uint32_t> mHeard;

private:
    std::vector<std::uint32_t> mEvents;
    ULONG mRefCount = 0;
};

// Attaches a new recording observer to the subject for the events.
COMPtr<RecordingObserver> Observe(ISubject* subject, std::vector<std::uint32_t> events);

// A stand-alone site that records every change its adjusters report.
class RecordingSite : public AdjusterSite {
public:
    struct Report {
        unsigned int id;
        Adjuster::NotifyCode code;
        bool operator==(const Report& other) const { return id == other.id && code == other.code; }
    };

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override { return --mRefCount; }
    void OnAdjusterChange(Adjuster* adj, Adjuster::NotifyCode code) override;

    std::vector<Report> mReports;
    ULONG mRefCount = 0;
};

// An object with a name, as index items are.
class NamedItem : public INameableObject {
public:
    explicit NamedItem(const char16_t* name) : mName(name) {}
    virtual ~NamedItem() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;
    ICAFString* GetName() override { return mName.GetADIStringINoAddRef(); }

private:
    CAF::String mName;
    ULONG mRefCount = 0;
};

// A list of items that tells its attached observers of each change.
class FakeIndex : public IIndex {
public:
    virtual ~FakeIndex() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;
    HRESULT GetCount(unsigned int* count) override;
    HRESULT GetItem(unsigned int position, IUnknown** out) override;
    HRESULT AttachIndexObserver(IIndexObserver* observer) override;
    HRESULT DetachIndexObserver(IIndexObserver* observer) override;

    // The rest of the index is not used by the adjusters.
    HRESULT AddItem(IUnknown*) override { return E_NOTIMPL; }
    HRESULT AttachObserver(IArrayObserver*) override { return E_NOTIMPL; }
    HRESULT DetachObserver(IArrayObserver*) override { return E_NOTIMPL; }
    HRESULT EnableNotifications(short) override { return E_NOTIMPL; }
    HRESULT GetItemAndQuery(unsigned int, _GUID const&, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetEnum(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT DetachItemAt(unsigned int, IUnknown**) override { return E_NOTIMPL; }
    HRESULT DetachItem(IUnknown*) override { return E_NOTIMPL; }
    HRESULT DeleteItem(unsigned int) override { return E_NOTIMPL; }
    HRESULT DeleteItems(unsigned int, unsigned int*) override { return E_NOTIMPL; }
    HRESULT Flush() override { return E_NOTIMPL; }
    HRESULT NotifyItemInvalid(unsigned int, unsigned int) override { return E_NOTIMPL; }
    HRESULT NotifyInvalid() override { return E_NOTIMPL; }
    HRESULT FindItem(IUnknown*, long*) override { return E_NOTIMPL; }
    HRESULT Find(IContainerTest*, unsigned int*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT FindAndQuery(IContainerTest*, _GUID const&, unsigned int*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT FindNamedItem(ICAFString*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT Cleanup() override { return E_NOTIMPL; }
    HRESULT CreateSortedIndex(IIndex**) override { return E_NOTIMPL; }
    HRESULT SetOrder(IIndexItemCompare*) override { return E_NOTIMPL; }

    void Add(IUnknown* item);
    void RemoveAt(unsigned int position);
    void Revert();
    unsigned int ObserverCount() const { return mObservers.Count(); }
    ULONG RefCount() const { return mRefCount; }

private:
    utl::IUnknownArray mItems{8};
    utl::InterfaceArray<IIndexObserver> mObservers{8};
    ULONG mRefCount = 0;
};

// Variants of each form, and one without a value.
CAF::Variant IntVariant(int value);
CAF::Variant UintVariant(unsigned int value);
CAF::Variant DoubleVariant(double value);
CAF::Variant StringVariant(const CAF::String& value);
CAF::Variant NoValue(DictionaryDataType type);
// The variant form (GetValue() of a non-const adjuster is the interface's number).
inline CAF::Variant VariantOf(const Adjuster& adj) { return adj.GetValue(); }

// The text of an interface string that the caller owns one reference of.
CAF::String Take(ICAFString* text);
std::u16string Units(const CAF::String& text);

} // namespace ks::test
