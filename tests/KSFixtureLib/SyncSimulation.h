#pragma once

// The sync thread's use of its scheduler, on a simulated clock at the
// product's defaults (a cycle every 5 s, a time-out of 30 s, the slow
// interval of 15 minutes, 200 ms before a cycle that follows at once),
// against a random server: hundreds of deferred records in runs of
// consecutive versions, waiting for a handful of manufacturers that the
// server lists at random times, some only through a lookup; every record and
// lookup with a fault schedule of its own (answers, fails always, fails for
// a while, never answered), a failing record failing its whole request, or
// missing from the answer, or refused by the cache. Each run checks that
// every item whose own requests succeed is served within two timer
// intervals of becoming due: at the latest by the third cycle of the timer
// that serves its waiting work to the end (one ended by a request never
// answered waits out the time-out, and the next tick), that no cycle
// asks more than its budget and no minute fails more requests than a budget
// for each of the timer's cycles allows, beyond three for each request that
// succeeded (a cycle follows at once only when its requests failed at most
// three times as often as they succeeded), and that each record held is
// told once for each reason it waits for, with its true reason.

#include <string>
#include <vector>

namespace sync_sim {

struct Totals {
    long long items = 0;
    long long served = 0;
    long long longestWaitMs = 0;
    // The timer's cycles that passed, their waiting work served to the end,
    // before an item was served.
    long long mostCyclesPassed = 0;
    // Failed requests beyond three for each that succeeded in any minute,
    // and the budget's bound on them then.
    long long mostExcessPerMinute = 0;
    long long excessAllowed = 0;
    // Records told a reason, once for each.
    long long told = 0;
};

struct Result {
    std::vector<std::string> failures;
};

Result Run(unsigned seed, Totals& totals);

} // namespace sync_sim
