// The sync logic's deferred records: put on the cache's list, fetched again
// once the position is up to date or held, a few requests a cycle, and taken
// off the list only on proof: the record stored or removed, or a later
// version of it seen. One request (request 6 from just below a due record's
// modification version) fetches the due records at the versions that follow
// with it, as far as a batch reaches. A retry that settles a record nothing
// (a failure, a refusal, no answer, an answer without it, a cache that
// refuses it) sends it to the back of the line to wait a pause of its own;
// but one that settles no record of a run of several says nothing of which
// record it failed at: the run is split, its first record leading one of
// half the versions, until the record that fails is asked for alone.

#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudFixtureRecord.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncFixtureBatch.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "json++/jsonxx.h"

#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

namespace lxe {

namespace {

// Requests a cycle may spend on deferred records once the cache is up to
// date: 10,000 of them cost a few cycles' worth of requests each cycle, not
// one long burst, and new changes are asked for between them.
constexpr int kRetriesPerCycle = 20;

// Longer names are cut for the list and the user's message.
constexpr int kMaxToldName = 120;

QString ToldName(const std::string& name)
{
    QString text = QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    const int nul = text.indexOf(QChar(0));
    return text.left(nul >= 0 ? std::min(nul, kMaxToldName) : kMaxToldName);
}

} // namespace

// Due flags and turns are kept across a reload. A record new to the list, as
// every one is at a start, is due when its cause may have gone meanwhile: its
// manufacturer reached the cache, or the cap is larger than it was. A
// manufacturer waited for that the cache lacks below its highest id (the
// server listed a higher one first) is looked up at the next retries.
void CloudSyncLogic::LoadDeferred()
{
    std::vector<DeferredFixture> records;
    if (!mDB->GetDeferred(records))
        throw XLocalDB();
    std::map<qint64, bool> cached;
    const auto hasManufacturer = [this, &cached](qint64 id) {
        const auto known = cached.find(id);
        if (known != cached.end())
            return known->second;
        bool has = true;
        if (id > kMaxCloudId || !mDB->HasManufacturer(static_cast<int>(id), has))
            has = true;
        return cached[id] = has;
    };
    mDeferred.Load(records, [&](const DeferredRecords::Entry& entry) {
        if (entry.cause <= 0)
            return true;
        return entry.reason == DeferralReason::kTooLarge ? mOptions.request.maxReplyBytes > entry.cause
                                                         : hasManufacturer(entry.cause);
    });
    QueueWaitedManufacturers();
    if (!mDeferredRetry.isValid())
        mDeferredRetry.start();
}

// Inside the batch's transaction: a failed commit takes the entry back too.
void CloudSyncLogic::Defer(const CloudFixtureRecord& record, const Failure& failure)
{
    const QString name = ToldName(record.name);
    if (!mDB->SetDeferred({static_cast<int>(record.id),
                           static_cast<int>(record.modVersion),
                           failure.deferral,
                           failure.cause,
                           name}))
        throw XLocalDB();
    mDeferred.Put(record.id, {record.modVersion, failure.deferral, failure.cause, name, false});
}

void CloudSyncLogic::Undefer(quint32 id)
{
    if (mDeferred.Find(id) == nullptr)
        return;
    if (!mDB->RemoveDeferred(static_cast<int>(id)))
        throw XLocalDB();
    mDeferred.Erase(id);
}

// At the slow interval a record over the cap is fetched again, while one
// waiting for a manufacturer waits for that manufacturer to be asked for:
// one request for all the records of the same manufacturer.
void CloudSyncLogic::StartRetries()
{
    mRetriesLeft = kRetriesPerCycle;
    mRunSpan = kFixtureBatchSize;
    if (mDeferredRetry.isValid() && mDeferredRetry.hasExpired(mOptions.deferredRetryMs)) {
        mDeferredRetry.start();
        mAbsentManufacturers.clear();
        mDeferred.SlowIntervalDue();
        QueueWaitedManufacturers();
    }
    for (const quint32 manufacturer : mDeferred.LookupsDue(Now()))
        mManufacturerChecks.insert(manufacturer);
    mAfterLookups = AfterLookups::kRetries;
    while (!mManufacturerChecks.empty() && mRetriesLeft > 0) {
        mLookups.push_back(*mManufacturerChecks.begin());
        mManufacturerChecks.erase(mManufacturerChecks.begin());
        --mRetriesLeft;
    }
    IssueNextLookup();
}

void CloudSyncLogic::RetryNextDeferred()
{
    std::vector<quint32> run;
    if (mRetriesLeft > 0 && !mNetworkFailed)
        run = mDeferred.NextRun(Now(), mRunSpan);
    if (run.empty()) {
        EndRetries();
        return;
    }
    --mRetriesLeft;
    const quint32 from = mDeferred.Find(run.front())->modVersion;
    mRetryCount = mDeferred.Find(run.back())->modVersion - from + 1;
    mRetryRun = std::move(run);
    Send(
        kDeferredFixture, cloudpath::kFixtureGet, FixtureGetForm(mRetryCount, from > 0 ? from - 1 : 0, true));
}

// A reply over the cap is asked for again with a run of half the span; a
// record over it alone waits for the slow interval.
void CloudSyncLogic::HandleDeferredFixtureReply()
{
    TraceCloud("HandleDeferredFixtureReply");
    CloudReply reply = ReadCloudReply(mReply);
    if (reply.status == CloudReplyStatus::NetworkFailure) {
        // The server may be out of reach: the other records wait for the next cycle.
        mNetworkFailed = true;
        RunFailed("no answer (" + reply.failure.toStdString() + ")");
        EndRetries();
        return;
    }
    if (reply.status == CloudReplyStatus::TooLarge) {
        if (mRetryCount > 1)
            mRunSpan = mRetryCount / 2;
        else
            RetryFailed(mRetryRun, "still larger than a reply may be", true);
        RetryNextDeferred();
        return;
    }
    jsonxx::Object object;
    const jsonxx::Array* read = ReadCloudBatch(reply.text, object);
    if (read == nullptr) {
        RunFailed(HasErrorMarker(reply.text) ? "the server refused" : "an unexpected answer");
        RetryNextDeferred();
        return;
    }
    const jsonxx::Array& data = *read;
    if (QueueMissingManufacturers(data, &mRetryRun)) {
        mPendingText = std::move(reply.text);
        mAfterLookups = AfterLookups::kRetry;
        IssueNextLookup();
        return;
    }
    SettleDeferredReply(data);
    RetryNextDeferred();
}

// Each record of the run in the answer, in whatever place the server put it:
// at the deferred version it is tried again; at a later one behind the
// position it is the record now, tried in its place; one after the position
// comes with the fixture batches. One the answer should hold but does not
// (or holds at an older version) is retried later; one past what the answer
// reached keeps its place, but the first, so that every request settles one.
void CloudSyncLogic::SettleDeferredReply(const jsonxx::Array& data)
{
    const quint32 position = FixturePosition();
    std::map<quint32, CloudFixtureRecord> answered;
    quint32 reached = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        CloudFixtureRecord record;
        if (!data.has<jsonxx::Object>(i) || !CheckFixtureFields(data.get<jsonxx::Object>(i), record))
            continue;
        reached = std::max(reached, record.modVersion);
        if (record.idValid && std::find(mRetryRun.begin(), mRetryRun.end(), record.id) != mRetryRun.end())
            answered.emplace(record.id, std::move(record));
    }
    const bool nothingMore = data.size() < mRetryCount;
    std::map<quint32, CloudFixtureRecord> retried;
    std::vector<quint32> unsettled;
    for (const quint32 id : mRetryRun) {
        const DeferredRecords::Entry* entry = mDeferred.Find(id);
        if (entry == nullptr)
            continue;
        const auto found = answered.find(id);
        if (found != answered.end() && found->second.modVersion >= entry->modVersion)
            retried.insert(*found);
        else if (found != answered.end() || nothingMore || reached >= entry->modVersion
                 || id == mRetryRun.front())
            unsettled.push_back(id);
    }
    const std::size_t before = unsettled.size();
    RetryDeferred(retried, position, unsettled);
    if (unsettled.size() - before == retried.size()) {
        RunFailed("not in the answer");
        return;
    }
    RetryFailed(unsettled, "not in the answer");
}

// The position stays: the records lie behind it. A failed commit leaves
// every record of the run to be retried later.
void CloudSyncLogic::RetryDeferred(const std::map<quint32, CloudFixtureRecord>& answered, quint32 position,
                                   std::vector<quint32>& unsettled)
{
    if (answered.empty())
        return;
    FixtureBatch batch(*this);
    ReadCachedManufacturers();
    for (const auto& [id, record] : answered) {
        if (record.modVersion > position) {
            Undefer(id);
            TraceCloud("Deferred fixture " + std::to_string(id)
                       + " changed on the server; the fixture batches bring it");
            continue;
        }
        Failure failure;
        const Outcome outcome = AddRemoveOrUpdateFixture(record, failure);
        if (outcome == Outcome::kApplied)
            TraceCloud(FixtureLabel(record) + ", deferred before, stored");
        else if (outcome == Outcome::kDefer)
            Defer(record, failure);
        else if (outcome == Outcome::kSkip)
            PassOver(record, outcome, failure);
        if (outcome == Outcome::kRetry) {
            TraceCloud(FixtureLabel(record) + ": " + failure.reason);
            unsettled.push_back(id);
        }
    }
    try {
        batch.Commit();
    } catch (const XLocalDB&) {
        RunFailed("the cache failed");
        throw;
    }
}

void CloudSyncLogic::RetryFailed(const std::vector<quint32>& ids, const std::string& why, bool longest)
{
    for (const quint32 id : ids) {
        if (mDeferred.Find(id) == nullptr)
            continue;
        TraceCloud("Deferred fixture " + std::to_string(id) + " not settled: " + why
                   + "; asked for again later");
        mDeferred.Failed(
            id, Now(), longest ? mOptions.deferredRetryMs : mOptions.intervalMs, mOptions.deferredRetryMs);
    }
}

void CloudSyncLogic::RunFailed(const std::string& why)
{
    if (mRetryRun.size() < 2) {
        RetryFailed(mRetryRun, why);
        return;
    }
    TraceCloud("A run of " + std::to_string(mRetryRun.size()) + " deferred fixtures settled none (" + why
               + "); split");
    mDeferred.Split(mRetryRun.front(), mRetryCount / 2);
}

// While more records are due than a cycle's requests took, the next cycle
// follows the pause: it asks for new changes first. Once none is due but
// those waiting for a pause, the user hears of what still waits.
void CloudSyncLogic::EndRetries()
{
    mState = kIdle;
    ReleaseReply();
    mRetryRun.clear();
    if (!mManufacturerChecks.empty() || !mDeferred.NextRun(Now(), 1).empty()) {
        PauseBeforeNextCycle();
        return;
    }
    TellDeferrals();
}

// Once a run for each record: the list may hold many for a long time.
void CloudSyncLogic::TellDeferrals()
{
    const QString text = mDeferred.TakeNotice(mOptions.request.maxReplyBytes);
    if (text.isEmpty())
        return;
    TraceCloud(text.toStdString());
    emit SyncMessage(text);
}

} // namespace lxe
