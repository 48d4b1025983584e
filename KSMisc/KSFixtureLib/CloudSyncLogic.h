#pragma once

// lxe::CloudSyncLogic keeps one server's cache database in step with the
// server, on that server's sync thread. A cycle asks for the manufacturer,
// fixture-class and fixture versions and fetches batches of at most 20: new
// manufacturers and classes until the cache has them all, then one batch of
// fixture records. An empty fixture batch means the cache is up to date
// (InSync); after a non-empty one the next cycle follows a short pause.
// Each batch is stored in one transaction of the cache. A record the cache
// can never hold is traced and passed over. A failure of the whole cache
// (full, out of memory) stops the batch without moving the position, and
// each cycle tries again. A record that a later change may let in (its
// manufacturer not in the cache, its size over the reply cap) is deferred:
// the cache file lists it and the position moves on. Once the position is
// up to date, or can move no further, each cycle serves the waiting work
// that is due, as its scheduler (SyncScheduler) answers: the deferred
// records whose cause may have gone, and the lookups of manufacturers the
// cache lacks below its highest id (a server that listed a higher one
// first), each asked for alone. A record leaves the list only once stored,
// removed or replaced; the user hears of the records that keep waiting, with
// the reason. A fixture batch whose reply is over the cap is asked for again
// with fewer records; a single record is deferred as too large only when a
// reply of it alone, read past the cap, is too large for its definition
// alone. When the sync cannot move at all it says so once for the cache
// (SyncMessage) and asks again only when the server's fixtures change or
// after a pause. After a network failure the next cycle waits for the
// timer. One request is outstanding at a time; the cache is not owned, the
// replies belong to the manager, which is replaced by a fresh one after
// aborted replies, since each leaves some memory in it.

#include "KSFixtureLib/CloudFixtureRecord.h"
#include "KSFixtureLib/CloudSyncOptions.h"
#include "KSFixtureLib/SyncScheduler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace jsonxx {
class Array;
class Object;
}

namespace lxe {

class CloudForm;
class LocalFixtureDB;
struct CloudReply;

class CloudSyncLogic : public QObject {
    Q_OBJECT
public:
    CloudSyncLogic(QNetworkAccessManager& manager, const QString& url, LocalFixtureDB* db,
                   const CloudSyncOptions& options = CloudSyncOptions());
    ~CloudSyncLogic() override;

    // Starts a cycle when none runs and no full update is under way.
    void Sync();
    // Fetches fixture batches back to back until the cache is up to date.
    void PerformFullUpdate();
    // How the sync's settings pace its waiting work.
    static SyncScheduler::Options SchedulerOptions(const CloudSyncOptions& options);

public slots:
    void DoSync();

signals:
    void InSync();
    void ConnectionWatch(bool connected);
    // A line for the user: records put off, or the sync unable to move.
    void SyncMessage(const QString& text);

private:
    enum State {
        kManufacturerVersion = 0,
        kManufacturers = 1,
        kFixtureClassVersion = 2,
        kFixtureClasses = 3,
        kFixtureVersion = 4,
        kFixtures = 5,
        kIdle = 6,
        // Waiting for the record after the position, without its definition,
        // once a reply of it alone was over the cap.
        kOversizedFixture = 7,
        // Waiting for that record alone with its definition again, read past the cap.
        kOversizedCheck = 8,
        // Waiting for a run of deferred records, asked for again.
        kDeferredFixture = 9,
        // Reading past the cap, keeping only the ends, the reply of a server
        // that sent the definition although asked without it.
        kOversizedSkim = 10,
        // Waiting for one manufacturer the cache lacks, asked for alone.
        kManufacturerLookup = 11,
    };

    // ---- requests and replies
    void Send(State state, const char* path, const CloudForm& query, bool skim = false);
    void ReleaseReply();
    void RenewManagerAfterAborts();
    void finished();
    void Guarded(void (CloudSyncLogic::*step)());
    void HandleCurrentReply();
    void EndCycle();
    std::string ReadBody(const char* step);
    CloudReply ReadReply(const char* step);
    // The body, or nothing when the reply outgrew the size cap.
    std::optional<std::string> ReadBodyWithinCap(const char* step);
    [[noreturn]] void Refuse(const std::string& text, const char* what);
    int ReadVersion(const std::string& text);
    // The "data" array of a batch reply parsed into the object; refused when missing.
    const jsonxx::Array& BatchData(const std::string& text, jsonxx::Object& object, const char* what);

    // ---- the steps of a cycle
    struct Entity;
    static const Entity kManufacturerSteps;
    static const Entity kFixtureClassSteps;
    void HandleVersion(const Entity& entity);
    void IssueBatch(const Entity& entity);
    void HandleBatch(const Entity& entity);
    int ProcessEntities(const std::string& text, const Entity& entity);
    int AppendEntities(const jsonxx::Array& data, unsigned int local, const Entity& entity);
    void IssueGetManufacturesVersion();
    void HandleManufactureVersionReply();
    void IssueGetManufactures();
    void HandleManufacturesReply();
    void IssueGetFixtureClassesVersion();
    void HandleFixtureClassesVersionReply();
    void IssueGetFixtureClasses();
    void HandleFixtureClassesReply();
    void IssueGetFixtureVersion();
    void HandleFixtureVersionReply();
    quint32 FixturePosition();
    void IssueGetFixtures();
    void HandleGetFixturesReply();
    void ShrinkFixtureBatch();
    void IssueNameOversized();
    void HandleOversizedFixtureReply();
    void HandleOversizedCheckReply();
    CloudForm NameOversizedForm();
    // The fixture request: count records above the version, with or without their definitions.
    static CloudForm FixtureGetForm(quint32 count, quint32 version, bool definitions);
    void HandleOversizedSkimReply();
    void ReportCountIgnored(const jsonxx::Array& data);
    static bool NeedsDefinition(const CloudFixtureRecord& record);
    void SettleOversized(const CloudFixtureRecord& record);
    // The sync cannot move past the position: it asks again when the
    // server's fixtures change or the hold is over (HoldAtBlock: the slow
    // interval). Meanwhile the deferred records are retried and told as at
    // the position's end.
    void Block(qint64 holdMs);
    void HoldAtBlock();
    bool HeldByBlock(quint32 position);
    // A reply of the record after the position over the cap that the
    // server's answers did not show to be that record's own, as told.
    void HoldAfterServerFault(const std::string& fixture, const std::string& fault);
    void ProcessFixtures(const std::string& text);
    void ApplyBatch(const jsonxx::Array& data);
    bool ApplyFixtures(const jsonxx::Array& data);
    void ReachedInSync();
    void PauseBeforeNextCycle();
    void ContinueAfterPause();
    static bool CheckFixtureFields(const jsonxx::Object& object, CloudFixtureRecord& record);
    enum class Outcome { kApplied, kRetry, kDefer, kSkip };
    // Why a record was not stored, for the trace.
    struct Failure {
        const char* what = "add";
        std::string reason;
        DeferralReason deferral = DeferralReason::kManufacturer;
        // The manufacturer waited for, or the reply cap.
        qint64 cause = 0;
    };
    Outcome AddRemoveOrUpdateFixture(const CloudFixtureRecord& record, Failure& failure);
    Outcome StoreFixture(const CloudFixtureRecord& record, Failure& failure);
    bool PassOver(const CloudFixtureRecord& record, Outcome outcome, const Failure& failure);
    void ReadCachedManufacturers();
    void NoteHold(const std::string& fixture, const std::string& reason);
    void Moved();
    void ReportBlocked(const std::string& text);
    // The same, told only by the first sync of the cache to meet the block.
    void ReportBlockOnce(BlockKind kind, const std::string& text);
    // The cache writes of one fixture batch and what they move of the
    // position (CloudSyncFixtureBatch.h).
    class FixtureBatch;

    // ---- waiting work (CloudSyncDeferred.cpp): the scheduler's requests
    void LoadDeferred();
    void Defer(const CloudFixtureRecord& record, const Failure& failure);
    void Undefer(quint32 id);
    // Once the position is up to date or held: the due lookups and records,
    // as the scheduler answers, then the notice of what still waits.
    void StartWaitingWork();
    void AskNext();
    void HandleDeferredFixtureReply();
    // Each record of the request by what the answer shows of it.
    void SettleDeferredReply(const jsonxx::Array& data);
    void RetryDeferred(const std::map<quint32, CloudFixtureRecord>& answered, std::vector<quint32>& refused);
    // The request got no answer at all: the item it carried may never be
    // answered, or the server be out of reach.
    void NoAnswer(const CloudReply& reply);
    void EndWaitingWork();
    void TellDeferrals();
    // The scheduler's clock: steady, and the same for every sync of a
    // cache, which tell the user of what waits in turns.
    static qint64 Now();

    // ---- manufacturers the cache lacks (CloudSyncManufacturers.cpp)
    // The records' manufacturers the cache holds now make them due; those
    // it lacks below its highest id are looked up.
    void RefreshWaitedManufacturers();
    void HandleManufacturerLookupReply();
    enum class Lookup { kListed, kNotListed };
    // What a readable answer says of the manufacturer, and its name when it lists it.
    static Lookup ReadLookup(const jsonxx::Array& data, quint32 wanted, std::string& name);

    QUrl mUrl;
    QNetworkReply* mReply = nullptr;
    QNetworkAccessManager* mManager;
    int mState = kIdle;
    LocalFixtureDB* mDB;
    // The cache file whose position this logic keeps: its batches store
    // nothing into a file that replaced it.
    std::uint64_t mGeneration;
    int mManufacturersVersion = 0;
    int mFixtureClassesVersion = 0;
    bool mFullUpdate = false;
    quint32 mRemovedModVersion = 0;
    // The highest modification version stored, kept as records are written:
    // reading it from the cache scans every fixture row. Read again after a
    // failed cycle.
    quint32 mStoredModVersion = 0;
    bool mStoredModVersionKnown = false;
    // The highest modification version of the records passed over: kept in
    // memory only, like the removals'.
    quint32 mPassedModVersion = 0;
    // The highest manufacturer id of the cache while a fixture batch is stored.
    quint32 mCachedManufacturers = 0;
    // The record a cycle last stopped at, traced only the first time, and how
    // many cycles in a row stopped without moving.
    quint32 mRetryId = 0;
    quint32 mRetryModVersion = 0;
    int mHolds = 0;
    // A cycle stopped by the cache counts once, whether the record or the
    // batch's commit told first.
    bool mHoldCounted = false;
    // The user has been told that the sync cannot move; cleared when it does.
    bool mBlockReported = false;
    // Replies of the record alone over the cap in a row, since the position
    // last moved, that did not read as that record: the server's fault.
    int mServerFaults = 0;
    // The record a includeDfn=0 request named after an oversized reply.
    std::optional<CloudFixtureRecord> mOversized;
    // The server's fixture version from the last cycle, and where the sync
    // stopped at which version, when it cannot move.
    int mFixtureVersion = 0;
    struct Blocked {
        quint32 position;
        int fixtureVersion;
        qint64 holdMs;
    };
    std::optional<Blocked> mBlocked;
    QElapsedTimer mBlockedSince;
    // The waiting work, with the cache's list of deferred records, read
    // with the position; the request of it out, and what the user was told
    // of the cache.
    SyncScheduler mScheduler;
    std::optional<SyncScheduler::Request> mAsked;
    std::shared_ptr<SyncNotices> mNotices;
    // A cycle the pause started, not the timer.
    bool mFollowUp = false;
    // This logic took the cache's notice of a failing cache.
    bool mToldFailingCache = false;
    // How many fixture records the next request asks for: fewer while a
    // reply was over the cap.
    quint32 mFixtureCount;
    CloudSyncOptions mOptions;
    QTimer* mPauseTimer;
    quint64 mRequestSerial = 0;
    // Replies aborted since the manager was made, and the one made here.
    int mAbortedReplies = 0;
    std::unique_ptr<QNetworkAccessManager> mOwnManager;
};

} // namespace lxe
