#include "KSFixtureLib/CloudSyncLogic.h"

#include "KSFixtureLib/CloudExceptions.h"
#include "KSFixtureLib/CloudFixtureRecord.h"
#include "KSFixtureLib/CloudReply.h"
#include "KSFixtureLib/CloudRequest.h"
#include "KSFixtureLib/CloudSyncFixtureBatch.h"
#include "KSFixtureLib/CloudTrace.h"
#include "KSFixtureLib/LocalDBBatch.h"
#include "KSFixtureLib/LocalFixtureDB.h"

#include "Base/CallIntoQt.h"
#include "CAF/String/CAFString.h"
#include "json++/jsonxx.h"
#include "sys/ExitFirst.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <utility>

namespace lxe {

namespace {


quint32 BatchCount(int serverVersion, quint32 local)
{
    return std::min(static_cast<quint32>(serverVersion) - local, kFixtureBatchSize);
}

std::string FailureLine(const CloudFixtureRecord& record, const char* what)
{
    return FixtureText(record) + " " + what + " failed";
}

// Cycles in a row that a failing cache may hold the sync before the user is told.
constexpr int kHoldsBeforeReport = 3;

// Requests a cycle may spend on waiting work: 10,000 deferred records cost a
// few cycles' worth of them each cycle, not one long burst, and new changes
// are asked for between them.
constexpr int kWaitingRequestsPerCycle = 20;

} // namespace

SyncScheduler::Options CloudSyncLogic::SchedulerOptions(const CloudSyncOptions& options)
{
    SyncScheduler::Options scheduling;
    scheduling.firstPauseMs = options.intervalMs;
    scheduling.longestPauseMs = options.deferredRetryMs;
    scheduling.requestsPerCycle = kWaitingRequestsPerCycle;
    scheduling.runSpan = kFixtureBatchSize;
    return scheduling;
}

CloudSyncLogic::CloudSyncLogic(QNetworkAccessManager& manager, const QString& url, LocalFixtureDB* db,
                               const CloudSyncOptions& options)
    : mUrl(url),
      mManager(&manager),
      mDB(db),
      mGeneration(db != nullptr ? db->Generation() : 0),
      mScheduler(SchedulerOptions(options)),
      mNotices(db != nullptr ? db->Notices() : std::make_shared<SyncNotices>()),
      mFixtureCount(kFixtureBatchSize),
      mOptions(options),
      mPauseTimer(new QTimer(this))
{
    mPauseTimer->setSingleShot(true);
    connect(mPauseTimer, &QTimer::timeout, this, [this] { Guarded(&CloudSyncLogic::ContinueAfterPause); });
}

// A failing cache this logic told of is told again by the next sync that
// meets it: the user may not see this logic's connection any more.
CloudSyncLogic::~CloudSyncLogic()
{
    ReleaseReply();
    if (mToldFailingCache)
        mDB->FailureOver();
}

void CloudSyncLogic::Sync()
{
    TraceCloud("Start");
    if (mState == kIdle && !mFullUpdate)
        IssueGetManufacturesVersion();
}

void CloudSyncLogic::DoSync()
{
    mFollowUp = false;
    Sync();
}

void CloudSyncLogic::PerformFullUpdate()
{
    mFullUpdate = true;
    mPauseTimer->stop();
    IssueGetManufacturesVersion();
}

// ---- requests and replies

void CloudSyncLogic::Send(State state, const char* path, const CloudForm& query, bool skim)
{
    mState = state;
    ReleaseReply();
    mReply = SendCloudRequest(*mManager, CloudRequestUrl(mUrl, path, query), mOptions.request);
    if (skim)
        CloudReplyWatch::AttachSkimming(mReply, mOptions.request);
    else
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
    if (!reply->isFinished()) {
        ks::CallIntoQt([reply] { reply->abort(); });
        ++mAbortedReplies;
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        ++mAbortedReplies;
    }
    reply->deleteLater();
}

// An aborted HTTPS reply leaves a few kilobytes inside the manager for as long
// as it lives: a server that keeps timing out, or a record kept over the cap,
// would grow the program without end.
void CloudSyncLogic::RenewManagerAfterAborts()
{
    if (mAbortedReplies == 0)
        return;
    ReleaseReply();
    mAbortedReplies = 0;
    mOwnManager = ks::CallIntoQt([] { return std::make_unique<QNetworkAccessManager>(); });
    mManager = mOwnManager.get();
}

void CloudSyncLogic::finished()
{
    // The first reply has made the network's registries, which exit destroys.
    static std::once_flag armed;
    std::call_once(armed, sys::ArmExitFirst);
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
        NoteHold(std::string(), "the cache file could not be read or written");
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
    case kOversizedFixture: HandleOversizedFixtureReply(); break;
    case kOversizedCheck: HandleOversizedCheckReply(); break;
    case kDeferredFixture: HandleDeferredFixtureReply(); break;
    case kOversizedSkim: HandleOversizedSkimReply(); break;
    case kManufacturerLookup: HandleManufacturerLookupReply(); break;
    default: break;
    }
}

// A failed cycle also ends a full update, so that the timer's cycles resume.
void CloudSyncLogic::EndCycle()
{
    mStoredModVersionKnown = false;
    mOversized.reset();
    mAsked.reset();
    mFixtureCount = kFixtureBatchSize;
    mState = kIdle;
    mFullUpdate = false;
    mPauseTimer->stop();
    ReleaseReply();
}

std::string CloudSyncLogic::ReadBody(const char* step)
{
    std::optional<std::string> body = ReadBodyWithinCap(step);
    if (!body) {
        TraceCloud("Reply larger than allowed, sync cycle ended");
        throw XCloudDB();
    }
    return std::move(*body);
}

std::optional<std::string> CloudSyncLogic::ReadBodyWithinCap(const char* step)
{
    CloudReply reply = ReadReply(step);
    if (reply.status == CloudReplyStatus::TooLarge)
        return std::nullopt;
    return std::move(reply.text);
}

CloudReply CloudSyncLogic::ReadReply(const char* step)
{
    TraceCloud(step);
    CloudReply reply = ReadCloudReply(mReply);
    if (reply.status == CloudReplyStatus::NetworkFailure) {
        TraceCloud(std::string("Network failure: ") + reply.failure.toStdString());
        throw XCloudNetwork();
    }
    if (mState == kManufacturerVersion)
        emit ConnectionWatch(true);
    return reply;
}

void CloudSyncLogic::Refuse(const std::string& text, const char* what)
{
    TraceCloud(HasErrorMarker(text) ? std::string("Server refused the request")
                                    : std::string("Unexpected ") + what);
    throw XCloudDB();
}

const jsonxx::Array& CloudSyncLogic::BatchData(const std::string& text, jsonxx::Object& object, const char* what)
{
    const jsonxx::Array* data = ReadCloudBatch(text, object);
    if (data == nullptr)
        Refuse(text, what);
    return *data;
}

int CloudSyncLogic::ReadVersion(const std::string& text)
{
    jsonxx::Object object;
    quint32 version = 0;
    if (!ParseCloudObject(text, object) || !object.has<jsonxx::Boolean>("success")
        || !ReadCloudNumber(object, "version", kMaxCloudId, version))
        Refuse(text, "version reply");
    if (!object.get<jsonxx::Boolean>("success")) {
        TraceCloud("Server refused the version request");
        throw XCloudDB();
    }
    return static_cast<int>(version);
}

// ---- manufacturers and fixture classes, which take the same steps

struct CloudSyncLogic::Entity {
    const char* handleVersion;
    const char* handleBatch;
    const char* process;
    const char* received;
    const char* upToDate;
    State batchState;
    const char* batchPath;
    int CloudSyncLogic::*serverVersion;
    bool (LocalFixtureDB::*highestId)(unsigned int&);
    bool (LocalFixtureDB::*append)(int, CAF::String const&);
    void (CloudSyncLogic::*next)();
};

const CloudSyncLogic::Entity CloudSyncLogic::kManufacturerSteps = {
    "HandleManufactureVersionReply",
    "HandleManufacturesReply",
    "ProcessManufacturers",
    "ProcessManufacturers: recieved %1 manufacturers",
    "Manufacturers are upto date",
    kManufacturers,
    cloudpath::kManufacturerGet,
    &CloudSyncLogic::mManufacturersVersion,
    &LocalFixtureDB::GetManufacturesVersion,
    &LocalFixtureDB::AppendManufacturer,
    &CloudSyncLogic::IssueGetFixtureClassesVersion,
};

const CloudSyncLogic::Entity CloudSyncLogic::kFixtureClassSteps = {
    "HandleFixtureClassesVersionReply",
    "HandleFixtureClassesReply",
    "ProcessFixtureClasses",
    "ProcessFixtures: recieved %1 fixture classes",
    "Fixture classes are upto date",
    kFixtureClasses,
    cloudpath::kFixtureClassGet,
    &CloudSyncLogic::mFixtureClassesVersion,
    &LocalFixtureDB::GetFixtureClassVersion,
    &LocalFixtureDB::AppendFixtureClass,
    &CloudSyncLogic::IssueGetFixtureVersion,
};

void CloudSyncLogic::HandleVersion(const Entity& entity)
{
    this->*entity.serverVersion = ReadVersion(ReadBody(entity.handleVersion));
    IssueBatch(entity);
}

void CloudSyncLogic::IssueBatch(const Entity& entity)
{
    mState = entity.batchState;
    ReleaseReply();
    unsigned int local = 0;
    if (!(mDB->*entity.highestId)(local)) {
        EndCycle();
        return;
    }
    const quint32 count = BatchCount(this->*entity.serverVersion, local);
    if (count == 0) {
        TraceCloud(entity.upToDate);
        (this->*entity.next)();
        return;
    }
    Send(entity.batchState,
         entity.batchPath,
         CloudForm().Add(QStringLiteral("startid"), quint64(local) + 1).Add(QStringLiteral("count"), count));
}

// Batches follow each other until the cache holds every entity, so that no
// fixture arrives before its manufacturer.
void CloudSyncLogic::HandleBatch(const Entity& entity)
{
    const int stored = ProcessEntities(ReadBody(entity.handleBatch), entity);
    unsigned int local = 0;
    if (stored > 0 && (mDB->*entity.highestId)(local)
        && local < static_cast<quint32>(this->*entity.serverVersion))
        IssueBatch(entity);
    else
        (this->*entity.next)();
}

int CloudSyncLogic::ProcessEntities(const std::string& text, const Entity& entity)
{
    TraceCloud(entity.process);
    jsonxx::Object object;
    const jsonxx::Array& data = BatchData(text, object, "batch reply");
    TraceCloud(QString::fromLatin1(entity.received).arg(data.size()).toStdString());
    unsigned int local = 0;
    if (data.empty() || !(mDB->*entity.highestId)(local))
        return 0;
    // One commit for the batch, made without the cache's lock: a commit per
    // element would sync the file to disk with the lock held each time.
    LocalDBBatch batch(*mDB, mGeneration);
    int stored = 0;
    try {
        stored = AppendEntities(data, local, entity);
    } catch (...) {
        // What was appended before an unexpected element stays.
        batch.Commit();
        throw;
    }
    if (!batch.Commit())
        throw XLocalDB();
    return stored;
}

int CloudSyncLogic::AppendEntities(const jsonxx::Array& data, unsigned int local, const Entity& entity)
{
    int stored = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        quint32 id = 0;
        if (!data.has<jsonxx::Object>(i))
            throw XCloudDB();
        const jsonxx::Object& element = data.get<jsonxx::Object>(i);
        if (!ReadCloudNumber(element, "ID", kMaxCloudId, id) || !element.has<jsonxx::String>("Name"))
            throw XCloudDB();
        if (id < local) {
            TraceCloud("Warning unxpected record in result returned from server");
            continue;
        }
        if (!(mDB->*entity.append)(static_cast<int>(id), CloudText(element.get<jsonxx::String>("Name"))))
            continue;
        ++stored;
        if (&entity == &kManufacturerSteps)
            mScheduler.ManufacturerStored(id, Now());
    }
    return stored;
}

void CloudSyncLogic::IssueGetManufacturesVersion()
{
    mHoldCounted = false;
    mScheduler.BeginCycle(!mFollowUp);
    mFollowUp = false;
    RenewManagerAfterAborts();
    Send(kManufacturerVersion, cloudpath::kManufacturerVersion, CloudForm());
}

void CloudSyncLogic::HandleManufactureVersionReply()
{
    HandleVersion(kManufacturerSteps);
}

void CloudSyncLogic::IssueGetManufactures()
{
    IssueBatch(kManufacturerSteps);
}

void CloudSyncLogic::HandleManufacturesReply()
{
    HandleBatch(kManufacturerSteps);
}

void CloudSyncLogic::IssueGetFixtureClassesVersion()
{
    Send(kFixtureClassVersion, cloudpath::kFixtureClassVersion, CloudForm());
}

void CloudSyncLogic::HandleFixtureClassesVersionReply()
{
    HandleVersion(kFixtureClassSteps);
}

void CloudSyncLogic::IssueGetFixtureClasses()
{
    IssueBatch(kFixtureClassSteps);
}

void CloudSyncLogic::HandleFixtureClassesReply()
{
    HandleBatch(kFixtureClassSteps);
}

// ---- fixtures

void CloudSyncLogic::IssueGetFixtureVersion()
{
    Send(kFixtureVersion, cloudpath::kFixtureVersion, CloudForm());
}

// New changes come first: the deferred records are fetched again only once
// the cache is up to date, or the position cannot move.
void CloudSyncLogic::HandleFixtureVersionReply()
{
    mFixtureVersion = ReadVersion(ReadBody("HandleFixtureVersionReply"));
    if (HeldByBlock(FixturePosition())) {
        TraceCloud("The fixture sync waits for a change on the server");
        mFullUpdate = false;
        StartWaitingWork();
        return;
    }
    IssueGetFixtures();
}

// Read from the cache after a failed cycle, with the list of deferred records.
quint32 CloudSyncLogic::FixturePosition()
{
    if (!mStoredModVersionKnown) {
        unsigned int stored = 0;
        mDB->GetMaximumModVersion(stored);
        LoadDeferred();
        mStoredModVersion = stored;
        mStoredModVersionKnown = true;
    }
    return std::max(
        {mRemovedModVersion, mStoredModVersion, mPassedModVersion, mScheduler.HighestModVersion()});
}

void CloudSyncLogic::IssueGetFixtures()
{
    mState = kFixtures;
    ReleaseReply();
    Send(kFixtures, cloudpath::kFixtureGet, FixtureGetForm(mFixtureCount, FixturePosition(), true));
}

CloudForm CloudSyncLogic::FixtureGetForm(quint32 count, quint32 version, bool definitions)
{
    return CloudForm()
        .Add(QStringLiteral("startid"), 0)
        .Add(QStringLiteral("count"), count)
        .Add(QStringLiteral("version"), version)
        .Add(QStringLiteral("includeDfn"), definitions ? 1 : 0);
}

void CloudSyncLogic::HandleGetFixturesReply()
{
    std::optional<std::string> body = ReadBodyWithinCap("HandleGetFixturesReply");
    if (body)
        ProcessFixtures(*body);
    else
        ShrinkFixtureBatch();
}

void CloudSyncLogic::ProcessFixtures(const std::string& text)
{
    TraceCloud("ProcessFixtures");
    jsonxx::Object object;
    const jsonxx::Array& data = BatchData(text, object, "fixture batch");
    TraceCloud("ProcessFixtures: recieved " + std::to_string(data.size()) + " fixtures");
    mFixtureCount = kFixtureBatchSize;
    mState = kIdle;
    ReleaseReply();
    if (data.empty()) {
        ReachedInSync();
        return;
    }
    ApplyBatch(data);
}

void CloudSyncLogic::ReachedInSync()
{
    TraceCloud("Fixtures are upto date");
    mFullUpdate = false;
    Moved();
    emit InSync();
    StartWaitingWork();
}

void CloudSyncLogic::ApplyBatch(const jsonxx::Array& data)
{
    FixtureBatch batch(*this);
    bool complete = false;
    try {
        complete = ApplyFixtures(data);
    } catch (...) {
        // What was stored before an unexpected record stays.
        batch.Commit();
        throw;
    }
    batch.Commit();
    if (complete) {
        Moved();
        PauseBeforeNextCycle();
    } else {
        EndCycle();
    }
}

void CloudSyncLogic::ReadCachedManufacturers()
{
    unsigned int manufacturers = 0;
    if (!mDB->GetManufacturesVersion(manufacturers))
        throw XLocalDB();
    mCachedManufacturers = manufacturers;
}

// False when a record stopped the batch, to be tried again by a later cycle.
bool CloudSyncLogic::ApplyFixtures(const jsonxx::Array& data)
{
    ReadCachedManufacturers();
    for (size_t i = 0; i < data.size(); ++i) {
        CloudFixtureRecord record;
        if (!data.has<jsonxx::Object>(i) || !CheckFixtureFields(data.get<jsonxx::Object>(i), record)) {
            TraceCloud("Unexpected fixture record, sync cycle ended");
            throw XCloudDB();
        }
        Failure failure;
        const Outcome outcome = AddRemoveOrUpdateFixture(record, failure);
        if (outcome != Outcome::kApplied && !PassOver(record, outcome, failure))
            return false;
    }
    return true;
}

// Whether the batch goes on past a record that was not stored: one that can
// never be is passed over; one that a later change may let in is deferred;
// when the cache failed, the position holds, and every cycle tries again for
// as long as it fails: nothing later could be stored either.
bool CloudSyncLogic::PassOver(const CloudFixtureRecord& record, Outcome outcome, const Failure& failure)
{
    const std::string line = FailureLine(record, failure.what) + " (id " + IdText(record) + ": " + failure.reason;
    switch (outcome) {
    case Outcome::kRetry:
        if (record.id != mRetryId || record.modVersion != mRetryModVersion) {
            mRetryId = record.id;
            mRetryModVersion = record.modVersion;
            mHolds = 0;
            TraceCloud(line + "), tried again each cycle");
        }
        NoteHold(FixtureLabel(record), failure.reason);
        return false;
    case Outcome::kDefer:
        TraceCloud(line + "), deferred");
        Defer(record, failure);
        return true;
    default:
        TraceCloudError(line + "), record skipped");
        mPassedModVersion = std::max(mPassedModVersion, record.modVersion);
        // A later version of a deferred record: the one deferred is gone from the server.
        if (record.idValid)
            Undefer(record.id);
        return true;
    }
}

// A cache that keeps failing stops the sync: the user is told once for the
// cache, whichever of the syncs that write it fails first.
void CloudSyncLogic::NoteHold(const std::string& fixture, const std::string& reason)
{
    if (mHoldCounted)
        return;
    mHoldCounted = true;
    if (++mHolds < kHoldsBeforeReport || mBlockReported || !mDB->TakeFailureNotice())
        return;
    mToldFailingCache = true;
    ReportBlocked("The fixture sync cannot move past " + (fixture.empty() ? std::string("the next fixture") : fixture)
                  + ": the cache file failed " + std::to_string(mHolds) + " times in a row (" + reason
                  + "). It goes on once the cache can be written: free disk space or memory, or close the "
                    "program that holds the file.");
}

void CloudSyncLogic::Moved()
{
    mDB->FailureOver();
    mToldFailingCache = false;
    mHolds = 0;
    mServerFaults = 0;
    mBlockReported = false;
    mBlocked.reset();
}

void CloudSyncLogic::ReportBlocked(const std::string& text)
{
    if (mBlockReported)
        return;
    mBlockReported = true;
    TraceCloudError(text);
    emit SyncMessage(QString::fromStdString(text));
}

void CloudSyncLogic::ReportBlockOnce(BlockKind kind, const std::string& text)
{
    if (mBlockReported)
        return;
    if (mNotices->FirstToTell(FixturePosition(), kind))
        ReportBlocked(text);
    else
        mBlockReported = true;
}

void CloudSyncLogic::PauseBeforeNextCycle()
{
    mPauseTimer->start(mOptions.batchPauseMs);
}

void CloudSyncLogic::ContinueAfterPause()
{
    mFollowUp = true;
    if (mFullUpdate)
        IssueGetFixtures();
    else
        Sync();
}

// False when the record lacks what places it: its id, names, definition,
// format or modification version. The rest is read leniently; whether the record can
// be stored is the cache's question.
bool CloudSyncLogic::CheckFixtureFields(const jsonxx::Object& object, CloudFixtureRecord& record)
{
    for (const char* key : {"ID", "Name", "GUID", "Manufacturer", "Definition", "Format"})
        if (!object.has<jsonxx::String>(key))
            return false;
    if (!ReadCloudNumber(object, "VersionMod", kMaxCloudId, record.modVersion))
        return false;
    record.idValid = ParseCloudNumber(object.get<jsonxx::String>("ID"), kMaxCloudId, record.id);
    record.name = object.get<jsonxx::String>("Name");
    record.guid = object.get<jsonxx::String>("GUID");
    record.manufacturerText = object.get<jsonxx::String>("Manufacturer");
    record.definition = object.get<jsonxx::String>("Definition");
    record.manufacturerId = LenientCloudNumber(object, "Manufacturer");
    record.classId = LenientCloudNumber(object, "Class");
    record.version = LenientCloudNumber(object, "Version");
    record.format = LenientCloudNumber(object, "Format");
    record.flags = static_cast<quint32>(static_cast<quint64>(LenientCloudNumber(object, "Flags")));
    return true;
}

CloudSyncLogic::Outcome CloudSyncLogic::AddRemoveOrUpdateFixture(const CloudFixtureRecord& record,
                                                                 Failure& failure)
{
    if (!record.idValid) {
        failure.reason = "the id is not a number";
        return Outcome::kSkip;
    }
    if (record.flags & kFixtureFlagRemoved) {
        failure.what = "remove";
        if (!mDB->RemoveFixture(static_cast<int>(record.id))) {
            failure.reason = "the cache failed";
            return Outcome::kRetry;
        }
        mRemovedModVersion = std::max(mRemovedModVersion, record.modVersion);
        Undefer(record.id);
        return Outcome::kApplied;
    }
    const Outcome outcome = StoreFixture(record, failure);
    if (outcome == Outcome::kApplied) {
        mStoredModVersion = std::max(mStoredModVersion, record.modVersion);
        Undefer(record.id);
    }
    return outcome;
}

CloudSyncLogic::Outcome CloudSyncLogic::StoreFixture(const CloudFixtureRecord& record, Failure& failure)
{
    if (record.format != kFixtureFormatJson && record.format != kFixtureFormatEncipheredHex) {
        failure.reason = "format " + std::to_string(record.format) + " is not known";
        return Outcome::kSkip;
    }
    // A GUID cut at its NUL could be another fixture's.
    if (record.guid.find('\0') != std::string::npos) {
        failure.reason = "the GUID holds a NUL character";
        return Outcome::kSkip;
    }
    if (record.manufacturerId <= 0 || record.manufacturerId > kMaxCloudId) {
        failure.reason = "manufacturer id " + std::to_string(record.manufacturerId) + " is not valid";
        return Outcome::kSkip;
    }
    const int manufacturer = static_cast<int>(record.manufacturerId);
    const auto missingManufacturer = [&] {
        failure.reason = "manufacturer " + std::to_string(manufacturer) + " is not in the cache";
        failure.deferral = DeferralReason::kManufacturer;
        failure.cause = manufacturer;
        return Outcome::kDefer;
    };
    if (record.manufacturerId > mCachedManufacturers)
        return missingManufacturer();
    bool exists = false;
    const int id = static_cast<int>(record.id);
    if (!mDB->Exists(id, exists)) {
        failure.reason = "the cache failed";
        return Outcome::kRetry;
    }
    failure.what = exists ? "update" : "add";
    try {
        const FixtureRecParams params(id,
                                      CloudText(record.guid),
                                      CloudText(record.name),
                                      static_cast<int>(record.flags),
                                      manufacturer,
                                      static_cast<int>(record.classId),
                                      static_cast<FixtureFormat>(record.format),
                                      static_cast<int>(record.version),
                                      static_cast<int>(record.modVersion),
                                      CloudText(record.definition));
        if (exists ? mDB->UpdateFixture(params) : mDB->AddFixture(params))
            return Outcome::kApplied;
        failure.reason = "the cache failed";
        return Outcome::kRetry;
    } catch (const XLocalDB&) {
        // Looked at only now: the cache refuses a fixture of a missing manufacturer.
        bool known = true;
        if (mDB->HasManufacturer(manufacturer, known) && !known)
            return missingManufacturer();
        failure.reason = "the cache failed";
        return Outcome::kRetry;
    } catch (const std::bad_alloc&) {
        // A shortage is the process's, not the record's: nothing later could be stored either.
        failure.reason = "memory ran short";
        return Outcome::kRetry;
    } catch (...) {
        failure.reason = "the definition cannot be read";
        return Outcome::kSkip;
    }
}

} // namespace lxe
