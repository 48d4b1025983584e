// The sync logic's waiting work: the records put off, on the cache's list,
// and the manufacturers they wait for. Once the position is up to date or
// held, each cycle asks for what the scheduler answers and tells it the
// outcome of each request. A record leaves the list only on proof: stored or
// removed, or a later version of it seen. An answer that does not settle a
// record (an error status, a refusal, garbage, the record missing from it,
// the cache refusing it) is charged to that record, and so is no answer at
// all; only two requests in a row without an answer end the cycle.

#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudFixtureRecord.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncFixtureBatch.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "json++/jsonxx.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace lxe {

namespace {

// Longer names are cut for the list and the user's message.
constexpr int kMaxToldName = 120;

std::string ToldName(const std::string& name)
{
    QString text = QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    const int nul = text.indexOf(QChar(0));
    return text.left(nul >= 0 ? std::min(nul, kMaxToldName) : kMaxToldName).toStdString();
}

std::string Ids(const SyncScheduler::Request& request)
{
    std::string text;
    for (const quint32 id : request.ids)
        text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

} // namespace

// A record new to the list, as every one is at a start, is due when its
// cause may have gone meanwhile: its manufacturer reached the cache, or the
// cap is larger than it was.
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
    mScheduler.Load(records, Now(), [&](const DeferredFixture& row) {
        if (row.cause <= 0)
            return true;
        return row.reason == DeferralReason::kTooLarge ? mOptions.request.maxReplyBytes > row.cause
                                                       : hasManufacturer(row.cause);
    });
}

// Inside the batch's transaction: a failed commit takes the entry back too.
void CloudSyncLogic::Defer(const CloudFixtureRecord& record, const Failure& failure)
{
    const DeferredFixture row{static_cast<std::int32_t>(record.id),
                              static_cast<std::int32_t>(record.modVersion),
                              failure.deferral,
                              failure.cause,
                              ToldName(record.name)};
    if (!mDB->SetDeferred(row))
        throw XLocalDB();
    mScheduler.Defer(row, Now());
}

void CloudSyncLogic::Undefer(quint32 id)
{
    if (mScheduler.Find(id) == nullptr)
        return;
    if (!mDB->RemoveDeferred(static_cast<int>(id)))
        throw XLocalDB();
    mScheduler.Remove(id);
}

void CloudSyncLogic::StartWaitingWork()
{
    RefreshWaitedManufacturers();
    AskNext();
}

void CloudSyncLogic::AskNext()
{
    mAsked = mScheduler.Next(Now());
    if (!mAsked) {
        EndWaitingWork();
        return;
    }
    if (mAsked->kind == SyncScheduler::Request::Kind::kLookup)
        Send(kManufacturerLookup,
             cloudpath::kManufacturerGet,
             CloudForm()
                 .Add(QStringLiteral("startid"), quint64(mAsked->manufacturer))
                 .Add(QStringLiteral("count"), 1));
    else
        Send(kDeferredFixture, cloudpath::kFixtureGet, FixtureGetForm(mAsked->count, mAsked->after, true));
}

// Several records over the cap together are asked for alone; one over it
// alone waits for the slow interval.
void CloudSyncLogic::HandleDeferredFixtureReply()
{
    TraceCloud("HandleDeferredFixtureReply");
    CloudReply reply = ReadCloudReply(mReply);
    const SyncScheduler::Request asked = *mAsked;
    if (reply.Unanswered()) {
        NoAnswer(reply);
        return;
    }
    jsonxx::Object object;
    const jsonxx::Array* data =
        reply.status == CloudReplyStatus::Answered ? ReadCloudBatch(reply.text, object) : nullptr;
    const DeferredFixture* alone = asked.ids.size() == 1 ? mScheduler.Find(asked.ids.front()) : nullptr;
    if (reply.status == CloudReplyStatus::TooLarge && alone != nullptr) {
        DeferredFixture row = *alone;
        row.reason = DeferralReason::kTooLarge;
        row.cause = mOptions.request.maxReplyBytes;
        LocalDBBatch batch(*mDB, mGeneration);
        if (!mDB->SetDeferred(row) || !batch.Commit())
            throw XLocalDB();
        mScheduler.Defer(row, Now());
        TraceCloud("Deferred fixture " + Ids(asked) + " still larger than a reply may be");
    } else if (data == nullptr) {
        const bool tooLarge = reply.status == CloudReplyStatus::TooLarge;
        TraceCloud("Deferred fixtures " + Ids(asked) + " not settled: "
                   + (tooLarge ? std::string("larger than a reply may be together") : UnreadReason(reply)));
        mScheduler.RequestFailed(asked, tooLarge ? HoldReason::kTooLarge : HoldReason::kServerFault, Now());
    } else {
        SettleDeferredReply(*data);
    }
    AskNext();
}

// Each record asked for, in whatever place the server put it: at the
// deferred version it is tried again; at a later one behind the position it
// is the record now, tried in its place; one after the position comes with
// the fixture batches. One the answer should hold but does not (or holds at
// an older version) failed; one past what the answer reached keeps its
// turn, but the first, so that every request settles or charges one.
void CloudSyncLogic::SettleDeferredReply(const jsonxx::Array& data)
{
    const SyncScheduler::Request& asked = *mAsked;
    std::map<quint32, CloudFixtureRecord> answered;
    quint32 reached = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        CloudFixtureRecord record;
        if (!data.has<jsonxx::Object>(i) || !CheckFixtureFields(data.get<jsonxx::Object>(i), record))
            continue;
        reached = std::max(reached, record.modVersion);
        if (record.idValid && std::find(asked.ids.begin(), asked.ids.end(), record.id) != asked.ids.end())
            answered.emplace(record.id, std::move(record));
    }
    const bool nothingMore = data.size() < asked.count;
    std::map<quint32, CloudFixtureRecord> retried;
    std::vector<quint32> missing;
    for (const quint32 id : asked.ids) {
        const DeferredFixture* row = mScheduler.Find(id);
        if (row == nullptr)
            continue;
        const auto version = static_cast<quint32>(row->modVersion);
        const auto found = answered.find(id);
        if (found != answered.end() && found->second.modVersion >= version)
            retried.insert(*found);
        else if (found != answered.end() || nothingMore || reached >= version || id == asked.ids.front())
            missing.push_back(id);
    }
    std::vector<quint32> refused;
    RetryDeferred(retried, refused);
    for (const quint32 id : missing) {
        TraceCloud("Deferred fixture " + std::to_string(id) + " not in the answer; asked for again later");
        mScheduler.RecordFailed(id, HoldReason::kServerFault, Now());
    }
    for (const quint32 id : refused)
        mScheduler.RecordFailed(id, HoldReason::kRefusedByCache, Now());
}

// The position stays: the records lie behind it. A failed commit leaves
// every record asked for to be asked for again.
void CloudSyncLogic::RetryDeferred(const std::map<quint32, CloudFixtureRecord>& answered,
                                   std::vector<quint32>& refused)
{
    if (answered.empty())
        return;
    const quint32 position = FixturePosition();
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
            refused.push_back(id);
        }
    }
    try {
        batch.Commit();
    } catch (const XLocalDB&) {
        mScheduler.RequestFailed(*mAsked, HoldReason::kRefusedByCache, Now());
        throw;
    }
}

// Charged to what it carried; the scheduler ends the cycle when the one
// before got no answer either.
void CloudSyncLogic::NoAnswer(const CloudReply& reply)
{
    TraceCloud("No answer to a request for waiting work (" + reply.failure.toStdString() + ")");
    mScheduler.NoAnswer(*mAsked, Now());
    AskNext();
}

qint64 CloudSyncLogic::Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// While items not known to fail are still due, the next cycle follows the
// pause: it asks for new changes first. Otherwise the user hears of what
// still waits, as the retries have shown it, and the timer starts the next
// cycle.
void CloudSyncLogic::EndWaitingWork()
{
    mState = kIdle;
    ReleaseReply();
    mAsked.reset();
    if (mScheduler.FinishCycle(Now()))
        PauseBeforeNextCycle();
    else
        TellDeferrals();
}

void CloudSyncLogic::TellDeferrals()
{
    const std::string text = mScheduler.TakeNotice(Now(), *mNotices, mOptions.request.maxReplyBytes);
    if (text.empty())
        return;
    TraceCloud(text);
    emit SyncMessage(QString::fromStdString(text));
}

} // namespace lxe
