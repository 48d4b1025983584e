#pragma once

// lxe::SyncScheduler decides which of the sync's waiting work the server is
// asked for next: the fixture records put off (the cache's list of deferred
// records), each waiting for its cause to go, and the lookups of
// manufacturers the cache lacks below its highest id, which such records
// wait for. Every item has its own due time and its own pause, which grows
// with each failure in a row; a cycle serves the due items, the one that has
// waited longest first, within a budget of requests, those known to fail
// after those not known to fail. Records not known to fail travel together
// in runs (one request fetches the due records at the versions that follow
// the first one's); an item that failed travels alone until it succeeds. The
// outcome of a request is charged to the items it carried and to no other:
// one item that failed, answered or not, waits its pause with the failing
// items; the records of a request for several that failed keep their turn,
// each asked alone in the next cycle. Only two requests in a row without an
// answer (the server gone) end a cycle early. Time-outs take a bounded share
// of the sync's time: an item that got no answer is asked again only after
// three times as long as that took went to other work, and after a time-out
// records travel alone for the slow interval, so that a time-out costs no
// more than the one record it carried. Items not known to fail are served at
// the full budget, cycle after cycle; those known to fail wait for the
// timer's cycles.
// It knows no clock, thread or network: the sync logic gives it the time (ms
// of a steady clock shared by the syncs of a cache) and each outcome, and
// carries out what it answers.

#include "KSFixtureLib/DeferredFixture.h"
#include "KSFixtureLib/SyncNotices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lxe {

// The pause after failures in a row: the first, doubled for each further
// one, at most the longest.
std::int64_t GrowingPause(int failures, std::int64_t firstMs, std::int64_t longestMs);

class SyncScheduler {
public:
    using Time = std::int64_t;

    struct Options {
        // The pause after a first failure (the timer's interval), doubled for
        // each further one up to the longest (the slow interval), at which a
        // manufacturer the server does not list, or a record over the reply
        // cap, is asked for again.
        Time firstPauseMs = 5000;
        Time longestPauseMs = 15 * 60 * 1000;
        int requestsPerCycle = 20;
        // The versions one request may reach: the records of a fixture batch.
        std::uint32_t runSpan = 20;
    };

    struct Request {
        enum class Kind { kLookup, kRecords };
        Kind kind = Kind::kRecords;
        std::uint32_t manufacturer = 0;
        // The records asked for, in version order, and the fixture request
        // that fetches them: count records above version after.
        std::vector<std::uint32_t> ids;
        std::uint32_t after = 0;
        std::uint32_t count = 0;
    };

    explicit SyncScheduler(const Options& options);

    // ---- the list of deferred records

    // The cache's list replaces this one. A record known before at the same
    // version keeps its state; another is due when its cause is gone.
    void Load(const std::vector<DeferredFixture>& rows, Time now,
              const std::function<bool(const DeferredFixture&)>& causeGone);
    // Deferred now: it waits for its cause.
    void Defer(const DeferredFixture& row, Time now);
    void Remove(std::uint32_t id);
    // The record's row on the list; null when it is not there.
    const DeferredFixture* Find(std::uint32_t id) const;
    // The highest version loaded or deferred since the last load.
    std::uint32_t HighestModVersion() const { return mHighest; }

    // ---- what the records wait for

    // The manufacturers records wait for, in the order their first records
    // were deferred.
    std::vector<std::uint32_t> WaitedManufacturers() const;
    // Its records are due; its lookup is done.
    void ManufacturerStored(std::uint32_t manufacturer, Time now);
    // The cache lacks it below its highest id: it is looked up, unless a
    // lookup of it is under way or held.
    void WantLookup(std::uint32_t manufacturer, Time now);

    // ---- a cycle's requests

    // A cycle the timer started serves every due item; one that follows at
    // once serves the items not known to fail, unless the last cycle ended
    // on two requests in a row without an answer.
    void BeginCycle(bool byTimer);
    // The next request of the cycle; none when its budget is spent or
    // nothing it may ask is due.
    std::optional<Request> Next(Time now);
    // A record of the request settled its own way (stored, removed, deferred
    // again) goes through Remove or Defer. Otherwise:
    void LookupNotListed(std::uint32_t manufacturer, Time now);
    // The request failed as a whole (an HTTP error, a refusal, an answer
    // that does not read, or over the reply cap for several records).
    void RequestFailed(const Request& request, HoldReason why, Time now);
    // The answer did not settle the record: it was missing, or the cache refused it.
    void RecordFailed(std::uint32_t id, HoldReason why, Time now);
    // No answer at all (a time-out, a refused connection): charged as a
    // failure; a second in a row ends the cycle.
    void NoAnswer(const Request& request, Time now);
    // Ends the cycle's requests: whether the next cycle follows at once
    // (records of a failed request wait for it, or the budget was spent
    // with items not known to fail still due).
    bool FinishCycle(Time now);

    // ---- the user's notice

    // One message on the records whose reason for waiting has held longer
    // than the first pause and not been told for the cache, or has changed
    // since; empty when there is none, or when the cache's last message is
    // less than a minute old (they join the next one).
    std::string TakeNotice(Time now, SyncNotices& notices, std::int64_t replyCap);

private:
    enum class Kind { kLookup, kRecord };
    // Where an item waits its turn: not known to fail; failed alone with an
    // answer; failed alone without one; asked in a request for several that
    // failed, until the next cycle.
    enum Queue { kNotKnown, kFailing, kUnanswered, kNextCycle, kQueues };
    struct Turn {
        Time due;
        std::uint64_t order;
        Kind kind;
        std::uint32_t key;
        Queue queue;
        bool operator<(const Turn& other) const
        {
            return due != other.due ? due < other.due : order < other.order;
        }
    };
    struct Record {
        DeferredFixture row;
        // Queued, or waiting for its manufacturer to be stored.
        std::optional<Turn> turn;
        std::optional<std::uint32_t> waitingFor;
        int failures = 0;
        bool solo = false;
        HoldReason held = HoldReason::kNone;
        // Since when it is on the list in this run, and since when it fails.
        Time listedSince = 0;
        Time failingSince = 0;
    };
    struct Lookup {
        std::optional<Turn> turn;
        int failures = 0;
        bool notListed = false;
        Time failingSince = 0;
    };

    void Enqueue(std::optional<Turn>& turn, Kind kind, std::uint32_t key, Time due, Queue queue = kNotKnown);
    // Moves a queued item to another queue, keeping its turn.
    void Requeue(std::optional<Turn>& turn, Queue queue);
    // The due item to serve first; null when none is due.
    const Turn* DueHead(Time now) const;
    bool DueIn(Queue queue, Time now) const;
    void Unqueue(std::optional<Turn>& turn);
    void Place(std::uint32_t id, Record record, Time now, bool due);
    // The records waiting for the manufacturer may be told anew.
    void Untold(std::uint32_t manufacturer);
    // Charged to the one item a request carried.
    void LookupFailed(std::uint32_t manufacturer, Time now, Queue queue);
    void ChargeRecord(std::uint32_t id, HoldReason why, Time now, Queue queue);
    Request Run(const Record& head, std::uint32_t id, Time now) const;
    // What the record is told to wait for, and since when.
    std::pair<HoldReason, Time> ToldReason(const Record& record) const;

    Options mOptions;
    std::map<std::uint32_t, Record> mRecords;
    std::map<std::uint32_t, Lookup> mLookups;
    std::set<Turn> mQueues[kQueues];
    std::uint64_t mNextOrder = 0;
    // Every record by version, for runs; those that wait for a manufacturer, by it.
    std::set<std::pair<std::uint32_t, std::uint32_t>> mByVersion;
    std::map<std::uint32_t, std::set<std::pair<std::uint32_t, std::uint32_t>>> mWaiting;
    std::uint32_t mHighest = 0;
    // The records whose reason changed since they were last looked at for
    // the notice, or had not held long enough then.
    std::set<std::uint32_t> mUntold;

    int mBudget = 0;
    // The cycle serves the items known to fail (the timer started it).
    bool mServesFailing = false;
    // Requests in a row that got no answer, and whether the one out, asked
    // when, got none.
    int mUnansweredInARow = 0;
    bool mAsking = false;
    bool mAskingUnanswered = false;
    Time mAskedAt = 0;
    // Before it, no item that got no answer is asked again: their time-outs
    // take at most a quarter of the sync's time, and one a cycle.
    Time mUnansweredAfter = 0;
    // Before it, records travel alone: within the slow interval a request
    // got no answer, and a run costs a time-out for a record that gets none.
    Time mRunsAfter = 0;
    // The last cycle ended on two requests in a row without an answer: the
    // next requests wait for the timer.
    bool mQuiet = false;
};

} // namespace lxe
