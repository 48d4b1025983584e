#include "SyncSimulation.h"

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/SyncScheduler.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace sync_sim {

namespace {

using lxe::HoldReason;
using lxe::SyncScheduler;
using Request = SyncScheduler::Request;

// The product's defaults (checked against its options for each run), and a
// loopback server's pace.
constexpr Time kInterval = 5000;
constexpr Time kTimeout = 30000;
constexpr Time kSlow = 15 * 60 * 1000;
constexpr Time kPause = 200;
constexpr Time kLatency = 20;
constexpr int kCycleRequests = 4;
constexpr int kBudget = 20;
constexpr Time kNever = std::numeric_limits<Time>::max();
// What the user is promised of an item whose requests are answered, beyond
// the first time-out of each item never answered before it.
constexpr Time kMostWaits = 60 * 1000;
constexpr Time kAllWait = 2 * 60 * 1000;

enum class Mode { kHttpError, kMissing, kRefused };

struct Schedule {
    Fault fault = Fault::kAnswers;
    Mode mode = Mode::kHttpError;
    Time until = 0;

    bool Unanswered(Time now) const
    {
        return fault == Fault::kNeverAnswered || (fault == Fault::kUnansweredForAWhile && now < until);
    }
    bool Fails(Time now) const
    {
        return fault == Fault::kFailsAlways || (fault == Fault::kFailsForAWhile && now < until);
    }
};

// What the scheduler has been shown of an item: it is known to fail once a
// request of it alone failed, answered or not; asked before that, at most
// in a run and then alone. And whether it left a request unanswered, which
// no scheduler could have spared it: it was not known before.
struct Shown {
    bool failing = false;
    int asked = 0;
    bool leftUnanswered = false;
};

struct Record {
    std::uint32_t id;
    std::uint32_t version;
    std::uint32_t manufacturer;
    Time deferAt;
    Schedule schedule;
    bool deferred = false;
    bool done = false;
    Time dueAt = -1;
    Time storedAt = -1;
    Shown shown{};
    // What its last charged failure showed, since when.
    HoldReason charged = HoldReason::kNone;
    Time chargedSince = 0;
};

struct Manufacturer {
    bool belowHighest = false;
    Time listedAt = kNever;
    Schedule lookup;
    bool stored = false;
    Time wantedAt = -1;
    Time answeredAt = -1;
    Shown asked{};
    // What its last lookup showed (kNone before one was answered), since when.
    HoldReason shown = HoldReason::kNone;
    Time shownSince = 0;
};

// A reason shown, and since when it has held.
void Show(HoldReason& reason, Time& since, HoldReason shown, Time now)
{
    if (reason != shown)
        since = now;
    reason = shown;
}

struct Asked {
    Time at;
    bool failingOnly;
};

// A request that got no answer that one of its items left unanswered for
// the first time: the time-out no scheduler could have spared it.
struct FirstTimeOut {
    Time from;
    Time to;
};

class Simulation {
public:
    Simulation(unsigned seed, Result& result) : mRandom(seed), mResult(result), mScheduler(Options())
    {
        CheckPace();
        Make();
    }

    Simulation(const Plan& plan, Result& result)
        : mRandom(0), mResult(result), mScheduler(Options()), mHorizon(plan.horizon)
    {
        CheckPace();
        Make(plan);
    }

    void Run(Totals& totals);
    void Waits(Outcome& outcome) const;

private:
    // As the sync thread makes them from its default settings.
    static SyncScheduler::Options Options()
    {
        return lxe::CloudSyncLogic::SchedulerOptions(lxe::CloudSyncOptions());
    }

    bool Chance(double p) { return std::bernoulli_distribution(p)(mRandom); }
    Time Uniform(Time low, Time high) { return std::uniform_int_distribution<Time>(low, high)(mRandom); }
    void CheckPace();
    Schedule RandomSchedule(Time from);
    void Make();
    void Make(const Plan& plan);
    void Fail(const std::string& what) { mResult.failures.push_back(what); }

    void Cycle();
    void Batches();
    void Store(std::uint32_t manufacturer);
    void Ask(const Request& request);
    void Count(Shown& shown, const std::string& what);
    void AskLookup(const Request& request);
    void AskRecords(const Request& request);
    // The items that left it unanswered.
    void Unanswered(const Request& request, const std::vector<Shown*>& leaving);
    void CheckNotice();
    void CheckToldAll();
    std::pair<HoldReason, Time> Expected(const Record& record) const;
    void CheckWaits(Totals& totals);
    void CheckBudget(Totals& totals);

    std::mt19937 mRandom;
    Result& mResult;
    SyncScheduler mScheduler;
    Time mHorizon = 20 * 60 * 1000;
    // A plan's manufacturers looked up, in its order.
    std::vector<std::uint32_t> mLookedUp;
    lxe::SyncNotices mNotices;
    std::map<std::uint32_t, Manufacturer> mManufacturers;
    std::vector<Record> mRecords; // by deferral time
    std::map<std::uint32_t, std::size_t> mById;
    std::map<std::uint32_t, std::vector<std::size_t>> mOfManufacturer;
    std::size_t mNextDeferred = 0;
    Time mNow = 0;
    bool mByTimer = true;
    std::vector<Time> mTicks;
    std::vector<Asked> mAsked;
    std::vector<FirstTimeOut> mFirstTimeOuts;
    long long mUnanswered = 0;
    // The time-outs a scheduler could have spared, and how long they took.
    Time mSpareable = 0;
    Time mLastNotice = -1;
    std::map<std::pair<std::uint32_t, std::uint32_t>, HoldReason> mTold;
    long long mToldCount = 0;
};

void Simulation::CheckPace()
{
    const lxe::CloudSyncOptions product;
    if (kInterval != product.intervalMs || kTimeout != product.request.timeoutMs
        || kSlow != product.deferredRetryMs || kPause != product.batchPauseMs
        || kBudget != Options().requestsPerCycle)
        Fail("the simulation's pace is not the product's defaults");
}

Schedule Simulation::RandomSchedule(Time from)
{
    Schedule schedule;
    const double draw = std::uniform_real_distribution<double>(0, 1)(mRandom);
    schedule.fault = draw < 0.6 ? Fault::kAnswers
        : draw < 0.7            ? Fault::kFailsAlways
        : draw < 0.9            ? Fault::kFailsForAWhile
        : draw < 0.95           ? Fault::kNeverAnswered
                                : Fault::kUnansweredForAWhile;
    const double mode = std::uniform_real_distribution<double>(0, 1)(mRandom);
    schedule.mode = mode < 0.4 ? Mode::kHttpError : mode < 0.8 ? Mode::kMissing : Mode::kRefused;
    schedule.until = from + Uniform(0, 20 * 60 * 1000);
    return schedule;
}

// Groups of records at consecutive versions, as a fixture batch defers
// them, each of one manufacturer, deferred at random times.
void Simulation::Make()
{
    const int manufacturers = static_cast<int>(Uniform(3, 12));
    for (std::uint32_t id = 1; id <= static_cast<std::uint32_t>(manufacturers); ++id) {
        Manufacturer& made = mManufacturers[id];
        made.belowHighest = Chance(0.5);
        made.listedAt = Chance(0.2) ? kNever : Uniform(0, 20 * 60 * 1000);
        made.lookup = RandomSchedule(0);
    }
    struct Group {
        Time at;
        std::uint32_t manufacturer;
        int size;
    };
    std::vector<Group> groups;
    for (int records = static_cast<int>(Uniform(100, 300)); records > 0;) {
        const int size = std::min(records, static_cast<int>(Uniform(1, 30)));
        groups.push_back(
            {Uniform(0, 10 * 60 * 1000), static_cast<std::uint32_t>(Uniform(1, manufacturers)), size});
        records -= size;
    }
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.at < b.at; });
    std::uint32_t version = 0;
    for (const Group& group : groups)
        for (int i = 0; i < group.size; ++i) {
            version += Chance(0.1) ? static_cast<std::uint32_t>(Uniform(2, 30)) : 1;
            const auto id = static_cast<std::uint32_t>(mRecords.size() + 1);
            mRecords.push_back({id, version, group.manufacturer, group.at, RandomSchedule(group.at)});
            mById[id] = mRecords.size() - 1;
            mOfManufacturer[group.manufacturer].push_back(mRecords.size() - 1);
        }
}

void Simulation::Make(const Plan& plan)
{
    for (const Plan::Item& lookup : plan.lookups) {
        mLookedUp.push_back(lookup.manufacturer);
        Manufacturer& made = mManufacturers[lookup.manufacturer];
        made.belowHighest = true;
        made.listedAt = 0;
        made.lookup = {lookup.fault, Mode::kHttpError, plan.faultsUntil};
    }
    for (const Plan::Item& planned : plan.records) {
        const auto id = static_cast<std::uint32_t>(mRecords.size() + 1);
        Manufacturer& manufacturer = mManufacturers[planned.manufacturer];
        if (!manufacturer.belowHighest)
            manufacturer.listedAt = plan.listedAt;
        mRecords.push_back({id, id, planned.manufacturer, 0, {planned.fault, Mode::kHttpError, plan.faultsUntil}});
        mById[id] = mRecords.size() - 1;
        mOfManufacturer[planned.manufacturer].push_back(mRecords.size() - 1);
    }
}

void Simulation::Waits(Outcome& outcome) const
{
    const auto wait = [this](Time due, Time served) { return due < 0 || served < 0 ? -1 : served - due; };
    for (const std::uint32_t id : mLookedUp) {
        const Manufacturer& manufacturer = mManufacturers.at(id);
        outcome.lookupWaits.push_back(wait(manufacturer.wantedAt, manufacturer.answeredAt));
    }
    for (const Record& record : mRecords)
        outcome.recordWaits.push_back(wait(record.dueAt, record.storedAt));
    outcome.unanswered = mUnanswered;
}

void Simulation::Run(Totals& totals)
{
    while (mNow < mHorizon)
        Cycle();
    CheckToldAll();
    totals.told += mToldCount;
    totals.unanswered += mUnanswered;
    const double share = static_cast<double>(mSpareable) / static_cast<double>(mNow);
    totals.spareableShare = std::max(totals.spareableShare, share);
    if (mSpareable > mNow / 4 + kTimeout)
        Fail("time-outs that could have been spared took " + std::to_string(share) + " of the time");
    CheckWaits(totals);
    CheckBudget(totals);
}

// As the sync thread runs one: the versions and the fixture batch, then the
// waiting work the scheduler answers, each request carried out at once.
void Simulation::Cycle()
{
    if (mByTimer)
        mTicks.push_back(mNow);
    mScheduler.BeginCycle(mByTimer);
    mNow += kCycleRequests * kLatency;
    Batches();
    int asked = 0;
    while (const std::optional<Request> request = mScheduler.Next(mNow)) {
        ++asked;
        Ask(*request);
    }
    if (asked > kBudget)
        Fail("a cycle asked " + std::to_string(asked) + " requests");
    mByTimer = !mScheduler.FinishCycle(mNow);
    if (!mByTimer) {
        mNow += kPause;
        return;
    }
    CheckNotice();
    mNow = (mNow / kInterval + 1) * kInterval;
}

// What the fixture and manufacturer batches bring: a manufacturer above the
// cache's highest id once the server lists it, records deferred (those of a
// manufacturer stored by then are stored by their batch).
void Simulation::Batches()
{
    for (auto& [id, manufacturer] : mManufacturers)
        if (!manufacturer.belowHighest && !manufacturer.stored && manufacturer.listedAt <= mNow)
            Store(id);
    for (; mNextDeferred < mRecords.size() && mRecords[mNextDeferred].deferAt <= mNow; ++mNextDeferred) {
        Record& record = mRecords[mNextDeferred];
        if (mManufacturers[record.manufacturer].stored) {
            record.done = true;
            continue;
        }
        record.deferred = true;
        mScheduler.Defer({static_cast<std::int32_t>(record.id),
                          static_cast<std::int32_t>(record.version),
                          lxe::DeferralReason::kManufacturer,
                          record.manufacturer,
                          "R"},
                         mNow);
    }
    for (const std::uint32_t id : mScheduler.WaitedManufacturers()) {
        Manufacturer& manufacturer = mManufacturers[id];
        if (!manufacturer.belowHighest)
            continue;
        if (manufacturer.wantedAt < 0)
            manufacturer.wantedAt = mNow;
        mScheduler.WantLookup(id, mNow);
    }
}

void Simulation::Store(std::uint32_t id)
{
    mManufacturers[id].stored = true;
    mScheduler.ManufacturerStored(id, mNow);
    for (const std::size_t at : mOfManufacturer[id])
        if (mRecords[at].deferred)
            mRecords[at].dueAt = mNow;
}

void Simulation::Ask(const Request& request)
{
    bool failingOnly = true;
    const auto count = [&](Shown& shown, const std::string& what) {
        failingOnly = failingOnly && shown.failing;
        Count(shown, what);
    };
    if (request.kind == Request::Kind::kLookup) {
        count(mManufacturers[request.manufacturer].asked, "lookup " + std::to_string(request.manufacturer));
    } else {
        for (const std::uint32_t id : request.ids)
            count(mRecords[mById.at(id)].shown, "record " + std::to_string(id));
    }
    mAsked.push_back({mNow, failingOnly});
    if (request.kind == Request::Kind::kLookup)
        AskLookup(request);
    else
        AskRecords(request);
}

void Simulation::Count(Shown& shown, const std::string& what)
{
    if (!shown.failing && ++shown.asked > 2)
        Fail(what + " asked " + std::to_string(shown.asked) + " times before it was known to fail");
}

void Simulation::Unanswered(const Request& request, const std::vector<Shown*>& leaving)
{
    ++mUnanswered;
    const auto first = std::find_if(
        leaving.begin(), leaving.end(), [](const Shown* shown) { return !shown->leftUnanswered; });
    if (first != leaving.end()) {
        (*first)->leftUnanswered = true;
        mFirstTimeOuts.push_back({mNow, mNow + kTimeout});
    } else {
        mSpareable += kTimeout;
    }
    mNow += kTimeout;
    mScheduler.NoAnswer(request, mNow);
}

void Simulation::AskLookup(const Request& request)
{
    Manufacturer& manufacturer = mManufacturers[request.manufacturer];
    if (manufacturer.lookup.Unanswered(mNow)) {
        Show(manufacturer.shown, manufacturer.shownSince, HoldReason::kLookupFailing, mNow + kTimeout);
        manufacturer.asked.failing = true;
        Unanswered(request, {&manufacturer.asked});
        return;
    }
    mNow += kLatency;
    if (manufacturer.lookup.Fails(mNow)) {
        Show(manufacturer.shown, manufacturer.shownSince, HoldReason::kLookupFailing, mNow);
        manufacturer.asked.failing = true;
        mScheduler.RequestFailed(request, HoldReason::kLookupFailing, mNow);
        return;
    }
    if (manufacturer.answeredAt < 0)
        manufacturer.answeredAt = mNow;
    manufacturer.asked.failing = false;
    manufacturer.asked.asked = 0;
    if (manufacturer.listedAt > mNow) {
        Show(manufacturer.shown, manufacturer.shownSince, HoldReason::kNotListed, mNow);
        mScheduler.LookupNotListed(request.manufacturer, mNow);
        return;
    }
    Store(request.manufacturer);
}

// A record not answered leaves the whole request unanswered; one failing
// with an error status fails it whole; one missing from the answer, or
// refused by the cache, fails alone.
void Simulation::AskRecords(const Request& request)
{
    std::vector<Record*> carried;
    for (const std::uint32_t id : request.ids)
        carried.push_back(&mRecords[mById.at(id)]);
    const auto any = [&](const std::function<bool(const Record&)>& test) {
        return std::any_of(carried.begin(), carried.end(), [&](const Record* r) { return test(*r); });
    };
    Record& first = *carried.front();
    const bool alone = carried.size() == 1;
    std::vector<Shown*> leaving;
    for (Record* record : carried)
        if (record->schedule.Unanswered(mNow))
            leaving.push_back(&record->shown);
    if (!leaving.empty()) {
        if (alone) {
            Show(first.charged, first.chargedSince, HoldReason::kServerFault, mNow + kTimeout);
            first.shown.failing = true;
        }
        Unanswered(request, leaving);
        return;
    }
    mNow += kLatency;
    if (any([this](const Record& r) { return r.schedule.Fails(mNow) && r.schedule.mode == Mode::kHttpError; })) {
        if (alone) {
            Show(first.charged, first.chargedSince, HoldReason::kServerFault, mNow);
            first.shown.failing = true;
        }
        mScheduler.RequestFailed(request, HoldReason::kServerFault, mNow);
        return;
    }
    for (Record* record : carried) {
        if (!record->schedule.Fails(mNow)) {
            mScheduler.Remove(record->id);
            record->done = true;
            record->storedAt = mNow;
            continue;
        }
        Show(record->charged,
             record->chargedSince,
             record->schedule.mode == Mode::kRefused ? HoldReason::kRefusedByCache : HoldReason::kServerFault,
             mNow);
        record->shown.failing = true;
        mScheduler.RecordFailed(record->id, record->charged, mNow);
    }
}

std::pair<HoldReason, Time> Simulation::Expected(const Record& record) const
{
    const Manufacturer& manufacturer = mManufacturers.at(record.manufacturer);
    if (manufacturer.stored)
        return {record.charged, record.chargedSince};
    if (!manufacturer.belowHighest)
        return {HoldReason::kNotListed, record.deferAt};
    return {manufacturer.shown, std::max(manufacturer.shownSince, record.deferAt)};
}

// One message at most a minute; each record newly told is told what the
// server last showed of it, and not what it was last told.
void Simulation::CheckNotice()
{
    if (mScheduler.TakeNotice(mNow, mNotices, 0).empty())
        return;
    if (mLastNotice >= 0 && mNow - mLastNotice < lxe::kWaitingNoticeIntervalMs)
        Fail("told twice within a minute, at " + std::to_string(mLastNotice) + " and " + std::to_string(mNow));
    mLastNotice = mNow;
    const std::lock_guard<std::mutex> lock(mNotices.mutex);
    for (const auto& [key, reason] : mNotices.records) {
        HoldReason& told = mTold[key];
        if (told == reason)
            continue;
        const Record& record = mRecords[mById.at(key.first)];
        const HoldReason expected = Expected(record).first;
        if (reason != expected)
            Fail("record " + std::to_string(record.id) + " told reason " + std::to_string(int(reason))
                 + " at " + std::to_string(mNow) + ", not " + std::to_string(int(expected)));
        told = reason;
        ++mToldCount;
    }
}

// Whatever has waited for the same reason since before the last message
// but one has been told it.
void Simulation::CheckToldAll()
{
    CheckNotice();
    for (const Record& record : mRecords) {
        if (!record.deferred || record.done)
            continue;
        const auto [expected, since] = Expected(record);
        const auto told = mTold.find({record.id, record.version});
        if (expected != HoldReason::kNone && since < mNow - lxe::kWaitingNoticeIntervalMs - 3 * kInterval
            && (told == mTold.end() || told->second != expected))
            Fail("record " + std::to_string(record.id) + " not told reason " + std::to_string(int(expected)));
    }
}

// Each item whose requests are answered, from falling due to being served,
// on the clock, less the first time-outs meanwhile: those still waiting at
// the end count for as long as they have waited, once that is long enough
// to judge.
void Simulation::CheckWaits(Totals& totals)
{
    std::vector<Time> waits;
    const auto check = [&](const std::string& what, Time due, Time served) {
        const Time end = served >= 0 ? served : mNow;
        Time wait = end - due;
        for (const FirstTimeOut& timeOut : mFirstTimeOuts)
            wait -= std::max<Time>(0, std::min(end, timeOut.to) - std::max(due, timeOut.from));
        ++totals.items;
        totals.served += served >= 0;
        totals.longestWaitMs = std::max<long long>(totals.longestWaitMs, wait);
        if (wait > kAllWait)
            Fail(what + " due at " + std::to_string(due) + " waited " + std::to_string(wait) + " ms");
        if (served >= 0 || wait > kMostWaits)
            waits.push_back(wait);
    };
    for (const Record& record : mRecords)
        if (record.deferred && record.schedule.fault == Fault::kAnswers && record.dueAt >= 0)
            check("record " + std::to_string(record.id), record.dueAt, record.storedAt);
    for (const auto& [id, manufacturer] : mManufacturers)
        if (manufacturer.wantedAt >= 0 && manufacturer.lookup.fault == Fault::kAnswers)
            check("lookup " + std::to_string(id), manufacturer.wantedAt, manufacturer.answeredAt);
    if (waits.empty())
        return;
    std::sort(waits.begin(), waits.end());
    const Time ninetieth = waits[(waits.size() * 9 + 9) / 10 - 1];
    totals.worstNinetiethMs = std::max<long long>(totals.worstNinetiethMs, ninetieth);
    if (ninetieth > kMostWaits)
        Fail("a tenth of the items waited more than " + std::to_string(ninetieth) + " ms");
}

// In any minute, the requests for items known to fail are at most a budget
// for each cycle the timer began in it, and for one begun before.
void Simulation::CheckBudget(Totals& totals)
{
    std::size_t end = 0;
    long long failing = 0;
    for (std::size_t first = 0; first < mAsked.size(); ++first) {
        const Time until = mAsked[first].at + 60000;
        for (; end < mAsked.size() && mAsked[end].at < until; ++end)
            failing += mAsked[end].failingOnly;
        const auto ticks = std::lower_bound(mTicks.begin(), mTicks.end(), until)
            - std::lower_bound(mTicks.begin(), mTicks.end(), mAsked[first].at);
        const long long allowed = kBudget * (ticks + 1);
        if (failing > totals.mostFailingPerMinute) {
            totals.mostFailingPerMinute = failing;
            totals.failingAllowed = allowed;
        }
        if (failing > allowed)
            Fail("a minute from " + std::to_string(mAsked[first].at) + " asked " + std::to_string(failing)
                 + " requests for items known to fail");
        failing -= mAsked[first].failingOnly;
    }
}

} // namespace

Result Run(unsigned seed, Totals& totals)
{
    Result result;
    Simulation(seed, result).Run(totals);
    return result;
}

Outcome Run(const Plan& plan)
{
    Outcome outcome;
    Totals totals;
    Simulation simulation(plan, outcome.result);
    simulation.Run(totals);
    simulation.Waits(outcome);
    return outcome;
}

} // namespace sync_sim
