#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "CAF/String/CAFString.h"
#include "json++/jsonxx.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <functional>

namespace lxe {

// One fixture record of a batch, its numbers read strictly.
struct CloudFixtureRecord {
    quint32 id = 0;
    std::string name;
    std::string guid;
    std::string manufacturerText;
    quint32 manufacturerId = 0;
    quint32 classId = 0;
    std::string definition;
    quint32 format = 0;
    quint32 version = 0;
    quint32 modVersion = 0;
    quint32 flags = 0;
};

namespace {

constexpr quint32 kBatchSize = 20;
constexpr quint32 kMaxId = INT_MAX;
constexpr quint32 kFlagRemoved = 0x10;

// What differs between the manufacturer and the fixture-class batches.
struct EntityBatch {
    const char* process;
    const char* received;
    std::function<bool(unsigned int&)> highestId;
    std::function<bool(int, const CAF::String&)> append;
};

quint32 BatchCount(int serverVersion, quint32 local)
{
    return std::min(static_cast<quint32>(serverVersion) - local, kBatchSize);
}

std::string FailureLine(const CloudFixtureRecord& record, const char* what)
{
    return "Fixture \"" + record.manufacturerText + ", " + record.name + "\" " + what + " failed";
}

} // namespace

CloudSyncLogic::CloudSyncLogic(QNetworkAccessManager& manager, const QString& url, LocalFixtureDB* db,
                               const CloudSyncOptions& options)
    : mUrl(url), mManager(&manager), mDB(db), mOptions(options), mPauseTimer(new QTimer(this))
{
    mPauseTimer->setSingleShot(true);
    connect(mPauseTimer, &QTimer::timeout, this, [this] { Guarded(&CloudSyncLogic::ContinueAfterPause); });
}

CloudSyncLogic::~CloudSyncLogic()
{
    ReleaseReply();
}

void CloudSyncLogic::Sync()
{
    TraceCloud("Start");
    if (mState == kIdle && !mFullUpdate)
        IssueGetManufacturesVersion();
}

void CloudSyncLogic::DoSync()
{
    Sync();
}

void CloudSyncLogic::PerformFullUpdate()
{
    mFullUpdate = true;
    mPauseTimer->stop();
    IssueGetManufacturesVersion();
}

// ---- requests and replies

void CloudSyncLogic::Send(State state, const char* path, const CloudForm& query)
{
    mState = state;
    ReleaseReply();
    QNetworkRequest request = MakeCloudRequest(CloudRequestUrl(mUrl, path, query), mOptions.request);
    mReply = mManager->get(request);
    CloudReplyWatch::Attach(mReply, mOptions.request);
    const quint64 serial = ++mRequestSerial;
    // A reply released before its queued signal arrives must not be taken for the next one.
    connect(
        mReply,
        &QNetworkReply::finished,
        this,
        [this, serial] {
            if (serial == mRequestSerial)
                finished();
        },
        Qt::QueuedConnection);
}

void CloudSyncLogic::ReleaseReply()
{
    if (mReply == nullptr)
        return;
    QNetworkReply* reply = mReply;
    mReply = nullptr;
    ++mRequestSerial;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

void CloudSyncLogic::finished()
{
    Guarded(&CloudSyncLogic::HandleCurrentReply);
}

// Nothing thrown while a reply is handled may reach the event loop.
void CloudSyncLogic::Guarded(void (CloudSyncLogic::*step)())
{
    try {
        (this->*step)();
    } catch (const XCloudNetwork&) {
        EndCycle();
        emit ConnectionWatch(false);
    } catch (const XCloudDB&) {
        EndCycle();
    } catch (const XLocalDB&) {
        TraceCloud("Cache database failure, sync cycle ended");
        EndCycle();
    } catch (...) {
        TraceCloudError("Unexpected failure, sync cycle ended");
        EndCycle();
    }
}

void CloudSyncLogic::HandleCurrentReply()
{
    switch (mState) {
    case kManufacturerVersion: HandleManufactureVersionReply(); break;
    case kManufacturers: HandleManufacturesReply(); break;
    case kFixtureClassVersion: HandleFixtureClassesVersionReply(); break;
    case kFixtureClasses: HandleFixtureClassesReply(); break;
    case kFixtureVersion: HandleFixtureVersionReply(); break;
    case kFixtures: HandleGetFixturesReply(); break;
    default: break;
    }
}

// A failed cycle also ends a full update, so that the timer's cycles resume.
void CloudSyncLogic::EndCycle()
{
    mState = kIdle;
    mFullUpdate = false;
    mPauseTimer->stop();
    ReleaseReply();
}

std::string CloudSyncLogic::ReadBody(const char* step)
{
    TraceCloud(step);
    const CloudReply reply = ReadCloudReply(mReply);
    if (reply.status == CloudReplyStatus::NetworkFailure) {
        TraceCloud(std::string("Network failure: ") + reply.failure.toStdString());
        throw XCloudNetwork();
    }
    if (mState == kManufacturerVersion)
        emit ConnectionWatch(true);
    if (reply.status == CloudReplyStatus::TooLarge) {
        TraceCloud("Reply larger than allowed, sync cycle ended");
        throw XCloudDB();
    }
    return reply.text;
}

void CloudSyncLogic::Refuse(const std::string& text, const char* what)
{
    TraceCloud(HasErrorMarker(text) ? std::string("Server refused the request")
                                    : std::string("Unexpected ") + what);
    throw XCloudDB();
}

int CloudSyncLogic::ReadVersion(const std::string& text)
{
    jsonxx::Object object;
    quint32 version = 0;
    if (!object.parse(text) || !object.has<jsonxx::Boolean>("success")
        || !ReadCloudNumber(object, "version", kMaxId, version))
        Refuse(text, "version reply");
    if (!object.get<jsonxx::Boolean>("success")) {
        TraceCloud("Server refused the version request");
        throw XCloudDB();
    }
    return static_cast<int>(version);
}

// ---- manufacturers

void CloudSyncLogic::IssueGetManufacturesVersion()
{
    Send(kManufacturerVersion, cloudpath::kManufacturerVersion, CloudForm());
}

void CloudSyncLogic::HandleManufactureVersionReply()
{
    mManufacturersVersion = ReadVersion(ReadBody("HandleManufactureVersionReply"));
    IssueGetManufactures();
}

void CloudSyncLogic::IssueGetManufactures()
{
    mState = kManufacturers;
    ReleaseReply();
    unsigned int local = 0;
    if (!mDB->GetManufacturesVersion(local)) {
        EndCycle();
        return;
    }
    const quint32 count = BatchCount(mManufacturersVersion, local);
    if (count == 0) {
        TraceCloud("Manufacturers are upto date");
        IssueGetFixtureClassesVersion();
        return;
    }
    Send(kManufacturers,
         cloudpath::kManufacturerGet,
         CloudForm().Add(QStringLiteral("startid"), quint64(local) + 1).Add(QStringLiteral("count"), count));
}

// Batches follow each other until the cache holds every manufacturer, so that
// no fixture arrives before its manufacturer.
void CloudSyncLogic::HandleManufacturesReply()
{
    const int stored = ProcessManufacturers(ReadBody("HandleManufacturesReply"));
    unsigned int local = 0;
    if (stored > 0 && mDB->GetManufacturesVersion(local)
        && local < static_cast<quint32>(mManufacturersVersion))
        IssueGetManufactures();
    else
        IssueGetFixtureClassesVersion();
}

namespace {

int ProcessEntities(const std::string& text, const EntityBatch& batch)
{
    TraceCloud(batch.process);
    jsonxx::Object object;
    if (!object.parse(text) || !object.has<jsonxx::Array>("data")) {
        TraceCloud(HasErrorMarker(text) ? "Server refused the request" : "Unexpected batch reply");
        throw XCloudDB();
    }
    const jsonxx::Array& data = object.get<jsonxx::Array>("data");
    TraceCloud(std::string(batch.process) + ": recieved " + std::to_string(data.size()) + batch.received);
    unsigned int local = 0;
    if (data.empty() || !batch.highestId(local))
        return 0;
    int stored = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        quint32 id = 0;
        if (!data.has<jsonxx::Object>(i))
            throw XCloudDB();
        const jsonxx::Object& entity = data.get<jsonxx::Object>(i);
        if (!ReadCloudNumber(entity, "ID", kMaxId, id) || !entity.has<jsonxx::String>("Name"))
            throw XCloudDB();
        if (id < local) {
            TraceCloud("Warning unxpected record in result returned from server");
            continue;
        }
        if (batch.append(static_cast<int>(id), CAF::String(entity.get<jsonxx::String>("Name"))))
            ++stored;
    }
    return stored;
}

} // namespace

int CloudSyncLogic::ProcessManufacturers(const std::string& text)
{
    return ProcessEntities(
        text,
        {"ProcessManufacturers",
         " manufacturers",
         [this](unsigned int& local) { return mDB->GetManufacturesVersion(local); },
         [this](int id, const CAF::String& name) { return mDB->AppendManufacturer(id, name); }});
}

// ---- fixture classes

void CloudSyncLogic::IssueGetFixtureClassesVersion()
{
    Send(kFixtureClassVersion, cloudpath::kFixtureClassVersion, CloudForm());
}

void CloudSyncLogic::HandleFixtureClassesVersionReply()
{
    mFixtureClassesVersion = ReadVersion(ReadBody("HandleFixtureClassesVersionReply"));
    IssueGetFixtureClasses();
}

void CloudSyncLogic::IssueGetFixtureClasses()
{
    mState = kFixtureClasses;
    ReleaseReply();
    unsigned int local = 0;
    if (!mDB->GetFixtureClassVersion(local)) {
        EndCycle();
        return;
    }
    const quint32 count = BatchCount(mFixtureClassesVersion, local);
    if (count == 0) {
        TraceCloud("Fixture classes are upto date");
        IssueGetFixtureVersion();
        return;
    }
    Send(kFixtureClasses,
         cloudpath::kFixtureClassGet,
         CloudForm().Add(QStringLiteral("startid"), quint64(local) + 1).Add(QStringLiteral("count"), count));
}

void CloudSyncLogic::HandleFixtureClassesReply()
{
    const int stored = ProcessFixtureClasses(ReadBody("HandleFixtureClassesReply"));
    unsigned int local = 0;
    if (stored > 0 && mDB->GetFixtureClassVersion(local)
        && local < static_cast<quint32>(mFixtureClassesVersion))
        IssueGetFixtureClasses();
    else
        IssueGetFixtureVersion();
}

int CloudSyncLogic::ProcessFixtureClasses(const std::string& text)
{
    return ProcessEntities(
        text,
        {"ProcessFixtureClasses",
         " fixture classes",
         [this](unsigned int& local) { return mDB->GetFixtureClassVersion(local); },
         [this](int id, const CAF::String& name) { return mDB->AppendFixtureClass(id, name); }});
}

// ---- fixtures

void CloudSyncLogic::IssueGetFixtureVersion()
{
    Send(kFixtureVersion, cloudpath::kFixtureVersion, CloudForm());
}

void CloudSyncLogic::HandleFixtureVersionReply()
{
    ReadVersion(ReadBody("HandleFixtureVersionReply"));
    IssueGetFixtures();
}

void CloudSyncLogic::IssueGetFixtures()
{
    mState = kFixtures;
    ReleaseReply();
    unsigned int stored = 0;
    mDB->GetMaximumModVersion(stored);
    const quint32 position = std::max<quint32>(mRemovedModVersion, stored);
    Send(kFixtures,
         cloudpath::kFixtureGet,
         CloudForm()
             .Add(QStringLiteral("startid"), 0)
             .Add(QStringLiteral("count"), kBatchSize)
             .Add(QStringLiteral("version"), position)
             .Add(QStringLiteral("includeDfn"), 1));
}

void CloudSyncLogic::HandleGetFixturesReply()
{
    ProcessFixtures(ReadBody("HandleGetFixturesReply"));
}

void CloudSyncLogic::ProcessFixtures(const std::string& text)
{
    TraceCloud("ProcessFixtures");
    jsonxx::Object object;
    if (!object.parse(text) || !object.has<jsonxx::Array>("data"))
        Refuse(text, "fixture batch");
    const jsonxx::Array& data = object.get<jsonxx::Array>("data");
    TraceCloud("ProcessFixtures: recieved " + std::to_string(data.size()) + " fixtures");
    mState = kIdle;
    ReleaseReply();
    if (data.empty()) {
        TraceCloud("Fixtures are upto date");
        mFullUpdate = false;
        emit InSync();
        return;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        CloudFixtureRecord record;
        if (!data.has<jsonxx::Object>(i) || !CheckFixtureFields(data.get<jsonxx::Object>(i), record)) {
            TraceCloud("Unexpected fixture record, sync cycle ended");
            throw XCloudDB();
        }
        if (!AddRemoveOrUpdateFixture(record)) {
            EndCycle();
            return;
        }
    }
    mPauseTimer->start(mOptions.batchPauseMs);
}

void CloudSyncLogic::ContinueAfterPause()
{
    if (mFullUpdate)
        IssueGetFixtures();
    else
        Sync();
}

bool CloudSyncLogic::CheckFixtureFields(const jsonxx::Object& object, CloudFixtureRecord& record)
{
    for (const char* key : {"Name", "GUID", "Manufacturer", "Definition"})
        if (!object.has<jsonxx::String>(key))
            return false;
    quint32 modes = 0;
    const bool numbers = ReadCloudNumber(object, "ID", kMaxId, record.id)
        && ReadCloudNumber(object, "Manufacturer", kMaxId, record.manufacturerId)
        && ReadCloudNumber(object, "Class", kMaxId, record.classId)
        && ReadCloudNumber(object, "Format", 1, record.format)
        && ReadCloudNumber(object, "Version", kMaxId, record.version)
        && ReadCloudNumber(object, "VersionMod", kMaxId, record.modVersion)
        && ReadCloudNumber(object, "NumModes", kMaxId, modes);
    if (!numbers)
        return false;
    if (object.has<jsonxx::String>("Flags") && !ReadCloudNumber(object, "Flags", UINT_MAX, record.flags))
        return false;
    record.name = object.get<jsonxx::String>("Name");
    record.guid = object.get<jsonxx::String>("GUID");
    record.manufacturerText = object.get<jsonxx::String>("Manufacturer");
    record.definition = object.get<jsonxx::String>("Definition");
    return true;
}

// False when the record could not be applied: the batch stops there, and as
// nothing at or past it was stored, the next cycle asks for it again.
bool CloudSyncLogic::AddRemoveOrUpdateFixture(const CloudFixtureRecord& record)
{
    const int id = static_cast<int>(record.id);
    if (record.flags & kFlagRemoved) {
        if (!mDB->RemoveFixture(id)) {
            TraceCloudError(FailureLine(record, "remove"));
            return false;
        }
        mRemovedModVersion = std::max(mRemovedModVersion, record.modVersion);
        return true;
    }
    bool exists = false;
    if (!mDB->Exists(id, exists)) {
        TraceCloudError(FailureLine(record, "lookup"));
        return false;
    }
    const FixtureRecParams params(id,
                                  CAF::String(record.guid),
                                  CAF::String(record.name),
                                  static_cast<int>(record.flags),
                                  static_cast<int>(record.manufacturerId),
                                  static_cast<int>(record.classId),
                                  static_cast<FixtureFormat>(record.format),
                                  static_cast<int>(record.version),
                                  static_cast<int>(record.modVersion),
                                  CAF::String(record.definition));
    bool written = false;
    try {
        written = exists ? mDB->UpdateFixture(params) : mDB->AddFixture(params);
    } catch (...) {
        written = false;
    }
    if (!written)
        TraceCloudError(FailureLine(record, exists ? "update" : "add"));
    return written;
}

} // namespace lxe
