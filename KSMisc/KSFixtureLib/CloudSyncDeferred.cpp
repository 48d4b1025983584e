// The sync logic's deferred records: put on the cache's list, fetched again
// one at a time (request 6 from just below the record's modification version)
// once the cache is up to date, a few per cycle, and taken off the list only
// on proof: the record stored or removed, or a later version of it seen.

#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudFixtureRecord.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncFixtureBatch.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "json++/jsonxx.h"

#include <algorithm>
#include <map>
#include <vector>

namespace lxe {

namespace {

// Requests a cycle may spend on deferred records once the cache is up to
// date: 10,000 of them cost a few cycles' worth of requests each cycle, not
// one long burst.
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

// Due flags are kept across a reload. A record new to the list, as every one
// is at a start, is due when its cause may have gone meanwhile: its
// manufacturer reached the cache, or the cap is larger than it was.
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
    if (mDeferredRetry.isValid() && mDeferredRetry.hasExpired(mOptions.deferredRetryMs)) {
        mDeferredRetry.start();
        mAbsentManufacturers.clear();
        mDeferred.SlowIntervalDue();
        CheckWaitedManufacturers();
    }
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
    const std::optional<quint32> next = mDeferred.NextDue();
    if (!next || mRetriesLeft <= 0) {
        mState = kIdle;
        ReleaseReply();
        return;
    }
    --mRetriesLeft;
    mRetryingId = *next;
    const quint32 modVersion = mDeferred.Find(*next)->modVersion;
    Send(kDeferredFixture,
         cloudpath::kFixtureGet,
         FixtureGetForm(1, modVersion > 0 ? modVersion - 1 : 0, true));
}

// An answer that does not settle the record leaves it deferred, due again
// when its cause may have gone; a network failure leaves it due.
void CloudSyncLogic::HandleDeferredFixtureReply()
{
    std::optional<std::string> body = ReadBodyWithinCap("HandleDeferredFixtureReply");
    DeferredRecords::Entry* entry = mDeferred.Find(mRetryingId);
    if (entry == nullptr) {
        RetryNextDeferred();
        return;
    }
    entry->due = false;
    if (!body) {
        TraceCloud("Deferred fixture " + std::to_string(mRetryingId) + " is still larger than a reply may be");
        RetryNextDeferred();
        return;
    }
    jsonxx::Object object;
    const jsonxx::Array& data = BatchData(*body, object, "fixture batch");
    if (QueueMissingManufacturers(data, mRetryingId)) {
        mPendingText = std::move(*body);
        mAfterLookups = AfterLookups::kRetry;
        IssueNextLookup();
        return;
    }
    SettleDeferredReply(data);
    RetryNextDeferred();
}

// The answer's record of the deferred id, in whatever place the server put it:
// at the deferred version it is tried again; at a later one behind the
// position it is the record now, tried in its place; one after the position
// comes with the fixture batches. Any other answer shows nothing.
void CloudSyncLogic::SettleDeferredReply(const jsonxx::Array& data)
{
    const quint32 id = mRetryingId;
    const quint32 position = FixturePosition();
    const DeferredRecords::Entry* entry = mDeferred.Find(id);
    if (entry == nullptr)
        return;
    for (size_t i = 0; i < data.size(); ++i) {
        CloudFixtureRecord record;
        if (!data.has<jsonxx::Object>(i) || !CheckFixtureFields(data.get<jsonxx::Object>(i), record)
            || !record.idValid || record.id != id)
            continue;
        if (record.modVersion > position)
            DropDeferred(id, "changed on the server; the fixture batches bring it");
        else if (record.modVersion >= entry->modVersion)
            RetryDeferred(record);
        else
            break;
        return;
    }
    TraceCloud("Deferred fixture " + std::to_string(id) + " is not in the answer; it stays deferred");
}

// The position stays: the record lies behind it.
void CloudSyncLogic::RetryDeferred(const CloudFixtureRecord& record)
{
    FixtureBatch batch(*this);
    ReadCachedManufacturers();
    Failure failure;
    const Outcome outcome = AddRemoveOrUpdateFixture(record, failure);
    if (outcome == Outcome::kRetry) {
        TraceCloud(FixtureLabel(record) + ": " + failure.reason);
        if (DeferredRecords::Entry* entry = mDeferred.Find(record.id))
            entry->due = true;
        throw XLocalDB();
    }
    if (outcome == Outcome::kDefer)
        Defer(record, failure);
    else if (outcome == Outcome::kSkip)
        PassOver(record, outcome, failure);
    batch.Commit();
    if (outcome == Outcome::kApplied)
        TraceCloud(FixtureLabel(record) + ", deferred before, stored");
}

void CloudSyncLogic::DropDeferred(quint32 id, const char* why)
{
    FixtureBatch batch(*this);
    Undefer(id);
    batch.Commit();
    TraceCloud("Deferred fixture " + std::to_string(id) + " " + why);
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
