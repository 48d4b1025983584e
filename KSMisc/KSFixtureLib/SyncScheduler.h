#pragma once

// lxe::SyncScheduler decides which of the sync's waiting work the server is
// asked for next: the fixture records put off (the cache's list of deferred
// records), each waiting for its cause to go, and the lookups of
// manufacturers the cache lacks below its highest id, which such records
// wait for. Every item has its own due time and its own pause, which grows
// with each failure in a row; a cycle serves the due items, the one that has
// waited longest first, within a budget of requests, those that failed alone
// after those not known to fail. Records not known to fail travel together
// in runs (one request fetches the due records at the versions that follow
// the first one's); an item that failed travels alone until it succeeds. The
// outcome of a request is charged to the items it carried and to no other; a
// failure sends them behind the items already due.
// It knows no clock, thread or network: the sync logic gives it the time (ms
// of the logic's clock) and each outcome, and carries out what it answers.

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

    // A cycle the timer started serves the due items; one that follows at
    // once serves them only when the last one's requests did not fail more
    // than three times as often as they succeeded.
    void BeginCycle(bool byTimer);
    // The next request of the cycle; none when its budget is spent or
    // nothing is due.
    std::optional<Request> Next(Time now);
    // A record of the request settled its own way (stored, removed, deferred
    // again) goes through Remove or Defer. Otherwise:
    void LookupNotListed(std::uint32_t manufacturer, Time now);
    // The request failed as a whole (an HTTP error, a refusal, an answer
    // that does not read, or over the reply cap for several records).
    void RequestFailed(const Request& request, HoldReason why, Time now);
    // The answer did not settle the record: it was missing, or the cache refused it.
    void RecordFailed(std::uint32_t id, HoldReason why, Time now);
    // No answer at all: the items are charged as failed, and the cycle ends.
    void NoAnswer(const Request& request, Time now);
    // Ends the cycle's requests: whether the next cycle follows at once (the
    // budget was spent, more is due, and the requests mostly succeeded).
    bool FinishCycle(Time now);
    // Whether an item is due: its request not asked yet, or its pause over.
    bool Due(Time now) const { return DueHead(now) != nullptr; }

    // ---- the user's notice

    // One message on the records whose reason for waiting has held longer
    // than the first pause and not been told for the cache, or has changed
    // since; empty when there is none.
    std::string TakeNotice(Time now, SyncNotices& notices, std::int64_t replyCap);

private:
    enum class Kind { kLookup, kRecord };
    struct Turn {
        Time due;
        std::uint64_t order;
        Kind kind;
        std::uint32_t key;
        // Its last request failed on it alone: it waits behind those not known to fail.
        bool failing;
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

    void Queue(std::optional<Turn>& turn, Kind kind, std::uint32_t key, Time due, bool failing = false);
    // The due item to serve first; null when none is due.
    const Turn* DueHead(Time now) const;
    void Unqueue(std::optional<Turn>& turn);
    void Place(std::uint32_t id, Record record, Time now, bool due);
    // The records waiting for the manufacturer may be told anew.
    void Untold(std::uint32_t manufacturer);
    void LookupFailed(std::uint32_t manufacturer, Time now);
    bool Carried(Kind kind, std::uint32_t key) const;
    void Settled(Kind kind, std::uint32_t key);
    void CloseRequest();
    Request Run(const Record& head, std::uint32_t id, Time now) const;
    // What the record is told to wait for, and since when.
    std::pair<HoldReason, Time> ToldReason(const Record& record) const;

    Options mOptions;
    std::map<std::uint32_t, Record> mRecords;
    std::map<std::uint32_t, Lookup> mLookups;
    // Those not known to fail, and those that failed alone.
    std::set<Turn> mQueues[2];
    std::uint64_t mNextOrder = 0;
    // Every record by version, for runs; those that wait for a manufacturer, by it.
    std::set<std::pair<std::uint32_t, std::uint32_t>> mByVersion;
    std::map<std::uint32_t, std::set<std::pair<std::uint32_t, std::uint32_t>>> mWaiting;
    std::uint32_t mHighest = 0;
    // The records whose reason changed since they were last looked at for
    // the notice, or had not held long enough then.
    std::set<std::uint32_t> mUntold;

    int mBudget = 0;
    // The request out, and whether it settled an item of its own.
    std::optional<Request> mOpen;
    bool mOpenSettled = false;
    int mSucceeded = 0;
    int mFailed = 0;
    // A cycle's requests failed more than three times as often as they
    // succeeded, or one got no answer: the next requests wait for the timer.
    bool mQuiet = false;
};

} // namespace lxe
