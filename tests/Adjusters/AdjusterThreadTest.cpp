// Fixture classes, and with them their adjusters, are built and destroyed on
// the sync threads as well as the GUI thread: each adjuster stays on its thread,
// while the event map and the shared choice lists are used from all of them.

#include "AdjusterTestSupport.h"

#include "Adjusters/DiscreteAdjuster.h"
#include "Adjusters/DoubleAdjuster.h"
#include "Adjusters/StringAdjuster.h"
#include "Support/RunOnThreads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using ks::test::Observe;
using ks::test::RecordingSite;

// One thread's fixture-like object: a site with a weight, a name and a choice.
bool BuildEditAndRestore(const ADJ::DiscreteData& sharedChoices, int seed)
{
    RecordingSite site;
    ADJ::Double weight(Adjuster::kLifeTimeNone, 1, 0x100 + seed);
    ADJ::StringAdjuster name(2);
    ADJ::Discrete choice(Adjuster::kLifeTimeNone, sharedChoices, 3, 3, false);
    weight.SetRange(100, 100000, 100);
    site.AddAdjuster(&weight);
    site.AddAdjuster(&name);
    site.AddAdjuster(&choice);
    const auto observer = Observe(&weight, {0x100u + seed});

    weight.SetValue(1000 + 100 * seed, true);
    name.Set(CAF::String(std::to_string(seed)), true);
    choice.SetIndex(seed % sharedChoices.GetCount());
    COMPtr<IAdjusterSiteState> state;
    site.GetState(state.Receive());
    weight.SetValue(50000, true);
    name.Set("changed", true);
    site.SetState(state.Get());

    COMPtr<IAction> action(weight.CreateIncAction(0));
    short changed = 0;
    action->Do(&changed);
    action->Undo(&changed);
    return weight.Value() == 1000 + 100 * seed
        && ks::test::Units(name.Str()) == ks::test::Units(CAF::String(std::to_string(seed)))
        && choice.GetSelIndex() == static_cast<unsigned int>(seed) % sharedChoices.GetCount()
        && observer->mHeard.size() == 5u;
}

TEST(AdjusterThreads, SitesOnSeveralThreads)
{
    utl::RefCountPtr<ADJ::DiscreteData> choices(new ADJ::DiscreteData);
    for (const char* text : {"Spot", "Wash", "Beam", "Strobe"})
        choices->AddItem(text, 0);
    std::atomic<int> good{0};
    ks::test::RunOnThreads(4, [&](int t) {
        for (int round = 0; round < 50; ++round)
            good += BuildEditAndRestore(*choices, t * 100 + round) ? 1 : 0;
    });
    EXPECT_EQ(good.load(), 200);
    EXPECT_EQ(choices->GetRefCount(), 1);
}

} // namespace
