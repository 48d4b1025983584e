#pragma once

// lxe::LocalFixtureDB: one fixture server's cache as the library and the sync
// logic hold it: a fixture store for the library (GUI thread) and the writing
// interface of the sync thread. It owns the database object and forwards to
// it; locking and failures are the database's.

#include "KSFixtureLib/DeferredFixture.h"
#include "KSFixtureLib/FixtureStore.h"
#include "KSFixtureLib/LocalFixtureDBImpl.h"
#include "KSFixtureLib/StoreChangeLog.h"
#include "KSFixtureLib/SyncNotices.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace lxe {

class LocalFixtureDB : public FixtureStore {
public:
    // Opens or creates the file; the database's failure passes to the caller.
    explicit LocalFixtureDB(QString const& path);
    // Over the file's connection, opened already.
    LocalFixtureDB(QString const& path, std::unique_ptr<LocalFixtureDBImpl> impl);
    ~LocalFixtureDB() override;

    static int GetAppSchemaVersion();
    // Stored definitions larger than this are taken as damaged, in every cache.
    static void SetMaxDefinitionBytes(qint64 bytes) { LocalFixtureDBImpl::SetMaxDefinitionBytes(bytes); }

    // ---- FixtureStore
    std::vector<sys::ClassId> GetFixturesClassIds() override;
    std::vector<FixtureIndexEntry> GetIndex() override;
    std::vector<FixtureIndexEntry> GetIndex(ManufacturerId manufacturer) override;
    std::vector<ManufacturerIndexEntry> GetManufacturerIndex() override;
    MatchingModeIndex GetMatchingModeIndex(FixtureDefn const& defn) override;
    COMPtr<IFixtureClass> GetClass(FixtureId id) override;
    COMPtr<IFixtureClass> GetClass(sys::ClassId const& classId) override;
    std::optional<StoredClass> GetStoredClass(FixtureId id) override;
    // The cache is written only by the sync logic: nothing happens.
    void Add(IFixtureClass* fixtureClass) override;
    // Counts the writes below, each once it is done.
    bool GetRevision(std::uint64_t& revision) const override;
    // From the fixtures each write named, however many; false once the file
    // was replaced.
    bool GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                         std::vector<FixtureIndexEntry>& entries) override;

    // ---- writing, for the sync logic
    bool GetManufacturesVersion(unsigned int& version);
    bool AppendManufacturer(int id, CAF::String const& name);
    // See LocalFixtureDBImpl. Refused, like every write, in a batch begun in
    // an earlier file.
    bool AddMissingManufacturer(int id, CAF::String const& name);
    bool GetFixtureClassVersion(unsigned int& version);
    bool AppendFixtureClass(int id, CAF::String const& name);
    bool GetFixturesVersion(unsigned int& version);
    bool AddFixture(FixtureRecParams const& row);
    bool UpdateFixture(FixtureRecParams const& row);
    bool RemoveFixture(int id);
    bool Exists(int id, bool& exists);
    bool HasManufacturer(int id, bool& has);
    // See LocalDBBatch. A batch belongs to the thread that began it; one
    // begun while another thread's batch is open waits for that one to end
    // (XLocalDB only when it never does). With a generation it begins only
    // while that is the current one (else XLocalDB): a writer whose position
    // was read from an earlier file must not store into a new one. A batch
    // open when the file is renewed stores nothing more: its thread's writes
    // are refused and its end gives false.
    void BeginBatch();
    void BeginBatch(std::uint64_t generation);
    bool EndBatch(bool commit);
    // A cache file deleted or replaced while the program runs is let go of,
    // and the file at the path opened (a new, empty one when none is there;
    // one that cannot be used is moved aside), so that a sync fetches it
    // again. The generation counts the files: true when the caller's
    // generation is no longer the current one, which it then takes. When no
    // file can be opened, or memory runs short while it is opened, an empty
    // cache that refuses writes stands in until a later call opens one; a
    // shortage before the old file is let go of leaves it for a later call.
    bool Renewed(std::uint64_t& generation);
    // The current file's number, which Renewed moves.
    std::uint64_t Generation() const { return mGeneration; }
    // Throws XLocalDB when the version cannot be read.
    bool GetMaximumModVersion(unsigned int& version);
    // See LocalFixtureDBImpl.
    bool GetDeferred(std::vector<DeferredFixture>& records);
    bool SetDeferred(DeferredFixture const& record);
    bool RemoveDeferred(int id);
    // What the user has been told of this cache's sync in this run, whichever
    // sync thread writing it, and whichever of its files, told it.
    std::shared_ptr<SyncNotices> Notices() const { return mNotices; }
    // Whether to tell the user now that writing this cache keeps failing:
    // true once, whichever sync writing it asks first, until one of them
    // writes again, or the one told ends (FailureOver).
    bool TakeFailureNotice() { return !mFailureTold.exchange(true); }
    void FailureOver() { mFailureTold = false; }

    bool Exists(sys::ClassId const& classId);
    // The name and manufacturer name the index lists the class under; false
    // when the cache holds no such GUID.
    bool GetListing(sys::ClassId const& classId, CAF::String& name, CAF::String& manufacturer);
    QSqlDatabase* GetLocalDB();
    void GenerateGUIDFile(std::string const& path);

protected:
    // Between a batch's end in the database and its count: lets a test put
    // another writer's batch into that gap.
    virtual void BatchEnded() {}

private:
    // The file's object, held from the call to the end of the full expression
    // that uses it: a renewal waits until nobody uses the old one.
    class Using {
    public:
        // The object is looked at only once the lock is held.
        Using(std::shared_mutex& mutex, std::unique_ptr<LocalFixtureDBImpl> const& impl)
            : mLock(mutex), mImpl(impl.get())
        {
        }
        LocalFixtureDBImpl* operator->() const { return mImpl; }

    private:
        std::shared_lock<std::shared_mutex> mLock;
        LocalFixtureDBImpl* mImpl;
    };
    Using Impl() const { return Using(mImplMutex, mImpl); }
    // While the object is used: false when the calling thread's batch began
    // in an earlier file.
    bool MayWrite() const;
    void Begin(std::optional<std::uint64_t> generation);
    // Whether the batch began: false while another thread's is open.
    bool TryBegin(std::optional<std::uint64_t> generation);
    void ReleaseBatch();
    // A companion file of the open file, to remove once that file is let go of.
    struct Companion;
    // Under the exclusive lock: the file at the path, or the stand-in.
    void Reopen();
    std::vector<Companion> OpenCompanions() const;
    // Closes the old file and removes its companions.
    void LetGo(std::vector<Companion> const& companions);
    // The file at the path, a new one when none is there; null when none can
    // be opened. Throws nothing.
    std::unique_ptr<LocalFixtureDBImpl> OpenAnew() const;
    static std::unique_ptr<LocalFixtureDBImpl> StandIn();
    // The result of a write of the fixtures (none for other rows), counted.
    bool Written(bool result, std::vector<FixtureId> const& fixtures = {});

    const QString mPath;
    mutable std::shared_mutex mImplMutex;
    std::unique_ptr<LocalFixtureDBImpl> mImpl;
    StoreChangeLog mChanges;
    // The revision when the open batch began; one batch is open at a time.
    std::atomic<std::uint64_t> mBatchRevision{0};
    // The thread whose batch is open, none when none is, and the generation
    // the batch began in.
    std::atomic<std::thread::id> mBatchThread{};
    std::atomic<std::uint64_t> mBatchGeneration{0};
    // Told when a batch ends, to a writer waiting to begin one.
    std::mutex mBatchEndMutex;
    std::condition_variable mBatchEnded;
    std::atomic<std::uint64_t> mGeneration{0};
    // The file could not be opened anew: an empty one in memory stands in.
    bool mStandIn = false;
    const std::shared_ptr<SyncNotices> mNotices = std::make_shared<SyncNotices>();
    std::atomic<bool> mFailureTold{false};
};

} // namespace lxe
