#include "SyncSimulation.h"

#include "KSFixtureLib/CloudSyncLogic.h"
#include "KSFixtureLib/SyncScheduler.h"

#include <algorithm>
#include <limits>
#include <map>
#include <random>

namespace sync_sim {

namespace {

using lxe::HoldReason;
using lxe::SyncScheduler;
using Time = SyncScheduler::Time;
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
constexpr Time kHorizon = 20 * 60 * 1000;
constexpr Time kNever = std::numeric_limits<Time>::max();

enum class Fault { kAnswers, kFailsAlways, kFailsForAWhile, kNeverAnswered };
enum class Mode { kHttpError, kMissing, kRefused };

struct Schedule {
    Fault fault = Fault::kAnswers;
    Mode mode = Mode::kHttpError;
    Time failsUntil = 0;

    bool Fails(Time now) const
    {
        return fault == Fault::kFailsAlways || (fault == Fault::kFailsForAWhile && now < failsUntil);
    }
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
    Time askedAt = -1;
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

struct Event {
    Time at;
    bool failed;
};

class Simulation {
public:
    Simulation(unsigned seed, Result& result) : mRandom(seed), mResult(result), mScheduler(Options())
    {
        const lxe::CloudSyncOptions product;
        if (kInterval != product.intervalMs || kTimeout != product.request.timeoutMs
            || kSlow != product.deferredRetryMs || kPause != product.batchPauseMs
            || kBudget != Options().requestsPerCycle)
            Fail("the simulation's pace is not the product's defaults");
        Make();
    }

    void Run(Totals& totals);

private:
    // As the sync thread makes them from its default settings.
    static SyncScheduler::Options Options()
    {
        return lxe::CloudSyncLogic::SchedulerOptions(lxe::CloudSyncOptions());
    }

    bool Chance(double p) { return std::bernoulli_distribution(p)(mRandom); }
    Time Uniform(Time low, Time high) { return std::uniform_int_distribution<Time>(low, high)(mRandom); }
    Schedule RandomSchedule(Time from, int& unanswered);
    void Make();
    void Fail(const std::string& what) { mResult.failures.push_back(what); }

    void Cycle();
    void Batches();
    void Store(std::uint32_t manufacturer);
    void Ask(const Request& request);
    bool AskLookup(const Request& request);
    bool AskRecords(const Request& request);
    void CheckNotice();
    void CheckToldAll();
    std::pair<HoldReason, Time> Expected(const Record& record) const;
    void CheckWaits(Totals& totals);
    void CheckBudget(Totals& totals);

    std::mt19937 mRandom;
    Result& mResult;
    SyncScheduler mScheduler;
    lxe::SyncNotices mNotices;
    std::map<std::uint32_t, Manufacturer> mManufacturers;
    std::vector<Record> mRecords; // by deferral time
    std::map<std::uint32_t, std::size_t> mById;
    std::map<std::uint32_t, std::vector<std::size_t>> mOfManufacturer;
    std::size_t mNextDeferred = 0;
    Time mNow = 0;
    bool mByTimer = true;
    std::vector<Time> mTicks;
    // The cycles the timer began, each with those that followed it at once,
    // that served their waiting work to its end (no request went
    // unanswered): when each began and ended.
    std::vector<std::pair<Time, Time>> mFullCycles;
    Time mChainBegan = 0;
    bool mAnswered = true;
    std::vector<Event> mRequests;
    std::map<std::pair<std::uint32_t, std::uint32_t>, HoldReason> mTold;
    long long mToldCount = 0;
};

Schedule Simulation::RandomSchedule(Time from, int& unanswered)
{
    Schedule schedule;
    const double draw = std::uniform_real_distribution<double>(0, 1)(mRandom);
    schedule.fault = draw < 0.6 ? Fault::kAnswers
        : draw < 0.7            ? Fault::kFailsAlways
        : draw < 0.95           ? Fault::kFailsForAWhile
                                : Fault::kNeverAnswered;
    // Each costs a time-out whenever it is asked for: a few per server.
    if (schedule.fault == Fault::kNeverAnswered && ++unanswered > 3)
        schedule.fault = Fault::kFailsAlways;
    const double mode = std::uniform_real_distribution<double>(0, 1)(mRandom);
    schedule.mode = mode < 0.4 ? Mode::kHttpError : mode < 0.8 ? Mode::kMissing : Mode::kRefused;
    schedule.failsUntil = from + Uniform(0, 20 * 60 * 1000);
    return schedule;
}

// Groups of records at consecutive versions, as a fixture batch defers
// them, each of one manufacturer, deferred at random times.
void Simulation::Make()
{
    int unanswered = 0;
    const int manufacturers = static_cast<int>(Uniform(3, 12));
    for (std::uint32_t id = 1; id <= static_cast<std::uint32_t>(manufacturers); ++id) {
        Manufacturer& made = mManufacturers[id];
        made.belowHighest = Chance(0.5);
        made.listedAt = Chance(0.2) ? kNever : Uniform(0, 20 * 60 * 1000);
        made.lookup = RandomSchedule(0, unanswered);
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
            mRecords.push_back(
                {id, version, group.manufacturer, group.at, RandomSchedule(group.at, unanswered)});
            mById[id] = mRecords.size() - 1;
            mOfManufacturer[group.manufacturer].push_back(mRecords.size() - 1);
        }
}

void Simulation::Run(Totals& totals)
{
    while (mNow < kHorizon)
        Cycle();
    CheckToldAll();
    totals.told += mToldCount;
    CheckWaits(totals);
    CheckBudget(totals);
}

// As the sync thread runs one: the versions and the fixture batch, then the
// waiting work the scheduler answers, each request carried out at once.
void Simulation::Cycle()
{
    if (mByTimer)
        mTicks.push_back(mNow);
    if (mByTimer) {
        mChainBegan = mNow;
        mAnswered = true;
    }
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
    if (mByTimer && mAnswered)
        mFullCycles.push_back({mChainBegan, mNow});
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
    const bool answered = request.kind == Request::Kind::kLookup ? AskLookup(request) : AskRecords(request);
    if (!answered) {
        mAnswered = false;
        mNow += kTimeout;
        mScheduler.NoAnswer(request, mNow);
        mRequests.push_back({mNow, true});
    }
}

bool Simulation::AskLookup(const Request& request)
{
    Manufacturer& manufacturer = mManufacturers[request.manufacturer];
    if (manufacturer.askedAt < 0)
        manufacturer.askedAt = mNow;
    if (manufacturer.lookup.fault == Fault::kNeverAnswered) {
        Show(manufacturer.shown, manufacturer.shownSince, HoldReason::kLookupFailing, mNow + kTimeout);
        return false;
    }
    mNow += kLatency;
    if (manufacturer.lookup.Fails(mNow)) {
        Show(manufacturer.shown, manufacturer.shownSince, HoldReason::kLookupFailing, mNow);
        mScheduler.RequestFailed(request, HoldReason::kLookupFailing, mNow);
        mRequests.push_back({mNow, true});
        return true;
    }
    mRequests.push_back({mNow, false});
    if (manufacturer.listedAt > mNow) {
        Show(manufacturer.shown, manufacturer.shownSince, HoldReason::kNotListed, mNow);
        mScheduler.LookupNotListed(request.manufacturer, mNow);
        return true;
    }
    Store(request.manufacturer);
    return true;
}

// A record never answered keeps the whole request unanswered; one failing
// with an error status fails it whole; one missing from the answer, or
// refused by the cache, fails alone.
bool Simulation::AskRecords(const Request& request)
{
    std::vector<Record*> carried;
    for (const std::uint32_t id : request.ids)
        carried.push_back(&mRecords[mById.at(id)]);
    const auto any = [&](const std::function<bool(const Record&)>& test) {
        return std::any_of(carried.begin(), carried.end(), [&](const Record* r) { return test(*r); });
    };
    const bool alone = carried.size() == 1;
    if (any([](const Record& r) { return r.schedule.fault == Fault::kNeverAnswered; })) {
        if (alone)
            Show(carried.front()->charged,
                 carried.front()->chargedSince,
                 HoldReason::kServerFault,
                 mNow + kTimeout);
        return false;
    }
    mNow += kLatency;
    if (any([this](const Record& r) {
            return r.schedule.Fails(mNow) && r.schedule.mode == Mode::kHttpError;
        })) {
        if (alone)
            Show(carried.front()->charged, carried.front()->chargedSince, HoldReason::kServerFault, mNow);
        mScheduler.RequestFailed(request, HoldReason::kServerFault, mNow);
        mRequests.push_back({mNow, true});
        return true;
    }
    bool settled = false;
    for (Record* record : carried) {
        if (!record->schedule.Fails(mNow)) {
            mScheduler.Remove(record->id);
            record->done = true;
            record->storedAt = mNow;
            settled = true;
            continue;
        }
        Show(record->charged,
             record->chargedSince,
             record->schedule.mode == Mode::kRefused ? HoldReason::kRefusedByCache : HoldReason::kServerFault,
             mNow);
        mScheduler.RecordFailed(record->id, record->charged, mNow);
    }
    mRequests.push_back({mNow, !settled});
    return true;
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

// Each record newly told is told what the server last showed of it, and
// not what it was last told.
void Simulation::CheckNotice()
{
    if (mScheduler.TakeNotice(mNow, mNotices, 0).empty())
        return;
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

// Whatever has waited for the same reason for a few cycles has been told it.
void Simulation::CheckToldAll()
{
    CheckNotice();
    for (const Record& record : mRecords) {
        if (!record.deferred || record.done)
            continue;
        const auto [expected, since] = Expected(record);
        const auto told = mTold.find({record.id, record.version});
        if (expected != HoldReason::kNone && since < mNow - 3 * kInterval
            && (told == mTold.end() || told->second != expected))
            Fail("record " + std::to_string(record.id) + " not told reason " + std::to_string(int(expected)));
    }
}

// Served at the latest by the third cycle of the timer (with those that
// followed it at once) that served its waiting work to the end after the
// item became due: within two timer intervals, beyond the time-outs of
// requests never answered meanwhile, each with the wait for the next cycle.
void Simulation::CheckWaits(Totals& totals)
{
    const auto passed = [this](Time from, Time to) {
        const auto first = std::upper_bound(
            mFullCycles.begin(), mFullCycles.end(), std::make_pair(from, std::numeric_limits<Time>::max()));
        auto last = std::lower_bound(mFullCycles.begin(), mFullCycles.end(), std::make_pair(to, Time(0)));
        if (last != first && std::prev(last)->second >= to)
            --last;
        return std::max<std::ptrdiff_t>(0, last - first);
    };
    const auto check = [&](const std::string& what, Time due, Time served) {
        const Time end = served >= 0 ? served : mNow;
        const auto cycles = passed(due, end);
        ++totals.items;
        totals.served += served >= 0;
        totals.longestWaitMs = std::max<long long>(totals.longestWaitMs, end - due);
        totals.mostCyclesPassed = std::max<long long>(totals.mostCyclesPassed, cycles);
        if (cycles > 2)
            Fail(what + " due at " + std::to_string(due) + " waited " + std::to_string(end - due) + " ms, "
                 + std::to_string(cycles) + " of the timer's cycles");
    };
    for (const Record& record : mRecords)
        if (record.deferred && record.schedule.fault == Fault::kAnswers && record.dueAt >= 0)
            check("record " + std::to_string(record.id), record.dueAt, record.storedAt);
    for (const auto& [id, manufacturer] : mManufacturers)
        if (manufacturer.wantedAt >= 0 && manufacturer.lookup.fault == Fault::kAnswers)
            check("lookup " + std::to_string(id), manufacturer.wantedAt, manufacturer.askedAt);
}

// In any minute, the failed requests beyond three for each that succeeded
// are at most a budget for each cycle the timer started then, and for two
// begun before.
void Simulation::CheckBudget(Totals& totals)
{
    long long excess = 0;
    std::size_t end = 0;
    for (std::size_t first = 0; first < mRequests.size(); ++first) {
        const Time until = mRequests[first].at + 60000;
        for (; end < mRequests.size() && mRequests[end].at < until; ++end)
            excess += mRequests[end].failed ? 1 : -3;
        const auto ticks = std::lower_bound(mTicks.begin(), mTicks.end(), until)
            - std::lower_bound(mTicks.begin(), mTicks.end(), mRequests[first].at);
        const long long allowed = kBudget * (ticks + 2);
        if (excess > totals.mostExcessPerMinute) {
            totals.mostExcessPerMinute = excess;
            totals.excessAllowed = allowed;
        }
        if (excess > allowed)
            Fail("a minute from " + std::to_string(mRequests[first].at) + " failed " + std::to_string(excess)
                 + " requests beyond three for each that succeeded");
        excess -= mRequests[first].failed ? 1 : -3;
    }
}

} // namespace

Result Run(unsigned seed, Totals& totals)
{
    Result result;
    Simulation(seed, result).Run(totals);
    return result;
}

} // namespace sync_sim
