/*
 * Implements the adjuster test fixtures: an observer that registers a fixed list of events and
 * appends each one it hears, a site that logs the id and code of each adjuster change, and helpers
 * that build variants and turn interface strings into UTF-16 text the tests can compare.
 */
#include "AdjusterTestSupport.h"

namespace ks::test {

HRESULT EventRecorder::RegisterEvents(ISubject* subject)
{
    // Registers each listed event with cookie 0, so that mHeard later fills in the order the
    // notices arrive.
    for (std::uint32_t event : mEvents)
        subject->RegisterEvent(this, event, 0);
    return S_OK;
}

HRESULT EventRecorder::Notify(ISubject*, std::uint32_t event, std::uint32_t, void*)
{
    mHeard.push_back(event);
    return S_OK;
}

COMPtr<EventRecorder> Observe(ISubject* subject, std::vector<std::uint32_t> events)
{
    // The returned pointer keeps the observer alive, and the caller reads mHeard through it.
    COMPtr<EventRecorder> observer(new EventRecorder(std::move(events)));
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
    // Raises the top bit of the type and stores no data; the tests pass this as a typed variant
    // that carries no value.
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
    // Copies Len() code units from A, so the tests compare exact UTF-16 units.
    return std::u16string(text.A, text.Len());
}

} // namespace ks::test
