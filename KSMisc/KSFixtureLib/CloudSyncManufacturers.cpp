// The sync logic's manufacturers that the cache lacks below its highest id.
// A server that committed a manufacturer after a higher one listed the higher
// one first, and the manufacturer batches, which ask from the cache's highest
// id on, never fetch the other. A fixture naming one has it asked for alone
// (request 2 from its id, count 1) before the fixture is stored, and deferred
// when the server does not list it: the answer leaves it out, or is a
// failure, a refusal or none at all, which holds up nothing else. A deferred
// record's manufacturer that the highest id passes is asked for alike. Ids
// above the highest come with the batches, in order.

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
            || mAbsentManufacturers.count(static_cast<quint32>(manufacturer)) != 0)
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
    const std::optional<std::string> name = ListedManufacturer(wanted);
    if (!name) {
        mAbsentManufacturers.insert(wanted);
        IssueNextLookup();
        return;
    }
    {
        LocalDBBatch batch(*mDB, mGeneration);
        if (!mDB->AddMissingManufacturer(static_cast<int>(wanted), CloudText(*name)) || !batch.Commit())
            throw XLocalDB();
    }
    mDeferred.ManufacturerStored(wanted);
    TraceCloud("Manufacturer " + std::to_string(wanted) + ", missing below the cache's highest, stored");
    IssueNextLookup();
}

std::optional<std::string> CloudSyncLogic::ListedManufacturer(quint32 wanted)
{
    TraceCloud("HandleManufacturerLookupReply");
    const CloudReply reply = ReadCloudReply(mReply);
    jsonxx::Object object;
    if (reply.status != CloudReplyStatus::Answered || HasErrorMarker(reply.text)
        || !ParseCloudObject(reply.text, object) || !object.has<jsonxx::Array>("data")) {
        const std::string why = reply.status == CloudReplyStatus::Answered
            ? std::string("an unexpected answer")
            : reply.failure.toStdString();
        TraceCloud("Manufacturer " + std::to_string(wanted) + " not looked up (" + why
                   + "); taken as not listed");
        return std::nullopt;
    }
    const jsonxx::Array& data = object.get<jsonxx::Array>("data");
    for (size_t i = 0; i < data.size(); ++i) {
        quint32 id = 0;
        if (data.has<jsonxx::Object>(i) && ReadCloudNumber(data.get<jsonxx::Object>(i), "ID", kMaxCloudId, id)
            && id == wanted && data.get<jsonxx::Object>(i).has<jsonxx::String>("Name"))
            return data.get<jsonxx::Object>(i).get<jsonxx::String>("Name");
    }
    TraceCloud("Manufacturer " + std::to_string(wanted) + " is not listed by the server");
    return std::nullopt;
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
        else if (manufacturer < highest && mAbsentManufacturers.count(manufacturer) == 0)
            mManufacturerChecks.insert(manufacturer);
    }
}

} // namespace lxe
