#include "KSFixtureLib/LocalFixtureDB.h"

#include "KSFixtureLib/LocalDBSchema.h"
#include "KSFixtureLib/LocalDBTrace.h"
#include "KSFixtureLib/SQLiteCompanions.h"
#include "KSFixtureLib/SharedLocalFixtureDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <chrono>
#include <utility>
#include <vector>

namespace lxe {

LocalFixtureDB::LocalFixtureDB(QString const& path)
    : LocalFixtureDB(path, std::make_unique<LocalFixtureDBImpl>(path))
{
}

LocalFixtureDB::LocalFixtureDB(QString const& path, std::unique_ptr<LocalFixtureDBImpl> impl)
    : mPath(path), mImpl(std::move(impl))
{
}

LocalFixtureDB::~LocalFixtureDB() = default;

int LocalFixtureDB::GetAppSchemaVersion()
{
    return localdb::kSchemaVersion;
}

std::vector<sys::ClassId> LocalFixtureDB::GetFixturesClassIds()
{
    return Impl()->GetFixturesClassIds();
}

std::vector<FixtureIndexEntry> LocalFixtureDB::GetIndex()
{
    return Impl()->GetIndex();
}

std::vector<FixtureIndexEntry> LocalFixtureDB::GetIndex(ManufacturerId manufacturer)
{
    return Impl()->GetIndex(manufacturer);
}

std::vector<ManufacturerIndexEntry> LocalFixtureDB::GetManufacturerIndex()
{
    return Impl()->GetManufacturerIndex();
}

MatchingModeIndex LocalFixtureDB::GetMatchingModeIndex(FixtureDefn const& defn)
{
    return Impl()->GetMatchingModeIndex(defn);
}

COMPtr<IFixtureClass> LocalFixtureDB::GetClass(FixtureId id)
{
    return Impl()->GetClass(id);
}

COMPtr<IFixtureClass> LocalFixtureDB::GetClass(sys::ClassId const& classId)
{
    return Impl()->GetClass(classId);
}

std::optional<StoredClass> LocalFixtureDB::GetStoredClass(FixtureId id)
{
    return Impl()->GetStoredClass(id).value_or(StoredClass{});
}

void LocalFixtureDB::Add(IFixtureClass*)
{
}

bool LocalFixtureDB::GetRevision(std::uint64_t& revision) const
{
    revision = mChanges.Revision();
    return true;
}

bool LocalFixtureDB::GetIndexChanges(std::uint64_t revision, std::vector<FixtureId>& changed,
                                     std::vector<FixtureIndexEntry>& entries)
{
    entries.clear();
    if (!mChanges.ChangedSince(revision, changed))
        return false;
    return changed.empty() || Impl()->GetIndexOf(changed, entries);
}

// Counted after the write, failed ones too (they may have changed a part):
// a reader that saw the old number reads those fixtures again.
bool LocalFixtureDB::Written(bool result, std::vector<FixtureId> const& fixtures)
{
    mChanges.Written(fixtures);
    return result;
}

bool LocalFixtureDB::GetManufacturesVersion(unsigned int& version)
{
    return Impl()->GetManufacturesVersion(version);
}

bool LocalFixtureDB::AppendManufacturer(int id, CAF::String const& name)
{
    const Using impl = Impl();
    return MayWrite() && Written(impl->AppendManufacturer(id, name));
}

bool LocalFixtureDB::AddMissingManufacturer(int id, CAF::String const& name)
{
    const Using impl = Impl();
    return MayWrite() && Written(impl->AddMissingManufacturer(id, name));
}

bool LocalFixtureDB::GetFixtureClassVersion(unsigned int& version)
{
    return Impl()->GetFixtureClassVersion(version);
}

bool LocalFixtureDB::AppendFixtureClass(int id, CAF::String const& name)
{
    const Using impl = Impl();
    return MayWrite() && Written(impl->AppendFixtureClass(id, name));
}

bool LocalFixtureDB::GetFixturesVersion(unsigned int& version)
{
    return Impl()->GetFixturesVersion(version);
}

bool LocalFixtureDB::AddFixture(FixtureRecParams const& row)
{
    const Using impl = Impl();
    return MayWrite() && Written(impl->AddFixture(row), {FixtureId(static_cast<std::uint32_t>(row.mId))});
}

bool LocalFixtureDB::UpdateFixture(FixtureRecParams const& row)
{
    const Using impl = Impl();
    return MayWrite() && Written(impl->UpdateFixture(row), {FixtureId(static_cast<std::uint32_t>(row.mId))});
}

bool LocalFixtureDB::RemoveFixture(int id)
{
    const Using impl = Impl();
    return MayWrite() && Written(impl->RemoveFixture(id), {FixtureId(static_cast<std::uint32_t>(id))});
}

bool LocalFixtureDB::Exists(int id, bool& exists)
{
    return Impl()->Exists(id, exists);
}

bool LocalFixtureDB::HasManufacturer(int id, bool& has)
{
    return Impl()->HasManufacturer(id, has);
}

// The generation changes only under the exclusive lock, which the caller's
// use of the object keeps away.
bool LocalFixtureDB::MayWrite() const
{
    return mBatchThread.load() != std::this_thread::get_id() || mBatchGeneration == mGeneration;
}

void LocalFixtureDB::BeginBatch()
{
    Begin(std::nullopt);
}

void LocalFixtureDB::BeginBatch(std::uint64_t generation)
{
    Begin(generation);
}

// One batch at a time, in whatever file: a batch whose file was renewed
// under it holds the place until its end, so that its thread's writes are
// still told apart from another thread's. Another thread's batch is a few
// writes and a commit, never a wait for the network: it is waited for, so
// two sync threads sharing a cache never take each other for a failed cache.
void LocalFixtureDB::Begin(std::optional<std::uint64_t> generation)
{
    constexpr auto kLongestWait = std::chrono::minutes(1);
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (!TryBegin(generation)) {
        std::unique_lock<std::mutex> lock(mBatchEndMutex);
        if (!mBatchEnded.wait_until(
                lock, deadline, [this] { return mBatchThread.load() == std::thread::id(); })) {
            TraceLocalDB("batch refused: another writer's batch did not end");
            throw XLocalDB();
        }
    }
}

// The wait for another batch holds no lock: a renewal may come meanwhile.
bool LocalFixtureDB::TryBegin(std::optional<std::uint64_t> generation)
{
    const Using impl = Impl();
    if (generation && *generation != mGeneration) {
        TraceLocalDB("batch refused: the cache file was renewed since its writer read its position");
        throw XLocalDB();
    }
    std::thread::id owner;
    if (!mBatchThread.compare_exchange_strong(owner, std::this_thread::get_id())) {
        if (owner == std::this_thread::get_id())
            throw XLocalDB();
        return false;
    }
    mBatchGeneration = mGeneration.load();
    try {
        impl->BeginBatch();
    } catch (...) {
        ReleaseBatch();
        throw;
    }
    mBatchRevision = mChanges.Revision();
    return true;
}

void LocalFixtureDB::ReleaseBatch()
{
    {
        const std::lock_guard<std::mutex> lock(mBatchEndMutex);
        mBatchThread = std::thread::id();
    }
    mBatchEnded.notify_all();
}

// Other connections see a batch's writes only once it is committed (or its
// rollback undoes them): a reader that kept an index read during the batch
// must read the batch's fixtures again then. The batch's revision is taken
// while the batch is still open: once it ends, another writer's batch may
// begin and set its own. A batch whose file was renewed under it went with
// that file: the readers read everything again already.
bool LocalFixtureDB::EndBatch(bool commit)
{
    const std::uint64_t since = mBatchRevision;
    bool lost = false;
    bool result = false;
    {
        const Using impl = Impl();
        lost = !MayWrite();
        if (!lost)
            result = impl->EndBatch(commit);
        if (mBatchThread.load() == std::this_thread::get_id())
            ReleaseBatch();
    }
    if (lost) {
        TraceLocalDB("batch ended after the cache file was renewed: nothing of it stored");
        return false;
    }
    BatchEnded();
    mChanges.WrittenAgainSince(since);
    return result;
}

namespace {

// A trace line that a shortage may cost, but never the work around it.
template <typename Text>
void TraceIfRoom(Text const& text)
{
    try {
        TraceLocalDB(text());
    } catch (...) {
    }
}

} // namespace

struct LocalFixtureDB::Companion {
    QString file;
    LocalDBConnections::FileIdentity identity;
};

// The old file's connections are all closed before the new file opens, and
// readers see the new file whole: the revision moves before they may read
// again. A stand-in stays until a file can be opened at the path.
bool LocalFixtureDB::Renewed(std::uint64_t& generation)
{
    try {
        if (!Impl()->FileInPlace()) {
            const std::unique_lock<std::shared_mutex> lock(mImplMutex);
            if (!mImpl->FileInPlace())
                Reopen();
        }
    } catch (...) {
        // Only a shortage before anything changed: a later call tries again.
    }
    const std::uint64_t now = mGeneration;
    const bool renewed = generation != now;
    generation = now;
    return renewed;
}

// Whatever memory a step finds, the object ends with a file or a stand-in:
// the stand-in is made before the old file is let go of, and what may throw
// after that point catches its own failure.
void LocalFixtureDB::Reopen()
{
    if (mStandIn) {
        std::unique_ptr<LocalFixtureDBImpl> opened = OpenAnew();
        if (!opened)
            return;
        mImpl = std::move(opened);
        mStandIn = false;
    } else {
        std::unique_ptr<LocalFixtureDBImpl> standIn = StandIn();
        const std::vector<Companion> companions = OpenCompanions();
        TraceLocalDB("cache file " + mPath.toStdString() + " was deleted or replaced: opened anew");
        LetGo(companions);
        mImpl = OpenAnew();
        mStandIn = !mImpl;
        if (mStandIn)
            mImpl = std::move(standIn);
    }
    ++mGeneration;
    mChanges.WrittenAll();
}

std::vector<LocalFixtureDB::Companion> LocalFixtureDB::OpenCompanions() const
{
    std::vector<Companion> companions;
    for (char const* name : kSQLiteCompanions) {
        Companion companion{mPath + QLatin1String(name), {}};
        if (LocalDBConnections::Identify(companion.file, companion.identity))
            companions.push_back(std::move(companion));
    }
    return companions;
}

// A connection that does not close leaves the old file's log and shared
// memory beside the path; those that are still the ones the old file used go.
void LocalFixtureDB::LetGo(std::vector<Companion> const& companions)
{
    mImpl.reset();
    try {
        for (Companion const& companion : companions) {
            LocalDBConnections::FileIdentity now;
            if (LocalDBConnections::Identify(companion.file, now) && now == companion.identity)
                QFile::remove(companion.file);
        }
    } catch (...) {
        // The opening removes what stays beside a missing file.
    }
}

// A file that cannot be used is moved aside, as at the opening, for a new one.
std::unique_ptr<LocalFixtureDBImpl> LocalFixtureDB::OpenAnew() const
{
    try {
        QDir().mkpath(QFileInfo(mPath).absolutePath());
        if (!QFile::exists(mPath) && !RemoveStaleCompanions(mPath))
            return nullptr;
        QString movedAside;
        return OpenCacheFile(mPath, movedAside);
    } catch (std::string const& failure) {
        TraceIfRoom([&] { return failure + ": " + mPath.toStdString(); });
    } catch (...) {
        TraceIfRoom([&] { return "cache file " + mPath.toStdString() + " not opened: memory ran short"; });
    }
    return nullptr;
}

// Empty, and refusing writes: a sync holds its position until a file is there.
std::unique_ptr<LocalFixtureDBImpl> LocalFixtureDB::StandIn()
{
    auto standIn = std::make_unique<LocalFixtureDBImpl>(QStringLiteral(":memory:"));
    QSqlQuery(*standIn->GetLocalDB()).exec(QStringLiteral("PRAGMA query_only = ON"));
    return standIn;
}

bool LocalFixtureDB::GetMaximumModVersion(unsigned int& version)
{
    Impl()->GetMaximumModVersion(version);
    return true;
}

bool LocalFixtureDB::Exists(sys::ClassId const& classId)
{
    return Impl()->Exists(QString::fromLatin1(classId.c_str()));
}

bool LocalFixtureDB::GetListing(sys::ClassId const& classId, CAF::String& name, CAF::String& manufacturer)
{
    return Impl()->GetListing(QString::fromLatin1(classId.c_str()), name, manufacturer);
}

QSqlDatabase* LocalFixtureDB::GetLocalDB()
{
    return Impl()->GetLocalDB();
}

void LocalFixtureDB::GenerateGUIDFile(std::string const& path)
{
    Impl()->GenerateGUIDFile(path);
}

} // namespace lxe
