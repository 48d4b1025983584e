// The sync logic's deferred records: put on the cache's list, fetched again
// one at a time (request 6 from just below the record's modification version)
// before the next fixture batch, and taken off the list when stored, removed
// or replaced on the server.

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
#include <vector>

namespace lxe {

// Due flags are kept across a reload: a record is fetched again only when
// its cause may have gone. A first load makes every record due, since the
// cap may differ from the last run's.
void CloudSyncLogic::LoadDeferred()
{
    std::vector<DeferredFixture> records;
    if (!mDB->GetDeferred(records))
        throw XLocalDB();
    std::map<quint32, Deferral> loaded;
    mDeferredModVersion = 0;
    for (const DeferredFixture& record : records) {
        if (record.id < 0 || record.modVersion < 0)
            continue;
        const auto id = static_cast<quint32>(record.id);
        const auto modVersion = static_cast<quint32>(record.modVersion);
        const auto known = mDeferred.find(id);
        const bool due = known == mDeferred.end() || known->second.modVersion != modVersion
            || known->second.due;
        loaded[id] = Deferral{modVersion, record.reason, due};
        mDeferredModVersion = std::max(mDeferredModVersion, modVersion);
    }
    mDeferred = std::move(loaded);
    if (!mDeferredRetry.isValid())
        mDeferredRetry.start();
}

// Inside the batch's transaction: a failed commit takes the entry back too.
void CloudSyncLogic::Defer(const CloudFixtureRecord& record, const Failure& failure)
{
    if (!mDB->SetDeferred({static_cast<int>(record.id), static_cast<int>(record.modVersion), failure.deferral}))
        throw XLocalDB();
    mDeferred[record.id] = Deferral{record.modVersion, failure.deferral, false};
    mDeferredModVersion = std::max(mDeferredModVersion, record.modVersion);
    ReportDeferral(record, failure);
}

void CloudSyncLogic::Undefer(quint32 id)
{
    if (mDeferred.count(id) == 0)
        return;
    if (!mDB->RemoveDeferred(static_cast<int>(id)))
        throw XLocalDB();
    mDeferred.erase(id);
}

// All of them without a reason.
void CloudSyncLogic::MarkDue(std::optional<DeferralReason> reason)
{
    for (auto& entry : mDeferred)
        if (!reason || entry.second.reason == *reason)
            entry.second.due = true;
    if (!reason)
        mDeferredRetry.start();
}

void CloudSyncLogic::IssueNextDeferred()
{
    const auto due = std::find_if(mDeferred.begin(), mDeferred.end(), [](const auto& entry) {
        return entry.second.due;
    });
    if (due == mDeferred.end()) {
        IssueGetFixtures();
        return;
    }
    mRetryingId = due->first;
    Send(kDeferredFixture, cloudpath::kFixtureGet, FixtureGetForm(1, due->second.modVersion - 1, true));
}

// The first record above just below the deferred one's version is that
// record while the server has not changed it; any other answer means it was
// replaced or removed, and the newer record comes with the fixture batches.
void CloudSyncLogic::HandleDeferredFixtureReply()
{
    std::optional<std::string> body = ReadBodyWithinCap("HandleDeferredFixtureReply");
    // Due until settled: a network or cache failure leaves it to the next cycle.
    const auto entry = mDeferred.find(mRetryingId);
    if (entry == mDeferred.end()) {
        IssueNextDeferred();
        return;
    }
    if (!body) {
        entry->second.due = false;
        TraceCloud("Deferred fixture " + std::to_string(mRetryingId) + " is still larger than a reply may be");
        IssueNextDeferred();
        return;
    }
    jsonxx::Object object;
    const jsonxx::Array& data = BatchData(*body, object, "fixture batch");
    CloudFixtureRecord record;
    if (data.size() != 1 || !data.has<jsonxx::Object>(0) || !CheckFixtureFields(data.get<jsonxx::Object>(0), record)
        || !record.idValid || record.id != mRetryingId || record.modVersion != entry->second.modVersion)
        DropDeferred(mRetryingId, "replaced on the server");
    else
        RetryDeferred(record);
    IssueNextDeferred();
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
        throw XLocalDB();
    }
    if (outcome == Outcome::kDefer) {
        Defer(record, failure);
    } else if (outcome == Outcome::kSkip) {
        PassOver(record, outcome, failure);
        Undefer(record.id);
    }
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

// Once per record and run: the list may hold it for a long time.
void CloudSyncLogic::ReportDeferral(const CloudFixtureRecord& record, const Failure& failure)
{
    if (!mReportedDeferrals.insert(record.id).second)
        return;
    const std::string lets = failure.deferral == DeferralReason::kTooLarge
        ? "Raising ServerReplyMaxBytes and starting the program again lets it through."
        : "It is fetched again when the server lists its manufacturer.";
    emit SyncMessage(
        QString::fromStdString(FixtureLabel(record) + " is put off: " + failure.reason + ". " + lets));
}

} // namespace lxe
