/*
 * Compares two objects by the adjuster with a given id on each one's IAdjusterSite. Each object is
 * queried for the site and the adjuster is fetched by id. When either adjuster is missing,
 * CompareMissing decides the order; otherwise they compare by GetValue or by their text.
 */
#include "Adjusters/AdjusterCompare.h"

#include "Adjusters/IAdjusterSite.h"
#include "CAF/String/CAFString.h"
#include "util/COMPtr.h"

namespace ADJ {

namespace {

COMPtr<IAdjuster> FindAdjuster(IUnknown* object, unsigned int id)
{
    COMPtr<IAdjusterSite> site;
    COMPtr<IAdjuster> adj;
    // A null object, a failed query or a null site leaves adj empty. GetAdjuster's result is not
    // checked, so adj stays as that call left it.
    if (object != nullptr && SUCCEEDED(object->QueryInterface(IID_IAdjusterSite, site.ReceiveVoid()))
        && site.IsValid())
        site->GetAdjuster(id, adj.Receive());
    return adj;
}

// The order of a missing adjuster against a present one: after it.
int CompareMissing(const COMPtr<IAdjuster>& a, const COMPtr<IAdjuster>& b)
{
    // Reached only when at least one is missing. With a present and b missing the result is -1, so
    // a sorts first; when both are missing it is 0.
    return a.IsValid() ? -1 : (b.IsValid() ? 1 : 0);
}

CAF::String TextOf(IAdjuster* adj)
{
    // text starts null, and GetString's result is not checked.
    ICAFString* text = nullptr;
    adj->GetString(&text);
    CAF::String result;
    result.MakeValidStringRepAndRelease(text);
    return result;
}

} // namespace

int NumericAdjusterCompare(IUnknown* a, IUnknown* b, unsigned int id)
{
    const COMPtr<IAdjuster> adjA = FindAdjuster(a, id);
    const COMPtr<IAdjuster> adjB = FindAdjuster(b, id);
    if (!adjA.IsValid() || !adjB.IsValid())
        return CompareMissing(adjA, adjB);
    const double x = adjA->GetValue();
    const double y = adjB->GetValue();
    // Equality is tested first, then greater. With a NaN on either side both tests fail, so the
    // result is -1 whichever side holds it.
    if (x == y)
        return 0;
    return x > y ? 1 : -1;
}

int StringAdjusterCompare(IUnknown* a, IUnknown* b, unsigned int id)
{
    const COMPtr<IAdjuster> adjA = FindAdjuster(a, id);
    const COMPtr<IAdjuster> adjB = FindAdjuster(b, id);
    if (!adjA.IsValid() || !adjB.IsValid())
        return CompareMissing(adjA, adjB);
    const CAF::String x = TextOf(adjA.Get());
    const CAF::String y = TextOf(adjB.Get());
    // Equal texts return 0 before the ordering test, so only texts that differ reach CAF::String's
    // less-than.
    if (x == y)
        return 0;
    return x < y ? -1 : 1;
}

} // namespace ADJ
