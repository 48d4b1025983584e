// The sync's scheduler of waiting work, on a simulated clock: which request
// comes next, what an outcome charges, and what the user is told. The
// randomised table runs it as the sync thread does, at the product's
// defaults, against hundreds of items whose requests fail in every way.

#include "KSFixtureLib/SyncScheduler.h"
#include "KSFixtureLib/CloudSyncLogic.h"

#include "SyncSimulation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using lxe::DeferralReason;
using lxe::DeferredFixture;
using lxe::HoldReason;
using lxe::SyncScheduler;
using Request = SyncScheduler::Request;

constexpr SyncScheduler::Time kFirstPause = 5000;
constexpr SyncScheduler::Time kLongestPause = 15 * 60 * 1000;

// As the sync thread makes them from its default settings.
SyncScheduler::Options SchedulerDefaults()
{
    return lxe::CloudSyncLogic::SchedulerOptions(lxe::CloudSyncOptions());
}

DeferredFixture WaitingRow(int id, int version, std::int64_t manufacturer, const char* name = "")
{
    return {id, version, DeferralReason::kManufacturer, manufacturer, name};
}

std::vector<std::uint32_t> RequestIds(const std::optional<Request>& request)
{
    return request ? request->ids : std::vector<std::uint32_t>();
}

// The notice names each reason's first records and says what lets them
// through; a record is told once for the cache, whichever scheduler tells
// it, and again only when its reason changes.
TEST(SyncSchedulerTest, TheNoticeTellsEachRecordOnceWithItsReason)
{
    struct Case {
        const char* name;
        // Brings the scheduler to the state told, at time 0.
        std::function<void(SyncScheduler&)> make;
        const char* told;
    };
    const auto lookUp = [](SyncScheduler& scheduler) {
        scheduler.Defer(WaitingRow(7, 70, 4, "Spot"), 0);
        scheduler.WantLookup(4, 0);
        scheduler.BeginCycle(true);
        return *scheduler.Next(0);
    };
    const auto failAlone = [](SyncScheduler& scheduler, HoldReason why) {
        scheduler.Defer(WaitingRow(7, 70, 4, "Spot"), 0);
        scheduler.ManufacturerStored(4, 0);
        scheduler.BeginCycle(true);
        scheduler.RecordFailed(scheduler.Next(0)->ids.front(), why, 0);
    };
    const Case kCases[] = {
        {"a manufacturer above the cache's highest",
         [](SyncScheduler& scheduler) { scheduler.Defer(WaitingRow(7, 70, 4, "Spot"), 0); },
         "1 fixture record put off: \"Spot\" of manufacturer 4 waits for a manufacturer the server does not "
         "list, and arrives once the server lists it."},
        {"a lookup answered without it",
         [&](SyncScheduler& scheduler) {
             lookUp(scheduler);
             scheduler.LookupNotListed(4, 0);
         },
         "1 fixture record put off: \"Spot\" of manufacturer 4 waits for a manufacturer the server does not "
         "list, and arrives once the server lists it."},
        {"a lookup failing",
         [&](SyncScheduler& scheduler) {
             scheduler.RequestFailed(lookUp(scheduler), HoldReason::kLookupFailing, 0);
         },
         "1 fixture record put off: \"Spot\" of manufacturer 4 waits for a manufacturer whose lookup fails "
         "on "
         "the server, and arrives once a lookup asked for again after a pause that grows to 15 minutes finds "
         "it."},
        {"a server fault",
         [&](SyncScheduler& scheduler) { failAlone(scheduler, HoldReason::kServerFault); },
         "1 fixture record put off: \"Spot\" fails on the server whenever it is asked for, and is asked for "
         "again after a pause that grows to 15 minutes."},
        {"refused by the cache",
         [&](SyncScheduler& scheduler) { failAlone(scheduler, HoldReason::kRefusedByCache); },
         "1 fixture record put off: \"Spot\" is refused by the cache file, and is asked for again after a "
         "pause that grows to 15 minutes."},
        {"too large",
         [](SyncScheduler& scheduler) {
             scheduler.Defer({7, 70, DeferralReason::kTooLarge, 65536, "Giant"}, 0);
         },
         "1 fixture record put off: \"Giant\" is larger than a reply may be (ServerReplyMaxBytes, now 65536 "
         "bytes): raising ServerReplyMaxBytes above its size and starting the program again lets it "
         "through."},
        {"several reasons, more than are named, names not kept",
         [](SyncScheduler& scheduler) {
             for (int id = 1; id <= 4; ++id)
                 scheduler.Defer(WaitingRow(id, id, id < 3 ? 4 : 5, id == 2 ? "" : "R"), 0);
             scheduler.Defer({5, 5, DeferralReason::kTooLarge, 65536, ""}, 0);
         },
         "5 fixture records put off: \"R\" of manufacturer 4, \"R\" of manufacturer 5, \"R\" of manufacturer "
         "5 and 1 more wait for manufacturers the server does not list, each arriving once the server lists "
         "its manufacturer; 1 record is larger than a reply may be (ServerReplyMaxBytes, now 65536 bytes): "
         "raising ServerReplyMaxBytes above its size and starting the program again lets it through."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        lxe::SyncNotices notices;
        SyncScheduler scheduler(SchedulerDefaults());
        c.make(scheduler);
        EXPECT_EQ(scheduler.TakeNotice(kFirstPause - 1, notices, 65536), "")
            << "held less than its first pause";
        EXPECT_EQ(scheduler.TakeNotice(kFirstPause, notices, 65536), c.told);
        EXPECT_EQ(scheduler.TakeNotice(2 * kFirstPause, notices, 65536), "") << "told once";
        SyncScheduler other(SchedulerDefaults());
        c.make(other);
        EXPECT_EQ(other.TakeNotice(kFirstPause, notices, 65536), "") << "told once for the cache";
    }

    SCOPED_TRACE("a reason that changes");
    lxe::SyncNotices notices;
    SyncScheduler scheduler(SchedulerDefaults());
    scheduler.Defer(WaitingRow(7, 70, 4, "Spot"), 0);
    scheduler.WantLookup(4, 0);
    EXPECT_EQ(scheduler.TakeNotice(kFirstPause, notices, 0), "") << "its lookup not answered yet";
    scheduler.BeginCycle(true);
    scheduler.RequestFailed(*scheduler.Next(kFirstPause), HoldReason::kLookupFailing, kFirstPause);
    EXPECT_NE(scheduler.TakeNotice(2 * kFirstPause, notices, 0).find("whose lookup fails"),
              std::string::npos);
    scheduler.BeginCycle(true);
    scheduler.Next(2 * kFirstPause);
    scheduler.LookupNotListed(4, 2 * kFirstPause);
    EXPECT_NE(scheduler.TakeNotice(3 * kFirstPause, notices, 0).find("does not list"), std::string::npos);
    scheduler.ManufacturerStored(4, 3 * kFirstPause);
    scheduler.BeginCycle(true);
    scheduler.Remove(RequestIds(scheduler.Next(3 * kFirstPause)).front());
    EXPECT_EQ(scheduler.TakeNotice(4 * kFirstPause, notices, 0), "");
}

// The due item that has waited longest comes first, with the due records
// at the versions within a run's span of its own; a request that failed is
// charged to its items alone: several go behind the items already due, each
// to travel alone; one alone waits its own pause, doubled for each failure
// in a row up to the longest, and then its turn behind the items not known
// to fail.
TEST(SyncSchedulerTest, TheLongestWaitingComesFirstAndAFailureChargesOnlyItsItems)
{
    SyncScheduler scheduler(SchedulerDefaults());
    for (const auto& [id, version] :
         std::vector<std::pair<int, int>>{{1, 10}, {2, 11}, {3, 29}, {4, 30}, {5, 41}})
        scheduler.Defer(WaitingRow(id, version, 7), 0);
    scheduler.Defer(WaitingRow(6, 50, 8), 0);
    scheduler.BeginCycle(true);
    EXPECT_FALSE(scheduler.Next(0)) << "none due before its manufacturer is stored";
    scheduler.ManufacturerStored(7, 100);
    scheduler.ManufacturerStored(8, 200);
    const std::optional<Request> run = scheduler.Next(200);
    EXPECT_EQ(RequestIds(run), (std::vector<std::uint32_t>{1, 2, 3})) << "versions 10 to 29";
    EXPECT_EQ(run->after, 9u);
    EXPECT_EQ(run->count, 20u);
    scheduler.RequestFailed(*run, HoldReason::kServerFault, 300);
    EXPECT_EQ(RequestIds(scheduler.Next(300)), (std::vector<std::uint32_t>{4, 5}))
        << "behind: failed together";
    scheduler.Remove(4);
    scheduler.Remove(5);
    EXPECT_EQ(RequestIds(scheduler.Next(300)), std::vector<std::uint32_t>{6})
        << "due before the three failed";
    scheduler.Remove(6);
    for (const std::uint32_t alone : {1, 2, 3}) {
        const std::optional<Request> request = scheduler.Next(300);
        EXPECT_EQ(RequestIds(request), std::vector<std::uint32_t>{alone}) << "each alone, in their turn";
        EXPECT_EQ(request->count, 1u);
        if (alone == 2)
            scheduler.Remove(2);
        else
            scheduler.RecordFailed(alone, HoldReason::kServerFault, 300);
    }
    for (int failure = 2; failure <= 10; ++failure) {
        const SyncScheduler::Time failed = 1000000 * failure;
        scheduler.BeginCycle(true);
        const SyncScheduler::Time pause = std::min(kFirstPause << (failure - 1), kLongestPause);
        scheduler.RecordFailed(1, HoldReason::kServerFault, failed);
        EXPECT_EQ(RequestIds(scheduler.Next(failed + pause - 1)), std::vector<std::uint32_t>{3})
            << "the other failure, due before, after " << failure;
        scheduler.RecordFailed(3, HoldReason::kServerFault, failed);
        EXPECT_FALSE(scheduler.Next(failed + pause - 1));
        EXPECT_EQ(RequestIds(scheduler.Next(failed + pause)), std::vector<std::uint32_t>{1});
    }
    const SyncScheduler::Time later = 100000000;
    scheduler.Defer(WaitingRow(8, 80, 9), 0);
    scheduler.ManufacturerStored(9, later);
    scheduler.BeginCycle(true);
    EXPECT_EQ(RequestIds(scheduler.Next(later)), std::vector<std::uint32_t>{8})
        << "not known to fail: before those that failed, due longer";
}

// A cycle asks at most its budget. The next cycle follows at once only
// while items are due and the requests did not fail more than three times
// as often as they succeeded; otherwise the timer's next cycle asks again. A request never
// answered is charged to its item and ends the cycle; the others keep their
// turns.
TEST(SyncSchedulerTest, ACycleKeepsItsBudgetAndAFailingOneWaitsForTheTimer)
{
    SyncScheduler scheduler(SchedulerDefaults());
    for (int id = 1; id <= 100; ++id)
        scheduler.Defer(WaitingRow(id, id * 100, id), 0);
    for (int id = 1; id <= 100; ++id)
        scheduler.ManufacturerStored(static_cast<std::uint32_t>(id), 0);
    const auto serve = [&](bool byTimer, int failing) {
        scheduler.BeginCycle(byTimer);
        int asked = 0;
        while (const std::optional<Request> request = scheduler.Next(0)) {
            if (asked++ < failing)
                scheduler.RequestFailed(*request, HoldReason::kServerFault, 0);
            else
                scheduler.Remove(request->ids.front());
        }
        return asked;
    };
    EXPECT_EQ(serve(true, 15), 20);
    EXPECT_TRUE(scheduler.FinishCycle(0)) << "three failed for each that succeeded";
    EXPECT_EQ(serve(false, 16), 20);
    EXPECT_FALSE(scheduler.FinishCycle(0)) << "more failed";
    EXPECT_EQ(serve(false, 0), 0) << "a cycle that follows at once asks nothing";
    EXPECT_FALSE(scheduler.FinishCycle(0));
    EXPECT_EQ(serve(true, 0), 20) << "the timer's";
    EXPECT_TRUE(scheduler.FinishCycle(0));

    scheduler.BeginCycle(true);
    const std::optional<Request> unanswered = scheduler.Next(0);
    scheduler.NoAnswer(*unanswered, 0);
    EXPECT_FALSE(scheduler.Next(0)) << "the cycle ended";
    EXPECT_FALSE(scheduler.FinishCycle(0));
    scheduler.BeginCycle(true);
    EXPECT_EQ(scheduler.Next(0)->ids.front(), unanswered->ids.front() + 1) << "the next one in its turn";
}

// Lookups take turns with the records: a manufacturer looked up is stored,
// or held until the slow interval when the server does not list it, or
// asked for again after its own pause when the lookup fails; one no record
// waits for any more is not asked for.
TEST(SyncSchedulerTest, LookupsTakeTheirTurnsBesideTheRecords)
{
    SyncScheduler scheduler(SchedulerDefaults());
    scheduler.Defer(WaitingRow(1, 10, 4), 0);
    scheduler.Defer(WaitingRow(2, 11, 5), 0);
    scheduler.Defer(WaitingRow(3, 12, 6), 0);
    for (const std::uint32_t manufacturer : {5, 4, 6})
        scheduler.WantLookup(manufacturer, 0);
    scheduler.WantLookup(9, 0);
    scheduler.BeginCycle(true);
    std::optional<Request> lookup = scheduler.Next(0);
    EXPECT_EQ(lookup->kind, Request::Kind::kLookup);
    EXPECT_EQ(lookup->manufacturer, 5u) << "in the order wanted; 9 has no record";
    scheduler.RequestFailed(*lookup, HoldReason::kLookupFailing, 0);
    lookup = scheduler.Next(0);
    EXPECT_EQ(lookup->manufacturer, 4u) << "the failed one holds up no other";
    scheduler.ManufacturerStored(4, 0);
    lookup = scheduler.Next(0);
    EXPECT_EQ(lookup->manufacturer, 6u);
    scheduler.LookupNotListed(6, 0);
    EXPECT_EQ(RequestIds(scheduler.Next(0)), std::vector<std::uint32_t>{1}) << "its record, due since";
    scheduler.Remove(1);
    scheduler.Remove(3);
    EXPECT_FALSE(scheduler.Next(kFirstPause - 1));
    EXPECT_EQ(scheduler.Next(kFirstPause)->manufacturer, 5u) << "after its pause";
    scheduler.ManufacturerStored(5, kFirstPause);
    scheduler.Remove(2);
    EXPECT_FALSE(scheduler.Next(kLongestPause)) << "6 is wanted by no record";
}

// The randomised table: hundreds of items, each with a fault schedule, on a
// simulated clock at the product's defaults (SyncSimulation.h).
TEST(SyncSchedulerTest, RandomFaultSchedulesHoldUpNoItemThatSucceeds)
{
    constexpr int kSeeds = 2000;
    const auto start = std::chrono::steady_clock::now();
    sync_sim::Totals totals;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const sync_sim::Result result = sync_sim::Run(static_cast<unsigned>(seed), totals);
        ASSERT_TRUE(result.failures.empty()) << "seed " << seed << ": " << result.failures.front();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf(
        "%d seeds in %.2f s (%.0f a second): %lld items due, %lld served, each by the third of the "
        "timer's cycles that ran to the end after it was due (at most %lld passed before), the longest "
        "wait %.1f s; %lld reasons told; in a minute at most %lld failed requests beyond three for each "
        "that succeeded (%lld allowed then)\n",
        kSeeds,
        took.count(),
        kSeeds / took.count(),
        totals.items,
        totals.served,
        totals.mostCyclesPassed,
        totals.longestWaitMs / 1000.0,
        totals.told,
        totals.mostExcessPerMinute,
        totals.excessAllowed);
}

} // namespace
