#pragma once

// The sync thread's use of its scheduler, on a simulated clock at the
// product's defaults (a cycle every 5 s, a time-out of 30 s, the slow
// interval of 15 minutes, 200 ms before a cycle that follows at once),
// against a random server: hundreds of deferred records in runs of
// consecutive versions, waiting for a handful of manufacturers that the
// server lists at random times, some only through a lookup; every record and
// lookup with a fault schedule of its own (answers, fails always, fails for
// a while, never answered, not answered for a while), none of them capped;
// a failing record fails its whole request, or is missing from the answer,
// or refused by the cache, and one never answered leaves its whole request
// unanswered. Each run checks, for the items whose own requests are always
// answered, the time from falling due to being served, measured on the
// clock whatever the cycles between did: 90% within two minutes and all
// within four; that no cycle asks more than its budget, that items known to
// fail are asked no more than a budget for each of the timer's cycles, and
// that an item is asked at most twice (in a run, then alone) before it is
// known to fail; and that each record held is told once for each reason it
// waits for, with its true reason, in at most one message a minute.

#include <cstdint>
#include <string>
#include <vector>

namespace sync_sim {

using Time = std::int64_t;

// How an item's requests fare: answered, failing with an answer (always, or
// until a time), or unanswered (never, or until a time).
enum class Fault { kAnswers, kFailsAlways, kFailsForAWhile, kNeverAnswered, kUnansweredForAWhile };

struct Totals {
    long long items = 0;
    long long served = 0;
    long long longestWaitMs = 0;
    // The worst of the runs' 90th percentile of the waits.
    long long worstNinetiethMs = 0;
    // Requests a minute to items known to fail at most, and the budget then.
    long long mostFailingPerMinute = 0;
    long long failingAllowed = 0;
    // Records told a reason, once for each; requests unanswered, and the
    // largest share of a run's time taken by those that could have been
    // spared (all but the first an item left unanswered).
    long long told = 0;
    long long unanswered = 0;
    double spareableShare = 0;
};

struct Result {
    std::vector<std::string> failures;
};

Result Run(unsigned seed, Totals& totals);

// A table row's world instead of a random one: records at consecutive
// versions, all deferred at the start, each waiting for its manufacturer;
// those of a manufacturer that is looked up (the batches leave it out) are
// due once a lookup finds it, the others once the server lists theirs.
struct Plan {
    struct Item {
        std::uint32_t manufacturer;
        Fault fault;
    };
    // The manufacturers looked up (wanted in the order of their first
    // records); the records in version order.
    std::vector<Item> lookups;
    std::vector<Item> records;
    Time listedAt = 10000;
    // Until when a fault "for a while" lasts.
    Time faultsUntil = 0;
    Time horizon = 20 * 60 * 1000;
};

struct Outcome {
    Result result;
    // Each item's wait from falling due to being served (a lookup: answered),
    // in the plan's order; -1 when it was not.
    std::vector<Time> lookupWaits;
    std::vector<Time> recordWaits;
    long long unanswered = 0;
};

Outcome Run(const Plan& plan);

} // namespace sync_sim
