/*
 * Tests adjuster sites: lookup by id through a site and its child sites, value access by id,
 * counting of child sites, and enumeration. It also covers value snapshots in AdjusterSiteState,
 * undo and redo through AdjusterSiteAction, revert observers and DoubleToInt. Most tests attach
 * stack adjusters with kLifeTimeNone to a RecordingSite, change values, and check the site's
 * recorded reports and its reference count.
 */
#include "AdjusterTestSupport.h"
#include "Support/FakeIndex.h"

#include "Adjusters/AdjusterSiteAction.h"
#include "Adjusters/AdjusterSiteState.h"
#include "Adjusters/DiscreteAdjuster.h"
#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/IntAdjuster.h"
#include "Adjusters/SimpleAdjusterSite.h"
#include "Adjusters/StringAdjuster.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using ks::test::RecordingSite;
using ks::test::Take;
using ks::test::Units;
using Report = RecordingSite::Report;

// GetAdjuster answers S_OK even for an absent id, leaving the pointer empty, as the "nowhere" case
// below relies on.
COMPtr<IAdjuster> Find(IAdjusterSite& site, unsigned int id)
{
    COMPtr<IAdjuster> adj;
    EXPECT_EQ(site.GetAdjuster(id, adj.Receive()), S_OK);
    return adj;
}

// A parent site with a child site; the ids 1 and 2 are in both.
struct SiteTree {
    // child3 is added after the child has joined the parent, to show that lookup reads the child's
    // current contents.
    SiteTree()
    {
        parent.AddAdjuster(&own1);
        child.AddAdjuster(&child1);
        child.AddAdjuster(&child2);
        parent.AddChildSite(static_cast<IAdjusterSite*>(&child));
        child.AddAdjuster(&child3);
    }
    // The child outlives the parent, which releases it when it goes.
    RecordingSite child;
    RecordingSite parent;
    ADJ::Int own1{Adjuster::kLifeTimeNone, 1, 1};
    ADJ::Int child1{Adjuster::kLifeTimeNone, 1, 1};
    ADJ::Int child2{Adjuster::kLifeTimeNone, 2, 2};
    ADJ::Int child3{Adjuster::kLifeTimeNone, 3, 3};
};

// GetAdjuster searches the site's own adjusters before its children's, so id 1 finds own1.
// GetAdjusterWithId looks only in the site itself. Each adjuster's site is the one it was added
// to.
TEST(AdjusterSite, GetAdjusterSearchesOwnThenChildren)
{
    SiteTree tree;
    struct Case {
        const char* name;
        unsigned int id;
        IAdjuster* want;
    };
    const Case kCases[] = {
        {"own before the child's", 1, &tree.own1},
        {"child's", 2, &tree.child2},
        {"added to the child later", 3, &tree.child3},
        {"nowhere", 9, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(tree.parent, c.id).Get(), c.want);
    }
    EXPECT_EQ(tree.parent.GetAdjusterWithId(2), nullptr);
    EXPECT_EQ(tree.own1.GetSite(), &tree.parent);
    EXPECT_EQ(tree.child1.GetSite(), &tree.child);
}

// Values by id reach only the site's own adjusters. Id 2 is in the child, so GetValue answers
// false and leaves the variant's type at 0, and SetValue leaves child2 at 1. The interface forms
// answer S_FALSE and S_OK for the same cases.
TEST(AdjusterSite, ByIdValuesStayInTheSiteItself)
{
    SiteTree tree;
    CAF::Variant value;
    EXPECT_FALSE(tree.parent.GetValue(2, value));
    EXPECT_EQ(value.GetType(), 0u);
    EXPECT_FALSE(tree.parent.SetValue(2, ks::test::IntVariant(7)));
    EXPECT_EQ(tree.child2.Value(), 1.0);
    EXPECT_TRUE(tree.parent.SetValue(1, ks::test::IntVariant(7)));
    EXPECT_EQ(tree.own1.Value(), 7.0);
    ASSERT_TRUE(tree.parent.GetValue(1, value));
    EXPECT_EQ(value.AsInt32(), 7);
    IAdjusterSite& face = tree.parent;
    EXPECT_EQ(face.GetValue(2, &value), S_FALSE);
    EXPECT_EQ(face.SetValue(1, &value), S_OK);
}

// AddChildSite takes one reference, so the count is COMPtr 1 + parent 1 + the test's AddRef = 3.
// Removing a non-child changes nothing, removing the child gives its reference back, and a parent
// destroyed with the child still attached releases it.
TEST(AdjusterSite, ChildSitesAreCounted)
{
    COMPtr<SimpleAdjusterSite> child(new SimpleAdjusterSite);
    {
        RecordingSite parent;
        parent.AddChildSite(static_cast<IAdjusterSite*>(child.Get()));
        EXPECT_EQ(child->AddRef(), 3u);
        child->Release();
        SimpleAdjusterSite stranger;
        stranger.AddRef();
        parent.RemoveChildSite(static_cast<IAdjusterSite*>(&stranger));
        EXPECT_EQ(child->AddRef(), 3u);
        child->Release();
        parent.RemoveChildSite(static_cast<IAdjusterSite*>(child.Get()));
        EXPECT_EQ(child->AddRef(), 2u);
        child->Release();
        parent.AddChildSite(static_cast<IAdjusterSite*>(child.Get()));
    }
    // The parent let go of its child when it went.
    EXPECT_EQ(child->AddRef(), 2u);
    child->Release();
}

// AddChildSite accepts only objects that answer as a site; a named item or null fails the
// "site.IsValid" assertion.
TEST(AdjusterSite, ObjectWithoutSiteIsNoChild)
{
    RecordingSite parent;
    ks::test::NamedItem item(u"x");
    item.AddRef();
    EXPECT_DEATH(parent.AddChildSite(&item), "site.IsValid");
    EXPECT_DEATH(parent.AddChildSite(nullptr), "site.IsValid");
}

// The text is "Modify param " followed by mDescription, so an unnamed adjuster leaves the trailing
// space.
TEST(AdjusterSite, ModifyDescriptionNamesTheAdjuster)
{
    RecordingSite site;
    ADJ::Double unnamed(Adjuster::kLifeTimeNone, 1, 1);
    ADJ::Double named(Adjuster::kLifeTimeNone, 2, 2);
    named.mDescription = CAF::String(u"Gewicht \u00e4");
    EXPECT_EQ(Units(site.GetModifyDescription(&unnamed)), u"Modify param ");
    EXPECT_EQ(Units(site.GetModifyDescription(&named)), u"Modify param Gewicht \u00e4");
}

// The enumerator holds one site reference and adds one to each adjuster it hands out. After
// Skip(1), Next(3) returns only b and c, with S_FALSE and fetched 2. At the end, Next(1) answers
// S_FALSE, asking for 2 with no fetched count answers E_POINTER, and Skip answers S_FALSE.
TEST(AdjusterSite, EnumeratorHandsOutCountedAdjusters)
{
    RecordingSite site;
    auto* a = new ADJ::Int(Adjuster::kLifeTimeOwn, 1, 1);
    auto* b = new ADJ::Int(Adjuster::kLifeTimeOwn, 2, 2);
    auto* c = new ADJ::Int(Adjuster::kLifeTimeOwn, 3, 3);
    for (ADJ::Int* adj : {a, b, c}) {
        adj->AddRef();
        site.AddAdjuster(adj);
    }
    COMPtr<IEnumIAdjuster> e;
    ASSERT_EQ(site.GetEnum(e.Receive()), S_OK);
    EXPECT_EQ(site.mRefCount, 1u);
    EXPECT_EQ(e->Skip(1), S_OK);
    IAdjuster* out[3] = {};
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(3, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(out[0], b);
    EXPECT_EQ(out[1], c);
    // b holds the test's reference plus the one Next added, so this AddRef makes 3.
    EXPECT_EQ(b->AddRef(), 3u);
    b->Release();
    EXPECT_EQ(e->Next(1, out + 2, nullptr), S_FALSE);
    EXPECT_EQ(e->Next(2, out + 2, nullptr), E_POINTER);
    EXPECT_EQ(e->Skip(1), S_FALSE);

    // After Reset, the clone starts at the first adjuster and holds its own site reference.
    e->Reset();
    COMPtr<IEnumIAdjuster> clone;
    ASSERT_EQ(e->Clone(clone.Receive()), S_OK);
    EXPECT_EQ(site.mRefCount, 2u);
    EXPECT_EQ(clone->Next(1, out + 2, nullptr), S_OK);
    EXPECT_EQ(out[2], a);
    for (IAdjuster* adj : out)
        adj->Release();
    e = nullptr;
    clone = nullptr;
    EXPECT_EQ(site.mRefCount, 0u);
    for (ADJ::Int* adj : {a, b, c})
        EXPECT_EQ(adj->Release(), 0u);
}

// A site with one adjuster of each kind whose value travels in a snapshot.
struct SnapshotSite {
    // The choice values 0, 1 and 7 differ from the positions. Setup reports are cleared so each
    // test sees only its own.
    SnapshotSite()
    {
        choices->AddItem("Off", 0);
        choices->AddItem(CAF::String(u"\u00c0 gauche"), 1);
        choices->AddItem("Auto", 7);
        site.AddAdjuster(&text);
        site.AddAdjuster(&oneBased);
        site.AddAdjuster(&weight);
        site.AddAdjuster(&choice);
        text.Set(CAF::String(u"Caf\u00e9"), true);
        oneBased.Set(5, true);
        weight.SetValue(12.5, true);
        choice.SetIndex(1);
        site.mReports.clear();
    }
    RecordingSite site;
    ADJ::StringAdjuster text{10};
    ADJ::NInt oneBased{Adjuster::kLifeTimeNone, 20, 20};
    ADJ::Double weight{Adjuster::kLifeTimeNone, 30, 30};
    // Declared before choice, which is built from it, so the list is made first and destroyed
    // last.
    utl::RefCountPtr<ADJ::DiscreteData> choices{new ADJ::DiscreteData};
    ADJ::Discrete choice{Adjuster::kLifeTimeNone, *choices, 40, 40, false};
};

// SetState writes back every value changed after GetState; the choice is restored by its text.
TEST(AdjusterSiteState, RestoresEveryValue)
{
    SnapshotSite s;
    COMPtr<IAdjusterSiteState> state;
    ASSERT_EQ(s.site.GetState(state.Receive()), S_OK);
    s.text.Set("Other", true);
    s.oneBased.Set(9, true);
    s.weight.SetValue(-3, true);
    s.choice.SetIndex(2);
    s.site.mReports.clear();

    ASSERT_EQ(s.site.SetState(state.Get()), S_OK);
    EXPECT_EQ(Units(s.text.Str()), u"Caf\u00e9");
    EXPECT_EQ(s.oneBased.Value(), 5.0);
    EXPECT_EQ(s.weight.Value(), 12.5);
    EXPECT_EQ(Units(s.choice.Str()), u"\u00c0 gauche");
    // The text is set silently; the others report with code 0, in ascending id order.
    EXPECT_EQ(s.site.mReports,
              (std::vector<Report>{{20, Adjuster::kNotifyCodeFalse},
                                   {30, Adjuster::kNotifyCodeFalse},
                                   {40, Adjuster::kNotifyCodeFalse}}));
}

// Each value is stored under its adjuster id: the text and the choice as strings, the double as a
// double, and the NInt showing 5 as 4.
TEST(AdjusterSiteState, StoresValuesByIdInTheirForms)
{
    SnapshotSite s;
    AdjusterSiteState state;
    s.site.GetSiteState(state);
    const auto& values = state.Values();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(Units(values.at(10).AsString()), u"Caf\u00e9");
    EXPECT_EQ(values.at(20).AsInt32(), 4);
    EXPECT_EQ(values.at(30).AsDouble(), 12.5);
    EXPECT_EQ(Units(values.at(40).AsString()), u"\u00c0 gauche");
}

// The snapshot covers child adjusters too. Id 1 is held by both own1 and child1, and the stored
// value is child1's 22.
TEST(AdjusterSiteState, ChildValuesAndTheLastOfARepeatedId)
{
    SiteTree tree;
    tree.own1.Set(11, false);
    tree.child1.Set(22, false);
    tree.child2.Set(33, false);
    AdjusterSiteState state;
    tree.parent.GetSiteState(state);
    EXPECT_EQ(state.Values().at(1).AsInt32(), 22);
    EXPECT_EQ(state.Values().at(2).AsInt32(), 33);
}

// Only the ids must match, so one site's snapshot restores another site with the same ids; a site
// lacking them fails the "adj" assertion.
TEST(AdjusterSiteState, AppliesToAnotherSiteWithTheSameIds)
{
    SnapshotSite from;
    SnapshotSite to;
    to.text.Set("x", true);
    to.weight.SetValue(0, true);
    COMPtr<IAdjusterSiteState> state;
    from.site.GetState(state.Receive());
    to.site.SetState(state.Get());
    EXPECT_EQ(Units(to.text.Str()), u"Caf\u00e9");
    EXPECT_EQ(to.weight.Value(), 12.5);

    RecordingSite lacking;
    EXPECT_DEATH(lacking.SetState(state.Get()), "adj");
}

// The action holds one site reference until it is released. Undo applies the earlier snapshot and
// Do the later one, so weight and choice switch between 12.5 with index 1 and 99 with index 2.
TEST(AdjusterSiteAction, SwapsBetweenSnapshots)
{
    SnapshotSite s;
    COMPtr<IAdjusterSiteState> before;
    s.site.GetState(before.Receive());
    s.weight.SetValue(99, true);
    s.choice.SetIndex(2);
    COMPtr<IAdjusterSiteState> after;
    s.site.GetState(after.Receive());
    COMPtr<IAction> action(new AdjusterSiteAction("Edit", &s.site, before.Get(), after.Get()));
    EXPECT_EQ(s.site.mRefCount, 1u);

    short changed = 0;
    action->Undo(&changed);
    EXPECT_EQ(s.weight.Value(), 12.5);
    EXPECT_EQ(s.choice.GetSelIndex(), 1u);
    EXPECT_EQ(action->Do(&changed), S_OK);
    EXPECT_EQ(s.weight.Value(), 99.0);
    EXPECT_EQ(s.choice.GetSelIndex(), 2u);
    action = nullptr;
    EXPECT_EQ(s.site.mRefCount, 0u);
}

// Records each revert it hears; may detach itself when it does.
class RevertListener : public ks::test::HeapObject<ISimpleObserver> {
public:
    // mDetachFrom is optional; when it is set, the listener detaches itself during its first
    // revert, showing that NotifyRevert tolerates the list changing mid-walk.
    RevertListener(std::vector<int>* log, int tag, ISimpleObservers* detachFrom = nullptr)
        : mLog(log), mTag(tag), mDetachFrom(detachFrom)
    {
    }
    HRESULT OnRevert() override
    {
        mLog->push_back(mTag);
        if (mDetachFrom != nullptr)
            mDetachFrom->DetachObserver(this);
        return S_OK;
    }

private:
    std::vector<int>* mLog;
    int mTag;
    ISimpleObservers* mDetachFrom;
};

// Reverts reach observers in attach order. first leaves during the first revert, so the log is 1,
// 2, 2. Attaching an observer twice, or detaching one that is not attached, fails the Find
// assertions.
TEST(SimpleObservers, RevertReachesEachInOrder)
{
    RecordingSite site;
    ISimpleObservers* observers = site.GetObservers();
    std::vector<int> log;
    auto* first = new RevertListener(&log, 1, observers);
    auto* second = new RevertListener(&log, 2);
    observers->AttachObserver(first);
    observers->AttachObserver(second);
    EXPECT_DEATH(observers->AttachObserver(second), "mObservers.Find\\(observer\\) == ");
    observers->NotifyRevert();
    observers->NotifyRevert();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 2}));
    EXPECT_DEATH(observers->DetachObserver(first), "mObservers.Find\\(observer\\) != ");
    observers->DetachObserver(second);
}

// A new site starts at 0 and counts itself, and a successful QueryInterface adds a reference. A
// kLifeTimeSite adjuster's AddRef answers 2, because it counts the site, which also holds the
// test's reference.
TEST(SimpleAdjusterSite, CountsItselfAndAnswersTheSite)
{
    auto* site = new SimpleAdjusterSite;
    EXPECT_EQ(site->AddRef(), 1u);
    void* out = nullptr;
    ASSERT_EQ(site->QueryInterface(IID_IAdjusterSite, &out), S_OK);
    EXPECT_EQ(out, static_cast<IAdjusterSite*>(site));
    EXPECT_EQ(site->QueryInterface(IID_IAdjuster, &out), E_NOINTERFACE);
    EXPECT_EQ(site->Release(), 1u);
    ADJ::Int adj(Adjuster::kLifeTimeSite, 1, 1);
    site->AddAdjuster(&adj);
    EXPECT_EQ(adj.AddRef(), 2u);
    EXPECT_EQ(adj.Release(), 1u);
    EXPECT_EQ(site->Release(), 0u);
}

// DoubleToInt drops the fraction toward zero and clamps values beyond int to INT_MAX or INT_MIN.
TEST(AdjusterSite, DoubleToIntTruncates)
{
    struct Case {
        double x;
        int want;
    };
    const Case kCases[] = {{-2.7, -2}, {2.7, 2}, {1e12, INT_MAX}, {-1e12, INT_MIN}};
    for (const Case& c : kCases)
        EXPECT_EQ(DoubleToInt(c.x), c.want) << c.x;
}

} // namespace
