#include "KSFixtureLib/SyncScheduler.h"

#include <algorithm>
#include <utility>

namespace lxe {

namespace {

// After a request that got no answer, the sync spends this many times as
// long on other work before it asks again for an item that got none.
constexpr int kUnansweredSpacing = 3;

} // namespace

// Example: failures 3, first 5000, longest 900000 gives 5000, then 10000, then 20000. Zero or one
// failure gives the first pause. The loop stops once the longest is reached, so large counts
// cannot overflow.
std::int64_t GrowingPause(int failures, std::int64_t firstMs, std::int64_t longestMs)
{
    // A first pause of zero or less becomes 1 ms, so each doubling grows it.
    std::int64_t pause = std::max<std::int64_t>(1, firstMs);
    for (int doubled = 1; doubled < failures && pause < longestMs; ++doubled)
        pause *= 2;
    return std::min(pause, std::max<std::int64_t>(1, longestMs));
}

// Normalises the options: the first pause is at least 1 ms and the longest is never shorter than
// it. runSpan is at least 1, so a run always covers its head's own version.
SyncScheduler::SyncScheduler(const Options& options) : mOptions(options)
{
    mOptions.firstPauseMs = std::max<Time>(1, mOptions.firstPauseMs);
    mOptions.longestPauseMs = std::max(mOptions.firstPauseMs, mOptions.longestPauseMs);
    mOptions.runSpan = std::max<std::uint32_t>(1, mOptions.runSpan);
}

// ---- the list of deferred records

// A record known at the same version keeps its turn, its failures and what
// it was told to wait for; the list's row replaces the rest.
void SyncScheduler::Load(const std::vector<DeferredFixture>& rows, Time now,
                         const std::function<bool(const DeferredFixture&)>& causeGone)
{
    // Queued turns live in the queue sets as well, so the old ones are erased there before records
    // are re-placed. mUntold is pruned at the end instead of being cleared.
    std::map<std::uint32_t, Record> known = std::move(mRecords);
    mRecords.clear();
    for (const auto& [id, record] : known)
        if (record.turn)
            mQueues[record.turn->queue].erase(*record.turn);
    mByVersion.clear();
    mWaiting.clear();
    mHighest = 0;
    for (const DeferredFixture& row : rows) {
        // Rows with negative ids or versions are skipped, and for a duplicate id the first row
        // wins.
        if (row.id < 0 || row.modVersion < 0 || mRecords.count(static_cast<std::uint32_t>(row.id)) != 0)
            continue;
        const auto id = static_cast<std::uint32_t>(row.id);
        const auto before = known.find(id);
        // A new record, or one at another version, starts fresh. It is due at once only when
        // causeGone says so.
        if (before == known.end() || before->second.row.modVersion != row.modVersion) {
            Record record;
            record.row = row;
            record.listedSince = now;
            Place(id, std::move(record), now, causeGone(row));
            continue;
        }
        // A kept record is put back into every index. If it waits for a manufacturer it is not
        // queued; otherwise its old turn, with its queue, due time and order, goes back into that
        // queue.
        Record& kept = before->second;
        kept.row = row;
        mUntold.insert(id);
        mByVersion.emplace(row.modVersion, id);
        mHighest = std::max(mHighest, static_cast<std::uint32_t>(row.modVersion));
        if (kept.waitingFor)
            mWaiting[*kept.waitingFor].emplace(row.modVersion, id);
        else if (kept.turn)
            mQueues[kept.turn->queue].insert(*kept.turn);
        mRecords.emplace(id, std::move(kept));
    }
    // A record gone from the list (stored by another sync of the cache) is told nothing.
    for (auto at = mUntold.begin(); at != mUntold.end();)
        at = mRecords.count(*at) != 0 ? std::next(at) : mUntold.erase(at);
}

// Only listedSince carries over, and only at the same version. Failures, solo and any hold are
// reset.
void SyncScheduler::Defer(const DeferredFixture& row, Time now)
{
    if (row.id < 0 || row.modVersion < 0)
        return;
    const auto id = static_cast<std::uint32_t>(row.id);
    Record record;
    record.row = row;
    record.listedSince = now;
    const auto before = mRecords.find(id);
    if (before != mRecords.end() && before->second.row.modVersion == row.modVersion)
        record.listedSince = before->second.listedSince;
    // Removed first: Place uses emplace, which would not replace an existing record.
    Remove(id);
    Place(id, std::move(record), now, false);
}

// Due now, or waiting: for its manufacturer to be stored, or for the slow
// interval (over the reply cap, which a record asked for in a run could
// push the run's reply over: it travels alone).
void SyncScheduler::Place(std::uint32_t id, Record record, Time now, bool due)
{
    // Copied, because the record is moved into mRecords before the row is read again.
    const DeferredFixture row = record.row;
    record.solo = row.reason == DeferralReason::kTooLarge;
    mUntold.insert(id);
    mByVersion.emplace(row.modVersion, id);
    mHighest = std::max(mHighest, static_cast<std::uint32_t>(row.modVersion));
    Record& placed = mRecords.emplace(id, std::move(record)).first->second;
    // A due record is queued now among the items not known to fail.
    if (due) {
        placed.held = HoldReason::kNone;
        Enqueue(placed.turn, Kind::kRecord, id, now);
    } else if (row.reason == DeferralReason::kManufacturer && row.cause > 0) {
        const auto manufacturer = static_cast<std::uint32_t>(row.cause);
        placed.waitingFor = manufacturer;
        placed.held = HoldReason::kNotListed;
        mWaiting[manufacturer].emplace(row.modVersion, id);
    } else {
        placed.held =
            row.reason == DeferralReason::kTooLarge ? HoldReason::kTooLarge : HoldReason::kNotListed;
        Enqueue(placed.turn, Kind::kRecord, id, now + mOptions.longestPauseMs);
    }
}

void SyncScheduler::Remove(std::uint32_t id)
{
    const auto found = mRecords.find(id);
    if (found == mRecords.end())
        return;
    Record& record = found->second;
    Unqueue(record.turn);
    mByVersion.erase({record.row.modVersion, id});
    if (record.waitingFor) {
        const auto waiting = mWaiting.find(*record.waitingFor);
        // A record with waitingFor always has its entry under that manufacturer, since Place, Load
        // and Remove keep the two in step.
        waiting->second.erase({record.row.modVersion, id});
        if (waiting->second.empty())
            mWaiting.erase(waiting);
    }
    mUntold.erase(id);
    mRecords.erase(found);
}

const DeferredFixture* SyncScheduler::Find(std::uint32_t id) const
{
    const auto found = mRecords.find(id);
    return found == mRecords.end() ? nullptr : &found->second.row;
}

// ---- what the records wait for

std::vector<std::uint32_t> SyncScheduler::WaitedManufacturers() const
{
    // The first element of each set is its lowest version. The pairs sort by that version, and
    // ties fall to the lower manufacturer id.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byFirstVersion;
    for (const auto& [manufacturer, records] : mWaiting)
        byFirstVersion.emplace_back(records.begin()->first, manufacturer);
    std::sort(byFirstVersion.begin(), byFirstVersion.end());
    std::vector<std::uint32_t> waited;
    for (const auto& [version, manufacturer] : byFirstVersion)
        waited.push_back(manufacturer);
    return waited;
}

// In version order, so that the records that follow each other come up together.
void SyncScheduler::ManufacturerStored(std::uint32_t manufacturer, Time now)
{
    // The lookup ends whether or not any record still waits.
    const auto lookup = mLookups.find(manufacturer);
    if (lookup != mLookups.end()) {
        Unqueue(lookup->second.turn);
        mLookups.erase(lookup);
    }
    const auto waiting = mWaiting.find(manufacturer);
    if (waiting == mWaiting.end())
        return;
    // Each Enqueue takes the next order number, so records due at the same time are served in
    // version order.
    for (const auto& [version, id] : waiting->second) {
        Record& record = mRecords.at(id);
        record.waitingFor.reset();
        record.held = HoldReason::kNone;
        Enqueue(record.turn, Kind::kRecord, id, now);
    }
    mWaiting.erase(waiting);
}

void SyncScheduler::WantLookup(std::uint32_t manufacturer, Time now)
{
    // A lookup is started only while records wait, and only if no lookup entry exists. An entry
    // held after a not-listed answer or a failure also blocks a new one.
    if (mWaiting.count(manufacturer) == 0 || mLookups.count(manufacturer) != 0)
        return;
    Enqueue(mLookups[manufacturer].turn, Kind::kLookup, manufacturer, now);
}

// ---- a cycle's requests

// The records of a failed request for several take their turns again.
void SyncScheduler::BeginCycle(bool byTimer)
{
    // Only a timer cycle lifts the quiet left by two unanswered requests.
    if (byTimer)
        mQuiet = false;
    // Records from a failed multi-record request return to the not-known queue with their due time
    // and order intact. The record's stored copy is updated too, because erasing from a set needs
    // the exact Turn.
    for (auto at = mQueues[kNextCycle].begin(); at != mQueues[kNextCycle].end();) {
        Turn turn = *at;
        at = mQueues[kNextCycle].erase(at);
        turn.queue = kNotKnown;
        mQueues[kNotKnown].insert(turn);
        mRecords.at(turn.key).turn = turn;
    }
    // A quiet cycle has no budget, so Next returns nothing.
    mBudget = mQuiet ? 0 : mOptions.requestsPerCycle;
    mServesFailing = byTimer;
    mUnansweredInARow = 0;
    mAsking = false;
}

std::optional<SyncScheduler::Request> SyncScheduler::Next(Time now)
{
    // If the previous request was not reported unanswered, the no-answer streak resets, so only
    // consecutive time-outs count.
    if (mAsking && !mAskingUnanswered)
        mUnansweredInARow = 0;
    mAsking = false;
    while (mBudget > 0) {
        const Turn* due = DueHead(now);
        if (due == nullptr)
            return std::nullopt;
        const Turn head = *due;
        Request request;
        if (head.kind == Kind::kLookup) {
            // No record waits for it any more.
            if (mWaiting.count(head.key) == 0) {
                mQueues[head.queue].erase(head);
                mLookups.erase(head.key);
                continue;
            }
            request.kind = Request::Kind::kLookup;
            request.manufacturer = head.key;
        } else {
            request = Run(mRecords.at(head.key), head.key, now);
        }
        --mBudget;
        mAsking = true;
        mAskingUnanswered = false;
        mAskedAt = now;
        return request;
    }
    return std::nullopt;
}

// The head alone when it travels alone; else with the due records that
// travel together at the versions within a run's span of its own.
SyncScheduler::Request SyncScheduler::Run(const Record& head, std::uint32_t id, Time now) const
{
    // after is one below the head's version, so "count above after" starts at the head. Example:
    // head at 100, runSpan 20, due non-solo records at 100, 103 and 107 give count 8.
    Request request;
    const std::uint32_t from = static_cast<std::uint32_t>(head.row.modVersion);
    request.after = from > 0 ? from - 1 : 0;
    // A solo head, or any head within the slow interval after a time-out, travels alone.
    if (head.solo || now < mRunsAfter) {
        request.ids = {id};
        request.count = 1;
        return request;
    }
    std::uint32_t last = from;
    for (auto at = mByVersion.lower_bound({from, 0});
         at != mByVersion.end() && at->first - from < mOptions.runSpan;
         ++at) {
        const Record& record = mRecords.at(at->second);
        // Only due, non-solo records join a run; records waiting for a manufacturer have no turn.
        if (record.turn && record.turn->due <= now && !record.solo) {
            request.ids.push_back(at->second);
            last = at->first;
        }
    }
    request.count = last - from + 1;
    return request;
}

void SyncScheduler::LookupNotListed(std::uint32_t manufacturer, Time now)
{
    const auto found = mLookups.find(manufacturer);
    if (found == mLookups.end())
        return;
    Lookup& lookup = found->second;
    // Waiting records are told anew on the first not-listed answer, or after failures. The failure
    // count resets, and the lookup is asked again after the slow interval.
    if (!lookup.notListed || lookup.failures > 0)
        Untold(manufacturer);
    lookup.notListed = true;
    lookup.failures = 0;
    Enqueue(lookup.turn, Kind::kLookup, manufacturer, now + mOptions.longestPauseMs);
}

// Several records failing together say nothing of which one failed: each
// keeps its turn and travels alone from the next cycle on, uncharged.
void SyncScheduler::RequestFailed(const Request& request, HoldReason why, Time now)
{
    if (request.kind == Request::Kind::kLookup) {
        LookupFailed(request.manufacturer, now, kFailing);
        return;
    }
    if (request.ids.size() == 1) {
        RecordFailed(request.ids.front(), why, now);
        return;
    }
    // Records already settled, or no longer queued, are skipped. The rest keep their failure count
    // but travel alone from now on.
    for (const std::uint32_t id : request.ids) {
        const auto found = mRecords.find(id);
        if (found == mRecords.end() || !found->second.turn)
            continue;
        found->second.solo = true;
        Requeue(found->second.turn, kNextCycle);
    }
}

// Of several, none is known to have gone unanswered: they fail as together.
void SyncScheduler::NoAnswer(const Request& request, Time now)
{
    // Marks the request still out as unanswered, so the next call to Next does not reset the
    // streak.
    mAskingUnanswered = true;
    // Example: asked at 1000 with no answer by 31000 means unanswered items wait until 121000. max
    // keeps any later bound already set.
    mUnansweredAfter = std::max(mUnansweredAfter, now + kUnansweredSpacing * (now - mAskedAt));
    mRunsAfter = now + mOptions.longestPauseMs;
    if (request.kind == Request::Kind::kLookup)
        LookupFailed(request.manufacturer, now, kUnanswered);
    else if (request.ids.size() == 1)
        ChargeRecord(request.ids.front(), HoldReason::kServerFault, now, kUnanswered);
    else
        RequestFailed(request, HoldReason::kServerFault, now);
    // A second consecutive time-out ends the cycle and stays quiet until a timer cycle.
    if (++mUnansweredInARow < 2)
        return;
    mBudget = 0;
    mQuiet = true;
}

bool SyncScheduler::FinishCycle(Time now)
{
    const bool spent = mBudget == 0;
    mBudget = 0;
    mAsking = false;
    // spent is read before the budget is zeroed. The next cycle follows at once only if it is not
    // quiet and either failed-run records wait or the budget ran out with items still due.
    return !mQuiet && (!mQueues[kNextCycle].empty() || (spent && DueIn(kNotKnown, now)));
}

void SyncScheduler::RecordFailed(std::uint32_t id, HoldReason why, Time now)
{
    ChargeRecord(id, why, now, kFailing);
}

// It travels alone, behind the items not known to fail, after its pause.
void SyncScheduler::ChargeRecord(std::uint32_t id, HoldReason why, Time now, Queue queue)
{
    const auto found = mRecords.find(id);
    if (found == mRecords.end() || !found->second.turn)
        return;
    Record& record = found->second;
    record.solo = true;
    // failingSince and the notice reset on the first failure or a change of reason. The pause uses
    // the incremented count, so the first failure waits firstPauseMs.
    if (record.failures++ == 0 || record.held != why) {
        record.held = why;
        record.failingSince = now;
        mUntold.insert(id);
    }
    Enqueue(record.turn,
            Kind::kRecord,
            id,
            now + GrowingPause(record.failures, mOptions.firstPauseMs, mOptions.longestPauseMs),
            queue);
}

void SyncScheduler::LookupFailed(std::uint32_t manufacturer, Time now, Queue queue)
{
    const auto found = mLookups.find(manufacturer);
    if (found == mLookups.end())
        return;
    Lookup& lookup = found->second;
    // The first failure in a row tells waiting records anew. A failure also clears notListed, so a
    // later not-listed answer is told again.
    if (lookup.failures == 0) {
        lookup.failingSince = now;
        Untold(manufacturer);
    }
    ++lookup.failures;
    lookup.notListed = false;
    Enqueue(lookup.turn,
            Kind::kLookup,
            manufacturer,
            now + GrowingPause(lookup.failures, mOptions.firstPauseMs, mOptions.longestPauseMs),
            queue);
}

void SyncScheduler::Untold(std::uint32_t manufacturer)
{
    const auto waiting = mWaiting.find(manufacturer);
    if (waiting != mWaiting.end())
        for (const auto& [version, id] : waiting->second)
            mUntold.insert(id);
}

void SyncScheduler::Enqueue(std::optional<Turn>& turn, Kind kind, std::uint32_t key, Time due, Queue queue)
{
    Unqueue(turn);
    // Order numbers are unique, so no two turns compare equal and same-due items keep
    // first-in-first-out order.
    turn = Turn{due, mNextOrder++, kind, key, queue};
    mQueues[queue].insert(*turn);
}

void SyncScheduler::Requeue(std::optional<Turn>& turn, Queue queue)
{
    if (!turn)
        return;
    mQueues[turn->queue].erase(*turn);
    turn->queue = queue;
    mQueues[queue].insert(*turn);
}

// Those not known to fail first; those known to fail in the timer's cycles,
// those that got no answer spaced out.
const SyncScheduler::Turn* SyncScheduler::DueHead(Time now) const
{
    // Due items not known to fail always come first, even in timer cycles.
    if (DueIn(kNotKnown, now))
        return &*mQueues[kNotKnown].begin();
    if (!mServesFailing)
        return nullptr;
    const Turn* head = nullptr;
    // The earlier of the two queue heads wins, by due time and then order. Unanswered items are
    // barred until mUnansweredAfter.
    for (const Queue queue : {kFailing, kUnanswered})
        if (DueIn(queue, now) && (queue != kUnanswered || now >= mUnansweredAfter)
            && (head == nullptr || *mQueues[queue].begin() < *head))
            head = &*mQueues[queue].begin();
    return head;
}

bool SyncScheduler::DueIn(Queue queue, Time now) const
{
    return !mQueues[queue].empty() && mQueues[queue].begin()->due <= now;
}

void SyncScheduler::Unqueue(std::optional<Turn>& turn)
{
    if (!turn)
        return;
    mQueues[turn->queue].erase(*turn);
    turn.reset();
}

} // namespace lxe
