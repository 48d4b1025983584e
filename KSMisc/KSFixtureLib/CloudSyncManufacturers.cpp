// The sync logic's manufacturers that the cache lacks below its highest id.
// A server that committed a manufacturer after a higher one listed the higher
// one first, and the manufacturer batches, which ask from the cache's highest
// id on, never fetch the other. A fixture naming one has it asked for alone
// (request 2 from its id, count 1) before the fixture is stored, and deferred
// when the cache cannot have it: the answer leaves it out, and it is not
// asked for again until the slow interval; or the lookup failed (no answer,
// a refusal, an answer that does not read), and it is asked for again after
// the growing pause of a failed retry. Neither holds up anything else; once
// a lookup got no answer the others of the cycle count as failed, so that a
// server out of reach costs one time-out a cycle. A deferred record's
// manufacturer that the highest id passes is asked for alike. Ids above the
// highest come with the batches, in order.

#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/XLocalDB.h"

#include "json++/jsonxx.h"

#include <algorithm>

namespace lxe {

namespace {

unsigned int HighestManufacturer(LocalFixtureDB& db)
{
    unsigned int highest = 0;
    if (!db.GetManufacturesVersion(highest))
        throw XLocalDB();
    return highest;
}

} // namespace

bool CloudSyncLogic::QueueMissingManufacturers(const jsonxx::Array& data, const std::vector<quint32>* only)
{
    mLookups.clear();
    const unsigned int highest = HighestManufacturer(*mDB);
    std::set<qint64> checked;
    for (size_t i = 0; i < data.size(); ++i) {
        if (!data.has<jsonxx::Object>(i))
            continue;
        const jsonxx::Object& element = data.get<jsonxx::Object>(i);
        quint32 id = 0;
        if (only != nullptr
            && (!ReadCloudNumber(element, "ID", kMaxCloudId, id)
                || std::find(only->begin(), only->end(), id) == only->end()))
            continue;
        const qint64 manufacturer = LenientCloudNumber(element, "Manufacturer");
        if ((LenientCloudNumber(element, "Flags") & kFixtureFlagRemoved) || manufacturer <= 0
            || manufacturer >= static_cast<qint64>(highest) || !checked.insert(manufacturer).second
            || mAbsentManufacturers.count(static_cast<quint32>(manufacturer)) != 0
            || mDeferred.LookupWaits(static_cast<quint32>(manufacturer), Now()))
            continue;
        bool has = false;
        if (!mDB->HasManufacturer(static_cast<int>(manufacturer), has))
            throw XLocalDB();
        if (!has)
            mLookups.push_back(static_cast<quint32>(manufacturer));
    }
    return !mLookups.empty();
}

void CloudSyncLogic::IssueNextLookup()
{
    if (mLookups.empty()) {
        ContinueAfterLookups();
        return;
    }
    Send(
        kManufacturerLookup,
        cloudpath::kManufacturerGet,
        CloudForm().Add(QStringLiteral("startid"), quint64(mLookups.back())).Add(QStringLiteral("count"), 1));
}

// Stored whatever the cache's highest id, like every write in a batch of the
// file whose position this logic keeps; the records waiting for it are due.
void CloudSyncLogic::HandleManufacturerLookupReply()
{
    const quint32 wanted = mLookups.back();
    mLookups.pop_back();
    std::string name;
    switch (ReadLookup(wanted, name)) {
    case Lookup::kListed: {
        LocalDBBatch batch(*mDB, mGeneration);
        if (!mDB->AddMissingManufacturer(static_cast<int>(wanted), CloudText(name)) || !batch.Commit())
            throw XLocalDB();
        mDeferred.ManufacturerStored(wanted);
        TraceCloud("Manufacturer " + std::to_string(wanted) + ", missing below the cache's highest, stored");
        break;
    }
    case Lookup::kNotListed:
        mAbsentManufacturers.insert(wanted);
        mDeferred.LookupAnswered(wanted);
        break;
    case Lookup::kNoAnswer:
        mNetworkFailed = true;
        for (const quint32 other : mLookups)
            LookupFailed(other, "not asked: a lookup before it got no answer");
        mLookups.clear();
        break;
    case Lookup::kFailed: break;
    }
    IssueNextLookup();
}

CloudSyncLogic::Lookup CloudSyncLogic::ReadLookup(quint32 wanted, std::string& name)
{
    TraceCloud("HandleManufacturerLookupReply");
    const CloudReply reply = ReadCloudReply(mReply);
    jsonxx::Object object;
    const jsonxx::Array* data =
        reply.status == CloudReplyStatus::Answered ? ReadCloudBatch(reply.text, object) : nullptr;
    if (data == nullptr) {
        if (reply.status != CloudReplyStatus::Answered)
            LookupFailed(wanted, reply.failure.toStdString());
        else
            LookupFailed(wanted, HasErrorMarker(reply.text) ? "the server refused" : "an unexpected answer");
        return reply.status == CloudReplyStatus::NetworkFailure ? Lookup::kNoAnswer : Lookup::kFailed;
    }
    for (size_t i = 0; i < data->size(); ++i) {
        quint32 id = 0;
        if (data->has<jsonxx::Object>(i)
            && ReadCloudNumber(data->get<jsonxx::Object>(i), "ID", kMaxCloudId, id) && id == wanted
            && data->get<jsonxx::Object>(i).has<jsonxx::String>("Name")) {
            name = data->get<jsonxx::Object>(i).get<jsonxx::String>("Name");
            return Lookup::kListed;
        }
    }
    TraceCloud("Manufacturer " + std::to_string(wanted) + " is not listed by the server");
    return Lookup::kNotListed;
}

void CloudSyncLogic::LookupFailed(quint32 manufacturer, const std::string& why)
{
    TraceCloud("Manufacturer " + std::to_string(manufacturer) + " not looked up (" + why
               + "); asked for again later");
    mDeferred.LookupFailed(manufacturer, Now(), mOptions.intervalMs, mOptions.deferredRetryMs);
}

void CloudSyncLogic::ContinueAfterLookups()
{
    if (mAfterLookups == AfterLookups::kRetries) {
        RetryNextDeferred();
        return;
    }
    const std::string text = std::move(mPendingText);
    mPendingText.clear();
    mState = kIdle;
    ReleaseReply();
    jsonxx::Object object;
    const jsonxx::Array& data = BatchData(text, object, "fixture batch");
    if (mAfterLookups == AfterLookups::kBatch) {
        ApplyBatch(data);
        return;
    }
    SettleDeferredReply(data);
    RetryNextDeferred();
}

void CloudSyncLogic::QueueWaitedManufacturers()
{
    const unsigned int highest = HighestManufacturer(*mDB);
    for (const quint32 manufacturer : mDeferred.WaitedManufacturers()) {
        bool has = false;
        if (manufacturer > kMaxCloudId || !mDB->HasManufacturer(static_cast<int>(manufacturer), has))
            continue;
        if (has)
            mDeferred.ManufacturerStored(manufacturer);
        else if (manufacturer < highest && mAbsentManufacturers.count(manufacturer) == 0
                 && !mDeferred.LookupWaits(manufacturer, Now()))
            mManufacturerChecks.insert(manufacturer);
    }
}

} // namespace lxe
