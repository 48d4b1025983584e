/*
 * Checks the behaviour shared by the adjuster base class through its Double, Int and
 * StringAdjuster subclasses. It covers the three life-time modes of AddRef and Release, the
 * interfaces QueryInterface answers, and how value changes reach the site and observers, with and
 * without Suspend and Resume. It also covers the choice-operation defaults, percentage and text
 * input, and the two site comparison functions. Each test attaches adjusters to a RecordingSite,
 * which records every change report as an id and notify code, and attaches an Observe observer
 * that records the message ids it hears.
 */
#include "AdjusterTestSupport.h"

#include "Adjusters/AdjusterCompare.h"
#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/SimpleAdjusterSite.h"
#include "Adjusters/StringAdjuster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ks::test::Observe;
using ks::test::RecordingSite;
using Report = RecordingSite::Report;

// The id appears in the site's reports and the message id in what observers hear; the tests only
// compare against these two values.
constexpr unsigned int kId = 0x42;
constexpr unsigned int kMsg = 0x1234;

// Counts its own destruction, so a test can see when Release deletes it.
class CountedDouble : public ADJ::Double {
public:
    // The counter belongs to the test, so it stays readable after Release has deleted this object.
    CountedDouble(LifeTimeControl lifeTime, int* destroyed)
        : ADJ::Double(lifeTime, kId, kMsg), mDestroyed(destroyed)
    {
    }
    // Stack instances also run this at scope end, so each test reads the counter before leaving
    // its scope.
    ~CountedDouble() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

// With kLifeTimeNone, AddRef and Release both answer 1 and nothing is ever deleted, which is why
// the other tests use this mode for adjusters on the stack.
TEST(AdjusterLifeTime, NoneCountsNothing)
{
    int destroyed = 0;
    CountedDouble adj(Adjuster::kLifeTimeNone, &destroyed);
    EXPECT_EQ(adj.AddRef(), 1u);
    EXPECT_EQ(adj.Release(), 1u);
    EXPECT_EQ(adj.Release(), 1u);
    EXPECT_EQ(destroyed, 0);
}

// kLifeTimeOwn counts up from zero: two AddRefs give 1 then 2, and the Release that reaches 0
// deletes the object, so adj must not be touched after it.
TEST(AdjusterLifeTime, OwnCountDeletesAtZero)
{
    int destroyed = 0;
    auto* adj = new CountedDouble(Adjuster::kLifeTimeOwn, &destroyed);
    EXPECT_EQ(adj->AddRef(), 1u);
    EXPECT_EQ(adj->AddRef(), 2u);
    EXPECT_EQ(adj->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(adj->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

// kLifeTimeSite hands counting to the site, so AddRef returns the site's count; reaching 0 deletes
// nothing, because the adjuster does not own its life.
TEST(AdjusterLifeTime, SiteCountIsTheSites)
{
    RecordingSite site;
    int destroyed = 0;
    CountedDouble adj(Adjuster::kLifeTimeSite, &destroyed);
    site.AddAdjuster(&adj);
    EXPECT_EQ(adj.AddRef(), 1u);
    EXPECT_EQ(site.mRefCount, 1u);
    EXPECT_EQ(adj.Release(), 0u);
    EXPECT_EQ(destroyed, 0);
}

// A copy of an adjuster holding two references starts with none, so its first AddRef returns 1 and
// its Release deletes only the copy; the original still needs both of its own Releases before its
// destructor runs.
TEST(AdjusterLifeTime, ACopyStartsWithoutReferences)
{
    int destroyed = 0;
    auto* adj = new CountedDouble(Adjuster::kLifeTimeOwn, &destroyed);
    adj->AddRef();
    adj->AddRef();
    auto* copy = new ADJ::Double(*adj);
    EXPECT_EQ(copy->AddRef(), 1u);
    EXPECT_EQ(copy->Release(), 0u);
    adj->Release();
    adj->Release();
    EXPECT_EQ(destroyed, 1);
}

// Counting in site mode before AddAdjuster has given the adjuster a site fails the assertion on
// mSite.
TEST(AdjusterLifeTime, SiteModeWithoutSiteStops)
{
    ADJ::Double adj(Adjuster::kLifeTimeSite, kId, kMsg);
    EXPECT_DEATH(adj.AddRef(), "mSite");
}

// QueryInterface hands out only the ISubject face, also for IID_IUnknown, and refuses
// IID_IAdjuster by nulling out. Each success adds a reference, which the loop releases, so the
// count is back at 1 before the final two Releases delete the object.
TEST(AdjusterQuery, AnswersTheSubjectOnly)
{
    int destroyed = 0;
    auto* adj = new CountedDouble(Adjuster::kLifeTimeOwn, &destroyed);
    adj->AddRef();
    void* out = adj;
    EXPECT_EQ(adj->QueryInterface(IID_IAdjuster, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    for (const IID& iid : {IID_ISubject, IID_IUnknown}) {
        ASSERT_EQ(adj->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<ISubject*>(adj));
        EXPECT_EQ(adj->Release(), 1u);
    }
    ISubject* subject = adj;
    EXPECT_EQ(subject->QueryInterface(IID_IAdjuster, &out), E_NOINTERFACE);
    EXPECT_EQ(subject->AddRef(), 2u);
    EXPECT_EQ(subject->Release(), 1u);
    EXPECT_EQ(subject->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

// SetValue and Set each report to the site, turning the bool into kNotifyCodeTrue or
// kNotifyCodeFalse, and each sends kMsg to the observer.
TEST(AdjusterNotify, ValueChangeTellsSiteThenObservers)
{
    RecordingSite site;
    ADJ::Double adj(Adjuster::kLifeTimeNone, kId, kMsg);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kMsg, Adjuster::kSetupEvent});
    adj.SetValue(5.0, true);
    adj.Set("6", false);
    EXPECT_EQ(site.mReports,
              (std::vector<Report>{{kId, Adjuster::kNotifyCodeTrue}, {kId, Adjuster::kNotifyCodeFalse}}));
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{kMsg, kMsg}));
}

// While the adjuster is suspended, observers still hear each change at once but the site hears
// nothing. Resume(true) then sends the site a single kNotifyCodeTrue for both changes and sends
// observers nothing more.
TEST(AdjusterNotify, SuspendKeepsObserversAndResumeReportsOnce)
{
    RecordingSite site;
    ADJ::Int adj(Adjuster::kLifeTimeNone, kId, kMsg);
    site.AddAdjuster(&adj);
    const auto observer = Observe(&adj, {kMsg, Adjuster::kSetupEvent});
    adj.Suspend();
    adj.Set(3, true);
    adj.Set(4, true);
    EXPECT_TRUE(site.mReports.empty());
    EXPECT_EQ(observer->mHeard, (std::vector<std::uint32_t>{kMsg, kMsg}));
    adj.Resume(true);
    EXPECT_EQ(site.mReports, (std::vector<Report>{{kId, Adjuster::kNotifyCodeTrue}}));
    EXPECT_EQ(observer->mHeard.size(), 2u);
}

// An explicit notify code reaches the site even while the adjuster is suspended, but the bool form
// is held back like a value change, so only one report appears.
TEST(AdjusterNotify, ExplicitCodeReachesTheSiteWhileSuspended)
{
    RecordingSite site;
    ADJ::Int adj(Adjuster::kLifeTimeNone, kId, kMsg);
    site.AddAdjuster(&adj);
    adj.Suspend();
    adj.NotifyChange(Adjuster::kNotifyCodeTrue);
    adj.NotifyChange(true);
    EXPECT_EQ(site.mReports, (std::vector<Report>{{kId, Adjuster::kNotifyCodeTrue}}));
}

// The base class answers E_NOTIMPL to every choice operation and null from CreateSetValAction;
// adjusters that offer choices must override these.
TEST(AdjusterInterface, DefaultsOfTheChoiceOperations)
{
    ADJ::Double adj(Adjuster::kLifeTimeNone, kId, kMsg);
    IAdjuster& face = adj;
    unsigned int value = 0;
    ICAFString* text = nullptr;
    EXPECT_EQ(face.GetVal(&value), E_NOTIMPL);
    EXPECT_EQ(face.SetVal(1), E_NOTIMPL);
    EXPECT_EQ(face.GetFirstVal(&value, &text), E_NOTIMPL);
    EXPECT_EQ(face.GetNextVal(&value, &text), E_NOTIMPL);
    EXPECT_EQ(face.GetIndexVal(0, &value, &text), E_NOTIMPL);
    EXPECT_EQ(face.SetIndex(0), E_NOTIMPL);
    EXPECT_EQ(face.GetIndex(&value), E_NOTIMPL);
    EXPECT_EQ(face.GetSelVal(&value, &text), E_NOTIMPL);
    EXPECT_EQ(face.CreateSetValAction(1, 0), nullptr);
}

// SetPercentage maps 0..1 onto the range from SetRange, so 0.5 of 0..100 gives 50. Its flag is
// read only at bit 0: 1 reports kNotifyCodeTrue, and 2, whose bit 0 is clear, reports
// kNotifyCodeFalse.
TEST(AdjusterInterface, PercentageFlagBitZeroIsTheCode)
{
    RecordingSite site;
    ADJ::Double adj(Adjuster::kLifeTimeNone, kId, kMsg);
    adj.SetRange(0, 100, 1);
    site.AddAdjuster(&adj);
    IAdjuster& face = adj;
    face.SetPercentage(0.25, 1);
    face.SetPercentage(0.5, 2);
    EXPECT_EQ(site.mReports,
              (std::vector<Report>{{kId, Adjuster::kNotifyCodeTrue}, {kId, Adjuster::kNotifyCodeFalse}}));
    EXPECT_DOUBLE_EQ(face.GetPercentage(), 0.5);
    EXPECT_DOUBLE_EQ(face.GetValue(), 50.0);
}

TEST(AdjusterInterface, NumberTextIgnoresCharactersOfOtherScripts)
{
    // U+0131 has the low byte of '1': read as a byte it would make "15".
    ADJ::Int adj(Adjuster::kLifeTimeNone, kId, kMsg);
    // The value stays at 1 instead of becoming 15, while the plain digits "42" below are taken.
    const CAF::String text(u"\u01315");
    static_cast<IAdjuster&>(adj).SetString(text.GetADIStringINoAddRef(), 0);
    EXPECT_EQ(adj.Value(), 1.0);
    static_cast<IAdjuster&>(adj).SetString(CAF::String(u"42").GetADIStringINoAddRef(), 0);
    EXPECT_EQ(adj.Value(), 42.0);
}

// Two sites with an integer and a text adjuster under one id each.
struct ComparePair {
    ComparePair(int x, int y, const char* s, const char* t)
        : ia(Adjuster::kLifeTimeNone, 1, 1), ib(Adjuster::kLifeTimeNone, 1, 1), sa(2), sb(2)
    {
        ia.Setup(-100, 100, x, CAF::String());
        ib.Setup(-100, 100, y, CAF::String());
        sa.Set(s, false);
        sb.Set(t, false);
        a.AddAdjuster(&ia);
        a.AddAdjuster(&sa);
        b.AddAdjuster(&ib);
        b.AddAdjuster(&sb);
    }
    // The sites are declared before the adjusters, so they are destroyed after them.
    RecordingSite a;
    RecordingSite b;
    ADJ::Int ia;
    ADJ::Int ib;
    ADJ::StringAdjuster sa;
    ADJ::StringAdjuster sb;
};

// Each compare answers -1, 0 or 1 for a against b. Swapping the sites negates the numeric result.
// Text comparison is case-sensitive, so "mac" sorts after "Mac".
TEST(AdjusterCompare, NumbersAndTexts)
{
    struct Case {
        const char* name;
        int x, y;
        const char* s;
        const char* t;
        int numeric, text;
    };
    const Case kCases[] = {
        {"equal", 3, 3, "Mac", "Mac", 0, 0},
        {"a greater", 5, -2, "Robe", "Clay", 1, 1},
        {"a smaller", -7, 8, "Ayrton", "Martin", -1, -1},
        {"case counts", 1, 1, "mac", "Mac", 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ComparePair pair(c.x, c.y, c.s, c.t);
        EXPECT_EQ(ADJ::NumericAdjusterCompare(&pair.a, &pair.b, 1), c.numeric);
        EXPECT_EQ(ADJ::StringAdjusterCompare(&pair.a, &pair.b, 2), c.text);
        EXPECT_EQ(ADJ::NumericAdjusterCompare(&pair.b, &pair.a, 1), -c.numeric);
    }
}

// A site that lacks the id sorts after one that has it, and a null site counts as lacking it. The
// last check shows that a lookup leaves the site's reference count at zero.
TEST(AdjusterCompare, MissingAdjusterSortsLast)
{
    ComparePair pair(1, 2, "A", "B");
    RecordingSite empty;
    struct Case {
        const char* name;
        IUnknown* a;
        IUnknown* b;
        int want;
    };
    const Case kCases[] = {
        {"only a has it", &pair.a, &empty, -1},
        {"only b has it", &empty, &pair.b, 1},
        {"neither", &empty, &empty, 0},
        {"b is no site", &pair.a, nullptr, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ADJ::StringAdjusterCompare(c.a, c.b, 2), c.want);
        EXPECT_EQ(ADJ::NumericAdjusterCompare(c.a, c.b, 1), c.want);
    }
    EXPECT_EQ(pair.a.mRefCount, 0u);
}

} // namespace
