#pragma once

// lxe::CloudSyncLogic keeps one server's cache database in step with the
// server, on that server's sync thread. A cycle asks for the manufacturer,
// fixture-class and fixture versions and fetches batches of at most 20: new
// manufacturers and classes until the cache has them all, then one batch of
// fixture records. An empty fixture batch means the cache is up to date
// (InSync); after a non-empty one the next cycle follows a short pause.
// Each batch is stored in one transaction of the cache. A record the cache
// can never hold is traced and passed over. A failure of the whole cache
// (busy, full, out of memory) stops the batch without moving the position,
// and each cycle tries again. A record that a later change may let in (its
// manufacturer not cached yet, its size over the reply cap) is deferred: the
// cache file lists it, the position moves on, and it is fetched again when
// its cause may have gone (the manufacturer list changed, a new start with
// perhaps another cap) or at a slow interval. A fixture batch whose reply is
// over the cap is asked for again with fewer records; a single record is
// deferred as too large only when the request naming it without its
// definition names the same record before and after it was refused alone.
// When the sync cannot move at all it says so once (SyncMessage). One
// request is outstanding at a time; the cache is not owned, the replies
// belong to the manager.

#include "KSFixtureLib/CloudSyncOptions.h"
#include "KSFixtureLib/DeferredFixture.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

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
struct CloudFixtureRecord;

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

public slots:
    void DoSync();

signals:
    void InSync();
    void ConnectionWatch(bool connected);
    // A line for the user: a record put off, or the sync unable to move.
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
        // Waiting for that record alone with its definition again.
        kOversizedCheck = 8,
        // Waiting for a deferred record, asked for again.
        kDeferredFixture = 9,
        // Reading past the cap, keeping only the ends, the reply of a server
        // that sent the definition although asked without it.
        kOversizedSkim = 10,
    };

    // ---- requests and replies
    void Send(State state, const char* path, const CloudForm& query, bool skim = false);
    void ReleaseReply();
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
    void SettleOversized(const CloudFixtureRecord& record);
    void ProcessFixtures(const std::string& text);
    bool ApplyFixtures(const jsonxx::Array& data);
    void ContinueAfterPause();
    static bool CheckFixtureFields(const jsonxx::Object& object, CloudFixtureRecord& record);
    enum class Outcome { kApplied, kRetry, kDefer, kSkip };
    // Why a record was not stored, for the trace.
    struct Failure {
        const char* what = "add";
        std::string reason;
        DeferralReason deferral = DeferralReason::kManufacturer;
    };
    Outcome AddRemoveOrUpdateFixture(const CloudFixtureRecord& record, Failure& failure);
    Outcome StoreFixture(const CloudFixtureRecord& record, Failure& failure);
    bool PassOver(const CloudFixtureRecord& record, Outcome outcome, const Failure& failure);
    void ReadCachedManufacturers();
    void NoteHold(const std::string& fixture, const std::string& reason);
    void Moved();
    void ReportBlocked(const std::string& text);
    // The cache writes of one fixture batch and what they move of the
    // position (CloudSyncFixtureBatch.h).
    class FixtureBatch;

    // ---- deferred records (CloudSyncDeferred.cpp)
    void LoadDeferred();
    void Defer(const CloudFixtureRecord& record, const Failure& failure);
    void Undefer(quint32 id);
    void MarkDue(std::optional<DeferralReason> reason);
    void IssueNextDeferred();
    void HandleDeferredFixtureReply();
    void RetryDeferred(const CloudFixtureRecord& record);
    void DropDeferred(quint32 id, const char* why);
    void ReportDeferral(const CloudFixtureRecord& record, const Failure& failure);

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
    // The record a includeDfn=0 request named after an oversized reply.
    struct NamedRecord {
        quint32 id;
        quint32 modVersion;
    };
    std::optional<NamedRecord> mOversized;
    // The cache's list of deferred records, read with the position; due ones
    // are fetched again before the next fixture batch.
    struct Deferral {
        quint32 modVersion;
        DeferralReason reason;
        bool due;
    };
    std::map<quint32, Deferral> mDeferred;
    quint32 mDeferredModVersion = 0;
    quint32 mRetryingId = 0;
    QElapsedTimer mDeferredRetry;
    // Deferrals told to the user in this run.
    std::set<quint32> mReportedDeferrals;
    // How many fixture records the next request asks for: fewer while a
    // reply was over the cap.
    quint32 mFixtureCount;
    CloudSyncOptions mOptions;
    QTimer* mPauseTimer;
    quint64 mRequestSerial = 0;
};

} // namespace lxe
