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
#include <set>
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
constexpr SyncScheduler::Time kMinute = 60 * 1000;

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

// The number a notice begins with: how many records it tells.
int ToldCount(const std::string& notice)
{
    return notice.empty() ? 0 : std::stoi(notice);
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
        EXPECT_EQ(scheduler.TakeNotice(kFirstPause + kMinute, notices, 65536), "") << "told once";
        SyncScheduler other(SchedulerDefaults());
        c.make(other);
        EXPECT_EQ(other.TakeNotice(kFirstPause + 2 * kMinute, notices, 65536), "")
            << "told once for the cache";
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
    const SyncScheduler::Time later = 3 * kFirstPause;
    scheduler.BeginCycle(true);
    scheduler.Next(later);
    scheduler.LookupNotListed(4, later);
    EXPECT_EQ(scheduler.TakeNotice(later + kFirstPause, notices, 0), "") << "within a minute of the last";
    const SyncScheduler::Time minute = 2 * kFirstPause + kMinute;
    EXPECT_NE(scheduler.TakeNotice(minute, notices, 0).find("does not list"), std::string::npos);
    scheduler.ManufacturerStored(4, minute);
    scheduler.BeginCycle(true);
    scheduler.Remove(RequestIds(scheduler.Next(minute)).front());
    EXPECT_EQ(scheduler.TakeNotice(minute + 3 * kMinute, notices, 0), "");
}

// What waits is told at most once a minute for the cache, whichever sync
// tells it: records that become worth telling meanwhile, or whose reason
// changes, join the next message, each once. A record that leaves the list
// (another sync of the cache stored it) while still to be told is told
// nothing, and telling goes on with the others.
TEST(SyncSchedulerTest, WhatWaitsIsToldOnceAMinuteForTheCache)
{
    lxe::SyncNotices notices;
    SyncScheduler first(SchedulerDefaults());
    SyncScheduler second(SchedulerDefaults());
    first.Defer(WaitingRow(1, 10, 4, "One"), 0);
    EXPECT_EQ(ToldCount(first.TakeNotice(kFirstPause, notices, 0)), 1);
    first.Defer(WaitingRow(2, 11, 4, "Two"), kFirstPause);
    second.Defer(WaitingRow(3, 12, 5, "Three"), kFirstPause);
    EXPECT_EQ(first.TakeNotice(3 * kFirstPause, notices, 0), "");
    EXPECT_EQ(second.TakeNotice(3 * kFirstPause, notices, 0), "") << "the other sync waits for the minute too";
    const std::string joined = second.TakeNotice(kFirstPause + kMinute, notices, 0);
    EXPECT_EQ(ToldCount(joined), 1) << joined;
    EXPECT_EQ(ToldCount(first.TakeNotice(kFirstPause + 2 * kMinute, notices, 0)), 1);

    SCOPED_TRACE("a record leaving the list while still to be told");
    SyncScheduler leaving(SchedulerDefaults());
    leaving.Defer(WaitingRow(20, 200, 6, "Stored elsewhere"), 0);
    leaving.Load({}, kFirstPause, [](const DeferredFixture&) { return false; });
    leaving.Defer(WaitingRow(21, 210, 6, "Next held"), kFirstPause);
    std::string told;
    EXPECT_NO_THROW(told = leaving.TakeNotice(4 * kMinute, notices, 0));
    EXPECT_EQ(told,
              "1 fixture record put off: \"Next held\" of manufacturer 6 waits for a manufacturer the server "
              "does not list, and arrives once the server lists it.");
}

// The due item that has waited longest comes first, with the due records
// at the versions within a run's span of its own; a request that failed is
// charged to its items alone: the records of one for several keep their
// turn, each asked alone in the next cycle, ahead of those known to fail;
// one alone waits its own pause, doubled for each failure in a row up to
// the longest, and then its turn behind the items not known to fail.
TEST(SyncSchedulerTest, TheLongestWaitingComesFirstAndAFailureChargesOnlyItsItems)
{
    SyncScheduler scheduler(SchedulerDefaults());
    for (const auto& [id, version] :
         std::vector<std::pair<int, int>>{{1, 10}, {2, 11}, {3, 29}, {4, 30}, {5, 41}})
        scheduler.Defer(WaitingRow(id, version, 7), 0);
    scheduler.Defer(WaitingRow(6, 50, 8), 0);
    scheduler.Defer(WaitingRow(9, 90, 10), 0);
    scheduler.BeginCycle(true);
    EXPECT_FALSE(scheduler.Next(0)) << "none due before its manufacturer is stored";
    scheduler.ManufacturerStored(10, 50);
    scheduler.ManufacturerStored(7, 100);
    scheduler.ManufacturerStored(8, 200);
    EXPECT_EQ(RequestIds(scheduler.Next(200)), std::vector<std::uint32_t>{9});
    scheduler.RecordFailed(9, HoldReason::kServerFault, 200);
    const std::optional<Request> run = scheduler.Next(200);
    EXPECT_EQ(RequestIds(run), (std::vector<std::uint32_t>{1, 2, 3})) << "versions 10 to 29";
    EXPECT_EQ(run->after, 9u);
    EXPECT_EQ(run->count, 20u);
    scheduler.RequestFailed(*run, HoldReason::kServerFault, 300);
    EXPECT_EQ(RequestIds(scheduler.Next(300)), (std::vector<std::uint32_t>{4, 5}))
        << "the others go on in runs";
    scheduler.Remove(4);
    scheduler.Remove(5);
    EXPECT_EQ(RequestIds(scheduler.Next(300)), std::vector<std::uint32_t>{6});
    scheduler.Remove(6);
    EXPECT_FALSE(scheduler.Next(300)) << "those that failed together wait for the next cycle";
    EXPECT_TRUE(scheduler.FinishCycle(300)) << "which follows at once";
    scheduler.BeginCycle(false);
    for (const std::uint32_t alone : {1, 2, 3}) {
        const std::optional<Request> request = scheduler.Next(kFirstPause + 300);
        EXPECT_EQ(RequestIds(request), std::vector<std::uint32_t>{alone})
            << "each alone, in their turn, ahead of the one failing since before";
        EXPECT_EQ(request->count, 1u);
        if (alone == 2)
            scheduler.Remove(2);
        else
            scheduler.RecordFailed(alone, HoldReason::kServerFault, kFirstPause + 300);
    }
    EXPECT_FALSE(scheduler.Next(kFirstPause + 300)) << "a cycle that follows at once asks no failing item";
    scheduler.Remove(9);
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

// A cycle asks at most its budget. While items not known to fail are due
// when it is spent, the next cycle follows at once, and serves only those;
// items known to fail are asked in the timer's cycles, a budget each.
TEST(SyncSchedulerTest, ItemsNotKnownToFailAreServedAtOnceThoseKnownToFailByTheTimer)
{
    SyncScheduler scheduler(SchedulerDefaults());
    for (int id = 1; id <= 50; ++id)
        scheduler.Defer(WaitingRow(id, id * 100, id), 0);
    for (int id = 1; id <= 50; ++id)
        scheduler.ManufacturerStored(static_cast<std::uint32_t>(id), 0);
    // Each request fails alone; the counts of those asked that were known to fail before.
    const auto serve = [&](bool byTimer, SyncScheduler::Time now) {
        scheduler.BeginCycle(byTimer);
        std::pair<int, int> asked;
        while (const std::optional<Request> request = scheduler.Next(now)) {
            const bool failedBefore = request->ids.front() <= 20 && now > 0;
            ++(failedBefore ? asked.second : asked.first);
            scheduler.RecordFailed(request->ids.front(), HoldReason::kServerFault, now);
        }
        return asked;
    };
    EXPECT_EQ(serve(true, 0), std::make_pair(20, 0));
    EXPECT_TRUE(scheduler.FinishCycle(0)) << "30 not known to fail still due";
    EXPECT_EQ(serve(false, kFirstPause), std::make_pair(20, 0)) << "the first 20 due again, but known to fail";
    EXPECT_TRUE(scheduler.FinishCycle(kFirstPause));
    EXPECT_EQ(serve(false, kFirstPause), std::make_pair(10, 0));
    EXPECT_FALSE(scheduler.FinishCycle(kFirstPause)) << "all known to fail: the timer's turn";
    scheduler.BeginCycle(true);
    int asked = 0;
    while (scheduler.Next(2 * kFirstPause))
        ++asked;
    EXPECT_EQ(asked, 20) << "the timer's cycle: a budget of those known to fail";
    EXPECT_FALSE(scheduler.FinishCycle(2 * kFirstPause));
}

// A request that gets no answer is charged to what it carried: the records
// of a run keep their turn for the next cycle, and records then travel
// alone for the slow interval; one item waits its pause. The cycle goes on,
// unless the request before got no answer either. An item that got none is
// asked again only once three times as long as its time-out took went to
// other work.
TEST(SyncSchedulerTest, ARequestWithoutAnAnswerIsChargedToWhatItCarried)
{
    constexpr SyncScheduler::Time kTimeout = 30000;
    SyncScheduler scheduler(SchedulerDefaults());
    for (int id = 1; id <= 30; ++id)
        scheduler.Defer(WaitingRow(id, id, 3), 0);
    scheduler.ManufacturerStored(3, 0);
    scheduler.BeginCycle(true);
    const std::optional<Request> run = scheduler.Next(0);
    EXPECT_EQ(run->ids.size(), 20u);
    scheduler.NoAnswer(*run, kTimeout);
    EXPECT_EQ(RequestIds(scheduler.Next(kTimeout)), std::vector<std::uint32_t>{21})
        << "the cycle goes on; records travel alone now";
    scheduler.Remove(21);
    scheduler.NoAnswer(*scheduler.Next(kTimeout), 2 * kTimeout);
    EXPECT_EQ(RequestIds(scheduler.Next(2 * kTimeout)), std::vector<std::uint32_t>{23})
        << "22 got no answer, the one before did";
    scheduler.NoAnswer({Request::Kind::kRecords, 0, {23}, 22, 1}, 3 * kTimeout);
    EXPECT_FALSE(scheduler.Next(3 * kTimeout)) << "two in a row: the server is gone";
    EXPECT_FALSE(scheduler.FinishCycle(3 * kTimeout)) << "the timer's cycle comes next";

    SyncScheduler::Time now = 3 * kTimeout + kFirstPause;
    scheduler.BeginCycle(true);
    std::vector<std::uint32_t> asked;
    while (const std::optional<Request> request = scheduler.Next(now)) {
        asked.push_back(request->ids.front());
        scheduler.Remove(request->ids.front());
    }
    std::vector<std::uint32_t> expected;
    for (std::uint32_t id = 1; id <= 20; ++id)
        expected.push_back(id);
    EXPECT_EQ(asked, expected) << "the run's records alone, in their turn; 22 and 23 not yet";
    scheduler.FinishCycle(now);
    now = 3 * kTimeout + 3 * kTimeout - 1;
    scheduler.BeginCycle(true);
    EXPECT_EQ(RequestIds(scheduler.Next(now)), std::vector<std::uint32_t>{24}) << "due, not known to fail";
    scheduler.Remove(24);
    for (std::uint32_t id = 25; id <= 30; ++id)
        scheduler.Remove(id);
    EXPECT_FALSE(scheduler.Next(now)) << "three time-outs' time after the last";
    scheduler.FinishCycle(now);
    scheduler.BeginCycle(true);
    EXPECT_EQ(RequestIds(scheduler.Next(now + 1)), std::vector<std::uint32_t>{22});
    scheduler.NoAnswer({Request::Kind::kRecords, 0, {22}, 21, 1}, now + 1 + kTimeout);
    EXPECT_FALSE(scheduler.Next(now + 1 + kTimeout)) << "23 after three more";

    SCOPED_TRACE("runs again after the slow interval");
    scheduler.Load({WaitingRow(22, 22, 3), WaitingRow(23, 23, 3), WaitingRow(31, 131, 3), WaitingRow(32, 132, 3),
                    WaitingRow(33, 133, 3)},
                   now,
                   [](const DeferredFixture&) { return true; });
    const SyncScheduler::Time slow = now + 1 + kTimeout + kLongestPause;
    scheduler.FinishCycle(slow - 1);
    scheduler.BeginCycle(true);
    EXPECT_EQ(RequestIds(scheduler.Next(slow - 1)), std::vector<std::uint32_t>{31});
    scheduler.FinishCycle(slow);
    scheduler.BeginCycle(true);
    EXPECT_EQ(RequestIds(scheduler.Next(slow)), (std::vector<std::uint32_t>{31, 32, 33}));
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

// Items that keep failing beside good ones, on the simulated clock at the
// product's defaults, as the sync thread runs its scheduler: the good ones'
// longest wait from falling due (a lookup: to its answer), and for each
// item never answered, the time-out no scheduler could spare, at most once.
TEST(SyncSchedulerTest, ItemsThatKeepFailingHoldUpNoGoodOne)
{
    using sync_sim::Fault;
    using sync_sim::Plan;
    constexpr sync_sim::Time kTimeout = 30000;
    constexpr sync_sim::Time kMoment = 1000;
    const auto records = [](std::vector<Plan::Item>& into, int count, Fault fault, std::uint32_t manufacturer = 3) {
        for (int i = 0; i < count; ++i)
            into.push_back({manufacturer, fault});
    };
    struct Row {
        const char* name;
        std::function<void(Plan&)> make;
        sync_sim::Time longestGoodWait;
    };
    const Row kRows[] = {
        {"a lookup that always fails, its record first",
         [&](Plan& plan) {
             plan.lookups = {{4, Fault::kAnswers}, {5, Fault::kFailsAlways}};
             records(plan.records, 1, Fault::kAnswers, 5);
             records(plan.records, 1, Fault::kAnswers, 4);
         },
         kMoment},
        {"a lookup never answered, its record first",
         [&](Plan& plan) {
             plan.lookups = {{4, Fault::kAnswers}, {5, Fault::kNeverAnswered}};
             records(plan.records, 1, Fault::kAnswers, 5);
             records(plan.records, 1, Fault::kAnswers, 4);
         },
         kTimeout + kMoment},
        // Its lookup's turn came before the record of 4 was due.
        {"a lookup never answered, its record second",
         [&](Plan& plan) {
             plan.lookups = {{4, Fault::kAnswers}, {5, Fault::kNeverAnswered}};
             records(plan.records, 1, Fault::kAnswers, 4);
             records(plan.records, 1, Fault::kAnswers, 5);
         },
         kTimeout + kMoment},
        {"twenty failing records, a good one 25 versions later",
         [&](Plan& plan) {
             records(plan.records, 20, Fault::kFailsAlways);
             records(plan.records, 5, Fault::kAnswers);
         },
         kMoment},
        {"twenty failing records, a good one among them",
         [&](Plan& plan) {
             records(plan.records, 10, Fault::kFailsAlways);
             records(plan.records, 1, Fault::kAnswers);
             records(plan.records, 10, Fault::kFailsAlways);
         },
         kMoment},
        {"one never answered, nineteen good in its run",
         [&](Plan& plan) {
             records(plan.records, 1, Fault::kNeverAnswered);
             records(plan.records, 19, Fault::kAnswers);
         },
         2 * kTimeout + kMoment},
        {"a hundred records, five never answered, one in each run",
         [&](Plan& plan) {
             for (int run = 0; run < 5; ++run) {
                 records(plan.records, 9, Fault::kAnswers);
                 records(plan.records, 1, Fault::kNeverAnswered);
                 records(plan.records, 10, Fault::kAnswers);
             }
         },
         6 * kTimeout + 10 * kMoment},
        {"a thousand records, every tenth good",
         [&](Plan& plan) {
             for (int i = 0; i < 100; ++i) {
                 records(plan.records, 9, Fault::kFailsAlways);
                 records(plan.records, 1, Fault::kAnswers);
             }
         },
         60 * kMoment},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        Plan plan;
        row.make(plan);
        const sync_sim::Outcome outcome = sync_sim::Run(plan);
        EXPECT_TRUE(outcome.result.failures.empty()) << outcome.result.failures.front();
        // Those answered, but for records whose manufacturer's lookup fails.
        std::set<std::uint32_t> failingLookups;
        for (const Plan::Item& lookup : plan.lookups)
            if (lookup.fault != Fault::kAnswers)
                failingLookups.insert(lookup.manufacturer);
        std::vector<sync_sim::Time> waits = outcome.lookupWaits;
        std::vector<Plan::Item> items = plan.lookups;
        waits.insert(waits.end(), outcome.recordWaits.begin(), outcome.recordWaits.end());
        items.insert(items.end(), plan.records.begin(), plan.records.end());
        sync_sim::Time longest = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].fault != Fault::kAnswers
                || (i >= plan.lookups.size() && failingLookups.count(items[i].manufacturer) != 0))
                continue;
            ASSERT_GE(waits[i], 0) << "item " << i << " served";
            longest = std::max(longest, waits[i]);
        }
        EXPECT_LE(longest, row.longestGoodWait);
    }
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
        "%d seeds in %.2f s (%.0f a second): %lld items due, %lld served; beyond the first time-out of "
        "each item never answered before them, the longest wait %.1f s, the worst tenth from %.1f s; "
        "%lld requests unanswered, those that could have been spared at most %.0f%% of a run's time; "
        "%lld reasons told; in a minute at most %lld requests for items known to fail (%lld allowed "
        "then)\n",
        kSeeds,
        took.count(),
        kSeeds / took.count(),
        totals.items,
        totals.served,
        totals.longestWaitMs / 1000.0,
        totals.worstNinetiethMs / 1000.0,
        totals.unanswered,
        100 * totals.spareableShare,
        totals.told,
        totals.mostFailingPerMinute,
        totals.failingAllowed);
}

} // namespace
