#pragma once

// Fixtures of the adjuster tests: an observer that records what it hears, a
// site that records what its adjusters report, and a small index of named items.

#include "Adjusters/AdjusterSite.h"
#include "CAF/Client/IEventMap.h"
#include "CAF/Client/Variant/CAFVariant.h"
#include "CAF/String/CAFString.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMArray.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ks::test {

// Hears the given events of every subject it is attached to, in order.
class EventRecorder : public HeapObject<IObserver> {
public:
    explicit EventRecorder(std::vector<std::uint32_t> events) : mEvents(std::move(events)) {}

    HRESULT RegisterEvents(ISubject* subject) override;
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override;

    std::vector<std::uint32_t> mHeard;

private:
    std::vector<std::uint32_t> mEvents;
};

// Attaches a new recording observer to the subject for the events.
COMPtr<EventRecorder> Observe(ISubject* subject, std::vector<std::uint32_t> events);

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

// Variants of each form, and one without a value.
CAF::Variant IntVariant(int value);
CAF::Variant UintVariant(unsigned int value);
CAF::Variant DoubleVariant(double value);
CAF::Variant StringVariant(const CAF::String& value);
CAF::Variant NoValue(DictionaryDataType type);
// The variant form (GetValue() of a non-const adjuster is the interface's number).
inline CAF::Variant VariantOf(const Adjuster& adj)
{
    return adj.GetValue();
}

// The text of an interface string that the caller owns one reference of.
CAF::String Take(ICAFString* text);
std::u16string Units(const CAF::String& text);

} // namespace ks::test
