// The sync logic's manufacturers that the cache lacks below its highest id.
// A server that committed a manufacturer after a higher one listed the higher
// one first, and the manufacturer batches, which ask from the cache's highest
// id on, never fetch the other. A fixture naming one is deferred, and the
// manufacturer looked up alone (request 2 from its id, count 1) as the
// scheduler answers: stored when the answer lists it, else asked for again
// at the slow interval, or after a growing pause when the lookup failed.
// Ids above the highest come with the batches, in order.

#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/XLocalDB.h"

#include "json++/jsonxx.h"

namespace lxe {

// A manufacturer may also reach the cache another way: a second sync
// writing the same file.
void CloudSyncLogic::RefreshWaitedManufacturers()
{
    unsigned int highest = 0;
    if (!mDB->GetManufacturesVersion(highest))
        throw XLocalDB();
    for (const quint32 manufacturer : mScheduler.WaitedManufacturers()) {
        bool has = false;
        if (manufacturer > kMaxCloudId || !mDB->HasManufacturer(static_cast<int>(manufacturer), has))
            continue;
        if (has)
            mScheduler.ManufacturerStored(manufacturer, Now());
        else if (manufacturer < highest)
            mScheduler.WantLookup(manufacturer, Now());
    }
}

// Stored whatever the cache's highest id, like every write in a batch of the
// file whose position this logic keeps; the records waiting for it are due.
void CloudSyncLogic::HandleManufacturerLookupReply()
{
    TraceCloud("HandleManufacturerLookupReply");
    const CloudReply reply = ReadCloudReply(mReply);
    if (reply.Unanswered()) {
        NoAnswer(reply);
        return;
    }
    const quint32 wanted = mAsked->manufacturer;
    jsonxx::Object object;
    const jsonxx::Array* data =
        reply.status == CloudReplyStatus::Answered ? ReadCloudBatch(reply.text, object) : nullptr;
    std::string name;
    if (data == nullptr) {
        TraceCloud("Manufacturer " + std::to_string(wanted) + " not looked up (" + UnreadReason(reply)
                   + "); asked for again later");
        mScheduler.RequestFailed(*mAsked, HoldReason::kLookupFailing, Now());
    } else if (ReadLookup(*data, wanted, name) == Lookup::kListed) {
        LocalDBBatch batch(*mDB, mGeneration);
        if (!mDB->AddMissingManufacturer(static_cast<int>(wanted), CloudText(name)) || !batch.Commit())
            throw XLocalDB();
        mScheduler.ManufacturerStored(wanted, Now());
        TraceCloud("Manufacturer " + std::to_string(wanted) + ", missing below the cache's highest, stored");
    } else {
        TraceCloud("Manufacturer " + std::to_string(wanted) + " is not listed by the server");
        mScheduler.LookupNotListed(wanted, Now());
    }
    AskNext();
}

CloudSyncLogic::Lookup CloudSyncLogic::ReadLookup(const jsonxx::Array& data, quint32 wanted,
                                                  std::string& name)
{
    for (size_t i = 0; i < data.size(); ++i) {
        quint32 id = 0;
        if (data.has<jsonxx::Object>(i) && ReadCloudNumber(data.get<jsonxx::Object>(i), "ID", kMaxCloudId, id)
            && id == wanted && data.get<jsonxx::Object>(i).has<jsonxx::String>("Name")) {
            name = data.get<jsonxx::Object>(i).get<jsonxx::String>("Name");
            return Lookup::kListed;
        }
    }
    return Lookup::kNotListed;
}

} // namespace lxe
